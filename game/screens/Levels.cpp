/*
 * Drives the current pack's level grid while its window is shown. The show borrows the grid, fills
 * its tiles and adds it to the GUI tasks; the hide takes it out and drops the pointer. While the
 * window comes or goes the grid is limited to its current page, and the other pages join once it
 * is fully shown. A click on an open level stores its name and then passes through fade, menu
 * hiding and level start, each a callback of the one before, so the name must last until the end.
 */
#include "game/screens/Levels.h"

#include <algorithm>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/Animation.h"
#include "engine/gui/Image.h"
#include "engine/gui/Label.h"
#include "engine/gui/PageNumber.h"
#include "engine/resources/ResourceManager.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/Packs.h"
#include "game/screens/ScreenHost.h"

namespace {

// The pack group whose levels can be started without lives.
constexpr int32_t kTutorialGroup = 1;

// A star image's texture holds the empty star on its left half and the
// earned one on its right half.
void ShowStarHalf(KEL::KC_GUI_OBJECT* widget, bool earned) {
    auto* image = dynamic_cast<KEL::KC_GUI_IMAGE*>(widget);
    if (!image || !image->animation) return;
    // An earned star spans u from 0.5 to 1.0, an empty one from 0.0 to 0.5, both over the full
    // height.
    const float u0 = earned ? 0.5f : 0.0f;
    image->animation->mesh.SetQuadTexels(u0, 0.0f, u0 + 0.5f, 1.0f);
}

}  // namespace

gcWindow_Level::~gcWindow_Level() { GiveBack(); }

void gcWindow_Level::OnSettings(const pugi::xml_node& element) { settings.LoadXml(element); }

// Leaves the pointer null when there are no packs or no current grid; the show, hide and refresh
// methods test for that.
void gcWindow_Level::Borrow() {
    gcScreenPacks* packs = Services().Host().Packs();
    pages = packs ? packs->CurrentLevelPages() : nullptr;
    if (!pages) return;
    pages->delegate = this;
    pages->transform.parent = &Transform();
    pages->slide.enabled = Services().Host().IsMobile() ? 1 : 0;
    if (settings.Has("gui_pagination")) {
        if (auto* pager = dynamic_cast<KCGUI_PageNumber*>(FindWidget(settings.GetInt("gui_pagination"))))
            pages->SetPageNumber(pager);
    }
}

// The flag makes repeated calls harmless, as show, hide and destructor all come through here. The
// pointer stays set, because OnHidden still needs it to clear the delegate.
void gcWindow_Level::GiveBack() {
    if (pages && m_driving) guiBots.Remove(pages);
    m_driving = false;
}

void gcWindow_Level::OnShowBegin() {
    // If a show begins before the last hide has ended, the old grid is still in the task list. It
    // must leave before Borrow replaces the pointer, or its entry could no longer be removed.
    GiveBack();
    Borrow();
    if (!pages) return;
    pages->Prepare();
    pages->currentPageOnly = true;
    pages->AttachWidgetTrees();
    Refresh();
    // Added last, so the tiles are filled before the grid gets its first tick or input.
    guiBots.Add(pages, KEL::KCOwnership::NotOwned);
    m_driving = true;
}

void gcWindow_Level::OnShown() {
    if (!pages) return;
    pages->currentPageOnly = false;
    pages->AttachWidgetTrees();
}

void gcWindow_Level::OnHideBegin() {
    if (manager) {
        // The level title is a window of its own and has to be sent away along with this one.
        if (KCWindow* title = manager->FindShown(gcWindowName::LevelTitle)) title->Hide(KCShowMode::Animated);
    }
    if (!pages) return;
    pages->currentPageOnly = true;
    pages->AttachWidgetTrees();
}

void gcWindow_Level::OnHidden() {
    GiveBack();
    // The grid goes back to its pack: nothing of this window may reach it.
    if (pages && pages->delegate == this) pages->delegate = nullptr;
    pages = nullptr;
}

