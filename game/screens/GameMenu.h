#pragma once
// The in-level menu ("GP_Menu"): continue, restart and leave (both ask
// first and cost a life), options and shop. The level stays paused while
// the menu is shown.
#include <cstdint>

#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcWindow_GameMenu : public KCWindow, public gcScreen {
public:
    explicit gcWindow_GameMenu(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kContinue = 1, kRestart = 2, kLeave = 3, kOptions = 4, kShop = 5 };

protected:
    void OnShowBegin() override;
    void OnShowStarted() override;
    void OnCommand(int32_t id) override;

private:
    void OnRestartAnswer(int32_t answer);
    void OnCloseAnswer(int32_t answer);
    void LevelsBehindFade();
};
