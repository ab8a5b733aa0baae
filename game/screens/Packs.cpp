/*
 * Shows the catalogue's packs as a paged grid of tiles and routes a click on one to its levels, an
 * explanation or a purchase. The tiles are borrowed, not copied: a property set here, such as
 * is_lock after a purchase, changes the catalogue's own pack. Loading fills the grid, each show
 * tries again while it is still empty, and the regular list then works out which widgets of each
 * tile are visible. A purchase spans two calls, with currentPack carrying the pack's name from the
 * click to the answer.
 */
#include "game/screens/Packs.h"

#include "engine/core/TextUtils.h"
#include "engine/gui/Label.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/GamePlayer.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/Help.h"
#include "game/screens/Levels.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/Trophy.h"

namespace {

// The offer-wall provider the buy question's cancel asks for.
constexpr int32_t kOfferwallProvider = 8;

}  // namespace

// The property holds a numeric widget id, searched from the root of the tile's own widget tree, so
// one key can lead to a different id in each tile. A tile without a widget tree yet gives null.
KEL::KC_GUI_OBJECT* gcTileControl(KCPagesItem& item, const std::string& key) {
    const KCProperty* id = item.properties.Find(key);
    if (!id || !item.gui) return nullptr;
    return item.gui->root->FindById(item.properties.GetInt(key));
}

void gcShowTileControl(KCPagesItem& item, const std::string& key, bool visible) {
    if (gcTileControl(item, key)) item.SetControlVisible(item.properties.GetInt(key), visible);
}

// ---- shared list ------------------------------------------------------------

gcWindow_PackList::gcWindow_PackList(const gcScreenServices& services, int32_t group, const char* titleWindow)
    : gcScreen(services), m_group(group), m_titleWindow(titleWindow) {
    pages.delegate = this;
    // Not owned, because the grid is a member of this window and is destroyed with it.
    guiBots.Add(&pages, KEL::KCOwnership::NotOwned);
}

gcWindow_PackList::~gcWindow_PackList() {
    // The catalogue keeps owning its packs: take them back before the grid goes.
    while (pages.ItemCount() > 0) pages.RemoveItem(pages.ItemAt(pages.ItemCount() - 1));
    // guiBots belongs to a base class and outlives the grid, so the pointer to the grid is taken
    // out before the member is destroyed.
    guiBots.Remove(&pages);
}

void gcWindow_PackList::OnLoad(const pugi::xml_node& element) {
    gcLoadWindowPages(*this, pages, element, Services());
    // Repeated here because gcLoadWindowPages returns before setting the parent when the element
    // has no "pages" child.
    pages.transform.parent = &Transform();
    // Remembered for OnGuiLoaded, where the pager widget is looked up by this id.
    m_pagerId = gcPagesPagerId(element);
    AdoptTiles();
}

// Can run more than once: a grid that has tiles is left alone, so no pack is added twice. Without
// a catalogue or packs in the group the grid stays empty and the next show tries again.
void gcWindow_PackList::AdoptTiles() {
    if (pages.ItemCount() > 0) return;
    if (gcScreenPacks* packs = Services().Host().Packs()) {
        for (KCPagesItem* pack : packs->PackTiles(m_group)) pages.AddItem(pack);
    }
    pages.UpdatePageCount();
    pages.AttachWidgetTrees();
    // Packs loaded after this window was prepared get their pictures now.
    if (prepared && pages.ItemCount() > 0) pages.Prepare();
}

void gcWindow_PackList::OnGuiLoaded(const pugi::xml_node&) { gcAttachPager(*this, pages, m_pagerId); }

void gcWindow_PackList::OnShowBegin() {
    // The catalogue may have been read after the screens were.
    AdoptTiles();
    // The title is a window of its own, opened with the list and hidden again in OnHideBegin.
    if (manager) manager->Open(m_titleWindow);
}

void gcWindow_PackList::OnShown() {
    // Off from here until OnHideBegin turns it on again. The flag is set before AttachWidgetTrees
    // in both places, so the trees are attached under the new value.
    pages.currentPageOnly = false;
    pages.AttachWidgetTrees();
}

void gcWindow_PackList::OnHideBegin() {
    pages.currentPageOnly = true;
    pages.AttachWidgetTrees();
    if (manager) {
        if (KCWindow* title = manager->FindShown(m_titleWindow)) title->Hide(KCShowMode::Animated);
    }
}

void gcWindow_PackList::OpenPack(const std::string& name) {
    if (manager) {
        // The parameter hides the window's own name, so this-> is needed; without it the pack's
        // name would be looked up as a window.
        if (KCWindow* shown = manager->FindShown(this->name)) shown->Hide(KCShowMode::Animated);
    }
    // Has to come before ShowLevels, which takes a mode but no pack: the current pack is passed on
    // through the catalogue.
    if (gcScreenPacks* packs = Services().Host().Packs()) packs->SetCurrentPack(name);
    Services().Host().ShowLevels(0);
}

// ---- regular packs ----------------------------------------------------------

gcWindow_Pack::gcWindow_Pack(const gcScreenServices& services)
    : gcWindow_PackList(services, 0, gcWindowName::PackTitle) {}

void gcWindow_Pack::OnShowBegin() {
    gcWindow_PackList::OnShowBegin();
    Refresh();
}

