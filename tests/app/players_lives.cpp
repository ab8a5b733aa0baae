// Lives lost and refilled on a manual wall clock, across a restart of the
// game and past 2038, and statistics keeping their maxima.
#include <sstream>

#include "tests/app/players_support.h"

using namespace playertest;

namespace {

// 10:00:00 of some day, in seconds since 1970.
constexpr int64_t kTen = 1767261600LL;

class Lives : public ::testing::Test {
protected:
    void SetUp() override {
        clock.Set(kTen);
        SetWallClock(&clock);
        player.name = std::u16string(1, u'p');
        player.items["life"] = 5;
        player.health.count = 5;
        player.health.time_refill_heart = 1800;
    }
    void TearDown() override { SetWallClock(nullptr); }

    // The game's frames, one a second.
    void Frames(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.Advance(1);
            player.health.FrameStep(1.0);
        }
    }

    // Saves and reads back the profile, as quitting and starting again does.
    void Restart() {
        KCPlayerManager before;
        before.MarkLoaded();
        before.AddPlayer(std::make_unique<gcPlayer>(player));
        const std::string folder = Folder("restart");
        ASSERT_TRUE(before.Save(folder));
        KCPlayerManager after;
        ASSERT_TRUE(after.Load(folder));
        ASSERT_EQ(after.players.size(), 1u);
        player = Game(after.players.front().get());
    }

    gcManualWallClock clock;
    gcPlayer player;
};

TEST_F(Lives, RefillsComeBackOneAfterAnother) {
    gcHealth& h = player.health;
    EXPECT_FALSE(h.Update());
    ASSERT_TRUE(h.LoseLife());
    clock.Advance(20);
    ASSERT_TRUE(h.LoseLife());
    EXPECT_EQ(h.lostTimes, (std::deque<int64_t> {kTen, kTen + 1800}));
    EXPECT_EQ(h.count, 3);
    EXPECT_TRUE(h.increment);
    EXPECT_DOUBLE_EQ(h.countdown, 1780.0);

    Frames(1780);  // 10:30:00
    EXPECT_EQ(h.count, 4);
    EXPECT_DOUBLE_EQ(h.countdown, 1800.0);
    EXPECT_TRUE(h.Update());
    Frames(1800);  // 11:00:00
    EXPECT_EQ(h.count, 5);
    EXPECT_FALSE(h.increment);
    EXPECT_TRUE(h.lostTimes.empty());
    EXPECT_FALSE(h.GainLife());
    EXPECT_FALSE(h.CompleteRefill());
}

TEST_F(Lives, PeriodsThatEndedWhileClosedAreCompletedAfterARestart) {
    gcHealth& h = player.health;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.LoseLife());  // 10:00
    Frames(600);                                              // quit at 10:10
    Restart();
    clock.Set(kTen + 3900);  // start again at 11:05
    EXPECT_EQ(player.health.count, 2);  // nothing runs before the update
    EXPECT_TRUE(player.health.Update());
    EXPECT_EQ(player.health.count, 4);
    EXPECT_DOUBLE_EQ(player.health.countdown, 25 * 60.0);
    EXPECT_EQ(player.health.owner, &player);
}

TEST_F(Lives, SecondChanceGivesTheLifeBackAndKeepsTheRunningRefill) {
    gcHealth& h = player.health;
    ASSERT_TRUE(h.LoseLife());
    Frames(300);
    ASSERT_TRUE(h.LoseLife());
    ASSERT_TRUE(h.GainLife());  // the newest refill is dropped
    EXPECT_EQ(h.count, 4);
    EXPECT_EQ(h.lostTimes, (std::deque<int64_t> {kTen}));
    EXPECT_DOUBLE_EQ(h.countdown, 1500.0);
}

TEST_F(Lives, NoLivesLeftAndOddFileValues) {
    gcHealth& h = player.health;
    h.count = 0;
    EXPECT_FALSE(h.LoseLife());
    EXPECT_TRUE(h.lostTimes.empty());

    // A raised maximum with an empty queue starts no refill.
    player.items["life"] = 7;
    h.count = 5;
    h.Update();
    EXPECT_FALSE(h.increment);

    pugi::xml_document doc;
    doc.load_string("<health count=\"-4\" countdown=\"nan\" time_refill_heart=\"-9223372036854775808\">"
                    "<lost_name value=\"-9223372036854775807\"/><x value=\"9223372036854775807\"/><lost_name/></health>");
    gcHealth odd;
    odd.LoadXml(doc.document_element());
    EXPECT_EQ(odd.count, 0);
    EXPECT_EQ(odd.countdown, 0.0);
    EXPECT_EQ(odd.lostTimes.size(), 3u);  // every child, whatever its name
    EXPECT_EQ(odd.lostTimes.back(), 0);
    gcHealth missing;
    missing.LoadXml(pugi::xml_node());
    EXPECT_EQ(missing.count, 0);
    EXPECT_EQ(missing.time_refill_heart, 0);

    // Extreme times neither overflow nor loop for ever.
    player.health = odd;
    player.health.owner = &player;
    player.health.time_refill_heart = INT64_MAX;
    EXPECT_TRUE(player.health.LoseLife() || player.health.count == 0);
    player.health.count = 1;
    EXPECT_TRUE(player.health.LoseLife());
    player.health.Update();
}

