/*
 * Shows trophies in two ways: a paged list of tiles, and a pop-up that announces one award per
 * show. A tile looks its trophy up by name through the services, fills its widgets from it, and
 * switches between two pictures when the event bus reports an award. The pop-up hooks itself into
 * the game, queues each trophy handed to it, and takes the oldest off the queue when it begins to
 * show. It pauses a running level for that time and resumes it once hidden.
 */
#include "game/screens/Trophy.h"

#include <sstream>

#include "engine/core/TextUtils.h"
#include "engine/gui/Image.h"
#include "engine/gui/Label.h"
#include "engine/graphics/Animation.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/Trophies.h"
#include "game/gameplay/EventIds.h"
#include "game/screens/ScreenHost.h"

namespace {

// Gives null while the tile has no gui. The helpers below cast that null to null and do nothing,
// so callers need no check of their own.
KEL::KC_GUI_OBJECT* TileWidget(KCPagesItem& item, int32_t id) {
    return item.gui ? item.gui->root->FindById(id) : nullptr;
}

// The image shows the named texture; a loaded image takes it at once.
void ShowTexture(KEL::KC_GUI_OBJECT* widget, const std::string& texture) {
    auto* image = dynamic_cast<KEL::KC_GUI_IMAGE*>(widget);
    // An empty name leaves the picture from the gui file in place.
    if (!image || texture.empty()) return;
    image->SetTexture(texture);
}

void SetLabel(KEL::KC_GUI_OBJECT* widget, const std::u16string& text) {
    if (auto* label = dynamic_cast<KEL::KC_GUI_WLABEL*>(widget)) label->text = text;
}

// Both numbers must parse, or the shift stays zero: "12 -4.5" gives {12, -4.5}, while "12" alone
// gives {0, 0}.
KEL::KS_VECTOR2 ReadShift(const pugi::xml_node& node) {
    KEL::KS_VECTOR2 shift{0.0f, 0.0f};
    std::istringstream in(node.attribute("shift").value());
    // The classic locale keeps "." as the decimal point whatever locale the player's system uses.
    in.imbue(std::locale::classic());
    float x = 0.0f, y = 0.0f;
    if (in >> x >> y) shift = KEL::KS_VECTOR2{x, y};
    return shift;
}

}  // namespace

// ---- tile -------------------------------------------------------------------

gcPagesItem_Trophy::gcPagesItem_Trophy(const pugi::xml_node& node, int32_t index, const gcScreenServices& services)
    : KCPagesItem(node, index, services.Strings()), m_services(services) {
    RegisterHandler<&gcPagesItem_Trophy::OnTrophyEarned>(gcEventId::TrophyEarned, this);
    // Without a bus the tile still works, but its state changes only through LoadResources and
    // Refresh.
    if (KCEventBus* bus = services.Bus()) bus->AddListener(this);
}

gcPagesItem_Trophy::~gcPagesItem_Trophy() = default;

// Looked up afresh on each call, so the tile holds no trophy pointer that could go stale.
KEL::G_TROPHY* gcPagesItem_Trophy::FindTrophy() const {
    KCTrophyManager* trophies = m_services.Trophies();
    return trophies ? trophies->Find(properties.GetString("trophy")) : nullptr;
}

void gcPagesItem_Trophy::LoadResources() {
    // The base class loads first, since the widgets filled below are reached through gui.
    KCPagesItem::LoadResources();
    KEL::G_TROPHY* trophy = FindTrophy();
    // A tile naming no trophy keeps what its file shows, not earned.
    if (!trophy) {
        SetEarned(false);
        return;
    }
    SetLabel(TileWidget(*this, kName), m_services.Text(trophy->name));
    SetLabel(TileWidget(*this, kDescription), m_services.Text(trophy->desc));
    SetLabel(TileWidget(*this, kBonus), IntToWString(trophy->bonus));
    // A trophy that pays nothing shows no bonus, not a bare 0.
    SetControlVisible(kBonus, trophy->bonus != 0);
    ShowTexture(TileWidget(*this, kImageOpen), trophy->imageOpen.textureName);
    ShowTexture(TileWidget(*this, kImageClosed), trophy->imageClosed.textureName);
    SetEarned(trophy->achieved);
}

