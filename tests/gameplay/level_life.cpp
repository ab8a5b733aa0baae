// The level in play: loading with its settings and gameplay files, the text
// commands of its life cycle, what presses reach the board in which state,
// and the drawing order on the recording device.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/gameplay/LevelSizeCases.h"
#include "tests/gameplay/LevelTestSupport.h"

using leveltest::LevelTest;

namespace {

TEST_F(LevelTest, LoadsTheLevelWithItsSettingsAndStarts) {
    // These values are there before a level is loaded: they come from the settings files, not from
    // the level.
    EXPECT_EQ(gameplay->BaseLimits().sunimeOne, 10);
    EXPECT_EQ(gameplay->BaseLimits().sunimeBonus, 25);
    EXPECT_EQ(gameplay->BaseLimits().maxHints, 4);
    EXPECT_FLOAT_EQ(gameplay->Settings().effects.GetFloat("open_delay"), 0.1f);
    ASSERT_NE(gameplay->Settings().FindAnimation("hint"), nullptr);
    EXPECT_EQ(gameplay->HintAnimation().mesh.vertices[0].color, 0x00FFFFFFu);  // invisible until a hint flies

    // Both items differ from the defaults, so the checks after Load show that the level took them
    // from the host.
    host.items.SetInt("error", 5);
    host.items.SetInt("hint_start", 2);
    ASSERT_TRUE(Load());
    EXPECT_TRUE(gameplay->Running());
    EXPECT_FALSE(gameplay->Paused());
    EXPECT_EQ(gameplay->LevelName(), "heart.xml");
    EXPECT_EQ(gameplay->LevelLimits().errorLimit, 5);
    EXPECT_EQ(gameplay->Ambient().ErrorPanel().limit, 5);
    EXPECT_EQ(gameplay->Hints(), 2);
    EXPECT_EQ(controls.hintCounts.back(), 2);
    EXPECT_EQ(Board().List(gcProcess::FilledCells).size(), 16u);
    EXPECT_EQ(host.level.GetInt("play_count"), 1);
    const std::vector<std::string> shown = {"hint::visible::true", "store::visible::true",
                                            "reset_selection::visible::true"};
    EXPECT_EQ(controls.commands, shown);
    EXPECT_EQ(log->Take(), std::vector<int32_t>{gcEventId::LevelStarted});
    // A pack without "background" draws none.
    EXPECT_EQ(gameplay->Background().textureName, "");
}

TEST_F(LevelTest, LevelThatFailsToLoadLeavesTheLevelIdle) {
    // Unlike a missing file, which ends the process, this failure comes back as false and leaves
    // no level name and no start event.
    EXPECT_FALSE(gameplay->LoadLevel("no_bonuses.xml"));
    EXPECT_FALSE(gameplay->Running());
    EXPECT_EQ(gameplay->LevelName(), "");
    // The second cause of refusal: heart.xml loads in other tests, so here it is the lack of a
    // player that stops it.
    host.hasPlayer = false;
    EXPECT_FALSE(gameplay->LoadLevel("heart.xml"));
    EXPECT_TRUE(log->Take().empty());
}

TEST_F(LevelTest, MissingFilesSaveProgressThenEndWithTheLoadingError) {
    // EXPECT_EXIT runs the call in a child process, so the exit doesn't end the test run and this
    // gameplay object stays usable. The pattern also fixes the order: the progress is saved before
    // the error names the file.
    EXPECT_EXIT(gameplay->LoadLevel("missing.xml"), ::testing::ExitedWithCode(255), "progress saved(.|\n)*missing.xml");
    // Changed in the parent process, so the child started by the next check sees the wrong path.
    files.SetString("ambient", "nowhere.xml");
    EXPECT_EXIT(gameplay->LoadLevel("heart.xml"), ::testing::ExitedWithCode(255),
                "progress saved(.|\n)*gameplay.ambient");
    files.SetString("effects", "");
    EXPECT_EXIT(gameplay->LoadEffects(), ::testing::ExitedWithCode(255), "gameplay.effects");
}

// A level file in the Resources folder with those sizes and as many cells
// as its grid has (every third one filled), its block picture of no size
// (the frame then steps by the cells), mounted.
void WriteLevel(const std::string& name, const levelsizes::Sizes& s, int32_t cells) {
    std::ofstream out(gfxtest::ResourcesDir() + name, std::ios::binary);
    out << "<level><settings " << levelsizes::Attributes(s) << " bonuses=\"0\">"
        << "<block/><selection_yes><FILE>board/selection_yes.png</FILE></selection_yes>"
        << "<selection_no><FILE>board/selection_no.png</FILE></selection_no></settings><gElements>";
    // 100 is a filled cell and 101 an empty one. With 25 cells, indexes 0, 3, ... 24 are filled,
    // which makes 9.
    for (int32_t i = 0; i < cells; ++i) out << (i % 3 == 0 ? "<e type=\"100\"/>" : "<e type=\"101\"/>");
    out << "</gElements></level>\n";
    // Flushes the text to disk before the folder is mounted again and the level is read.
    out.close();
    // ASSERT needs a function that returns void, and a failure here leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(g_pResourceManager->MountMain());  // the new file is found from now on
}

// The text as a death test's pattern that matches it alone.
std::string Literally(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Puts a backslash before each character that has a meaning in a pattern: "5.5" becomes
        // "5\.5", which no longer matches "5x5".
        if (std::string(".+*?()[]{}|^$\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// A level file whose sizes no screen can show is refused as a damaged one:
// the progress is saved, and the loading error names the file, after a line
// that says which size broke the rule.
TEST_F(LevelTest, LevelWithSizesOutsideTheRuleEndsWithTheLoadingErrorNamingIt) {
    int n = 0;
    for (const levelsizes::Refused& c : levelsizes::RefusedCases()) {
        // Each case gets its own file name, so the error text can be tied to the case that caused
        // it.
        const std::string name = "bad_sizes_" + std::to_string(++n) + ".xml";
        // Always 25 cells, whatever grid the sizes describe: the pattern below accepts only a
        // complaint about the sizes.
        WriteLevel(name, c.sizes, 25);
        SCOPED_TRACE(name + ": " + levelsizes::Attributes(c.sizes));
        // The three parts must come in this order: the line with the broken rule, the saved
        // progress, then the error with the file name. Only the fault text is escaped, as it may
        // hold pattern characters.
        EXPECT_EXIT(gameplay->LoadLevel(name), ::testing::ExitedWithCode(255),
                    "level \"" + name + "\": " + Literally(c.fault) + "(.|\n)*progress saved(.|\n)*" + name);
    }
}

// The bounds themselves are levels that load and draw.
TEST_F(LevelTest, LevelsAtTheBoundsOfTheSizeRuleLoadAndDraw) {
    int n = 0;
    for (const levelsizes::Accepted& c : levelsizes::AcceptedCases()) {
        const std::string name = "edge_sizes_" + std::to_string(++n) + ".xml";
        // Here the number of cells comes from the case, because an accepted level needs a cell for
        // each place in its grid.
        WriteLevel(name, c.sizes, c.cells);
        SCOPED_TRACE(name + ": " + levelsizes::Attributes(c.sizes));
        ASSERT_TRUE(Load(name));
        EXPECT_EQ(gameplay->Settings().boardWidth, c.width);
        EXPECT_EQ(gameplay->Settings().boardHeight, c.height);
        EXPECT_EQ(gameplay->Settings().SizeFault(), "");
        gameplay->Render();
        // Closes the level so that the next case starts from an idle gameplay object.
        gameplay->CloseLevel();
    }
}

// Every level the game ships keeps the rule.
TEST_F(LevelTest, ShippedLevelsAllKeepTheSizeRule) {
    int levels = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VANTOR_SOURCE_DIR) + "/Resources")) {
        if (entry.path().extension() != ".xml") continue;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(entry.path().c_str())) << entry.path();
        const pugi::xml_node root = doc.document_element();
        // Other XML files lie in the same tree; a level is told apart by its gElements node.
        if (!root.child("gElements")) continue;
        ++levels;
        gcLevelSettings settings;
        // Reads the settings node alone, without a gameplay object, so a refusal is reported for
        // that file and the loop goes on to the rest.
        EXPECT_EQ(settings.Read(root.child("settings")), gcLevelSettings::ReadResult::Loaded)
            << entry.path() << ": " << settings.SizeFault();
    }
    // The exact count also keeps the test from passing when the folder is empty or the levels are
    // not recognised.
    EXPECT_EQ(levels, 64);  // four packs of 15 and the tutorial's 4
}

