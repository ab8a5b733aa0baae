// Players, lives, trophies and the advertising hooks through the game
// object.
#include "tests/app/game_support.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "game/app/Store.h"
#include "game/app/Trophies.h"
#include "game/gameplay/EventIds.h"

namespace {

using gametest::GameTest;

TEST_F(GameTest, ProfilesAreMadeFromTheTemplateWithUniqueNames) {
    StartAndSetUp();
    gcPlayer* first = game->CurrentPlayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game->AddPlayer(u"player"), nullptr);
    EXPECT_EQ(game->Players().players.size(), 1u);
    gcPlayer* second = game->AddPlayer(u"Ann");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetItemCount("error"), 3);
    EXPECT_EQ(second->health.owner, second);
    EXPECT_EQ(game->CurrentPlayer(), first);
}

TEST_F(GameTest, TrophiesFollowThePlayersIdentityAndNeedAPlayer) {
    StartAndSetUp();
    KCTrophyManager& trophies = *app->Context()->trophies;
    gcPlayer* first = game->CurrentPlayer();
    gcPlayer* second = game->AddPlayer(u"Ann");
    second->statistic.SetUInt("hint_use", 3);
    const int money = second->statistic.GetInt("money");

    // A change to another profile derives its trophies; one found earned
    // that the profile was never paid (here its count was set outside the
    // game's awards) pays its bonus then, and only then.
    ASSERT_TRUE(game->Players().SelectPlayer(second));
    EXPECT_TRUE(trophies.Find("achievements_txt_hints01_name")->achieved);
    EXPECT_EQ(second->statistic.GetInt("money"), money + 25);
    // The same identity again changes nothing, even with the flags touched.
    trophies.Find("achievements_txt_lives01_buy_name")->achieved = true;
    game->RefreshTrophies(second);
    EXPECT_TRUE(trophies.Find("achievements_txt_lives01_buy_name")->achieved);
    ASSERT_TRUE(game->Players().SelectPlayer(first));
    EXPECT_FALSE(trophies.Find("achievements_txt_hints01_name")->achieved);
    EXPECT_FALSE(trophies.Find("achievements_txt_lives01_buy_name")->achieved);
    ASSERT_TRUE(game->Players().SelectPlayer(second));
    EXPECT_EQ(second->statistic.GetInt("money"), money + 25);
    ASSERT_TRUE(game->Players().SelectPlayer(first));

    // Earning the last missing trophy earns the one for all of them: both
    // bonuses, both pop-ups queued.
    trophies.Find("achievements_txt_lives01_buy_name")->achieved = true;
    first->statistic.SetInt("money", 0);
    game->UpdateHintTrophy(1);
    EXPECT_TRUE(trophies.Find(gcGame::kAllTrophies)->achieved);
    EXPECT_EQ(first->statistic.GetInt("money"), 25 + 500);
    EXPECT_EQ(Windows().queue.size(), 2u);
    EXPECT_TRUE(Shown("Trophy_Get"));

    // Without a current player nothing is awarded.
    trophies.ResetAchieved();
    game->Players().currentPlayer = nullptr;
    game->AwardTrophy("achievements_txt_hints01_name");
    game->UpdateHintTrophy(5);
    EXPECT_FALSE(trophies.Find("achievements_txt_hints01_name")->achieved);
    EXPECT_EQ(Windows().queue.size(), 2u);
}

