// The tutorial pack in the real game under Xvfb: its first level starts
// with its first step, the steps lead on through the game's own "next
// step" command, and two steps are kept as screenshots to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/app/GameHooks.h"
#include "game/screens/TutorialManager.h"
#include "game/screens/WindowNames.h"
#include "tests/driver/GameDriver.h"

namespace fs = std::filesystem;

namespace {

TEST(TutorialRun, FirstLevelShowsItsStepsInTurn) {
    fs::remove_all("Resources");
    fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", "Resources", fs::copy_options::recursive);
    const fs::path user = fs::absolute("user");
    fs::remove_all(user);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    const fs::path shots = fs::absolute("shots");
    fs::create_directories(shots);
    KCGameDriver driver;
    bool started = false, first = false, second = false, past = false, laterLevel = false;
    int shotsTaken = 0;
    std::size_t levels = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        d.Frames(30);
        d.Click(100, 100);
        d.WaitShown(gcWindowName::Title, 1500);
        d.WaitHidden(gcWindowName::FadeTransition, 600);
        d.OnMain([&] {
            gcGame* game = gcTheGame();
            gcPlayer* player = game->AddPlayer(u"Ann");
            if (player) game->Players().SelectPlayer(player);
            KCGameDriver::Windows()->Open(gcWindowName::Title)->Hide(KCShowMode::Immediate);
            levels = gcTutorialManager::Instance().Steps().size();
            started = game->StartLevel("tutorial01.01");
        });
        first = d.WaitShown("Tutorial_01_01", 300);
        d.Frames(40);
        shotsTaken += d.Screenshot((shots / "tutorial_step_1.png").string());
        d.OnMain([] { gcTheGame()->OnCommand("gameplay::tutorial::next_step"); });
        second = d.WaitShown("Tutorial_01_02", 300);
        d.Frames(40);
        shotsTaken += d.Screenshot((shots / "tutorial_step_2.png").string());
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
    EXPECT_EQ(result, kGameNormalEnd);
    EXPECT_EQ(levels, 4u);
    EXPECT_TRUE(started);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(past);
    EXPECT_TRUE(laterLevel);
    EXPECT_EQ(shotsTaken, 2);
}

}  // namespace
