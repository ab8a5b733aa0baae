// Scoring of the level in play, played through the level's pointer path:
// what each move pays and counts, hints earned, the error limit, winning
// with stars and losing with the questions that follow.
#include "tests/gameplay/LevelTestSupport.h"

using leveltest::LevelTest;

namespace {

using Ids = std::vector<int32_t>;

class ScoringTest : public LevelTest {
protected:
    void SolveHeart() { OpenHeartBut(KEL::KS_POINT(-1, -1)); }
    // The logged ids without the pointer's board enter and leave. The log
    // joined the bus after the level, so an event the level posts while
    // handling another reaches it first.
    Ids Heard() {
        Ids out;
        for (int32_t id : log->Take())
            if (id != gcEventId::BoardEntered && id != gcEventId::BoardLeft) out.push_back(id);
        return out;
    }
    gcElement* FirstBonusCell() {
        for (gcElement* c : Board().List(gcProcess::FilledCells))
            if (c->bonus) return c;
        return nullptr;
    }
};

// One move each: the tool, the cells, what the level counts and pays.
TEST_F(ScoringTest, MovesPayAndCount) {
    struct Case {
        const char* name;
        bool tutorial;
        bool fillSwitch;
        int32_t button;
        KEL::KS_POINT from, to;
        Ids events;
        int32_t errors, money;
    } cases[] = {
        {"fill a filled row", false, true, 1, {0, 1}, {4, 1}, {18, 18, 18, 18, 18, 20}, 0, 50},
        {"cross an empty cell", false, true, 2, {0, 0}, {0, 0}, {18, 20}, 0, 0},
        {"fill an empty cell", false, true, 1, {0, 0}, {0, 0}, {19, 21}, 1, 0},
        {"cross a filled cell pays", false, true, 2, {1, 0}, {1, 0}, {19, 21}, 1, 10},
        {"switch turns button 1 into the cross", false, false, 1, {1, 0}, {1, 0}, {19, 21}, 1, 10},
        {"mixed run", false, true, 1, {0, 3}, {2, 3}, {19, 18, 18, 21}, 1, 20},
        {"tutorial counts no error", true, true, 1, {0, 0}, {0, 0}, {19, 21}, 0, 0},
        {"tutorial pays no wrong filled cell", true, true, 2, {1, 0}, {1, 0}, {19, 21}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.tutorial = c.tutorial;
        controls.fill = c.fillSwitch;
        ASSERT_TRUE(Load());
        log->Take();
        Move(c.button, c.from, c.to);
        Frames(8);
        EXPECT_EQ(Heard(), c.events);
        EXPECT_EQ(gameplay->Errors(), c.errors);
        EXPECT_EQ(gameplay->LevelMoney(), c.money);
        EXPECT_EQ(gameplay->Ambient().MoneyCounter().value, c.money);
        EXPECT_FALSE(gameplay->Finished());
        gameplay->CloseLevel();
    }
}

TEST_F(ScoringTest, ErrorLimitLosesAfterTheMovesLastCell) {
    host.items.SetInt("error", 1);
    host.confirmWindows = {"Confirm_Restart_Finish"};
    ASSERT_TRUE(Load());
    log->Take();
    Move(1, {0, 3}, {2, 3});  // wrong, right, right
    Frames(1);
    Frames(1);
    EXPECT_FALSE(gameplay->Finished());  // the wrong cell alone decides nothing
    Frames(4);
    EXPECT_EQ(Heard(), (Ids{19, 18, 18, gcEventId::LevelEnded, 21}));
    EXPECT_TRUE(gameplay->Finished());
    EXPECT_TRUE(gameplay->InputLocked());
    EXPECT_EQ(host.statistics.GetInt("fail_level_in_row"), 1);
    EXPECT_TRUE(host.Called("SpendLife"));
}

TEST_F(ScoringTest, PlayerWithoutErrorItemsLosesAtTheFirstWrongMove) {
    host.items.SetInt("error", 0);
    host.confirmWindows = {"Confirm_Restart_Finish"};
    for (bool tutorial : {false, true}) {
        host.tutorial = tutorial;
        ASSERT_TRUE(Load());
        Move(1, {0, 0}, {0, 0});
        Frames(3);
        EXPECT_TRUE(gameplay->Finished()) << tutorial;
        gameplay->CloseLevel();
    }
}

// A move taken back takes back what it earned: its error, its coins (on the
// counter too, a bonus coin still flying included) and the hint it granted,
// unless that hint is spent already.
TEST_F(ScoringTest, UndoGivesBackWhatTheMoveEarned) {
    struct Case {
        const char* name;
        const char* level;
        int32_t hintStart;
        std::vector<std::pair<KEL::KS_POINT, KEL::KS_POINT>> moves;  // filled with the fill tool unless noted
        bool bonusMove;     // then the first bonus cell is filled
        int landFrames;     // frames before the undo
        bool useHint;       // a hint is used before the undos
        int undos;
        int32_t errors, money, counter, hints, granted;  // after the undos
    } cases[] = {
        // Button 2 crosses (1, 0), a filled cell: an error that pays.
        {"a filled cell crossed", "heart.xml", 3, {}, false, 3, false, 1, 0, 0, 0, 3, 0},
        {"a filled row", "heart.xml", 3, {{{0, 1}, {4, 1}}}, false, 8, false, 1, 0, 0, 0, 3, 0},
        // The first row granted a hint (5 of 16 cells), the second none: the
        // first row's coins and hint stay.
        {"the older move stays", "heart.xml", 3, {{{0, 1}, {4, 1}}, {{0, 2}, {4, 2}}}, false, 8, false, 1, 0, 50, 50,
         4, 1},
        {"a bonus coin still flying", "heart_bonus.xml", 3, {}, true, 2, false, 1, 0, 0, 0, 3, 0},
        {"a bonus coin landed", "heart_bonus.xml", 3, {}, true, 90, false, 1, 0, 0, 0, 3, 0},
        // The fourth filled cell of 16 passes 20 %: one hint.
        {"the move that granted a hint", "heart.xml", 0, {{{1, 1}, {1, 1}}, {{2, 1}, {2, 1}}, {{3, 1}, {3, 1}}, {{0, 1}, {0, 1}}},
         false, 3, false, 1, 0, 30, 30, 0, 0},
        // The hint's own cell is taken back first, then the granting move.
        {"a granted hint spent", "heart.xml", 0, {{{1, 1}, {1, 1}}, {{2, 1}, {2, 1}}, {{3, 1}, {3, 1}}, {{0, 1}, {0, 1}}},
         false, 3, true, 2, 0, 30, 30, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.items.SetInt("hint_start", c.hintStart);
        ASSERT_TRUE(Load(c.level));
        if (c.moves.empty() && !c.bonusMove) {
            Move(2, {1, 0}, {1, 0});
            Frames(c.landFrames);
            ASSERT_EQ(gameplay->Errors(), 1);
            ASSERT_EQ(gameplay->LevelMoney(), 10);
        }
        for (const auto& [from, to] : c.moves) {
            Move(1, from, to);
            Frames(c.landFrames);
        }
        if (c.bonusMove) {
            gcElement* bonus = FirstBonusCell();
            ASSERT_NE(bonus, nullptr);
            Move(1, bonus->Point(), bonus->Point());
            Frames(c.landFrames);
            ASSERT_EQ(gameplay->LevelMoney(), 35);
        }
        if (c.useHint) {
            ASSERT_EQ(gameplay->Hints(), 1);
            gameplay->UseHint();
            for (int i = 0; i < 300 && gameplay->HintFlying(); ++i) Frames(1);
            Frames(3);
            ASSERT_EQ(gameplay->Hints(), 0);
        }
        for (int i = 0; i < c.undos; ++i) ASSERT_TRUE(Board().Undo());
        EXPECT_EQ(gameplay->Errors(), c.errors);
        EXPECT_EQ(gameplay->LevelMoney(), c.money);
        EXPECT_EQ(gameplay->Ambient().MoneyCounter().value, c.counter);
        EXPECT_EQ(gameplay->Hints(), c.hints);
        EXPECT_EQ(gameplay->HintsGranted(), c.granted);
        EXPECT_EQ(log->Take().back(), 22);
        // A coin taken back pays nothing when its flight ends.
        Frames(120);
        EXPECT_EQ(gameplay->Ambient().MoneyCounter().value, c.counter);
        gameplay->CloseLevel();
    }
}

// Filled again after the undo, the cell pays again and the hint comes again:
// what the level pays is what the picture's cells pay.
TEST_F(ScoringTest, AWinAfterUndosPaysEachFilledCellOnce) {
    ASSERT_TRUE(Load());
    for (int i = 0; i < 6; ++i) {
        Move(1, {0, 1}, {4, 1});
        Frames(8);
        ASSERT_TRUE(Board().Undo());
    }
    EXPECT_EQ(gameplay->LevelMoney(), 0);
    SolveHeart();
    ASSERT_TRUE(gameplay->Finished());
    EXPECT_EQ(gameplay->LevelMoney(), 160);
    EXPECT_EQ(host.statistics.GetInt("money"), 160);
}

TEST_F(ScoringTest, HintsAreGrantedAsProgressPassesTheirSteps) {
    // 16 filled cells, 4 hints at most: grants past 20 %, 40 %, 60 %, 80 %,
    // so after the 4th, 7th, 10th and 13th filled cell (4/16 = 25 %).
    struct Case {
        bool inApp;
        const char* maxHint;
        std::vector<int32_t> grantedAfter;  // counts of filled cells opened
    } cases[] = {
        {false, nullptr, {4, 7, 10, 13}},
        {false, "max_hint::0", {}},
        {true, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inApp ? "in-app" : "plain") + (c.maxHint ? c.maxHint : ""));
        MakeGameplay(c.inApp);
        host.items.SetInt("hint_start", 0);
        ASSERT_TRUE(Load());
        if (c.maxHint) gameplay->OnCommandString(c.maxHint);
        std::vector<int32_t> grants;
        int32_t opened = 0;
        int32_t hints = gameplay->Hints();
        controls.hintCounts.clear();
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (!leveltest::HeartFilled(column, row)) continue;
                Move(1, {column, row}, {column, row});
                Frames(2);
                ++opened;
                if (gameplay->Hints() != hints) grants.push_back(opened);
                hints = gameplay->Hints();
            }
        }
        EXPECT_EQ(grants, c.grantedAfter);
        EXPECT_EQ(gameplay->HintsGranted(), int32_t(c.grantedAfter.size()));
        // In-app mode still tells the controls at every step it passes.
        if (c.inApp) {
            EXPECT_FALSE(controls.hintCounts.empty());
        }
    }
}

