// The tutorial pack in the real game under Xvfb: its first level starts
// with its first step, the steps lead on through the game's own "next
// step" command, and two steps are kept as screenshots to look at.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Results.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "engine/gui/Image.h"
#include "game/gameplay/Element.h"
#include "game/screens/TutorialManager.h"
#include "game/screens/TutorialStep.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#include "tests/screens/play_support.h"

namespace {

using TutorialRun = KCGameFixture;

using playtest::ToPlay;

bool Opened(int column, int row) {
    const gcElement* cell = gcTheGame()->Gameplay().Board().CellAt(KEL::KS_POINT(column, row));
    return cell && cell->opened;
}

TEST_F(TutorialRun, FirstLevelShowsItsStepsInTurn) {
    bool started = false, first = false, second = false, past = false, laterLevel = false;
    int shotsTaken = 0;
    std::size_t levels = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        d.OnMain([&] {
            gcGame* game = gcTheGame();
            levels = gcTutorialManager::Instance().Steps().size();
            started = game->StartLevel("tutorial01.01");
        });
        first = d.WaitShown("Tutorial_01_01", 300);
        d.Frames(40);
        shotsTaken += Shot(d, "tutorial_step_1");
        d.OnMain([] { gcTheGame()->OnCommand("gameplay::tutorial::next_step"); });
        second = d.WaitShown("Tutorial_01_02", 300);
        d.Frames(40);
        shotsTaken += Shot(d, "tutorial_step_2");
        // Past the last step nothing is shown; an ordinary level then has
        // no step reacting.
        d.OnMain([] {
            for (int i = 0; i < 3; ++i) gcTheGame()->OnCommand("gameplay::tutorial::next_step");
        });
        d.Frames(10);
        d.OnMain([&] {
            past = gcTutorialManager::Instance().CurrentStepWindow() == nullptr;
            laterLevel = gcTheGame()->StartLevel("pack01.01");
        });
        d.Frames(20);
        d.OnMain([&] { past = past && gcTutorialManager::Instance().CurrentStepWindow() == nullptr; });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_EQ(levels, 4u);
    EXPECT_TRUE(started);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(past);
    EXPECT_TRUE(laterLevel);
    EXPECT_EQ(shotsTaken, 2);
}

}  // namespace

namespace {

// Played by real input: the next button, a disallowed move taken back, the
// required cells over several moves, the finish, the error picture of a
// later level, and "start game" leading to the first regular level, where
// no step reacts any more.
TEST_F(TutorialRun, PlayedThroughByThePlayer) {
    bool step2 = false, wrongUndone = false, step3 = false, step4 = false, finished = false;
    bool errorShown = false, regular = false, fadeFree = false, ordinaryKept = false;
    int shotsTaken = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        d.OnMain([] { gcTheGame()->StartLevel("tutorial01.01"); });
        d.WaitShown("Tutorial_01_01", 300);
        d.ClickWidget("Tutorial_01_01", 1);
        step2 = d.WaitShown("Tutorial_01_02", 300);
        d.Frames(10);
        d.DragCells({0, 0}, {0, 0});  // an empty cell: a wrong move
        d.Frames(60);
        d.OnMain([&] { wrongUndone = !Opened(0, 0) && KCGameDriver::FindShown("Tutorial_01_02"); });
        d.DragCells({0, 2}, {4, 2});
        step3 = d.WaitShown("Tutorial_01_03", 300);
        d.DragCells({2, 0}, {2, 1});
        d.Frames(40);
        d.DragCells({2, 3}, {2, 4});
        step4 = d.WaitShown("Tutorial_01_04", 300);
        finished = d.Until([] { return gcTutorialManager::Instance().CurrentStepWindow() == nullptr &&
                                       KCGameDriver::FindShown("Tutorial_Finish") != nullptr; }, 900);
        d.Frames(30);
        shotsTaken += Shot(d, "tutorial_finish");
        d.OnMain([] {
            if (KCWindow* w = KCGameDriver::FindShown("Tutorial_Finish")) w->Hide(KCShowMode::Immediate);
            gcTheGame()->StartLevel("tutorial01.03");
        });
        d.WaitShown("Tutorial_03_01", 300);
        d.DragCells({0, 0}, {4, 0});
        d.WaitShown("Tutorial_03_02", 300);
        d.Frames(10);
        d.DragCells({0, 2}, {0, 2});
        d.Until([] {
            auto* step = dynamic_cast<gcWindow_TutorialStep*>(KCGameDriver::FindShown("Tutorial_03_02"));
            return step && step->ErrorPicture() && step->ErrorPicture()->visible;
        }, 300);
        d.Frames(6);
        d.OnMain([&] {
            auto* step = dynamic_cast<gcWindow_TutorialStep*>(KCGameDriver::FindShown("Tutorial_03_02"));
            errorShown = step && step->ErrorPicture() && step->ErrorPicture()->visible && !Opened(0, 2);
        });
        shotsTaken += Shot(d, "tutorial_error");
        d.OnMain([] { gcTutorialManager::Instance().ShowStep("tutorial01.03", 5); gcTheGame()->StartLevel("tutorial01.04"); });
        d.WaitShown("Tutorial_04_01", 300);
        d.OnMain([] { gcTutorialManager::Instance().ShowStep("tutorial01.04", 2); });
        d.WaitShown("Tutorial_04_03", 300);
        d.ClickWidget("Tutorial_04_03", 3);
        regular = d.Until([] {
            KCPropertyMap* level = gcTheGame()->CurrentLevel();
            return level && level->GetString("name") == "pack01.01" && !KCGameDriver::FindShown("Fade_Transition");
        }, 900);
        d.OnMain([&] {
            KCWindow* fade = KCGameDriver::Windows()->Find("Fade_Transition");
            fadeFree = fade && !fade->onShown.function && !gcTutorialManager::Instance().CurrentStepWindow();
        });
        // An ordinary level: a move stays whatever it is.
        d.OnMain([] {
            if (KCWindow* w = KCGameDriver::FindShown("GP_Start")) w->Hide(KCShowMode::Immediate);
        });
        d.Frames(10);
        d.DragCells({1, 1}, {1, 1});
        d.Frames(60);
        d.OnMain([&] { ordinaryKept = Opened(1, 1); });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(step2);
    EXPECT_TRUE(wrongUndone);
    EXPECT_TRUE(step3);
    EXPECT_TRUE(step4);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(errorShown);
    EXPECT_TRUE(regular);
    EXPECT_TRUE(fadeFree);
    EXPECT_TRUE(ordinaryKept);
    EXPECT_EQ(shotsTaken, 2);
}

}  // namespace

namespace {

// With the tutorial pack in the data, the title's play button still leads
// to the regular packs.
TEST_F(TutorialRun, TitlePlayStillLeadsToThePacks) {
    bool packs = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToTitle(d);
        packs = d.ClickWidget("Title", 1) && d.WaitShown("Packs", 300);
        Shot(d, "tutorial_title_play");
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(packs);
}

}  // namespace