// What the start-up pass pays, by what the saved profile says of its
// trophies. A profile written before the paid list was kept was paid as it
// earned (the in-game awards always paid): it pays nothing, and what it has
// earned is listed. A profile with the list pays each earned trophy the list
// lacks, once: the next start pays nothing more.
TEST_F(GameTest, TheStartUpPassPaysOnceWhatTheProfileWasNeverPaid) {
    const std::string hints = "achievements_txt_hints01_name", lives = "achievements_txt_lives01_buy_name",
                      all = gcGame::kAllTrophies;
    struct Case {
        const char* what;
        const char* paid;  // the profile's list; null: written before there was one
        int hintUse, life;
        int money;                     // after the start, from 100
        std::set<std::string> listed;  // in the saved profile
    } cases[] = {
        {"an old profile", nullptr, 1, 6, 100, {hints, lives, all}},
        {"an old profile, one earned", nullptr, 1, 5, 100, {hints}},
        {"everything earned was paid",
         "<paid_trophies><trophy name=\"achievements_txt_hints01_name\"/><trophy name=\"achievements_txt_lives01_buy_name\"/>"
         "<trophy name=\"achievements_txt_alltrophies_name\"/></paid_trophies>",
         1, 6, 100, {hints, lives, all}},
        // An extra life bought with coins before the shop awarded it: the
        // trophy, and the one for all of them that it completed.
        {"the lives trophy was never paid", "<paid_trophies><trophy name=\"achievements_txt_hints01_name\"/></paid_trophies>",
         1, 6, 100 + 50 + 500, {hints, lives, all}},
        {"an empty list", "<paid_trophies/>", 1, 5, 125, {hints}},
        {"nothing earned", "<paid_trophies/>", 0, 5, 100, {}},
    };
    const auto restart = [this] {
        ownedGame.reset();
        game = nullptr;
        app->Shutdown();
        app.reset();
        ASSERT_TRUE(Start());
    };
    const auto money = [this] { return game->CurrentPlayer()->statistic.GetInt("money"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start());
        std::filesystem::create_directories(app->UserFolder());
        std::ofstream(PlayersFile(), std::ios::binary)
            << "<?xml version=\"1.0\"?>\n<Players current=\"Anna\"><player name=\"Anna\"><playeritems>"
            << "<item name=\"error\" count=\"3\"/><item name=\"life\" count=\"" << c.life << "\"/></playeritems>"
            << "<health count=\"" << c.life << "\" time_refill_heart=\"1800\"/><statistic>"
            << "<param key=\"money\" value=\"100\"/><param key=\"money_max\" value=\"100\"/>"
            << "<param key=\"hint_use\" value=\"" << c.hintUse << "\"/></statistic>" << (c.paid ? c.paid : "")
            << "</player></Players>\n";
        ASSERT_TRUE(game->Setup());
        ASSERT_EQ(game->CurrentPlayer()->GetNameUtf8(), "Anna");
        EXPECT_EQ(money(), c.money);
        game->SaveAll();
        pugi::xml_document saved;
        ASSERT_TRUE(saved.load_file(PlayersFile().c_str()));
        const pugi::xml_node list = saved.child("Players").child("player").child("paid_trophies");
        EXPECT_TRUE(list) << "the list is written once known";
        std::set<std::string> listed;
        for (pugi::xml_node t : list.children("trophy")) listed.insert(t.attribute("name").as_string());
        EXPECT_EQ(listed, c.listed);
        const int paid = money();
        restart();
        ASSERT_TRUE(game->Setup());
        EXPECT_EQ(money(), paid) << "paid once";
        ownedGame.reset();
        game = nullptr;
        app->Shutdown();
        app.reset();
    }
}

TEST_F(GameTest, LivesAreSpentOnRegularPacksOnly) {
    StartAndSetUp();
    gcPlayer& player = *game->CurrentPlayer();
    ASSERT_TRUE(game->StartLevel("t1"));
    game->SpendLife();
    EXPECT_EQ(player.health.count, 5);
    ASSERT_TRUE(game->StartLevel("g2"));
    const int saves = game->SaveCount();
    game->SpendLife();
    EXPECT_EQ(player.health.count, 4);
    EXPECT_EQ(game->SaveCount(), saves + 1);
    EXPECT_TRUE(player.health.increment);
    app->editionSettings.SetInt("heart", 0);
    game->SpendLife();
    EXPECT_EQ(player.health.count, 4);
    // The refill counts down with the game's frames.
    player.health.countdown = 0.05;
    Frames(5);
    EXPECT_EQ(player.health.count, 5);
}

TEST_F(GameTest, ShopLookupAnswersTheNextTier) {
    StartAndSetUp();
    gcPlayer& player = *game->CurrentPlayer();
    KCStoreItem* next = game->FindStoreItem("life");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetValue(), 6);
    player.items["life"] = 7;
    ASSERT_NE(game->FindStoreItem("life"), nullptr);
    EXPECT_EQ(game->FindStoreItem("life")->GetValue(), 8);
    player.items["life"] = 8;
    EXPECT_EQ(game->FindStoreItem("life"), nullptr);
    game->Players().currentPlayer = nullptr;
    EXPECT_EQ(game->FindStoreItem("refill_hint"), nullptr);
}