TEST_F(ScoringTest, WinRecordsStarsMoneyAndShowsTheFinishAfterTheSweep) {
    struct Case {
        int32_t errors;
        int32_t stars;
    } cases[] = {{0, 3}, {1, 2}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        host.calls.clear();
        host.statistics.SetInt("money", 0);
        host.statistics.SetFloat("level_time_min", 1000.0f);
        host.statistics.SetInt("fail_level_in_row", 2);
        ASSERT_TRUE(Load());
        for (int e = 0; e < c.errors; ++e) {
            Move(1, {e == 0 ? 0 : 2, 0}, {e == 0 ? 0 : 2, 0});  // empty cells filled
            Frames(2);
        }
        log->Take();
        SolveHeart();
        ASSERT_TRUE(gameplay->Finished());
        const Ids events = Heard();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[events.size() - 3], 18);
        EXPECT_EQ(events[events.size() - 2], gcEventId::LevelEnded);
        EXPECT_EQ(events.back(), 20);
        EXPECT_EQ(host.lastStars, c.stars);
        EXPECT_GT(host.lastTime, 0.0f);
        EXPECT_LE(host.lastTime, gameplay->LevelTime());  // the time of the winning frame
        EXPECT_TRUE(host.Called("SaveAll"));
        EXPECT_TRUE(host.Called("SetFinishResult " + std::to_string(c.errors) + " 0 160"));
        EXPECT_EQ(host.statistics.GetInt("money"), 160);
        EXPECT_EQ(host.statistics.GetInt("without_error_in_row"), c.errors == 0 ? 1 : 0);
        // Through the player's operations, which raise the "_max" companions.
        EXPECT_TRUE(host.Called(c.errors == 0 ? "AddStat without_error_in_row 1" : "ResetStat without_error_in_row"));
        EXPECT_TRUE(host.Called("AddStat money 160"));
        EXPECT_EQ(host.statistics.GetInt("fail_level_in_row"), 0);
        EXPECT_LT(host.statistics.GetFloat("level_time_min"), 1000.0f);
        EXPECT_TRUE(gameplay->InputLocked());
        // The finish window after "end_level_time" + 3 s (4 s), also while
        // the level is paused.
        gameplay->Pause();
        Frames(39);
        EXPECT_FALSE(host.Called("ShowFinish"));
        Frames(2);
        EXPECT_TRUE(host.Called("ShowFinish"));
        EXPECT_TRUE(host.Called("UpdateLevelTrophies"));
        EXPECT_EQ(Heard(), (Ids{gcEventId::PauseRequested, gcEventId::FinishShown}));
        gameplay->CloseLevel();
        host.statistics.SetInt("without_error_in_row", 0);
    }
}