TEST_F(LevelTest, LifeCycleThroughTextCommands) {
    ASSERT_TRUE(Load());
    log->Take();
    gameplay->OnCommandString("gameplay::pause");  // the game object's prefix is not ours: ignored
    EXPECT_FALSE(gameplay->Paused());
    // Sent twice on purpose: the second pause changes nothing, and the flush below delivers a
    // single request. The paused state itself is set at once, before the flush.
    gameplay->OnCommandString("pause");
    gameplay->OnCommandString("pause");
    EXPECT_TRUE(gameplay->Paused());
    EXPECT_TRUE(log->Take().empty());  // queued to the end of the frame
    bus.Flush();
    EXPECT_EQ(log->Take(), std::vector<int32_t>{gcEventId::PauseRequested});
    // Nothing but the task list runs while paused.
    Frames(3);
    EXPECT_FLOAT_EQ(gameplay->LevelTime(), 0.0f);
    gameplay->OnCommandString("resume");
    bus.Flush();
    EXPECT_EQ(log->Take(), std::vector<int32_t>{gcEventId::ResumeRequested});
    Frames(2);
    // Only the two frames after the resume count, 2 x 0.1 s; the three paused ones added nothing.
    EXPECT_NEAR(gameplay->LevelTime(), 0.2f, 1e-5f);

    // Opens the five cells of row 1, all filled, at 10 each, which gives the 50 below. With an
    // open delay of 0.1 s the last one is due after 0.4 s, well within the ten frames.
    Move(1, {0, 1}, {4, 1});
    Frames(10);
    EXPECT_EQ(gameplay->LevelMoney(), 50);
    // A restart keeps the level's name but clears money, time and opened cells, and it counts as
    // another play.
    gameplay->OnCommandString("restart");
    EXPECT_TRUE(gameplay->Running());
    EXPECT_EQ(gameplay->LevelName(), "heart.xml");
    EXPECT_EQ(gameplay->LevelMoney(), 0);
    EXPECT_FLOAT_EQ(gameplay->LevelTime(), 0.0f);
    EXPECT_EQ(Board().List(gcProcess::OpenedFilled).size(), 0u);
    EXPECT_EQ(host.level.GetInt("play_count"), 2);
    EXPECT_TRUE(host.Called("TutorialRestarted"));

    gameplay->OnCommandString("close");
    EXPECT_FALSE(gameplay->Running());
    EXPECT_EQ(gameplay->LevelName(), "");
    EXPECT_TRUE(host.Called("TutorialLevelClosed"));
    // Resuming while not running does nothing.
    gameplay->OnCommandString("pause");
    bus.Flush();
    // Discards whatever the pause without a level may have posted, so the next check concerns the
    // resume alone.
    log->Take();
    gameplay->OnCommandString("resume");
    bus.Flush();
    EXPECT_TRUE(log->Take().empty());
    // With no level to close, the call reports false.
    EXPECT_FALSE(gameplay->CloseLevel());
}