// A player at the top of every counter wins a level (and its trophies'
// bonuses): the counters stay at the top, and the saved file reads back
// with nothing to mend.
TEST_F(GameTest, CountersAtTheTopStayThereAfterAWin) {
    constexpr int32_t kTop = 2147483647;
    StartAndSetUp();
    gcPlayer& player = *game->CurrentPlayer();
    for (const char* key : {"money", "money_max", "without_hint_in_row", "without_hint_in_row_max", "without_error_in_row",
                            "without_error_in_row_max"})
        player.statistic.SetInt(key, kTop);
    ASSERT_TRUE(game->StartLevel("g2"));
    FramesUntilSettled("GP_Start");
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            if (Cell(column, row)->IsFilled()) Click(column, row);
    for (int i = 0; i < 600 && std::find(packs.calls.begin(), packs.calls.end(), "win:3") == packs.calls.end(); ++i) Frames(1);
    ASSERT_NE(std::find(packs.calls.begin(), packs.calls.end(), "win:3"), packs.calls.end());
    Frames(6 * 60);  // the finish window and the level's trophies
    for (const char* key : {"money", "money_max", "without_hint_in_row", "without_hint_in_row_max", "without_error_in_row",
                            "without_error_in_row_max"})
        EXPECT_EQ(player.statistic.GetInt(key), kTop) << key;

    game->SaveAll();
    KCPlayerManager again;
    again.profileTemplate = &game->Template();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(again.Load(app->UserFolder()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(playertest::Game(again.currentPlayer).statistic.GetInt("money"), kTop);
}

struct StatisticListener : KEL::gListener {
    std::vector<std::string> keys;
    void OnChanged(std::string key, KCProperty*) { keys.push_back(key); }
};

TEST_F(GameTest, TheCurrentPlayersStatisticsPostTheirChanges) {
    StartAndSetUp();
    StatisticListener listener;
    listener.RegisterHandler<&StatisticListener::OnChanged>(gcEventId::PlayerPropertyChanged, &listener);
    app->Context()->eventBus.AddListener(&listener);
    game->CurrentPlayer()->statistic.SetInt("money", 10);
    gcPlayer* other = game->AddPlayer(u"Ann");
    other->statistic.SetInt("money", 20);
    EXPECT_EQ(listener.keys, std::vector<std::string>{"money"});
}

// A provider that records what it is asked.
struct RecordingProvider : KIAdWrapper {
    std::vector<std::string>* log;
    int32_t id;
    RecordingProvider(std::vector<std::string>* l, int32_t i) : log(l), id(i) {}
    bool Init(const KCPropertyMap&) override { return true; }
    void ShowOfferwall() override {}
    void ShowInterstitial(int32_t kind, const std::string& placement) override {
        log->push_back(std::to_string(id) + ":interstitial:" + std::to_string(kind) + ":" + placement);
    }
    void Show(int32_t kind, const std::string&) override { log->push_back(std::to_string(id) + ":show:" + std::to_string(kind)); }
    void Hide(int32_t, const std::string&) override { log->push_back(std::to_string(id) + ":hide"); }
    void Dismiss() override {}
    void ShowBanner(const std::string&) override {}
    void ShowOffer(const std::string&) override {}
};

TEST_F(GameTest, InterstitialsWaitUntilAllowedAndTakeEachProviderOnce) {
    StartAndSetUp();
    std::vector<std::string> log;
    // With no provider, the pack list only marks one as pending.
    game->ShowPacks();
    EXPECT_TRUE(game->InterstitialPending());
    EXPECT_TRUE(Shown("Packs"));

    ads.RegisterForTest(kAdAdMob, std::make_unique<RecordingProvider>(&log, kAdAdMob));
    ads.RegisterForTest(kAdChartboost, std::make_unique<RecordingProvider>(&log, kAdChartboost));
    game->OnGameCenterEvent();
    EXPECT_FALSE(game->InterstitialPending());
    ASSERT_EQ(log.size(), 1u);
    game->ShowInterstitial("from_game_to_menu");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].substr(0, 1), log[1].substr(0, 1));
    EXPECT_NE(log[0].find(":interstitial:2:start_game"), std::string::npos);

    // After a purchase only the provider that is not a banner network is asked.
    game->Template().inappBought = true;
    log.clear();
    for (int i = 0; i < 3; ++i) game->ShowInterstitial("start_game");
    EXPECT_EQ(log, std::vector<std::string>(3, "3:interstitial:2:start_game"));
    log.clear();
    game->ShowMenuBanner();
    EXPECT_TRUE(log.empty());

    // A reward adds money (and its maximum) and is saved.
    gcPlayer& player = *game->CurrentPlayer();
    const int saves = game->SaveCount();
    game->OnRewarded(50, 0);
    EXPECT_EQ(player.statistic.GetInt("money"), 50);
    EXPECT_EQ(player.statistic.GetInt("money_max"), 50);
    EXPECT_EQ(game->SaveCount(), saves + 1);
    game->UpdateLeaderboards();
    ASSERT_EQ(game->LeaderboardValues().size(), 2u);
    EXPECT_EQ(game->LeaderboardValues()[0].second, 50u);
    EXPECT_EQ(game->LeaderboardValues()[1].second, 7u);
}

}  // namespace
