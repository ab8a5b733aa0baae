// The in-level screens in the real game under Xvfb: the bars, the level
// start, the pause menu with its leave question, the finish screen and the
// shop, each kept as a screenshot to look at; the shop's buy button is
// clicked for real and the money shown drops at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/TextUtils.h"
#include "engine/gui/Label.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/app/GameHooks.h"
#include "game/screens/Shop.h"
#include "game/screens/WindowNames.h"
#include "tests/driver/GameDriver.h"

namespace fs = std::filesystem;

namespace {

class LevelRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all("Resources");
        fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", "Resources", fs::copy_options::recursive);
        user = fs::absolute("user");
        fs::remove_all(user);
        setenv("XDG_DATA_HOME", user.c_str(), 1);
        shots = fs::absolute("shots");
        fs::create_directories(shots);
    }
    bool Shot(KCGameDriver& d, const char* name) { return d.Screenshot((shots / (std::string(name) + ".png")).string()); }
    // Opens the window, waits until it is still and keeps a screenshot.
    bool Show(KCGameDriver& d, const char* window, const char* shot) {
        d.OnMain([window] { KCGameDriver::Windows()->Open(window); });
        const bool shown = d.WaitShown(window, 300);
        d.Frames(60);
        return shown && Shot(d, shot);
    }
    void HideNow(KCGameDriver& d, const char* window) {
        d.OnMain([window] {
            if (KCWindow* w = KCGameDriver::FindShown(window)) w->Hide(KCShowMode::Immediate);
        });
        d.Frames(5);
    }

    fs::path user, shots;
    KCGameDriver driver;
};

std::string MoneyLabel(const char* window) {
    KCWindow* w = KCGameDriver::FindShown(window);
    auto* label = w ? dynamic_cast<KEL::KC_GUI_WLABEL*>(w->FindWidget(2)) : nullptr;
    return label ? WideToUtf8(label->text) : std::string();
}

TEST_F(LevelRun, EveryLevelScreenIsShownAndTheShopSells) {
    int shotsTaken = 0;
    std::string moneyBefore, moneyAfter, barAfter;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        d.Frames(30);
        d.Click(100, 100);
        d.WaitShown(gcWindowName::Title, 1500);
        d.WaitHidden(gcWindowName::FadeTransition, 600);
        d.OnMain([] {
            gcGame* game = gcTheGame();
            gcPlayer* player = game->AddPlayer(u"Ann");
            if (!player) return;
            game->Players().SelectPlayer(player);
            player->statistic.SetInt("money", 1250);
            player->health.LoseLife();
            player->health.countdown = 75.0;
            game->SetFinishResult(false, 83.0f, 1, 2, 140);
            KCGameDriver::Windows()->Open(gcWindowName::Title)->Hide(KCShowMode::Immediate);
        });
        d.Frames(10);
        HideNow(d, gcWindowName::Title);
        HideNow(d, gcWindowName::TitleTop);
        d.OnMain([] {
            KCGameDriver::Windows()->Open(gcWindowName::Heart);
            KCGameDriver::Windows()->Open(gcWindowName::Sumie);
        });
        shotsTaken += Show(d, gcWindowName::GameStart, "level_start");
        HideNow(d, gcWindowName::GameStart);
        shotsTaken += Show(d, gcWindowName::GameMenu, "level_menu");
        shotsTaken += Show(d, gcWindowName::ConfirmCloseLvl, "level_menu_leave");
        HideNow(d, gcWindowName::ConfirmCloseLvl);
        HideNow(d, gcWindowName::GameMenu);
        shotsTaken += Show(d, gcWindowName::GameFinish, "level_finish");
        HideNow(d, gcWindowName::GameFinish);
        shotsTaken += Show(d, gcWindowName::Shop, "level_shop");
        d.OnMain([&] { moneyBefore = MoneyLabel(gcWindowName::Shop); });
        // The life refill's buy button (second tile, top right).
        float x = 0, y = 0;
        d.OnMain([&] {
            auto* shop = dynamic_cast<gcWindow_Shop*>(KCGameDriver::FindShown(gcWindowName::Shop));
            auto* tile = shop ? shop->pages.ItemAt(1) : nullptr;
            if (!tile || !tile->gui) return;
            const KEL::KS_TRANSFORM3 world = tile->gui->root->FindById(1)->transform->World();
            x = world.position.x;
            y = world.position.y;
        });
        d.MoveTo(x, y);
        d.Frames(3);
        d.Click(x, y);
        d.Frames(3);
        d.OnMain([&] {
            moneyAfter = MoneyLabel(gcWindowName::Shop);
            barAfter = MoneyLabel(gcWindowName::Sumie);
        });
        d.Frames(20);
        shotsTaken += Shot(d, "level_shop_bought");
    });
    EXPECT_EQ(result, kGameNormalEnd);
    EXPECT_EQ(shotsTaken, 6);
    EXPECT_EQ(moneyBefore, "1250");
    EXPECT_EQ(moneyAfter, "1050");
    EXPECT_EQ(barAfter, "1050");
}

}  // namespace
