#pragma once
// The lives bar ("GG_WINDOW_HEALTH": lives and the time until the next life
// comes back, redrawn once a second while shown; a click opens
// "FeedBack_Heart", which closes itself once shown) and the money bar
// ("GG_WINDOW_SUNIME": the player's money, followed at once through the
// event bus, and the stars of the normal packs, read at each show).
#include <cstdint>
#include <string>

#include "engine/core/EventBus.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class KCProperty;
namespace KEL {
class KC_GUI_WLABEL;
}

class gcWindow_BarHealth : public KCWindow, public gcScreen {
public:
    explicit gcWindow_BarHealth(const gcScreenServices& services) : gcScreen(services) {}
    enum Label : int32_t { kLives = 1, kCountdown = 2 };

    float refreshTimer = 0.0f;
    std::u16string noCountdownText;
    KEL::KC_GUI_WLABEL* countdownLabel = nullptr;
    KEL::KC_GUI_WLABEL* livesLabel = nullptr;

    void Refresh() override;

protected:
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnShowBegin() override { Refresh(); }
    void OnTick() override;
    void OnCommand(int32_t id) override;

private:
    void OnFeedbackShown();
};

class gcWindow_BarMoney : public KCWindow, public gcScreen, public KEL::gListener {
public:
    enum Label : int32_t { kStars = 1, kMoney = 2 };

    KEL::KC_GUI_WLABEL* moneyLabel = nullptr;
    KEL::KC_GUI_WLABEL* starsLabel = nullptr;

    explicit gcWindow_BarMoney(const gcScreenServices& services);
    ~gcWindow_BarMoney() override;
    void OnPlayerPropertyChanged(std::string key, KCProperty* property);

protected:
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnShowBegin() override;
    void OnCommand(int32_t) override {}
};
