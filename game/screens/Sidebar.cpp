#include "game/screens/Sidebar.h"

#include "engine/gui/GuiObject.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/screens/ScreenServices.h"
#include "game/screens/WindowNames.h"

namespace {
const char* const kLists[] = {gcWindowName::PackTitle,     gcWindowName::Packs,    gcWindowName::LevelTitle,
                              gcWindowName::Levels,        gcWindowName::TutorialTitle, gcWindowName::Tutorial,
                              gcWindowName::TrophyTitle,   gcWindowName::Trophy};
}  // namespace

bool gcWindow_Sidebar::Mobile() const { return gcScreens().App()->IsMobilePlatform(); }

bool gcWindow_Sidebar::ShownNow(const char* name) const { return manager && manager->FindShown(name); }

void gcWindow_Sidebar::HideLists(KCShowMode mode) {
    if (!manager) return;
    for (const char* name : kLists)
        if (KCWindow* w = manager->FindShown(name)) w->Hide(mode);
}

void gcWindow_Sidebar::OnPrepared() {
    // The level list tells the bar when it comes and goes. It is looked up
    // once the bar belongs to a manager, so a scenes file that lists the bar
    // first still works from the first show on.
    if (m_hooked || !manager) return;
    if (KCWindow* levels = manager->Find(gcWindowName::Levels)) {
        levels->onShowStarted.Set(reinterpret_cast<std::intptr_t>(this), &gcWindow_Sidebar::OnLevelsShowStarted);
        levels->onHideStarted.Set(reinterpret_cast<std::intptr_t>(this), &gcWindow_Sidebar::OnLevelsHideStarted);
        m_hooked = true;
    }
}

void gcWindow_Sidebar::OnShowStarted() {
    OnPrepared();
    if (Mobile()) SetBackShown(false);
}

void gcWindow_Sidebar::SetBackShown(bool shown) {
    if (KEL::KC_GUI_OBJECT* back = FindWidget(kBack)) {
        back->SetEnabled(shown);
        back->SetVisible(shown);
    }
}

void gcWindow_Sidebar::OnLevelsShowStarted(std::intptr_t self) {
    auto* bar = reinterpret_cast<gcWindow_Sidebar*>(self);
    if (bar->Mobile()) bar->SetBackShown(true);
}

void gcWindow_Sidebar::OnLevelsHideStarted(std::intptr_t self) {
    auto* bar = reinterpret_cast<gcWindow_Sidebar*>(self);
    if (bar->Mobile()) bar->SetBackShown(false);
}

void gcWindow_Sidebar::OnCommand(int32_t id) {
    if (!manager) return;
    gcGame* game = gcScreens().Game();
    switch (id) {
    case kPacks:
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
        if (KCWindow* levels = manager->FindShown(gcWindowName::Levels)) {
            levels->Hide(KCShowMode::Animated);
            const bool tutorial = game && game->IsTutorialPack();
            manager->Open(tutorial ? gcWindowName::Tutorial : gcWindowName::Packs, KCShowMode::Animated);
        } else if (!Mobile() && game) {
            KCWindowManager* windows = manager;
            game->RunFadeTransition([this, windows, game] {
                HideLists(KCShowMode::Immediate);
                game->HideMenuBars();
                windows->Open(gcWindowName::Title, KCShowMode::Animated);
            });
        }
        break;
    default:
        break;
    }
}
