// The in-level screens in the real game under Xvfb: the bars, the level
// start, the pause menu with its leave question, the finish screen, the
// questions after a lost level and the shop, each kept as a screenshot to
// look at; the shop's buy button is clicked for real and the money shown
// drops at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Label.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "game/screens/Shop.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace {

using LevelRun = KCGameFixture;

std::string MoneyLabel(const char* window) {
    KCWindow* w = KCGameDriver::FindShown(window);
    auto* label = w ? dynamic_cast<KEL::KC_GUI_WLABEL*>(w->FindWidget(2)) : nullptr;
    return label ? WideToUtf8(label->text) : std::string();
}

TEST_F(LevelRun, EveryLevelScreenIsShownAndTheShopSells) {
    int shotsTaken = 0;
    std::string moneyBefore, moneyAfter, barAfter;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToTitle(d);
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
        // The questions after a lost level.
        shotsTaken += Show(d, gcWindowName::ConfirmRestartFinish, "level_lost_again");
        HideNow(d, gcWindowName::ConfirmRestartFinish);
        shotsTaken += Show(d, gcWindowName::ConfirmRestartHealthIsEmpty, "level_lost_no_lives");
        HideNow(d, gcWindowName::ConfirmRestartHealthIsEmpty);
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
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_EQ(shotsTaken, 8);
    EXPECT_EQ(moneyBefore, "1250");
    EXPECT_EQ(moneyAfter, "1050");
    EXPECT_EQ(barAfter, "1050");
}

}  // namespace
