// The whole game, played through the driver as a player would: the real
// program path under Xvfb with the OpenGL device, input through SDL's
// queue, state read from the live game, screenshots of the back buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>
#include <string>

#include "engine/core/Results.h"
#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/windows/WindowManager.h"
#include "game/app/GameHooks.h"
#include "game/app/LoadingScreen.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#if __has_include("game/app/Game.h")
#include "game/app/Game.h"
#include "game/screens/AppEntry.h"
#include "game/screens/ScreenServices.h"
#include "game/gameplay/Element.h"
#define HAS_GAME_OBJECT 1
#endif

namespace fs = std::filesystem;

namespace {

// The second level of the small (5 x 5) pack: the first would ask whether
// to play the tutorial first.
const char* kLevel = "pack01.02";

// A 5 x 5 heart drawn with the game's own level pictures.
const char* kHeart = R"(<?xml version="1.0" encoding="utf-8"?>
<level>
  <settings elSize="40 40" grid="5 5" block="5 5" shiftBlock="0 0" position="512 420" bonuses="0">
    <block TEXTURE="level_block.png"><HOT_SPOT>HS_UL</HOT_SPOT></block>
    <selection_yes><FILE>level_selection_yes.png</FILE><SIZE>40 40</SIZE></selection_yes>
    <selection_no><FILE>level_selection_no.png</FILE><SIZE>40 40</SIZE></selection_no>
  </settings>
  <gElements>
    <e type="101"/><e type="100"/><e type="101"/><e type="100"/><e type="101"/>
    <e type="100"/><e type="100"/><e type="100"/><e type="100"/><e type="100"/>
    <e type="100"/><e type="100"/><e type="100"/><e type="100"/><e type="100"/>
    <e type="101"/><e type="100"/><e type="100"/><e type="100"/><e type="101"/>
    <e type="101"/><e type="101"/><e type="100"/><e type="101"/><e type="101"/>
  </gElements>
</level>
)";

class GameRun : public KCGameFixture {
protected:
    void SetUp() override {
        KCGameFixture::SetUp();
        std::ofstream(fs::path("Resources") / "driver_heart.xml") << kHeart;
    }
};

TEST_F(GameRun, StartsLoadsShowsTheFirstScreenPlaysALevelAndSavesOnClose) {
    bool sawLoading = false, loadingShot = false, firstShot = false, levelShot = false;
    bool titleMade = false, titleShown = false, packsShown = false, levelStarted = false, won = false;
    bool finishShown = false;
    std::string stateAtTitle, stateAfterWin;
    int screens = 0;
    std::vector<std::string> strangers;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        // The loading screen is up from the first frame until the game has
        // loaded; a press on it changes nothing (the game's data lists no
        // splash to skip).
        d.OnMain([&] { sawLoading = GameState() == gcGameState::Loading && CurrentLoadingScreen(); });
        loadingShot = Shot(d, "loading");
        d.Click(100, 100);
        // The hand-over: the loading screen goes, the fade hides again.
        d.WaitFor([] { return GameState() == gcGameState::Running; });
        d.OnMain([&] { titleMade = KCGameDriver::Windows() && KCGameDriver::Windows()->Find("Title"); });
#ifdef HAS_GAME_OBJECT
        // Every game window was made with the root's services.
        d.OnMain([&] {
            const gcGameRoot* root = gcTheGameRoot();
            if (!root || !root->Game()) return;
            for (const auto& w : root->Game()->Windows().windows) {
                const auto* screen = dynamic_cast<const gcScreen*>(w.get());
                if (!screen) continue;
                ++screens;
                if (&screen->Services() != &root->Screens()) strangers.push_back(w->name);
            }
        });
#endif
        if (titleMade) titleShown = d.WaitShown("Title");
        d.WaitHidden("Fade_Transition");
        firstShot = Shot(d, "first_screen");
        stateAtTitle = d.StateJson();
#ifdef HAS_GAME_OBJECT
        // Play on the first screen leads to the packs (the default profile
        // plays); a level of the small pack starts the way its level list
        // starts it, and its start screen's button begins it.
        packsShown = titleShown && d.ClickWidget("Title", 1) && d.WaitShown("Packs");
        d.WaitHidden("Fade_Transition");
        Shot(d, "packs");
        d.OnMain([&] {
            gcGame* game = gcTheGame();
            if (KCWindowManager* windows = KCGameDriver::Windows()) {
                for (const char* name : {"Packs", "Pack_Title", "Back", "Sidebar", "Sumie", "Stars", "Heart"})
                    if (KCWindow* w = windows->FindShown(name)) w->Hide(KCShowMode::Immediate);
            }
            levelStarted = game && game->StartLevel(kLevel);
        });
        if (levelStarted && d.WaitShown("GP_Start")) {
            d.ClickWidget("GP_Start", 1);
            d.WaitHidden("GP_Start");
        }
        if (levelStarted) {
            d.WaitFor([] { return gcTheGame()->Gameplay().Running() && !gcTheGame()->Gameplay().Paused(); });
            // The runs of filled cells row by row, and one empty cell for a
            // deliberate wrong move.
            std::vector<std::pair<KEL::KS_POINT, KEL::KS_POINT>> runs;
            KEL::KS_POINT empty{-1, -1};
            d.OnMain([&] {
                gcProcess& board = gcTheGame()->Gameplay().Board();
                for (int r = 0; r < board.Rows(); ++r) {
                    int start = -1;
                    for (int c = 0; c <= board.Columns(); ++c) {
                        gcElement* cell = c < board.Columns() ? board.CellAt({c, r}) : nullptr;
                        const bool filled = cell && cell->type == 100;
                        if (cell && !filled && empty.x < 0) empty = {c, r};
                        if (filled && start < 0) start = c;
                        if (!filled && start >= 0) {
                            runs.push_back({{start, r}, {c - 1, r}});
                            start = -1;
                        }
                    }
                }
            });
            if (empty.x >= 0) d.DragCells(empty, empty);
            d.Frames(20);
            levelShot = Shot(d, "level");
            for (const auto& [from, to] : runs) {
                d.DragCells(from, to);
                d.Frames(2);
            }
            won = d.WaitFor([] { return gcTheGame()->Gameplay().Board().GetProgress() >= 1.0f; });
            stateAfterWin = d.StateJson();
            // A trophy won with the level is shown first; the player closes
            // it, and the finish window follows.
            CloseTrophiesUntilFinish(d, finishShown, 4, 120, [&] { Shot(d, "level_trophy"); });
            Shot(d, "level_won");
        }
#endif
    });
    std::printf("state at the first screen: %s\nstate after the win: %s\n", stateAtTitle.c_str(),
                stateAfterWin.c_str());
    EXPECT_TRUE(sawLoading);
    EXPECT_TRUE(loadingShot);
    EXPECT_TRUE(firstShot);
    // The first screen is the scenes' "Title" (made by the game's screens).
    if (titleMade) {
        EXPECT_TRUE(titleShown);
        EXPECT_NE(stateAtTitle.find("\"name\":\"Title\""), std::string::npos) << stateAtTitle;
    }
    EXPECT_EQ(result, KEL::kRunEnded);
