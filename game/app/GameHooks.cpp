#include "game/app/GameHooks.h"

#include "engine/runtime/AppSettings.h"
#include "engine/engine/Engine.h"
#include "engine/runtime/FrameTimer.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/Results.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundBank.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/EditionFiles.h"
#include "game/app/FileNotices.h"
#include "game/app/LetterboxBars.h"
#include "game/app/LoadingScreen.h"
#include "game/app/TextKeys.h"

namespace {

gcGameState g_state = gcGameState::Loading;
bool g_loadFailed = false;
KEL::KCLoaderPtr<gcLoaderScreen> g_loadingScreen;
// The game of the run, handed to GameAppEntry; null outside a run.
gcHookedGame* g_game = nullptr;

// The ten hooks in the order they are registered.
struct HookEntry {
    KCHookId id;
    KCCallback::Function fn;
};
const HookEntry kHooks[] = {
    {KCHookId::Update, &GameOnUpdate},       {KCHookId::Render, &GameOnRender},
    {KCHookId::Init, &GameOnInit},           {KCHookId::KeyDown, &GameOnKeyDown},
    {KCHookId::KeyUp, &GameOnKeyUp},         {KCHookId::MouseMove, &GameOnMouseMove},
    {KCHookId::LoopEnd, &GameOnShutdown},    {KCHookId::Close, &GameOnClose},
    {KCHookId::Deactivate, &GameOnDeactivate}, {KCHookId::Activate, &GameOnActivate},
};
constexpr int kHookCount = sizeof(kHooks) / sizeof(kHooks[0]);

// The loading screen's paper (the back colour of its file; a test keeps the
// two the same).
constexpr uint32_t kFirstColour = 0xFFF6F0DEu;
KCCallback* g_records[kHookCount] = {};

KCGameContext* Context() { return gcApplication::Instance().Context(); }
KCWindowManager* Windows() {
    KCGameContext* context = Context();
    return context ? context->windowManager.get() : nullptr;
}
}  // namespace

gcGameState GameState() { return g_state; }
gcLoaderScreen* CurrentLoadingScreen() { return g_loadingScreen.get(); }

void RegisterGameHooks() {
    for (int i = 0; i < kHookCount; ++i) {
        if (g_records[i]) {
            // A second registration replaces our own earlier record.
            if (g_EngineHooks.Get(kHooks[i].id) == g_records[i]) g_EngineHooks.Set(kHooks[i].id, nullptr);
            delete g_records[i];
        }
        g_records[i] = g_EngineHooks.Register(kHooks[i].id, kHooks[i].fn);
    }
}

void ReleaseGameHooks() {
    for (int i = 0; i < kHookCount; ++i) {
        if (!g_records[i]) continue;
        // Empty the slot when it still holds our record (or nothing else
        // reached the torn-down game through it).
        g_EngineHooks.Set(kHooks[i].id, nullptr);
        delete g_records[i];
        g_records[i] = nullptr;
    }
}

uint32_t gcFirstColour() { return kFirstColour; }

int32_t GameAppEntry(gcHookedGame& game) {
    // The window shows the loading screen's paper at once, while the sound
    // and the game's settings start.
    EngineInitSettings()->firstColor = kFirstColour;
    gcSetMainThread();
    g_state = gcGameState::Loading;
    g_loadFailed = false;
    g_game = &game;
    RegisterGameHooks();
    if (EngineCreate("") < 0) {
        // Nothing ran the teardown: let go of what the start made.
        g_loadingScreen.reset();
        ReleaseGameHooks();
        EngineShutdown();
        g_game = nullptr;
        return KEL::kStartFailed;
    }
    if (g_pRender) g_pRender->SetClearColor(0xFF444444u);
    EngineRun();
    g_game = nullptr;
    return g_loadFailed ? KEL::kResultLoadFailed : KEL::kRunEnded;
}

int32_t GameOnInit(std::intptr_t) {
    if (g_pAppSettings) {
        g_pAppSettings->updateCap = 60;
        g_pAppSettings->renderCap = 60;
    }
    if (g_pFrameTimer) g_pFrameTimer->largestStep = 1.0f / 30.0f;
    gcApplication& app = gcApplication::Instance();
    if (!g_game || !app.Start() || !LoadBars() || !g_game->Create(*app.Context())) return KEL::kResultLoadFailed;

    gcHookedGame* game = g_game;
    g_loadingScreen = KEL::KCMakeLoader<gcLoaderScreen>(
        Windows(), [game] { return game->Setup(); }, [game] { return game->PrepareScreens(); });
    KEL::g_pCurrentLoader = g_loadingScreen.get();
    g_loadingScreen->LoadResources();
    g_loadingScreen->Start();
    return 1;
}

