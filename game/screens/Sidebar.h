#pragma once
// The navigation bar beside the pack, level, tutorial and trophy lists
// ("Sidebar"): switches between the lists, opens options, shop and offer
// wall, and leads back from levels to packs or from the lists to the title.
#include <cstdint>

#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcWindow_Sidebar : public KCWindow, public gcScreen {
public:
    explicit gcWindow_Sidebar(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kPacks = 2, kTrophies = 3, kOptions = 4, kBack = 5, kShop = 6, kTutorial = 8, kOfferwall = 9 };

    // Hides every list window on the stack.
    void HideLists(KCShowMode mode);

protected:
    void OnPrepared() override;
    void OnShowStarted() override;
    void OnCommand(int32_t id) override;

private:
    bool Mobile() const;
    bool ShownNow(const char* name) const;
    void SetBackShown(bool shown);
    void OnLevelsShowStarted();
    void OnLevelsHideStarted();
    void BackToTitleBehindFade();
    bool m_hooked = false;
};