TEST_F(LevelTest, LoadingAnotherLevelClosesTheFirstWithCleanCounters) {
    ASSERT_TRUE(Load());
    Move(1, {0, 1}, {2, 1});
    Frames(5);
    // Without money earned first, the zero checked after the second load would prove nothing.
    ASSERT_GT(gameplay->LevelMoney(), 0);
    // Forgets the earlier calls, so the close found below must come from loading the second level
    // over the first.
    host.calls.clear();
    ASSERT_TRUE(Load("heart_bonus.xml"));
    EXPECT_TRUE(host.Called("TutorialLevelClosed"));
    EXPECT_EQ(gameplay->LevelMoney(), 0);
    EXPECT_EQ(gameplay->LevelName(), "heart_bonus.xml");
    EXPECT_EQ(gameplay->Hints(), 1);
}

TEST_F(LevelTest, CommandsWithNumbersIgnoreMissingOrMalformedOnes) {
    ASSERT_TRUE(Load());
    // The rows build on one another: money and maxHints are the totals after the command. 50 - 20
    // gives 30, and the limit of 2 stays once set. A malformed number leaves both as they were and
    // writes to stderr; "5x" does not count as 5, and 99999999999 does not fit in 32 bits.
    struct Case {
        const char* command;
        int32_t money;
        int32_t maxHints;
        bool malformed;
    } cases[] = {
        {"add_money::50", 50, 4, false},        {"add_money", 50, 4, true},
        {"add_money::abc", 50, 4, true},        {"add_money::5x", 50, 4, true},
        {"add_money::-20", 30, 4, false},       {"max_hint::2", 30, 2, false},
        {"max_hint", 30, 2, true},              {"max_hint::two", 30, 2, true},
        {"max_hint::99999999999", 30, 2, true},
    };
    for (const Case& c : cases) {
        // Captured anew for each command, so an error message is charged to the command that
        // caused it.
        testing::internal::CaptureStderr();
        gameplay->OnCommandString(c.command);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(host.statistics.GetInt("money"), c.money) << c.command;
        EXPECT_EQ(gameplay->LevelLimits().maxHints, c.maxHints) << c.command;
        EXPECT_EQ(!err.empty(), c.malformed) << c.command << ": " << err;
    }
    // Money only on the first play of a level.
    gameplay->OnCommandString("restart");
    gameplay->OnCommandString("add_money::50");
    EXPECT_EQ(host.statistics.GetInt("money"), 30);
}

