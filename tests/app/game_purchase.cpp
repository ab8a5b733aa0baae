// Purchases through the test provider: the overlay, the delivery on the
// provider's success, what each item delivers, and the refusals.
#include "tests/app/game_support.h"

#include "game/app/Store.h"
#include "game/app/Trophies.h"

namespace {

using gametest::GameTest;
using playertest::Slurp;

// Frames until the overlay is gone (at most 5 s); the number of frames.
int FramesWhileOverlay(gcGame& game) {
    int n = 0;
    while (game.OverlayShown() && n < 300) {
        game.Update();
        ++n;
    }
    return n;
}

TEST_F(GameTest, PurchaseIsDeliveredAfterTwoSecondsOfFramesAndSaved) {
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g2"));
    gcPlayer& player = *game->CurrentPlayer();
    player.health.count = 1;
    const int saves = game->SaveCount();
    const float levelTime = game->Gameplay().LevelTime();

    ASSERT_TRUE(game->Buy("life_refill"));
    ASSERT_TRUE(game->OverlayShown());
    // Clicks reach nothing and the level stands still while it runs.
    Click(1, 1);
    Frames(30);
    EXPECT_FALSE(Cell(1, 1)->opened);
    EXPECT_EQ(player.health.count, 1);
    const int frames = 30 + FramesWhileOverlay(*game);
    EXPECT_NEAR(frames, 120, 2);
    // Only the frame in which the overlay went down ran the level.
    EXPECT_LE(game->Gameplay().LevelTime(), levelTime + 1.5f / 60.0f);

    // Delivered and saved when the provider reported success; the window
    // only tells the player.
    EXPECT_EQ(player.health.count, 5);
    EXPECT_FALSE(player.health.increment);
    EXPECT_EQ(game->SaveCount(), saves + 1);
    EXPECT_NE(Slurp(PlayersFile()).find("count=\"5\""), std::string::npos);
    EXPECT_TRUE(Shown("purchase_success"));
    EXPECT_FALSE(Shown("purchase_fail"));
    EXPECT_TRUE(game->AdsOff());
    // The window has no answer to wait for; a second delivery gives nothing.
    auto* success = dynamic_cast<KCWindow_Confirm*>(Windows().Find("purchase_success"));
    ASSERT_NE(success, nullptr);
    EXPECT_FALSE(success->onAnswer);
    player.health.count = 2;
    game->DeliverPurchase(1);
    EXPECT_EQ(player.health.count, 2);
}

TEST_F(GameTest, PurchaseWithoutACurrentPlayerIsRefused) {
    StartAndSetUp();
    game->Players().currentPlayer = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game->Buy("life_refill"));
    // A provider reporting on its own never raises an overlay that nothing would lower.
    game->OnPurchaseStarted();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no current player"), std::string::npos);
    EXPECT_FALSE(game->OverlayShown());
    EXPECT_FALSE(game->Buy("no_such_item"));
}

TEST_F(GameTest, FailedSecondChanceAsksOneQuestion) {
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g2"));
    game->OnPurchaseStarted();
    game->OnPurchaseEnded(store.FindItem("second_chance"), false);
    EXPECT_FALSE(game->OverlayShown());
    EXPECT_TRUE(Shown("Confirm_SecondChance"));
    EXPECT_FALSE(Shown("purchase_fail"));
    // Any other failure says so.
    game->OnPurchaseStarted();
    game->OnPurchaseEnded(store.FindItem("life_refill"), false);
    EXPECT_TRUE(Shown("purchase_fail"));
}

TEST_F(GameTest, PurchasesDeliverTheirItems) {
    StartAndSetUp();
    gcPlayer& player = *game->CurrentPlayer();
    KCTrophyManager& trophies = *app->Context()->trophies;
    store.items.push_back(KCIgpItem{true, 0, "error_more", "test.error_more", "", "", 0.0});

    // A pack: the packs that name it unlock, their first level opens.
    game->OnPurchaseSucceeded(store.FindItem("pack_gold"));
    EXPECT_FALSE(packs.locked["gold"]);
    EXPECT_TRUE(packs.firstOpen["gold"]);

    // A life tier: the next maximum of the shop, all lives back, the trophy.
    player.health.count = 2;
    const int money = player.statistic.GetInt("money");
    game->OnPurchaseSucceeded(store.FindItem("life_more"));
    EXPECT_EQ(player.GetItemCount("life"), 6);
    EXPECT_EQ(player.health.count, 6);
    EXPECT_TRUE(trophies.Find("achievements_txt_lives01_buy_name")->achieved);
    EXPECT_EQ(player.statistic.GetInt("money"), money + 50);

    // An error tier: the shop's next count.
    game->OnPurchaseSucceeded(store.FindItem("error_more"));
    EXPECT_EQ(player.GetItemCount("error"), 4);
}

}  // namespace
