#pragma once
// What the list screens (help, packs, levels, trophies) ask of the game and
// of the pack catalogue. The game's own host forwards to the game object
// and the application's context; tests put a host of their own in its place.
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

// The host the screens use: the one set, else the game's own.
gcScreenHost& gcTheScreenHost();
// Null puts the game's own host back.
void gcSetScreenHost(gcScreenHost* host);
// The catalogue the game's own host answers (not owned); null: the game's
// pack catalogue (gcGamePackCatalogue).
void gcSetScreenPacks(gcScreenPacks* packs);

// The localised text of a key (the key itself without a string table).
std::u16string gcScreenText(const std::string& key);

namespace pugi {
class xml_node;
}
class KCWindow;

// The list screens' grid set-up: the window element's "pages" child names
// the pages file ("file") and the id of its page-number widget ("gui").
// Loads the file's items (labels localised through the host's strings),
// hangs the grid on the window's transform and lets swipes turn pages only
// on mobile platforms. A missing file leaves the grid empty with a line on
// standard error. False without a "pages" child.
bool gcLoadWindowPages(KCWindow& window, KCPages& pages, const pugi::xml_node& element);
// The pages' page-number widget id from the "pages" child (0 when absent).
int32_t gcPagesPagerId(const pugi::xml_node& element);
// The window's widget of that id becomes the pages' pager when it is a
// page-number widget.
void gcAttachPager(KCWindow& window, KCPages& pages, int32_t id);