// Old files kept the low 32 bits; those values read the same, and new files
// keep every bit, so a refill queued after 2038 survives a restart.
TEST_F(Lives, TimesAreSixtyFourBits) {
    pugi::xml_document old;
    old.load_string("<health count=\"4\" time_refill_heart=\"1800\"><lost_name value=\"1767261600\"/>"
                    "<lost_name value=\"-1\"/></health>");
    gcHealth h;
    h.LoadXml(old.document_element());
    EXPECT_EQ(h.lostTimes, (std::deque<int64_t> {1767261600LL, -1}));

    const int64_t after2038 = 4102444800LL;  // 2100-01-01
    clock.Set(after2038);
    ASSERT_TRUE(player.health.LoseLife());
    Restart();
    EXPECT_EQ(player.health.lostTimes, (std::deque<int64_t> {after2038}));
    clock.Set(after2038 + 1799);
    EXPECT_TRUE(player.health.Update());
    EXPECT_DOUBLE_EQ(player.health.countdown, 1.0);
    clock.Advance(1);
    EXPECT_FALSE(player.health.Update());
    EXPECT_EQ(player.health.count, 5);
}

TEST_F(Lives, StatisticsKeepTheirMaxima) {
    std::vector<std::string> changed;
    player.statistic.SetOwner(&changed, [](void* user, const std::string& key, KCProperty*) {
        static_cast<std::vector<std::string>*>(user)->push_back(key);
    });
    player.statistic.SetInt("money", 50);
    player.statistic.SetInt("money_max", 60);
    changed.clear();
    player.AddStat("money", 30);
    EXPECT_EQ(player.statistic.GetInt("money"), 80);
    EXPECT_EQ(player.statistic.GetInt("money_max"), 80);
    player.SubtractStat("money", 40);
    EXPECT_EQ(player.statistic.GetInt("money"), 40);
    EXPECT_EQ(player.statistic.GetInt("money_max"), 80);
    EXPECT_EQ(changed, (std::vector<std::string> {"money", "money_max", "money"}));

    for (int i = 0; i < 4; ++i) player.AddStat("without_error_in_row", 1);
    player.ResetStat("without_error_in_row");
    player.AddStat("without_error_in_row", 1);
    EXPECT_EQ(player.statistic.GetInt("without_error_in_row"), 1);
    EXPECT_EQ(player.statistic.GetInt("without_error_in_row_max"), 4);

    player.AddStat("hint_use", 2);
    EXPECT_EQ(player.statistic.GetInt("hint_use"), 2);
    EXPECT_FALSE(player.statistic.Has("hint_use_max"));

    Restart();
    EXPECT_EQ(player.statistic.GetInt("money_max"), 80);
    EXPECT_EQ(player.statistic.GetInt("without_error_in_row_max"), 4);
    EXPECT_FLOAT_EQ(player.statistic.GetFloat("level_time_min"), 9999.0f);
}

// Counters run from 0 to 2,147,483,647: a change past either end stops there.
TEST_F(Lives, StatisticsStopAtTheEndsOfTheirRange) {
    constexpr int32_t kTop = 2147483647;
    player.statistic.SetInt("money", kTop - 1);
    player.AddStat("money", 5);
    EXPECT_EQ(player.statistic.GetInt("money"), kTop);
    EXPECT_EQ(player.statistic.GetInt("money_max"), kTop);
    player.AddStat("money", kTop);
    EXPECT_EQ(player.statistic.GetInt("money"), kTop);
    player.SubtractStat("money", -kTop - 1);  // a negative price
    EXPECT_EQ(player.statistic.GetInt("money"), kTop);
    player.SubtractStat("money", kTop - 10);
    EXPECT_EQ(player.statistic.GetInt("money"), 10);
    player.SubtractStat("money", 20);
    EXPECT_EQ(player.statistic.GetInt("money"), 0);
    EXPECT_EQ(player.statistic.GetInt("money_max"), kTop);
    player.AddStat("money", -5);
    EXPECT_EQ(player.statistic.GetInt("money"), 0);
    player.statistic.SetInt("hint_use", kTop);
    player.AddStat("hint_use", 1);
    EXPECT_EQ(player.statistic.GetInt("hint_use"), kTop);
}

// The queue never holds more refills than lives are missing, so a file's
// surplus gives back no life that was not lost, and a huge maximum costs
// one entry per life really lost.
TEST_F(Lives, NoMoreRefillsQueuedThanLivesMissing) {
    gcHealth& h = player.health;
    // Full, with a file's stale refill: losing a life starts its own now.
    h.lostTimes = {kTen - 7200, kTen - 5400};
    ASSERT_TRUE(h.LoseLife());
    EXPECT_EQ(h.lostTimes, (std::deque<int64_t> {kTen}));
    EXPECT_EQ(h.count, 4);
    h.lostTimes = {kTen, kTen + 1800, kTen + 3600};
    EXPECT_TRUE(h.Update());
    EXPECT_EQ(h.lostTimes, (std::deque<int64_t> {kTen}));

    // The binary form keeps no more than are missing either.
    std::stringstream stream;
    h.lostTimes = {kTen, kTen + 1800, kTen + 3600};
    player.WriteBinary(stream);
    gcPlayer copy;
    copy.ReadBinary(stream);
    EXPECT_EQ(copy.health.lostTimes, (std::deque<int64_t> {kTen}));

    // 2,147,483,647 lives: a refill of all of them and a loss are one step each.
    player.items["life"] = 2147483647;
    h.RefillAll();
    EXPECT_EQ(h.count, 2147483647);
    EXPECT_TRUE(h.lostTimes.empty());
    EXPECT_FALSE(h.increment);
    h.count = 0;
    EXPECT_FALSE(h.Update());  // nothing queued, nothing runs
    h.count = 1;
    ASSERT_TRUE(h.LoseLife());
    EXPECT_EQ(h.lostTimes.size(), 1u);
    clock.Advance(1800);
    h.Update();
    EXPECT_EQ(h.count, 1);
    EXPECT_TRUE(h.lostTimes.empty());
}

}  // namespace