// The trophies of streaks and of a quick win say "pack": a tutorial win,
// quick and without error or hint, feeds none of their counters.
TEST_F(ScoringTest, TutorialWinPaysButRecordsNoStreaks) {
    host.tutorial = true;
    host.statistics.SetInt("without_hint_in_row", 5);
    host.statistics.SetInt("without_error_in_row", 5);
    host.statistics.SetFloat("level_time_min", 1000.0f);
    ASSERT_TRUE(Load());
    SolveHeart();
    ASSERT_TRUE(gameplay->Finished());
    EXPECT_EQ(host.statistics.GetInt("money"), 160);
    EXPECT_EQ(host.statistics.GetInt("without_hint_in_row"), 5);
    EXPECT_EQ(host.statistics.GetInt("without_error_in_row"), 5);
    EXPECT_EQ(host.statistics.GetFloat("level_time_min"), 1000.0f);
    EXPECT_LT(gameplay->LevelTime(), 60.0f);
    EXPECT_EQ(host.lastStars, 3);
}

// The error panel shows what the level counts: in a tutorial level, which
// counts no errors, a wrong move that no step takes back leaves no mark
// beside a finish that says 0 errors.
TEST_F(ScoringTest, ErrorPanelMarksWhatTheFinishCounts) {
    for (const bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        host.tutorial = tutorial;
        host.calls.clear();
        ASSERT_TRUE(Load());
        Move(1, {0, 0}, {0, 0});  // an empty cell filled
        Frames(10);
        const int32_t expected = tutorial ? 0 : 1;
        EXPECT_EQ(gameplay->Errors(), expected);
        EXPECT_EQ(gameplay->Ambient().ErrorPanel().marked, expected);
        SolveHeart();
        ASSERT_TRUE(gameplay->Finished());
        EXPECT_TRUE(host.Called("SetFinishResult " + std::to_string(expected) + " 0 160"));
        EXPECT_EQ(gameplay->Ambient().ErrorPanel().marked, expected);
        gameplay->CloseLevel();
    }
}