TEST_F(LevelTest, BuyPostsTheItemAndRefillsHintsOutsideInAppMode) {
    for (bool inApp : {false, true}) {
        SCOPED_TRACE(inApp ? "in-app" : "no in-app");
        MakeGameplay(inApp);
        ASSERT_TRUE(Load());
        const int32_t before = gameplay->Hints();
        controls.hintCounts.clear();
        gameplay->OnCommandString("buy::refill_hint");
        // The refill is added to what is left, 1 + 4 = 5, rather than filling up to 4. In in-app
        // mode the command alone gives no hints, yet the button is told the count either way.
        EXPECT_EQ(gameplay->Hints(), before + (inApp ? 0 : 4));
        EXPECT_EQ(controls.hintCounts.size(), 1u);
        EXPECT_EQ(log->bought, std::vector<std::string>{"refill_hint"});
        // The new limit is in the items before the command is sent; "buy::error" must carry it
        // into both the level's limits and the panel.
        host.items.SetInt("error", 9);
        gameplay->OnCommandString("buy::error");
        EXPECT_EQ(gameplay->LevelLimits().errorLimit, 9);
        EXPECT_EQ(gameplay->Ambient().ErrorPanel().limit, 9);
        testing::internal::CaptureStderr();
        // Without an item name the command complains on stderr and posts nothing, so the list
        // stays at the two purchases above.
        gameplay->OnCommandString("buy");
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(log->bought.size(), 2u);
        gameplay->CloseLevel();
        // Back to another value than 9, so that the second round again shows the limit changing.
        host.items.SetInt("error", 3);
    }
}

TEST_F(LevelTest, OtherCommandsReachTheirOwners) {
    ASSERT_TRUE(Load());
    gameplay->OnCommandString("control::hint::visible::false");
    // The first part picks the owner and is cut off; the controls receive the rest unchanged.
    EXPECT_EQ(controls.commands.back(), "hint::visible::false");
    gameplay->OnCommandString("process::is_block::true");
    EXPECT_TRUE(Cell(1, 1)->blocked);
    gameplay->OnCommandString("tutorial::next_step");
    EXPECT_TRUE(host.Called("TutorialNextStep"));
    // Nothing is checked here beyond the call returning: an unknown command must not end the
    // program.
    gameplay->OnCommandString("unknown::thing");
}

TEST_F(LevelTest, TutorialLevelStartsBlockedAndLevelStartUnblocks) {
    // Set before Load, since the level decides while starting whether to block the board.
    host.tutorial = true;
    ASSERT_TRUE(Load());
    // Blocked by the start, unblocked again by the start event.
    EXPECT_FALSE(Cell(1, 1)->blocked);
}

