// The game object's frame: command routing, input through the windows to
// the level, focus loss, starting a level behind the menu bars, and the
// screen transitions.
#include "tests/app/game_support.h"

#include "engine/resources/SoundBank.h"

#include "game/gameplay/Element.h"

namespace {

using gametest::GameTest;

struct CommandCase {
    const char* command;
    bool optionsShownBefore;
    bool optionsShownAfter;  // shown and not hiding
    bool paused;
    bool complaint;  // a line on standard error
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class CommandRouting : public GameTest, public ::testing::WithParamInterface<CommandCase> {};

INSTANTIATE_TEST_SUITE_P(
    GameTest, CommandRouting,
    ::testing::Values(CommandCase{"windows::open::Options", false, true, false, false},
                      CommandCase{"windows::open::Options::extra", false, true, false, false},
                      CommandCase{"windows::close::Options::later", true, false, false, false},
                      CommandCase{"windows::close::Options", false, false, false, false},
                      CommandCase{"windows::open", false, false, false, true},
                      CommandCase{"windows::open::", false, false, false, true},
                      CommandCase{"windows::show::Options", false, false, false, true},
                      CommandCase{"Gameplay::pause", false, false, false, false},
                      CommandCase{"gameplay::pause", false, false, true, false},
                      CommandCase{"gameplay::add_money", false, false, false, true},
                      CommandCase{"", false, false, false, false},
                      CommandCase{"::", false, false, false, false}));

TEST_P(CommandRouting, ReachesItsReceiverOrNothing) {
    const CommandCase& c = GetParam();
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g2"));
    if (c.optionsShownBefore) {
        Windows().Open("Options");
        FramesUntilSettled("Options");
    }
    testing::internal::CaptureStderr();
    game->OnCommand(c.command);
    const std::string err = testing::internal::GetCapturedStderr();
    KCWindow* options = Windows().FindShown("Options");
    EXPECT_EQ(options && !options->Hiding(), c.optionsShownAfter);
    EXPECT_EQ(game->Gameplay().Paused(), c.paused);
    EXPECT_EQ(!err.empty(), c.complaint) << err;
}

using GameInputTest = GameTest;

TEST_F(GameInputTest, InputReachesTheWindowsAndThenTheLevel) {
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g2"));
    // "GP_Start" is up (not modal); the board below it still takes the click.
    FramesUntilSettled("GP_Start");
    ASSERT_TRUE(game->Gameplay().Running());
    ASSERT_FALSE(game->Gameplay().Paused());
    Click(1, 1);
    Frames(10);
    EXPECT_TRUE(Cell(1, 1)->opened);

    // A modal window blocks the windows below it, and the pause flag the board.
    game->OnCommand("gameplay::pause");
    Windows().Open("purchase_fail");
    FramesUntilSettled("purchase_fail");
    Click(2, 1);
    Frames(10);
    EXPECT_FALSE(Cell(2, 1)->opened);
}

TEST_F(GameInputTest, FocusLossPausesTheLevelAndSavesOnce) {
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g2"));
    const int saves = game->SaveCount();
    game->OnFocusLost();
    EXPECT_TRUE(game->Gameplay().Paused());
    EXPECT_TRUE(Shown("GP_Menu"));
    // Saved by the next update, after the frame's other events.
    EXPECT_EQ(game->SaveCount(), saves);
    Frames(1);
    EXPECT_EQ(game->SaveCount(), saves + 1);
    EXPECT_TRUE(std::filesystem::exists(PlayersFile()));
    // Again while paused: saved again, nothing else happens.
    game->OnFocusLost();
    Frames(1);
    EXPECT_EQ(game->SaveCount(), saves + 2);
    KCSoundGroup* music = app->Context()->soundBank->FindGroup("music");
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(music->gain, 0.0f);
    // Focus back: the player's own volume, not the default.
    game->OnFocusGained();
    EXPECT_FLOAT_EQ(music->gain, game->CurrentPlayer()->musicVolume);
    EXPECT_NE(game->CurrentPlayer()->musicVolume, 0.8f);
}

// Focus losses come in bursts (a window manager's, or those queued behind a
// long save): the requests of one frame are one save, of the state as it is
// when it runs; a save of every file asked for meanwhile, and the close,
// take the request that waits, so each writes once.
TEST_F(GameInputTest, FocusLossesOfOneFrameAreOneSave) {
    StartAndSetUp();
    const int saves = game->SaveCount();
    struct Then {
        const char* what;
        int money;
        std::function<void()> act;
    };
    const Then cases[] = {
        {"the next update", 4321, [this] { Frames(1); }},
        {"a save of every file", 5678, [this] { game->SaveAll(); }},
        {"the close", 8765, [this] { game->Teardown(); }},
    };
    int done = 0;
    for (const Then& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 16; ++i) game->OnFocusLost();
        game->CurrentPlayer()->statistic.SetInt("money", c.money);
        c.act();
        EXPECT_EQ(game->SaveCount(), saves + ++done);
        EXPECT_NE(playertest::Slurp(PlayersFile()).find("\"" + std::to_string(c.money) + "\""), std::string::npos);
        if (&c == &cases[2]) break;  // nothing runs after the close
        Frames(2);
        EXPECT_EQ(game->SaveCount(), saves + done);
    }
}

int g_started = 0;
struct StartCounter {
    void Count() { ++g_started; }
} g_counter;
Closure<> CountStart() { return KEL::BindClosure<&StartCounter::Count>(&g_counter); }

TEST_F(GameTest, LevelStartsOnceTheFirstShownBarHasHidden) {
    StartAndSetUp();
    g_started = 0;
    // No bar on the stack: nothing would ever report a hide, so it starts now.
    game->HideMenuForLevel(CountStart());
    EXPECT_EQ(g_started, 1);

    game->LeaveLevelToMenu();
    Frames(1);
    ASSERT_TRUE(Shown("Sumie"));
    ASSERT_TRUE(Shown("Sidebar"));
    game->HideMenuForLevel(CountStart());
    EXPECT_EQ(g_started, 1);
    for (int i = 0; i < 60 && Shown("Sumie"); ++i) Frames(1);
    EXPECT_FALSE(Shown("Sumie"));
    Frames(3);
    EXPECT_FALSE(Shown("Back"));
    EXPECT_EQ(g_started, 2);

    // The bar shown and hidden again later starts nothing: the callback was stale.
    Windows().Open("Sumie", KCShowMode::Immediate);
    Frames(2);
    Windows().FindShown("Sumie")->Hide(KCShowMode::Immediate);
    Frames(5);
    EXPECT_EQ(g_started, 2);
}

TEST_F(GameTest, StartingTheFirstRegularLevelOffersTheTutorial) {
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g1"));
    EXPECT_TRUE(game->Gameplay().Paused());
    EXPECT_TRUE(Shown("GP_Tutorial_Question"));
    EXPECT_FALSE(Shown("GP_Start"));
    Answer("GP_Tutorial_Question", KCWindow_Confirm::kAnswerNo);
    EXPECT_TRUE(Shown("GP_Start"));
    EXPECT_FALSE(game->StartLevel("no_such_level"));
}

TEST_F(GameTest, ATutorialLevelShowsItsFirstStepInsteadOfTheStartScreen) {
    withTutorial = true;
    StartAndSetUp();
    EXPECT_EQ(tutorial.calls, std::vector<std::string>{"build:"});
    ASSERT_TRUE(game->StartLevel("t1"));
    EXPECT_EQ(tutorial.calls.back(), "step:t1:0");
    EXPECT_FALSE(Shown("GP_Start"));
    // Yes to the tutorial question leaves the level for the tutorial list.
    ASSERT_TRUE(game->StartLevel("g1"));
    Answer("GP_Tutorial_Question", KCWindow_Confirm::kAnswerYes);
    EXPECT_FALSE(game->Gameplay().Running());
    EXPECT_TRUE(Shown("Sumie"));
}

TEST_F(GameTest, LeavingForTheLevelListFadesOrChangesAtOnce) {
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g2"));
    game->LeaveToLevels(true);
    // Behind the fade: nothing changes until it is fully shown.
    EXPECT_TRUE(Shown("Fade_Transition"));
    EXPECT_FALSE(Shown("Levels"));
    FramesUntilSettled("Levels");
    EXPECT_TRUE(Shown("Level_Title"));
    EXPECT_TRUE(Shown("Shop"));
    EXPECT_FALSE(game->Gameplay().Running());
    for (int i = 0; i < 120 && Shown("Fade_Transition"); ++i) Frames(1);
    EXPECT_FALSE(Shown("Fade_Transition"));

    // A fade already covering the screen changes them at once and goes.
    Windows().FindShown("Shop")->Hide(KCShowMode::Immediate);
    Windows().Open("Fade_Transition");
    FramesUntilSettled("Fade_Transition");
    game->LeaveToLevels(true);
    EXPECT_TRUE(Windows().FindShown("Fade_Transition")->Hiding());
    FramesUntilSettled("Shop");

    // Without the fade window the screens change at once.
    Windows().Find("Fade_Transition")->name = "Fade_Gone";
    Windows().FindShown("Shop")->Hide(KCShowMode::Immediate);
    Frames(2);
    game->LeaveToLevels(true);
    EXPECT_TRUE(Shown("Shop"));
}

}  // namespace