#ifdef HAS_GAME_OBJECT
    EXPECT_GT(screens, 20);
    EXPECT_TRUE(strangers.empty()) << strangers.front();
    EXPECT_TRUE(packsShown);
    EXPECT_TRUE(levelStarted);
    EXPECT_TRUE(levelShot);
    EXPECT_TRUE(won) << stateAfterWin;
    EXPECT_TRUE(finishShown);
    EXPECT_NE(stateAfterWin.find("\"errors\":1"), std::string::npos) << stateAfterWin;
#endif
#ifdef HAS_GAME_OBJECT
    // Closing saved the profiles and the user's settings.
    EXPECT_TRUE(fs::exists(SaveFolder() / "game.xml"));
    EXPECT_TRUE(fs::exists(SaveFolder() / "players.xml"));
    // The profile holds the level's record.
    const std::string players = SavedText("players.xml");
    EXPECT_NE(players.find(kLevel), std::string::npos) << players;
#endif
    // The frame step is the limiter's slot, whatever the machine's speed.
    const std::vector<float> steps = driver.FrameSteps();
    ASSERT_GT(steps.size(), 100u);
    for (std::size_t i = 10; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 1.0f / 60.0f, 0.0021f) << i;
}

#ifdef HAS_GAME_OBJECT
// Focus lost while a level runs: the level pauses and everything is saved
// once; focus gained again leaves it paused for the player to resume. Many
// focus losses handled in one frame are one save too.
TEST_F(GameRun, FocusLossPausesTheLevelAndSavesOnce) {
    bool paused = false;
    int32_t savesBefore = 0, savesAfter = 0, savesAfterMany = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(d.WaitFor([] { return GameState() == gcGameState::Running; }));
        bool started = false;
        d.OnMain([&] {
            gcGame* game = gcTheGame();
            started = game && game->Gameplay().LoadLevel("driver_heart.xml");
            if (started) game->Gameplay().LoadResources();
        });
        ASSERT_TRUE(started);
        d.Frames(10);
        d.DragCells({0, 1}, {2, 1});
        d.Frames(10);
        d.OnMain([&] { savesBefore = gcTheGame()->SaveCount(); });
        d.FocusLost();
        d.Frames(5);
        d.OnMain([&] {
            savesAfter = gcTheGame()->SaveCount();
            paused = gcTheGame()->Gameplay().Paused();
        });
        d.FocusGained();
        d.Frames(5);
        d.FocusLost(16);
        EXPECT_TRUE(d.WaitFor([&] { return gcTheGame()->SaveCount() > savesAfter; }));
        d.Frames(5);
        d.OnMain([&] { savesAfterMany = gcTheGame()->SaveCount(); });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(paused);
    EXPECT_EQ(savesAfter - savesBefore, 1);
    EXPECT_EQ(savesAfterMany - savesAfter, 1);
}
#endif

}  // namespace