// The two pictures are switched as a pair, so exactly one of them is meant to be visible.
void gcPagesItem_Trophy::SetEarned(bool earned) {
    SetControlVisible(kImageOpen, earned);
    SetControlVisible(kImageClosed, !earned);
}

// Only the earned state is read again; texts, bonus and textures stay as LoadResources set them. A
// trophy no longer found counts as not earned.
void gcPagesItem_Trophy::Refresh() {
    KEL::G_TROPHY* trophy = FindTrophy();
    SetEarned(trophy && trophy->achieved);
}

void gcPagesItem_Trophy::OnTrophyEarned(KEL::G_TROPHY* trophy) {
    // An award event reaches the tiles of other trophies too, so the name decides whether this one
    // reacts.
    if (trophy && trophy->name == properties.GetString("trophy")) SetEarned(trophy->achieved);
}

// ---- list -------------------------------------------------------------------

gcWindow_Trophy::gcWindow_Trophy(const gcScreenServices& services) : gcScreen(services) { pages.delegate = this; }

// The bot list belongs to the base class and outlives the pages member, so the pointer to it must
// go first.
gcWindow_Trophy::~gcWindow_Trophy() { guiBots.Remove(&pages); }

KCPagesItem* gcWindow_Trophy::CreateItem(const pugi::xml_node& node, int32_t index) {
    return new gcPagesItem_Trophy(node, index, Services());
}

void gcWindow_Trophy::OnLoad(const pugi::xml_node& element) {
    m_hasPages = gcLoadWindowPages(*this, pages, element, Services());
    // The pages are a member of this window, so the bot list must not delete them.
    if (m_hasPages) guiBots.Add(&pages, KEL::KCOwnership::NotOwned);
    m_pagerId = gcPagesPagerId(element);
}

// The pager id was read in OnLoad, but the pager can be attached only now that the widgets exist.
void gcWindow_Trophy::OnGuiLoaded(const pugi::xml_node&) { gcAttachPager(*this, pages, m_pagerId); }

void gcWindow_Trophy::AttachTrees(bool currentPageOnly) {
    // The flag must be set before the call below, which attaches by it.
    pages.currentPageOnly = currentPageOnly;
    pages.AttachWidgetTrees();
}

// While the window moves in or out only the current page is attached; once it rests, shown or
// hidden, all pages are attached again.
void gcWindow_Trophy::OnShowBegin() {
    if (manager) manager->Open(gcWindowName::TrophyTitle);
    AttachTrees(true);
}

void gcWindow_Trophy::OnShown() { AttachTrees(false); }
void gcWindow_Trophy::OnHideBegin() { AttachTrees(true); }
void gcWindow_Trophy::OnHidden() { AttachTrees(false); }

void gcWindow_Trophy::Refresh() { pages.Refresh(); }

// ---- pop-up -----------------------------------------------------------------

gcWindow_TrophyGet::gcWindow_TrophyGet(const gcScreenServices& services) : gcScreen(services) {}

gcWindow_TrophyGet::~gcWindow_TrophyGet() {
    // The hook captures this window, so it must not outlive it. A window that never set the hook
    // leaves the game's alone.
    if (m_hooked) Services().game->trophyToShow = nullptr;
}

void gcWindow_TrophyGet::OnLoad(const pugi::xml_node&) {
    // The game hands each awarded trophy to the pop-up before it queues the
    // show. Without a game (the list screens hosted alone) nothing is
    // awarded.
    if (gcGame* game = Services().game) {
        // Only the address is queued, so a trophy has to stay alive until its turn comes.
        game->trophyToShow = [this](KEL::G_TROPHY& trophy) { Append(&trophy); };
        m_hooked = true;
    }
}