// Sets every tile from its pack's is_open flag in one pass. With packs open, open, closed, closed
// the marker lands on the second. It appears nowhere when the first pack is closed, as there is no
// previous tile, or when all are open.
void gcWindow_Pack::Refresh() {
    gcScreenPacks* packs = Services().Host().Packs();
    bool markerPlaced = false;
    KCPagesItem* previous = nullptr;
    for (std::size_t i = 0; i < pages.ItemCount(); ++i) {
        KCPagesItem& pack = *pages.ItemAt(i);
        const bool open = pack.properties.GetBool("is_open");
        gcShowTileControl(pack, "gui_open", open);
        gcShowTileControl(pack, "gui_close", !open);
        // Cleared on each tile, so a marker from an earlier refresh goes away; the next tile's
        // pass may switch it on again through previous.
        gcShowTileControl(pack, "gui_active", false);
        // The marker stands on the last open pack before the first closed one.
        if (!open && !markerPlaced) {
            markerPlaced = true;
            if (previous) gcShowTileControl(*previous, "gui_active", true);
        }
        if (open) {
            if (auto* score = dynamic_cast<KEL::KC_GUI_WLABEL*>(gcTileControl(pack, "gui_score"))) {
                const uint32_t stars = packs ? packs->PackStars(&pack) : 0;
                const uint32_t levels = packs ? packs->PackLevelCount(&pack) : 0;
                // The total counts three stars for each level: 20 stars in a pack of 12 levels
                // read "20/36".
                score->text = UIntToWString(stars) + u"/" + UIntToWString(levels * 3);
            }
        } else if (auto* required = dynamic_cast<KEL::KC_GUI_WLABEL*>(gcTileControl(pack, "gui_required"))) {
            // Data text, shown as it is.
            required->text = Utf8ToWide(pack.properties.GetString("condition_to_pass"));
        }
        previous = &pack;
    }
}

void gcWindow_Pack::OnItemClicked(KCPagesItem* item) {
    if (!item) return;
    // Kept for OnBuyAnswer, which receives only the answer and not the pack.
    currentPack = item->properties.GetString("name");
    gcScreenPacks* packs = Services().Host().Packs();
    KCPagesItem* pack = packs ? packs->FindPack(currentPack) : item;
    if (!pack) pack = item;
    const bool open = pack->properties.GetBool("is_open");
    const bool locked = pack->properties.GetBool("is_lock");
    // The lock is tested before is_open, so a locked pack leads to the buy question even if it is
    // marked open.
    if (!locked) {
        if (open)
            OpenPack(currentPack);
        else if (manager)
            manager->Open(gcWindowName::ConfirmPackIsClose);
        return;
    }
    KCWindow_Confirm* confirm =
        manager ? manager->OpenConfirm<&gcWindow_Pack::OnBuyAnswer>(gcWindowName::ConfirmPackBuy, this) : nullptr;
    if (confirm) confirm->SetMessageValue(0, IntToWString(pack->properties.GetInt("price")));
}

void gcWindow_Pack::OnBuyAnswer(int32_t answer) {
    gcScreenHost& host = Services().Host();
    if (answer == KCWindow_Confirm::kAnswerCancel) {
        host.ShowOfferwall(kOfferwallProvider);
        return;
    }
    if (answer != KCWindow_Confirm::kAnswerYes) return;
    gcScreenPacks* packs = host.Packs();
    // Looked up again by name, since the answer arrives in a later call than the click. Without
    // the pack or a player nothing is charged.
    KCPagesItem* pack = packs ? packs->FindPack(currentPack) : nullptr;
    gcPlayer* player = host.CurrentPlayer();
    if (!pack || !player) return;
    const int32_t price = pack->properties.GetInt("price");
    // Money equal to the price is enough: with a price of 500, 500 buys the pack and 499 opens the
    // refusal window.
    if (player->statistic.GetInt("money") < price) {
        if (manager) manager->Open(gcWindowName::ConfirmPackBuyDontHaveMoney);
        return;
    }
    player->SubtractStat("money", price);
    // Both flags have to change. With only the lock cleared, the next click would find the pack
    // closed and open the explanation instead of the levels.
    pack->properties.SetBool("is_lock", false);
    pack->properties.SetBool("is_open", true);
    if (KCPropertyMap* first = packs->FirstLevel(pack)) first->SetBool("is_open", true);
    // Only a shown list needs this; a hidden one refreshes when it next shows.
    if (manager && manager->FindShown(gcWindowName::Packs)) manager->Find(gcWindowName::Packs)->Refresh();
    // Saved last, after both the payment and the unlocking, so that this save does not catch one
    // without the other.
    host.SaveAll();
}

// ---- tutorial packs ---------------------------------------------------------

gcWindow_PackTutorial::gcWindow_PackTutorial(const gcScreenServices& services)
    : gcWindow_PackList(services, 1, gcWindowName::TutorialTitle) {}

// Tutorial packs open on any click; neither their lock nor their open flag is looked at.
void gcWindow_PackTutorial::OnItemClicked(KCPagesItem* item) {
    if (item) OpenPack(item->properties.GetString("name"));
}

// ---- registration -----------------------------------------------------------

void gcRegisterListsWindows(WindowCreatorMap& windows, gcScreenServices& services) {
    // gcScreen keeps a reference to the services, so the object passed here must outlive every
    // window made through this map.
    windows.Register<gcWindow_Pack>("TWindow_Pack", services);
    windows.Register<gcWindow_PackTutorial>("TWindow_PackTutorial", services);
    windows.Register<gcWindow_HelpEx>("TWindow_HelpEx", services);
    windows.Register<gcWindow_Level>("GG_WINDOW_LEVEL", services);
    windows.Register<gcWindow_Help>("GG_WINDOW_HELP", services);
    windows.Register<gcWindow_Trophy>("GG_WINDOW_TROPHY", services);
    windows.Register<gcWindow_TrophyGet>("GG_WINDOW_TROPHY_GET", services);
}