TEST_F(ScoringTest, BonusCellPaysAtOnceAndTheCounterWhenTheCoinLands) {
    ASSERT_TRUE(Load("heart_bonus.xml"));
    gcElement* bonus = FirstBonusCell();
    ASSERT_NE(bonus, nullptr);
    Move(1, bonus->Point(), bonus->Point());
    Frames(2);
    EXPECT_EQ(gameplay->LevelMoney(), 35);
    EXPECT_EQ(gameplay->Ambient().MoneyCounter().value, 10);
    EXPECT_EQ(gameplay->Bonuses().Count(), 1u);
    Frames(60);
    EXPECT_EQ(gameplay->Ambient().MoneyCounter().value, 35);
    Frames(20);
    EXPECT_EQ(gameplay->Ambient().MoneyCounter().value, 35);  // once
}

class LossTest : public ScoringTest {
protected:
    // Loses the level at once: no error may be made.
    void LoseNow() {
        host.items.SetInt("error", 0);
        ASSERT_TRUE(Load());
        host.calls.clear();
        Move(1, {0, 0}, {0, 0});
        Frames(3);
        ASSERT_TRUE(gameplay->Finished());
    }
};

TEST_F(LossTest, SecondChanceIsOfferedFirstAndPausesTheLevelOnceShown) {
    host.confirmWindows = {"Confirm_SecondChance", "Confirm_Restart_Finish"};
    LoseNow();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].window, "Confirm_SecondChance");
    EXPECT_FLOAT_EQ(host.asked[0].showDelay, 2.0f);
    EXPECT_TRUE(gameplay->InputLocked());
    host.asked[0].onShown();
    EXPECT_TRUE(gameplay->Paused());
    // "no": back to the level list.
    host.asked[0].onAnswer(0);
    EXPECT_TRUE(host.Called("LeaveToLevels"));
}

TEST_F(LossTest, BoughtSecondChanceResetsErrorsAndPlaysOn) {
    host.confirmWindows = {"Confirm_SecondChance", "Confirm_SecondChanceBuy"};
    host.secondChanceAvailable = true;
    LoseNow();
    host.Answer(-1);
    ASSERT_EQ(host.asked.back().window, "Confirm_SecondChanceBuy");
    EXPECT_EQ(host.asked.back().messageValue, u"0.99");
    host.Answer(1);
    EXPECT_TRUE(host.Called("BuySecondChance"));
    gameplay->OnCommandString("buy::secondchance");
    EXPECT_FALSE(gameplay->Finished());
    EXPECT_FALSE(gameplay->InputLocked());
    EXPECT_FALSE(gameplay->Paused());
    EXPECT_EQ(gameplay->Errors(), 0);
    EXPECT_EQ(gameplay->Ambient().ErrorPanel().marked, 0);
}