void gcWindow_Level::Refresh() {
    // Before the first show there is no grid to refresh.
    if (!pages) return;
    // With levels 1 to 3 open and 4 closed, the marker goes on 3 when the loop reaches 4. With all
    // levels open, no tile gets it.
    bool markerPlaced = false;
    KCPagesItem* previous = nullptr;
    for (std::size_t i = 0; i < pages->ItemCount(); ++i) {
        KCPagesItem& level = *pages->ItemAt(i);
        const bool open = level.properties.GetBool("is_open");
        const int32_t stars = level.properties.GetInt("stars");
        // The marker stands on the last open level before the first closed one.
        if (!open && !markerPlaced && previous) {
            markerPlaced = true;
            // The control's id is read from the closed tile, so the previous tile's tree is
            // checked for it first.
            if (level.properties.Has("gui_active") && previous->gui &&
                previous->gui->root->FindById(level.properties.GetInt("gui_active")))
                previous->SetControlVisible(level.properties.GetInt("gui_active"), true);
        }
        gcShowTileControl(level, "gui_open", open);
        gcShowTileControl(level, "gui_close", !open);
        // Each tile clears its marker in its own turn. The marker is switched on a turn later,
        // from the next tile, so it is not cleared again.
        gcShowTileControl(level, "gui_active", false);
        gcShowTileControl(level, "gui_number", open);
        if (auto* number = dynamic_cast<KEL::KC_GUI_WLABEL*>(gcTileControl(level, "gui_number")))
            number->text = Utf8ToWide(level.properties.GetString("number"));
        if (level.properties.Has("gui_star") && level.gui) {
            const int32_t first = level.properties.GetInt("gui_star");
            // The three stars have consecutive ids: with "gui_star" 10 and 2 stars earned, 10 and
            // 11 show the earned half and 12 the empty one.
            for (int32_t k = 0; k < 3; ++k) ShowStarHalf(level.gui->root->FindById(first + k), k < stars);
        }
        previous = &level;
    }
}

void gcWindow_Level::OnItemClicked(KCPagesItem* item) {
    if (!item) return;
    gcScreenHost& host = Services().Host();
    gcScreenPacks* packs = host.Packs();
    const bool tutorial = packs && packs->CurrentPackGroup() == kTutorialGroup;
    // Lives are checked before the open state, so without lives a closed tile brings up the dialog
    // too.
    if (!tutorial && host.PlayerLives() < 1) {
        if (manager)
            manager->OpenConfirm<&gcWindow_Level::OnHealthAnswer>(gcWindowName::ConfirmHealthIsEmpty, this);
        return;
    }
    if (!item->properties.GetBool("is_open")) return;
    levelName = item->properties.GetString("name");
    // The level start hides the fade itself, once the menus are gone.
    host.RunFadeTransition(KEL::BindClosure<&gcWindow_Level::StartChosenLevel>(this), gcFadeEnd::ByWork);
}

void gcWindow_Level::OnHealthAnswer(int32_t answer) {
    if (answer == KCWindow_Confirm::kAnswerYes && manager) manager->Open(gcWindowName::Shop);
}

void gcWindow_Level::StartChosenLevel() {
    // The level may not start yet: the host calls OnMenuHidden when the menus are gone.
    Services().Host().HideMenuForLevel(KEL::BindClosure<&gcWindow_Level::OnMenuHidden>(this));
}

void gcWindow_Level::OnMenuHidden() {
    Services().Host().StartLevel(levelName);
    if (!manager) return;
    if (KCWindow* fade = manager->FindShown(gcWindowName::FadeTransition)) fade->Hide(KCShowMode::Animated);
    // The menus are gone: free what they loaded, as the manager's close does.
    // Windows the level start has just opened (on the stack, not hiding) are
    // kept, or the level's own screens would lose their pictures.
    for (const std::unique_ptr<KCWindow>& w : manager->windows) {
        // A window that is not prepared is passed over. One still moving is marked to close later,
        // and one that is off the stack and at rest is released at once.
        if (!w->prepared) continue;
        const bool onStack = std::find(manager->stack.begin(), manager->stack.end(), w.get()) != manager->stack.end();
        if (onStack) {
            if (w->Hiding()) w->closeRequested = true;
        } else if (w->animating) {
            w->closeRequested = true;
        } else {
            w->Release();
        }
    }
    // Comes after the loop, so that what the windows have just released can be collected.
    if (g_pResourceManager) g_pResourceManager->CollectGarbage();
}