// Which presses reach the board in which state of the level.
TEST_F(LevelTest, InputGating) {
    // Each row names a state, how to enter it from a freshly loaded level, and whether a press on
    // cell (1, 1) then starts a selection.
    struct Case {
        const char* state;
        std::function<void()> enter;
        bool reaches;
    } cases[] = {
        {"running", [] {}, true},
        {"paused", [this] { gameplay->Pause(); }, false},
        {"hint in flight", [this] { gameplay->UseHint(); }, false},
        {"finished", [this] { gameplay->FinishLevel(false); }, false},
        {"closed", [this] { gameplay->CloseLevel(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(Load());
        PointAt(1, 1);
        // Fetched before the state is entered, because closing removes the board. The pointer is
        // used again only while the level runs.
        gcElement* cell = Cell(1, 1);
        c.enter();
        input->keys[1] = 1;
        gameplay->OnPointerDown(1);
        EXPECT_EQ(Board().Selecting(), c.reaches);
        input->keys[1] = 0;
        gameplay->OnPointerUp(1);
        // 0.3 s is enough to open a pressed cell, but shorter than the hint's 0.5 s flight, so in
        // that row the hint cannot have opened anything itself.
        Frames(3);
        if (gameplay->Running()) {
            EXPECT_EQ(cell->opened, c.reaches);
        }
        gameplay->CloseLevel();
    }
}

TEST_F(LevelTest, BothButtonsCancelTheSelection) {
    ASSERT_TRUE(Load());
    PointAt(1, 1);
    input->keys[1] = 1;
    EXPECT_EQ(gameplay->OnPointerDown(1), 0);
    ASSERT_TRUE(Board().Selecting());
    log->Take();
    // The first button stays down, with a value other than 0, while the second goes down.
    input->keys[1] = 2;
    input->keys[2] = 1;
    // The negative result marks the press as used up by the cancel; an ordinary press returned 0
    // above.
    EXPECT_EQ(gameplay->OnPointerDown(2), -109);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(log->Take(), (std::vector<int32_t>{16, 17}));
    EXPECT_FALSE(Board().Selecting());
    EXPECT_EQ(controls.downs, 1);  // the second press went no further
}

TEST_F(LevelTest, ToolsFollowTheSwitchAndTheHeldButtons) {
    // 100 is the tool for filled cells and 101 the cross. Turning the switch off swaps the two for
    // buttons 1 and 2; with it on, button 4 acts like button 1.
    EXPECT_EQ(gameplay->ToolForButton(1), 100);
    EXPECT_EQ(gameplay->ToolForButton(2), 101);
    EXPECT_EQ(gameplay->ToolForButton(4), 100);
    controls.fill = false;
    EXPECT_EQ(gameplay->ToolForButton(1), 101);
    EXPECT_EQ(gameplay->ToolForButton(2), 100);
    controls.fill = true;
    // With both buttons down the larger value wins: 2 against 5 gives 101, 5 against 2 gives 100.
    // The edges differ: a tie at 4 gives 101 but a tie at 0 gives 100, and 255 on the first button
    // does not beat 0.
    struct Case {
        uint8_t b1, b2;
        int32_t tool;
    } cases[] = {{0, 0, 100}, {3, 0, 100}, {0, 3, 101}, {255, 0, 101}, {2, 5, 101}, {5, 2, 100}, {4, 4, 101}};
    for (const Case& c : cases) {
        input->keys[1] = c.b1;
        input->keys[2] = c.b2;
        EXPECT_EQ(gameplay->ToolForHeldButtons(), c.tool) << int(c.b1) << " " << int(c.b2);
    }
}

TEST_F(LevelTest, PointerOverTheBoardPostsEnterAndLeave) {
    ASSERT_TRUE(Load());
    log->Take();
    const gcLevelSettings& s = gameplay->Settings();
    input->pointer = KEL::KS_POINT(int32_t(s.gridOriginX), int32_t(s.gridOriginY));  // the edge counts
    gameplay->OnPointerMove();
    EXPECT_TRUE(gameplay->PointerOverBoard());
    // The screen's corner lies off the board. Each crossing posts one event, so two moves give
    // exactly an enter and a leave, in that order.
    input->pointer = KEL::KS_POINT(0, 0);
    gameplay->OnPointerMove();
    EXPECT_FALSE(gameplay->PointerOverBoard());
    EXPECT_EQ(log->Take(), (std::vector<int32_t>{gcEventId::BoardEntered, gcEventId::BoardLeft}));
}

TEST_F(LevelTest, HoverAndHighlightStayWhileInputIsLocked) {
    ASSERT_TRUE(Load());
    gameplay->UseHint();
    ASSERT_TRUE(gameplay->InputLocked());
    // Points at a real cell, so an empty selection and a hidden highlight are due to the lock and
    // not to the position.
    PointAt(2, 2);
    gameplay->OnPointerMove();
    EXPECT_TRUE(Board().List(gcProcess::Selection).empty());
    EXPECT_FALSE(gameplay->Ambient().Highlight().Visible());
}

TEST_F(LevelTest, DrawsInLayers) {
    // Named before Load; without it the pack has no background layer to compare with.
    host.background = "coin.png";
    ASSERT_TRUE(Load());
    Move(1, {0, 1}, {4, 1});
    Frames(10);
    // One frame after the launch the hint is visible and still in the air, so it must be drawn
    // over everything else.
    gameplay->UseHint();
    Frames(1);
    // Empties the recording, so the list taken after Render holds that one drawing of the level.
    TakeDraws();
    render->SetOpenBatches(1);  // the device draws in the order the layers are queued
    gameplay->Render();
    const std::vector<KCRecordedDraw> draws = TakeDraws();
    ASSERT_FALSE(draws.empty());
    auto first = [&](const std::function<bool(const KCRecordedDraw&)>& match) {
        for (std::size_t i = 0; i < draws.size(); ++i)
            if (match(draws[i])) return int(i);
        // -1 for a layer that was not drawn. Each index below must be greater than the one before,
        // starting from 0, so a missing layer fails its comparison.
        return -1;
    };
    auto last = [&](const std::function<bool(const KCRecordedDraw&)>& match) {
        // Counts down safely with an unsigned index: the test comes before the decrement, so 3
        // draws are visited as 2, 1, 0.
        for (std::size_t i = draws.size(); i-- > 0;)
            if (match(draws[i])) return int(i);
        return -1;
    };
    KCTexture* coin = static_cast<KCTexture*>(g_pResourceManager->Get("coin.png")->Data());
    KCTexture* corner = static_cast<KCTexture*>(g_pResourceManager->Get("corner.png")->Data());
    KCTexture* mark = static_cast<KCTexture*>(g_pResourceManager->Get("lock.png")->Data());
    // Looks for an upright quad of the given size among a draw's vertices, four to a quad. Three
    // corners of a rectangle already span its full width and height; half a pixel of difference is
    // allowed.
    auto quadOf = [](const KCRecordedDraw& d, float w, float h) {
        for (std::size_t q = 0; q + 3 < d.vertices.size(); q += 4) {
            const float qw = std::max({d.vertices[q].x, d.vertices[q + 1].x, d.vertices[q + 2].x}) -
                             std::min({d.vertices[q].x, d.vertices[q + 1].x, d.vertices[q + 2].x});
            const float qh = std::max({d.vertices[q].y, d.vertices[q + 1].y, d.vertices[q + 2].y}) -
                             std::min({d.vertices[q].y, d.vertices[q + 1].y, d.vertices[q + 2].y});
            if (std::abs(qw - w) < 0.5f && std::abs(qh - h) < 0.5f) return true;
        }
        return false;
    };
    // The size is needed besides the texture, because the coin picture alone would not single out
    // the background.
    const int background = first([&](const KCRecordedDraw& d) { return d.texture == coin && quadOf(d, 64, 16); });
    const int cells = first([&](const KCRecordedDraw& d) { return quadOf(d, 40, 40); });
    const int border = first([&](const KCRecordedDraw& d) { return d.texture == corner; });
    // The locks of the slots beyond the limit (the highlight under the board
    // uses the same picture).
    const int panel = last([&](const KCRecordedDraw& d) { return d.texture == mark; });
    // The last quad of the hint's size, since an earlier layer may hold a 32 by 32 quad as well.
    const int hint = last([&](const KCRecordedDraw& d) { return quadOf(d, 32, 32); });
    EXPECT_EQ(background, 0);
    EXPECT_LT(background, cells);
    EXPECT_LT(cells, border);
    EXPECT_LT(border, panel);
    EXPECT_LT(panel, hint);
    // Nothing is drawn without a level.
    gameplay->CloseLevel();
    // The recording was emptied by the last TakeDraws, so any draw found now would come from this
    // call or from the close.
    gameplay->Render();
    EXPECT_TRUE(TakeDraws().empty());
}

}  // namespace
