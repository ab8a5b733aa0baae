/*
 * Handles navigation between the list windows. A command for another list first hides the lists on
 * show, then opens the new one directly or through the game. The bar also listens to the level
 * list's show and hide signals, which on mobile decide whether the back button appears. Leaving
 * for the title runs as a callback of the game's fade transition.
 */
#include "game/screens/Sidebar.h"

#include "engine/gui/GuiObject.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"

namespace {
// Each list is paired with its title window, so hiding by this table leaves no heading behind. A
// new list needs both names here.
const char* const kLists[] = {gcWindowName::PackTitle,     gcWindowName::Packs,    gcWindowName::LevelTitle,
                              gcWindowName::Levels,        gcWindowName::TutorialTitle, gcWindowName::Tutorial,
                              gcWindowName::TrophyTitle,   gcWindowName::Trophy};
}  // namespace

bool gcWindow_Sidebar::Mobile() const { return Services().Host().IsMobile(); }

bool gcWindow_Sidebar::ShownNow(const char* name) const { return manager && manager->FindShown(name); }

void gcWindow_Sidebar::HideLists(KCShowMode mode) {
    if (!manager) return;
    for (const char* name : kLists)
        if (KCWindow* w = manager->FindShown(name)) w->Hide(mode);
}

// May run many times: m_hooked keeps the handlers from being bound twice, and stays false until
// the level list is found.
void gcWindow_Sidebar::OnPrepared() {
    // The level list tells the bar when it comes and goes. It is looked up
    // once the bar belongs to a manager, so a scenes file that lists the bar
    // first still works from the first show on.
    if (m_hooked || !manager) return;
    if (KCWindow* levels = manager->Find(gcWindowName::Levels)) {
        levels->onShowStarted.Bind<&gcWindow_Sidebar::OnLevelsShowStarted>(this);
        levels->onHideStarted.Bind<&gcWindow_Sidebar::OnLevelsHideStarted>(this);
        m_hooked = true;
    }
}

// Calls OnPrepared again in case the level list did not exist the first time.
void gcWindow_Sidebar::OnShowStarted() {
    OnPrepared();
    if (Mobile()) SetBackShown(false);
}

// Enabling and visibility change together, so a hidden button is disabled too.
void gcWindow_Sidebar::SetBackShown(bool shown) {
    if (KEL::KC_GUI_OBJECT* back = FindWidget(kBack)) {
        back->SetEnabled(shown);
        back->SetVisible(shown);
    }
}

void gcWindow_Sidebar::OnLevelsShowStarted() {
    if (Mobile()) SetBackShown(true);
}

void gcWindow_Sidebar::OnLevelsHideStarted() {
    if (Mobile()) SetBackShown(false);
}

void gcWindow_Sidebar::BackToTitleBehindFade() {
    HideLists(KCShowMode::Immediate);
    if (gcGame* game = Services().Game()) game->HideMenuBars();
    if (manager) manager->Open(gcWindowName::Title, KCShowMode::Animated);
}

void gcWindow_Sidebar::OnCommand(int32_t id) {
    if (!manager) return;
    gcGame* game = Services().Game();
    switch (id) {
    case kPacks:
        // Choosing the list already on show does nothing, which avoids hiding and reopening it.
        if (ShownNow(gcWindowName::Packs)) return;
        HideLists(KCShowMode::Animated);
        manager->Open(gcWindowName::Packs, KCShowMode::Animated);
        break;
    case kTrophies:
        if (ShownNow(gcWindowName::Trophy) || !game) return;
        HideLists(KCShowMode::Animated);
        game->ShowTrophies();
        break;
    case kTutorial:
        if (ShownNow(gcWindowName::Tutorial) || !game) return;
        HideLists(KCShowMode::Animated);
        game->ShowTutorials();
        break;
    case kOptions:
        manager->Open(gcWindowName::Options, KCShowMode::Animated);
        break;
    case kShop:
        manager->Open(gcWindowName::Shop, KCShowMode::Animated);
        break;
    case kOfferwall:
        manager->Open(gcWindowName::Offerwall, KCShowMode::Animated);
        break;
    case kBack:
        // From levels, back leads to the tutorial list for a tutorial pack and to the packs
        // otherwise. With no level list shown it fades to the title, except on mobile, where it
        // does nothing.
        if (KCWindow* levels = manager->FindShown(gcWindowName::Levels)) {
            levels->Hide(KCShowMode::Animated);
            const bool tutorial = game && game->IsTutorialPack();
            manager->Open(tutorial ? gcWindowName::Tutorial : gcWindowName::Packs, KCShowMode::Animated);
        } else if (!Mobile() && game) {
            game->RunFadeTransition(KEL::BindClosure<&gcWindow_Sidebar::BackToTitleBehindFade>(this));
        }
        break;
    default:
        break;
    }
}
