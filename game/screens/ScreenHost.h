#pragma once
// What the screens ask of the game and of the pack catalogue through their
// services (gcScreenServices). The game's own host, gcGameScreenHost,
// forwards to the game object and the application's context; tests hand the
// screens a host of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "game/app/FadeTransition.h"

#include "game/app/PackCatalogueView.h"

class KCPages;
class KCPagesItem;
class KCPropertyMap;
class KCStringTable;
class KCTrophyManager;
class KCFontRegistry;
class gcPlayer;
class KCEventBus;

class gcScreenHost {
public:
    virtual ~gcScreenHost() = default;

    virtual void ShowLevels(int32_t mode) = 0;
    virtual void ShowTutorials() = 0;
    virtual void StartLevel(const std::string& level) = 0;
    // Hides the menu windows at once; then runs once the first bar has
    // hidden (at once when none was shown).
    virtual void HideMenuForLevel(Closure<> then) = 0;
    // Work that replaces the whole screen, behind "Fade_Transition".
    virtual void RunFadeTransition(Closure<> work, gcFadeEnd end) = 0;
    virtual gcPlayer* CurrentPlayer() = 0;
    virtual int32_t PlayerLives() = 0;
    virtual void SaveAll() = 0;
    // A game command such as "gameplay::pause".
    virtual void Command(const std::string& text) = 0;
    // A level is loaded and running; Paused tells whether it is paused.
    virtual bool LevelRunning() = 0;
    virtual bool LevelPaused() = 0;
    virtual bool IsMobile() = 0;
    // Each may be null.
    virtual const KCStringTable* Strings() = 0;
    virtual KCTrophyManager* Trophies() = 0;
    virtual KCFontRegistry* Fonts() = 0;
    virtual gcScreenPacks* Packs() = 0;
    virtual KCEventBus* Bus() = 0;
    // Shows the offer wall of the advertising provider with that id when one
    // is registered; false otherwise.
    virtual bool ShowOfferwall(int32_t providerId) = 0;
};

// A host with nothing behind it, answering as the game's did before the
// game existed: nothing happens, work that waits for a fade or a hidden
// menu runs at once, every service is null. For screens made without a
// game (tests that only make windows).
class gcIdleScreenHost : public gcScreenHost {
public:
    void ShowLevels(int32_t) override {}
    void ShowTutorials() override {}
    void StartLevel(const std::string&) override {}
    void HideMenuForLevel(Closure<> then) override { then(); }
    void RunFadeTransition(Closure<> work, gcFadeEnd) override { work(); }
    gcPlayer* CurrentPlayer() override { return nullptr; }
    int32_t PlayerLives() override { return 0; }
    void SaveAll() override {}
    void Command(const std::string&) override {}
    bool LevelRunning() override { return false; }
    bool LevelPaused() override { return false; }
    bool IsMobile() override { return false; }
    const KCStringTable* Strings() override { return nullptr; }
    KCTrophyManager* Trophies() override { return nullptr; }
    KCFontRegistry* Fonts() override { return nullptr; }
    gcScreenPacks* Packs() override { return nullptr; }
    KCEventBus* Bus() override { return nullptr; }
    bool ShowOfferwall(int32_t) override { return false; }
};

class gcApplication;
class gcGame;

// The game's host: everything through the game object and the
// application's context, which outlive it.
class gcGameScreenHost : public gcScreenHost {
public:
    gcGameScreenHost(gcGame& game, gcApplication& app) : m_game(game), m_app(app) {}

    // The catalogue answered (not owned); null: the game's pack catalogue
    // (gcGamePackCatalogue).
    void SetPacks(gcScreenPacks* packs) { m_packs = packs; }

    void ShowLevels(int32_t mode) override;
    void ShowTutorials() override;
    void StartLevel(const std::string& level) override;
    void HideMenuForLevel(Closure<> then) override;
    void RunFadeTransition(Closure<> work, gcFadeEnd end) override;
    gcPlayer* CurrentPlayer() override;
    int32_t PlayerLives() override;
    void SaveAll() override;
    void Command(const std::string& text) override;
    bool LevelRunning() override;
    bool LevelPaused() override;
    bool IsMobile() override;
    const KCStringTable* Strings() override;
    KCTrophyManager* Trophies() override;
    KCFontRegistry* Fonts() override;
    gcScreenPacks* Packs() override;
    KCEventBus* Bus() override;
    bool ShowOfferwall(int32_t providerId) override;

private:
    gcGame& m_game;
    gcApplication& m_app;
    gcScreenPacks* m_packs = nullptr;
};

namespace pugi {
class xml_node;
}
class KCWindow;
struct gcScreenServices;

// The list screens' grid set-up: the window element's "pages" child names
// the pages file ("file") and the id of its page-number widget ("gui").
// Loads the file's items (labels localised through the host's strings),
// hangs the grid on the window's transform and lets swipes turn pages only
// on mobile platforms, both as the window's services say. A missing file
// leaves the grid empty with a line on standard error. False without a
// "pages" child.
bool gcLoadWindowPages(KCWindow& window, KCPages& pages, const pugi::xml_node& element,
                       const gcScreenServices& services);
// The pages' page-number widget id from the "pages" child (0 when absent).
int32_t gcPagesPagerId(const pugi::xml_node& element);
// The window's widget of that id becomes the pages' pager when it is a
// page-number widget.
void gcAttachPager(KCWindow& window, KCPages& pages, int32_t id);