namespace {

TEST_F(GameTest, TheOverlayCoversTheGameAndTheCursorIsDrawnLast) {
    StartAndSetUp();
    ASSERT_TRUE(game->StartLevel("g2"));
    FramesUntilSettled("GP_Start");
    input->pointer = KEL::KS_POINT(300, 200);
    TakeDraws();
    game->Render();
    const std::vector<KCRecordedDraw> plain = TakeDraws();
    ASSERT_FALSE(plain.empty());
    ASSERT_NE(game->Cursor().Sprite(), nullptr);
    EXPECT_EQ(plain.back().texture, game->Cursor().Sprite()->Texture());

    game->OnPurchaseStarted();
    game->Render();
    const std::vector<KCRecordedDraw> covered = TakeDraws();
    // The background and the animation, between the game and the cursor.
    ASSERT_EQ(covered.size(), plain.size() + 2);
    EXPECT_EQ(covered[covered.size() - 3].texture, game->OverlayBackground().Texture());
    EXPECT_EQ(covered.back().texture, game->Cursor().Sprite()->Texture());

    // Without the game's own cursor (the player's choice) nothing is drawn for it.
    game->CurrentPlayer()->gameCursor = false;
    game->OnCursorModeChanged();
    EXPECT_FALSE(game->CursorVisible());
    game->Render();
    EXPECT_EQ(TakeDraws().size(), covered.size() - 1);
}

}  // namespace
