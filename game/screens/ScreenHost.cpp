#include "game/screens/ScreenHost.h"

#include "engine/engine/GameContext.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/resources/StringTable.h"
#include "game/app/Advertising.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/screens/AppEntry.h"
#include "game/app/GamePlayer.h"
#include "game/app/Trophies.h"

namespace {

gcScreenPacks* g_packs = nullptr;

// Everything through the game object of the run; without one (a screen
// made before the game) every call is a no-op.
class GameHost : public gcScreenHost {
public:
    void ShowLevels(int32_t mode) override {
        if (gcGame* g = gcTheGame()) g->ShowLevels(mode);
    }
    void ShowTutorials() override {
        if (gcGame* g = gcTheGame()) g->ShowTutorials();
    }
    void StartLevel(const std::string& level) override {
        if (gcGame* g = gcTheGame()) g->StartLevel(level);
    }
    void HideMenuForLevel(Closure<> then) override {
        if (gcGame* g = gcTheGame())
            g->HideMenuForLevel(then);
        else
            then();
    }
    void RunFadeTransition(Closure<> work, gcFadeEnd end) override {
        if (gcGame* g = gcTheGame())
            g->RunFadeTransition(work, end);
        else
            work();
    }
    gcPlayer* CurrentPlayer() override {
        gcGame* g = gcTheGame();
        return g ? g->CurrentPlayer() : nullptr;
    }
    int32_t PlayerLives() override {
        gcGame* g = gcTheGame();
        return g ? g->PlayerLives() : 0;
    }
    void SaveAll() override {
        if (gcGame* g = gcTheGame()) g->SaveAll();
    }
    void Command(const std::string& text) override {
        if (gcGame* g = gcTheGame()) g->OnCommand(text);
    }
    bool LevelRunning() override {
        gcGame* g = gcTheGame();
        return g && g->Gameplay().Running();
    }
    bool LevelPaused() override {
        gcGame* g = gcTheGame();
        return g && g->Gameplay().Paused();
    }
    bool IsMobile() override { return gcApplication::Instance().IsMobilePlatform(); }
    const KCStringTable* Strings() override {
        KCGameContext* c = gcApplication::Instance().Context();
        return c ? c->stringTable.get() : nullptr;
    }
    KCTrophyManager* Trophies() override {
        KCGameContext* c = gcApplication::Instance().Context();
        return c ? c->trophies.get() : nullptr;
    }
    KCFontRegistry* Fonts() override {
        KCGameContext* c = gcApplication::Instance().Context();
        return c ? c->fontRegistry.get() : nullptr;
    }
    gcScreenPacks* Packs() override { return g_packs ? g_packs : gcGamePackCatalogue(); }
    KCEventBus* Bus() override {
        KCGameContext* c = gcApplication::Instance().Context();
        return c ? &c->eventBus : nullptr;
    }
    bool ShowOfferwall(int32_t providerId) override {
        KIAdWrapper* provider = KCAdRegistry::Instance().Find(providerId);
        if (!provider) return false;
        provider->ShowOfferwall();
        return true;
    }
};

GameHost g_gameHost;
gcScreenHost* g_host = nullptr;

}  // namespace

gcScreenHost& gcTheScreenHost() { return g_host ? *g_host : g_gameHost; }
void gcSetScreenHost(gcScreenHost* host) { g_host = host; }
void gcSetScreenPacks(gcScreenPacks* packs) { g_packs = packs; }

std::u16string gcScreenText(const std::string& key) {
    const KCStringTable* table = gcTheScreenHost().Strings();
    return table ? table->GetText(key) : Utf8ToWide(key);
}

#include <iostream>

#include "engine/gui/PageNumber.h"
#include "engine/core/Globals.h"
#include "engine/resources/ResourceManager.h"
#include "engine/windows/Pages.h"
#include "engine/windows/Window.h"

bool gcLoadWindowPages(KCWindow& window, KCPages& pages, const pugi::xml_node& element) {
    const pugi::xml_node node = element.child("pages");
    if (!node) return false;
    const std::string file = node.attribute("file").value();
    if (KCDocumentRef doc = ResourceDocument(file)) {
        pages.LoadNode(doc->first_child(), gcTheScreenHost().Strings());
    } else {
        std::cerr << "window \"" << window.name << "\": pages file \"" << file << "\" could not be read\n";
    }
    pages.transform.parent = &window.Transform();
    pages.slide.enabled = gcTheScreenHost().IsMobile() ? 1 : 0;
    return true;
}

int32_t gcPagesPagerId(const pugi::xml_node& element) {
    return StringToInt(element.child("pages").attribute("gui").value());
}

void gcAttachPager(KCWindow& window, KCPages& pages, int32_t id) {
    if (auto* pager = dynamic_cast<KCGUI_PageNumber*>(window.FindWidget(id))) pages.SetPageNumber(pager);
}