void gcWindow_TrophyGet::OnGuiLoaded(const pugi::xml_node&) {
    image = dynamic_cast<KEL::KC_GUI_IMAGE*>(FindWidget(2));
    bonusLabel = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(3));
}

void gcWindow_TrophyGet::OnSettings(const pugi::xml_node& settings) {
    // The style elements are copied into a document of the window's own, because OnPrepared reads
    // them again later. The reset stops a second read from piling up old styles.
    m_styles.reset();
    pugi::xml_node root = m_styles.append_child("styles");
    for (const char* key : {"fontTitle", "fontDescription"})
        if (pugi::xml_node child = settings.child(key)) root.append_copy(child);
    titleShift = ReadShift(settings.child("fontTitle"));
    descriptionShift = ReadShift(settings.child("fontDescription"));
    OnPrepared();
}

void gcWindow_TrophyGet::OnPrepared() {
    // Fonts may be registered after the window was read: look them up again.
    KCFontRegistry* fonts = Services().Fonts();
    if (!fonts) return;
    const pugi::xml_node root = m_styles.child("styles");
    titleStyle.Load(root.child("fontTitle"), *fonts);
    descriptionStyle.Load(root.child("fontDescription"), *fonts);
}

void gcWindow_TrophyGet::OnShowBegin() {
    // With nothing waiting, the texts of the previous announcement stay and no level is paused.
    if (m_queue.empty()) return;
    KEL::G_TROPHY* trophy = m_queue.front();
    m_queue.pop_front();
    m_announced = trophy->name;
    title = Services().Text(trophy->name);
    description = Services().Text(trophy->desc);
    // A trophy without a picture of its own keeps the window's.
    if (image && !trophy->imageOpen.textureName.empty()) image->SetTexture(trophy->imageOpen.textureName);
    if (bonusLabel) {
        // The label's first text is the template. After one show the label holds a finished
        // number, so reading it again would lose the placeholder for the next trophy.
        if (!bonusTemplateKept) {
            bonusTemplate = bonusLabel->text;
            bonusTemplateKept = true;
        }
        bonusLabel->text = FormatWideString(kBonusCapacity, bonusTemplate.c_str(), trophy->bonus);
        // A trophy that pays nothing says nothing of a bonus.
        bonusLabel->SetVisible(trophy->bonus != 0);
    }
    // Only a level running unpaused is paused here, so only that one is resumed.
    gcScreenHost& host = Services().Host();
    if (!m_pausedLevel && host.LevelRunning() && !host.LevelPaused()) {
        host.Command("gameplay::pause");
        m_pausedLevel = true;
    }
}

// Title and description are drawn as text, not held in labels. With the window at (100, 50) and a
// shift of (12, -4), the text starts at (112, 46).
void gcWindow_TrophyGet::OnAfterRender() {
    const KEL::KS_TRANSFORM3 world = Transform().World();
    const float x = world.position.x, y = world.position.y;
    if (titleStyle.font) titleStyle.DrawText(x + titleShift.x, y + titleShift.y, title);
    if (descriptionStyle.font) descriptionStyle.DrawText(x + descriptionShift.x, y + descriptionShift.y, description);
}

void gcWindow_TrophyGet::OnCommand(int32_t id) {
    if (id != kClose || !manager) return;
    if (KCWindow* shown = manager->FindShown(name)) shown->Hide(KCShowMode::Animated);
}

void gcWindow_TrophyGet::OnHidden() {
    // The flag falls even if the level has ended meanwhile; then no resume is sent, and the next
    // show can pause afresh.
    if (!m_pausedLevel) return;
    m_pausedLevel = false;
    if (Services().Host().LevelRunning()) Services().Host().Command("gameplay::resume");
}