// A second chance forgives the errors counted so far. Undo takes the newest
// move first: the wrong move made since the chance gives its error back, the
// ones the chance forgave give nothing, and the level is won without an
// error, for its stars and its streak.
TEST_F(LossTest, UndoAfterASecondChanceGivesBackOnlyTheErrorsCountedSince) {
    host.confirmWindows = {"Confirm_SecondChance"};
    host.items.SetInt("error", 2);
    ASSERT_TRUE(Load());
    for (const KEL::KS_POINT empty : {KEL::KS_POINT(0, 0), KEL::KS_POINT(2, 0), KEL::KS_POINT(4, 0)}) {
        Move(1, empty, empty);
        Frames(3);
        if (empty.x == 2) {
            ASSERT_TRUE(gameplay->Finished());
            gameplay->OnCommandString("buy::secondchance");
            ASSERT_EQ(gameplay->Errors(), 0);
        }
    }
    ASSERT_EQ(gameplay->Errors(), 1);
    ASSERT_EQ(gameplay->Ambient().ErrorPanel().marked, 1);
    for (int undo = 0; undo < 3; ++undo) {
        SCOPED_TRACE(undo);
        ASSERT_TRUE(Board().Undo());
        Frames(2);
        EXPECT_EQ(gameplay->Errors(), 0);
        EXPECT_EQ(gameplay->Ambient().ErrorPanel().marked, 0);
    }
    SolveHeart();
    ASSERT_TRUE(gameplay->Finished());
    EXPECT_EQ(host.lastStars, 3);
    EXPECT_TRUE(host.Called("SetFinishResult 0 0 160"));
    EXPECT_TRUE(host.Called("AddStat without_error_in_row 1"));
}

TEST_F(LossTest, SecondChanceOnASolvedBoardWinsAtOnce) {
    host.confirmWindows = {"Confirm_SecondChance"};
    host.items.SetInt("error", 1);
    ASSERT_TRUE(Load());
    OpenHeartBut(KEL::KS_POINT(2, 4));
    Move(1, {1, 4}, {2, 4});  // the last filled cell with a wrong one
    Frames(4);
    ASSERT_TRUE(gameplay->Finished());
    EXPECT_FALSE(host.Called("RecordWin 3"));
    gameplay->OnCommandString("buy::secondchance");
    EXPECT_TRUE(gameplay->Finished());
    EXPECT_TRUE(host.Called("RecordWin 3"));
}

TEST_F(LossTest, RestartQuestionDependsOnLives) {
    struct Case {
        int32_t lives;  // before the life the loss spends
        const char* window;
        int32_t answer;
        const char* outcome;
    } cases[] = {
        {3, "Confirm_Restart_Finish", 1, "restart"},
        {3, "Confirm_Restart_Finish", 0, "LeaveToLevels"},
        {1, "confirm_restart_health_is_empty", 1, "LeaveToLevels"},  // the shop only with in-app
        {1, "confirm_restart_health_is_empty", 0, "LeaveToLevels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.answer));
        host.lives = c.lives;
        host.asked.clear();
        host.confirmWindows = {"Confirm_Restart_Finish", "confirm_restart_health_is_empty"};
        LoseNow();
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].window, c.window);
        host.Answer(c.answer);
        if (std::string(c.outcome) == "restart") {
            EXPECT_FALSE(gameplay->Finished());
            EXPECT_FALSE(gameplay->InputLocked());
            EXPECT_TRUE(gameplay->Running());
        } else {
            EXPECT_TRUE(host.Called(c.outcome));
        }
        gameplay->CloseLevel();
    }
}

TEST_F(LossTest, MissingQuestionWindowLeavesToTheLevelList) {
    host.confirmWindows = {};
    testing::internal::CaptureStderr();
    LoseNow();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Confirm_Restart_Finish"), std::string::npos) << err;
    EXPECT_TRUE(host.Called("LeaveToLevels"));
}

TEST_F(LossTest, InAppModeLeavesToTheShopWhenAsked) {
    MakeGameplay(true);
    host.lives = 1;
    host.confirmWindows = {"confirm_restart_health_is_empty"};
    LoseNow();
    host.Answer(1);
    EXPECT_TRUE(host.Called("LeaveToShop"));
}

}  // namespace
