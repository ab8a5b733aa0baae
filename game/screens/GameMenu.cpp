/*
 * Pauses the level while the in-level menu is up and turns its buttons into game commands, dialogs
 * or other windows. Continue resumes at once, while restart and leave go through a confirm dialog
 * whose answer comes back to a method here, and nothing but a yes acts. Leaving runs through the
 * game's fade: the callback hides this menu and shows the level list.
 */
#include "game/screens/GameMenu.h"

#include "engine/gui/Buttons.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/GameStart.h"
#include "game/screens/ScreenServices.h"

void gcWindow_GameMenu::OnShowBegin() {
    if (gcGame* game = Services().Game()) game->OnCommand("gameplay::pause");
}

// Sets the button both ways on each show, so a restart disabled at 0 lives comes back once the
// player has 1 again. Without a game it stays usable.
void gcWindow_GameMenu::OnShowStarted() {
    auto* restart = dynamic_cast<KEL::KC_GUI_BUTTON5*>(FindWidget(kRestart));
    if (!restart) return;
    gcGame* game = Services().Game();
    // Outside the tutorial a restart costs a life the player must have.
    const bool blocked = game && game->PlayerLives() <= 0 && !game->IsTutorialPack();
    if (blocked)
        restart->SetState(KEL::KC_GUI_BUTTON5::Disabled);
    else
        restart->ResetState();
}

void gcWindow_GameMenu::OnCommand(int32_t id) {
    gcGame* game = Services().Game();
    const bool tutorial = game && game->IsTutorialPack();
    switch (id) {
    case kContinue:
        gcHideShown(*this);
        if (game) game->OnCommand("gameplay::resume");
        break;
    case kRestart:
        // The tutorial pack has its own dialog window, but both dialogs answer to the same method.
        if (manager)
            manager->OpenConfirm<&gcWindow_GameMenu::OnRestartAnswer>(
                tutorial ? gcWindowName::ConfirmRestartLevelTutor : gcWindowName::ConfirmRestartLevel, this);
        break;
    case kLeave:
        if (manager)
            manager->OpenConfirm<&gcWindow_GameMenu::OnCloseAnswer>(
                tutorial ? gcWindowName::ConfirmCloseLvlTutor : gcWindowName::ConfirmCloseLvl, this);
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

void gcWindow_GameMenu::OnRestartAnswer(int32_t answer) {
    if (answer != KCWindow_Confirm::kAnswerYes) return;
    if (gcGame* game = Services().Game()) {
        // The life goes before the restart command, so the level starts again with the new count.
        game->SpendLife();
        game->OnCommand("gameplay::restart");
    }
    gcHideShown(*this);
}

void gcWindow_GameMenu::OnCloseAnswer(int32_t answer) {
    if (answer != KCWindow_Confirm::kAnswerYes) return;
    gcGame* game = Services().Game();
    if (!game) return;
    // The life is spent before the fade starts; the level list shows once
    // the fade covers the screen (at once without the fade window).
    game->SpendLife();
    game->RunFadeTransition(KEL::BindClosure<&gcWindow_GameMenu::LevelsBehindFade>(this));
    game->ShowInterstitial("from_game_to_menu");
}

void gcWindow_GameMenu::LevelsBehindFade() {
    // Hidden here and not on the click, so the menu stays up until the fade's callback runs.
    gcHideShown(*this);
    if (gcGame* game = Services().Game()) game->ShowLevels(1);
}
