// The game's application entry, registered before main runs: the engine's
// program entry calls it and answers its result. It makes the composition
// root and runs the hooks with it.
#include "game/screens/AppEntry.h"

#include "engine/engine/Engine.h"
#include "engine/engine/GameContext.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/PackCatalogueView.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/TutorialManager.h"

namespace {

// The root that lives now; the hooks have their own reference to it.
gcGameRoot* g_root = nullptr;

int32_t NonogramEntry() {
    gcGameRoot root(gcApplication::Instance());
    return GameAppEntry(root);
}

}  // namespace

gcGameRoot::gcGameRoot(gcApplication& app) : m_app(app) {
    gcRegisterGameWindows(m_windowTypes, m_screens);
    g_root = this;
}

gcGameRoot::~gcGameRoot() {
    Teardown();
    if (g_root == this) g_root = nullptr;
}

gcGameRoot* gcTheGameRoot() { return g_root; }
gcGame* gcTheGame() { return g_root ? g_root->Game() : nullptr; }

bool gcGameRoot::Create(KCGameContext& context) {
    m_game = std::make_unique<gcGame>(m_app, context, m_windowTypes);
    m_packs = gcMakeCataloguePacks(m_app, context);
    m_game->SetPacks(m_packs.get());
    m_host = std::make_unique<gcGameScreenHost>(*m_game, m_app);
    m_screens = gcScreenServices{m_game.get(), &m_app, m_host.get()};
    gcTutorialManager& tutorial = gcTutorialManager::Instance();
    tutorial.SetContext(&context);
    tutorial.SetGame(m_game.get());
    m_game->SetTutorial(&tutorial);
    return true;
}

void gcGameRoot::Teardown() {
    if (!m_game) return;
    m_game->Teardown();
    if (KCGameContext* context = m_app.Context(); context && context->windowManager)
        context->windowManager->DestroyAll();
    gcTutorialManager::Instance().SetGame(nullptr);
    m_game->UnloadPacks();
    m_screens = gcScreenServices();
    m_host.reset();
    m_game.reset();
    m_packs.reset();
}

// No game before the start made it or after the teardown (a start that
// failed still shuts down; a test calls the hooks after it): then the
// hooks reach nothing.
std::vector<std::string> gcGameRoot::SaveForExit() {
    return m_game ? m_game->SaveAllFiles() : std::vector<std::string>();
}

bool gcGameRoot::Setup() { return m_game && m_game->Setup(); }
bool gcGameRoot::PrepareScreens() { return m_game && m_game->PrepareScreens(); }

void gcGameRoot::Update() {
    if (m_game) m_game->Update();
}
void gcGameRoot::Render() {
    if (m_game) m_game->Render();
}
void gcGameRoot::OnPointerDown(int32_t code) {
    if (m_game) m_game->OnPointerDown(code);
}
void gcGameRoot::OnPointerUp(int32_t code) {
    if (m_game) m_game->OnPointerUp(code);
}
void gcGameRoot::OnPointerMove() {
    if (m_game) m_game->OnPointerMove();
}
void gcGameRoot::ApplyStartCursor() {
    if (m_game) m_game->ApplyStartCursor();
}
void gcGameRoot::ShowPacks() {
    if (m_game) m_game->ShowPacks();
}
void gcGameRoot::OnFocusLost() {
    if (m_game) m_game->OnFocusLost();
}
void gcGameRoot::OnFocusGained() {
    if (m_game) m_game->OnFocusGained();
}

VANTOR_REGISTER_APP_ENTRY(&NonogramEntry);
