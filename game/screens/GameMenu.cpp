#include "game/screens/GameMenu.h"

#include "engine/gui/Buttons.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/screens/GameStart.h"
#include "game/screens/ScreenServices.h"
#include "game/screens/WindowNames.h"

void gcWindow_GameMenu::OnShowBegin() {
    if (gcGame* game = gcScreens().Game()) game->OnCommand("gameplay::pause");
}

void gcWindow_GameMenu::OnShowStarted() {
    auto* restart = dynamic_cast<KEL::KC_GUI_BUTTON5*>(FindWidget(kRestart));
    if (!restart) return;
    gcGame* game = gcScreens().Game();
    // Outside the tutorial a restart costs a life the player must have.
    const bool blocked = game && game->PlayerLives() <= 0 && !game->IsTutorialPack();
    if (blocked)
        restart->SetState(KEL::KC_GUI_BUTTON5::Disabled);
    else
        restart->ResetState();
}

void gcWindow_GameMenu::OnCommand(int32_t id) {
    gcGame* game = gcScreens().Game();
    const bool tutorial = game && game->IsTutorialPack();
    const auto self = reinterpret_cast<std::intptr_t>(this);
    switch (id) {
    case kContinue:
        gcHideShown(*this);
        if (game) game->OnCommand("gameplay::resume");
        break;
    case kRestart:
        if (manager)
            manager->OpenConfirm(tutorial ? gcWindowName::ConfirmRestartLevelTutor : gcWindowName::ConfirmRestartLevel,
                                 self, &gcWindow_GameMenu::OnRestartAnswer);
        break;
    case kLeave:
        if (manager)
            manager->OpenConfirm(tutorial ? gcWindowName::ConfirmCloseLvlTutor : gcWindowName::ConfirmCloseLvl, self,
                                 &gcWindow_GameMenu::OnCloseAnswer);
        break;
    case kOptions:
        if (manager) manager->Open(gcWindowName::Options, KCShowMode::Animated);
        break;
    case kShop:
        if (manager) manager->Open(gcWindowName::Shop, KCShowMode::Animated);
        break;
    default:
        break;
    }
}

void gcWindow_GameMenu::OnRestartAnswer(std::intptr_t self, int32_t answer) {
    auto* menu = reinterpret_cast<gcWindow_GameMenu*>(self);
    if (answer != KCWindow_Confirm::kAnswerYes) return;
    if (gcGame* game = gcScreens().Game()) {
        game->SpendLife();
        game->OnCommand("gameplay::restart");
    }
    gcHideShown(*menu);
}

void gcWindow_GameMenu::OnCloseAnswer(std::intptr_t self, int32_t answer) {
    auto* menu = reinterpret_cast<gcWindow_GameMenu*>(self);
    if (answer != KCWindow_Confirm::kAnswerYes) return;
    gcGame* game = gcScreens().Game();
    if (!game) return;
    // The life is spent before the fade starts; the level list shows once
    // the fade covers the screen (at once without the fade window).
    game->SpendLife();
    game->RunFadeTransition([menu, game] {
        gcHideShown(*menu);
        game->ShowLevels(1);
    });
    game->ShowInterstitial("from_game_to_menu");
}
