// The hint's flight: launched from its home, landing on a cell that opens
// like a right move; and everything in flight gone with the level when it
// restarts, closes or ends meanwhile.
#include "tests/gameplay/LevelTestSupport.h"

using leveltest::LevelTest;

namespace {

using Ids = std::vector<int32_t>;

class HintTest : public LevelTest {
protected:
    // Counts by the cell's own kind, not by the tool: a filled cell opened with the cross is in
    // this list too.
    int OpenedFilled() { return int(Board().List(gcProcess::OpenedFilled).size()); }
};

TEST_F(HintTest, HintFliesLandsAndOpensItsCell) {
    ASSERT_TRUE(Load());
    // Drops the start event that loading posts, so the next Take holds only what the hint itself
    // posts.
    log->Take();
    ASSERT_EQ(gameplay->Hints(), 1);
    gameplay->UseHint();
    EXPECT_EQ(log->Take(), Ids{gcEventId::HintLaunched});
    EXPECT_TRUE(gameplay->InputLocked());
    EXPECT_EQ(gameplay->Hints(), 0);
    EXPECT_EQ(gameplay->HintsUsed(), 1);
    EXPECT_EQ(controls.hintCounts.back(), 0);
    EXPECT_EQ(gameplay->HintAnimation().mesh.vertices[0].color, 0xFFFFFFFFu);
    EXPECT_TRUE(gameplay->FollowParticles().system.emitting);
    // Read before a frame has run, while the hint still stands at its starting point.
    const KEL::KS_VECTOR3 home = gameplay->HintAnimation().Transform()->position;
    EXPECT_FLOAT_EQ(home.x, 100.0f);
    EXPECT_FLOAT_EQ(home.y, 700.0f);

    Frames(4);  // 0.4 s of a 0.5 s flight
    EXPECT_EQ(OpenedFilled(), 0);
    EXPECT_TRUE(gameplay->InputLocked());
    // Counts the frames still needed to land. The cap of 20 makes a hint that never lands fail the
    // checks below instead of hanging the test. With 0.4 s already flown, at most 4 more frames of
    // 0.1 s are accepted.
    int frames = 0;
    while (gameplay->InputLocked() && frames++ < 20) Frames(1);
    EXPECT_LE(frames, 4);
    EXPECT_FALSE(gameplay->InputLocked());
    EXPECT_EQ(gameplay->HintAnimation().mesh.vertices[0].color, 0x00FFFFFFu);
    EXPECT_TRUE(gameplay->FinishParticles().system.emitting);
    EXPECT_FALSE(gameplay->FollowParticles().system.emitting);
    // The loop stops as soon as the lock is released, so these frames leave room for the cell to
    // open after the landing.
    Frames(2);
    EXPECT_EQ(OpenedFilled(), 1);
    const Ids heard = log->Take();
    EXPECT_NE(std::find(heard.begin(), heard.end(), gcEventId::HintApplied), heard.end());
    // 18 is what the open command posts for a filled cell opened rightly, so a hint is heard like
    // a player's own move.
    EXPECT_NE(std::find(heard.begin(), heard.end(), 18), heard.end());
    EXPECT_EQ(host.statistics.GetInt("hint_use"), 1);
    EXPECT_TRUE(host.Called("HintTrophy 1"));
    EXPECT_EQ(gameplay->LevelMoney(), 10);
    EXPECT_EQ(gameplay->Errors(), 0);
}

TEST_F(HintTest, SecondHintWaitsForTheFirstToLand) {
    // Set before Load, because the level takes its starting hints from the items while loading.
    host.items.SetInt("hint_start", 3);
    ASSERT_TRUE(Load());
    gameplay->UseHint();
    Frames(2);
    controls.hintCounts.clear();
    // Refused while the first is in the air: 3 - 1 = 2 hints stay, one effect flies, and the
    // button is still told the count once.
    gameplay->UseHint();
    EXPECT_EQ(gameplay->Hints(), 2);
    EXPECT_EQ(gameplay->Effects().Size(), 1u);
    EXPECT_EQ(controls.hintCounts, std::vector<int32_t>{2});
    Frames(10);
    EXPECT_EQ(OpenedFilled(), 1);
}

TEST_F(HintTest, InAppModeKeepsTheCount) {
    MakeGameplay(true);
    ASSERT_TRUE(Load());
    gameplay->OnCommandString("buy::refill_hint");
    gameplay->UseHint();
    EXPECT_EQ(gameplay->HintsUsed(), 0);
    EXPECT_TRUE(gameplay->InputLocked());
}

TEST_F(HintTest, NoCandidateStillTellsTheButtonTheCount) {
    ASSERT_TRUE(Load());
    // Blocked cells leave the hint without a target, so the single starting hint must not be
    // spent.
    gameplay->OnCommandString("process::is_block::true");
    log->Take();
    controls.hintCounts.clear();
    gameplay->UseHint();
    EXPECT_TRUE(log->Take().empty());
    EXPECT_FALSE(gameplay->InputLocked());
    EXPECT_EQ(controls.hintCounts, std::vector<int32_t>{1});
    EXPECT_EQ(gameplay->Hints(), 1);
}

TEST_F(HintTest, LastCellOpenedByTheHintWinsTheLevel) {
    ASSERT_TRUE(Load());
    OpenHeartBut(KEL::KS_POINT(2, 4));
    // The heart has 16 filled cells; with 15 open, the hint's cell is the one that decides the
    // level.
    ASSERT_EQ(OpenedFilled(), 15);
    log->Take();
    gameplay->UseHint();
    Frames(10);
    EXPECT_TRUE(gameplay->Finished());
    EXPECT_EQ(host.lastStars, 3);
}

// What flies belongs to the level: a restart, a close or a new level
// removes the hint and the coins before they land.
TEST_F(HintTest, RestartWhileTheHintFliesLeavesNothingBehind) {
    for (const char* how : {"restart", "close", "load"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(Load("heart_bonus.xml"));
        gcElement* bonus = nullptr;
        for (gcElement* c : Board().List(gcProcess::FilledCells))
            if (c->bonus) bonus = c;
        ASSERT_NE(bonus, nullptr);
        // A drag that starts and ends on the same cell opens just that one, which sends its bonus
        // flying.
        Move(1, bonus->Point(), bonus->Point());
        Frames(2);
        ASSERT_EQ(gameplay->Bonuses().Count(), 1u);
        gameplay->UseHint();
        Frames(2);
        ASSERT_FALSE(gameplay->Effects().Empty());

        if (std::string(how) == "restart")
            gameplay->OnCommandString("restart");
        else if (std::string(how) == "close")
            gameplay->OnCommandString("close");
        else
            ASSERT_TRUE(Load("heart.xml"));
        EXPECT_TRUE(gameplay->Effects().Empty());
        EXPECT_FALSE(gameplay->HintFlying());
        EXPECT_EQ(gameplay->Bonuses().Count(), 0u);
        // Neither count can be negative, so a sum of 0 means both systems are empty.
        EXPECT_EQ(gameplay->FinishParticles().system.count + gameplay->FollowParticles().system.count, 0);
        EXPECT_FALSE(gameplay->InputLocked());
        log->Take();
        // 4 s, far longer than the 0.5 s flight: anything left behind would have landed by now and
        // shown in the checks below.
        Frames(40);
        // After "close" there is no level, so the board and the money counter are checked only for
        // the other two ways.
        if (gameplay->Running()) {
            EXPECT_EQ(OpenedFilled(), 0);
            EXPECT_EQ(gameplay->Ambient().MoneyCounter().value, 0);
        }
        const Ids heard = log->Take();
        EXPECT_EQ(std::find(heard.begin(), heard.end(), gcEventId::HintApplied), heard.end());
        EXPECT_EQ(std::find(heard.begin(), heard.end(), 18), heard.end());
        gameplay->Render();
        gameplay->CloseLevel();
    }
}

TEST_F(HintTest, HintLandingOnAFinishedLevelAppliesNothing) {
    host.confirmWindows = {"Confirm_Restart_Finish"};
    ASSERT_TRUE(Load());
    gameplay->UseHint();
    // Ends the level while the hint is in the air, so its landing time falls into the finished
    // state.
    gameplay->FinishLevel(false);
    log->Take();
    Frames(10);
    EXPECT_TRUE(gameplay->InputLocked());
    EXPECT_EQ(OpenedFilled(), 0);
    EXPECT_EQ(host.statistics.GetInt("hint_use"), 0);
    const Ids heard = log->Take();
    EXPECT_EQ(std::find(heard.begin(), heard.end(), gcEventId::HintApplied), heard.end());
}

}  // namespace