// Saved files that could not be read were set aside while loading: the
// player hears of it once the first screen stands, not while it is still
// fading in over the loading screen (at the latest after five seconds).
namespace {

const char* g_noticeScreen = nullptr;
int g_noticeFrames = 0;

void ShowFileNoticesOverTheFirstScreen() {
    if (!g_noticeScreen) return;
    if (KCWindowManager* windows = Windows(); windows && ++g_noticeFrames < 300) {
        KCWindow* screen = windows->FindShown(g_noticeScreen);
        if (!screen || screen->animating || windows->FindShown("Fade_Transition")) return;
    }
    g_noticeScreen = nullptr;
    g_noticeFrames = 0;
    gcFileNotices::Instance().ShowReadNotices();
}

}  // namespace

int32_t GameOnUpdate(std::intptr_t) { return 1; }

int32_t GameOnRender(std::intptr_t) {
    // Work the loader thread handed over (cursor, display mode, boxes).
    gcRunMainThreadJobs();
    if (g_state == gcGameState::Loading) {
        if (g_loadingScreen) g_loadingScreen->Update();
    } else {
        if (g_game) g_game->Update();
        if (KCGameContext* context = Context(); context && context->soundBank) context->soundBank->Update();
    }

    if (g_state == gcGameState::Loading) {
        if (g_loadingScreen) {
            g_loadingScreen->Draw();
            if (g_loadingScreen->CheckFinished() && g_loadingScreen->WorkEnded()) {
                gcRunMainThreadJobs();
                if (GetLoaderExitCode() < 0) {
                    g_loadFailed = true;
                    if (g_pAppSettings) g_pAppSettings->running = false;
                }
                EnterGame();
                g_state = gcGameState::Running;
                g_loadingScreen->ReleaseResources();
                g_loadingScreen.reset();
            }
        }
    } else {
        if (g_game) g_game->Render();
        ShowFileNoticesOverTheFirstScreen();
    }
    DrawBars();
    return 1;
}

void EnterGame() {
    if (g_game) g_game->ApplyStartCursor();
    KCWindowManager* windows = Windows();
    if (windows) {
        for (auto& window : windows->windows) window->Refresh();
    }
    if (gcApplication::Instance().IsMobilePlatform()) {
        if (g_game) g_game->ShowPacks();
    } else if (windows) {
        windows->Open("Title", KCShowMode::Animated);
    }
    g_noticeScreen = gcApplication::Instance().IsMobilePlatform() ? "Packs" : "Title";
    if (KCGameContext* context = Context(); context && context->soundBank) {
        KCSoundBank& bank = *context->soundBank;
        bank.musicTickEnabled = true;
        bank.checkPeriod = 2.5f;
        bank.accumulatedTime = 0.0f;
        if (KCSoundGroup* music = bank.FindGroup("music")) music->PlayFirst();
    }
    if (KCGameContext* context = Context(); context && context->stringTable && g_pMainWindow)
        g_pMainWindow->SetTitle(context->stringTable->GetText(gcTextKey::WindowTitle));
}

int32_t GameOnKeyDown(std::intptr_t code) {
    if (g_state == gcGameState::Loading) {
        if (g_loadingScreen) g_loadingScreen->SkipSplash();
    } else if (g_game) {
        g_game->OnPointerDown(static_cast<int32_t>(code));
    }
    return 1;
}

int32_t GameOnKeyUp(std::intptr_t code) {
    if (g_state == gcGameState::Running && g_game) g_game->OnPointerUp(static_cast<int32_t>(code));
    return 1;
}

int32_t GameOnMouseMove(std::intptr_t) {
    if (g_state == gcGameState::Running && g_game) g_game->OnPointerMove();
    return 1;
}

int32_t GameOnClose(std::intptr_t) {
    if (g_pAppSettings) g_pAppSettings->running = false;
    return 1;
}

// Before the start made the game the focus changes reach nothing; while
// loading they are left alone.
int32_t GameOnDeactivate(std::intptr_t) {
    if (!g_game) return 0;
    if (g_state == gcGameState::Loading) return 1;
    g_game->OnFocusLost();
    return 0;
}

int32_t GameOnActivate(std::intptr_t) {
    if (!g_game) return 0;
    if (g_state == gcGameState::Loading) return 1;
    g_game->OnFocusGained();
    return 0;
}

int32_t GameOnShutdown(std::intptr_t) {
    if (g_loadingScreen) {
        // Closed while loading: whatever the loader thread builds must be
        // whole before the game is torn down.
        g_loadingScreen->WaitForWork();
        gcRunMainThreadJobs();
        g_loadingScreen->ReleaseResources();
        g_loadingScreen.reset();
    }
    gcApplication& app = gcApplication::Instance();
    const std::string urlFile = app.editionSettings.GetString("url_file");
    const std::string exeFile = app.editionSettings.GetString("exe_file");
    FreeBars();
    // The game goes first, while the context it listens to still exists.
    if (g_game) g_game->Teardown();
    app.Shutdown();
    gcRunMainThreadJobs();
    if (g_pResourceManager) {
        g_pResourceManager->CollectGarbage();
        for (const char* name : {"data/share/main/other", "data/share/image/gui", "data", ""})
            KCResourceManager::Unmount(name);
    }
    ReleaseGameHooks();
    OpenEditionFiles(urlFile, exeFile);
    EngineShutdown();
    return 1;
}
