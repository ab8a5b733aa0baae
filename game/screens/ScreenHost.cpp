/*
 * Answers the screens by passing their requests to the game object, the services in the
 * application's context or the advertising registry, and sets up the page grids of the list
 * screens. The context's services are fetched on each call and not kept, so a null answer early on
 * can become a real one later. For a grid, the file and the pager id are read from the window's
 * element first; gcAttachPager follows once the window's widgets exist.
 */
#include "game/screens/ScreenHost.h"

#include "engine/core/TextUtils.h"
#include "engine/engine/GameContext.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/resources/StringTable.h"
#include "game/app/Advertising.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/GamePlayer.h"
#include "game/app/Trophies.h"

// The game is made over the application's context and goes before it.
void gcGameScreenHost::ShowLevels(int32_t mode) { m_game.ShowLevels(mode); }
void gcGameScreenHost::ShowTutorials() { m_game.ShowTutorials(); }
void gcGameScreenHost::StartLevel(const std::string& level) { m_game.StartLevel(level); }
void gcGameScreenHost::HideMenuForLevel(Closure<> then) { m_game.HideMenuForLevel(then); }
void gcGameScreenHost::RunFadeTransition(Closure<> work, gcFadeEnd end) { m_game.RunFadeTransition(work, end); }
gcPlayer* gcGameScreenHost::CurrentPlayer() { return m_game.CurrentPlayer(); }
int32_t gcGameScreenHost::PlayerLives() { return m_game.PlayerLives(); }
void gcGameScreenHost::SaveAll() { m_game.SaveAll(); }
void gcGameScreenHost::Command(const std::string& text) { m_game.OnCommand(text); }
bool gcGameScreenHost::LevelRunning() { return m_game.Gameplay().Running(); }
bool gcGameScreenHost::LevelPaused() { return m_game.Gameplay().Paused(); }
bool gcGameScreenHost::IsMobile() { return m_app.IsMobilePlatform(); }

// Each null without the application's context.
const KCStringTable* gcGameScreenHost::Strings() {
    // The pointers returned here and below are lent: the context keeps ownership, so they must not
    // be deleted or kept beyond it.
    KCGameContext* c = m_app.Context();
    return c ? c->stringTable.get() : nullptr;
}
KCTrophyManager* gcGameScreenHost::Trophies() {
    KCGameContext* c = m_app.Context();
    return c ? c->trophies.get() : nullptr;
}
KCFontRegistry* gcGameScreenHost::Fonts() {
    KCGameContext* c = m_app.Context();
    return c ? c->fontRegistry.get() : nullptr;
}
KCEventBus* gcGameScreenHost::Bus() {
    KCGameContext* c = m_app.Context();
    // The bus is a direct member of the context and exists whenever the context does, while the
    // services above can be null even then.
    return c ? &c->eventBus : nullptr;
}

// A catalogue set through SetPacks takes precedence; otherwise the shared one answers, so the
// result is not null here.
gcScreenPacks* gcGameScreenHost::Packs() { return m_packs ? m_packs : gcGamePackCatalogue(); }

bool gcGameScreenHost::ShowOfferwall(int32_t providerId) {
    KIAdWrapper* provider = KCAdRegistry::Instance().Find(providerId);
    if (!provider) return false;
    provider->ShowOfferwall();
    // True means that a provider was found and asked, not that a wall appeared.
    return true;
}

#include "engine/gui/PageNumber.h"
#include "engine/core/Globals.h"
#include "engine/resources/ResourceManager.h"
#include "engine/windows/Pages.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

bool gcLoadWindowPages(KCWindow& window, KCPages& pages, const pugi::xml_node& element,
                       const gcScreenServices& services) {
    const pugi::xml_node node = element.child("pages");
    if (!node) return false;
    const std::string file = node.attribute("file").value();
    // The document reference lives until the end of this if statement, which keeps the nodes valid
    // while LoadNode reads them.
    if (KCDocumentRef doc = ResourceDocument(file)) {
        pages.LoadNode(doc->first_child(), services.Strings());
    } else {
        ErrorLine("window \"%s\": pages file \"%s\" could not be read", EscapedForLine(window.name).c_str(),
                  EscapedForLine(file).c_str());
    }
    // Also reached after a failed read, so the empty grid still follows the window and can take
    // tiles added later, as the pack lists do. The result is true in that case too.
    pages.transform.parent = &window.Transform();
    pages.slide.enabled = services.Host().IsMobile() ? 1 : 0;
    return true;
}

int32_t gcPagesPagerId(const pugi::xml_node& element) {
    // pugixml returns empty nodes and attributes instead of null, so the chain needs no check for
    // a missing child.
    return StringToInt(element.child("pages").attribute("gui").value());
}

void gcAttachPager(KCWindow& window, KCPages& pages, int32_t id) {
    // When the id names no widget or one of another type, the cast gives null and the pages keep
    // the pager they had.
    if (auto* pager = dynamic_cast<KCGUI_PageNumber*>(window.FindWidget(id))) pages.SetPageNumber(pager);
}
