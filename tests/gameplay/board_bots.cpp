// The board's animation and scripted-drag tasks on the frame step: the cell,
// line and random effects, the fill and selection drags, and the factory the
// board's text commands go through.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/gameplay/BoardBots.h"
#include "game/gameplay/Random.h"
#include "tests/gameplay/BoardTestSupport.h"

using boardtest::BoardTest;
using boardtest::Heard;
using boardtest::MakeAnimation;
using boardtest::Recorder;
using boardtest::SetFrameStep;
using KEL::KS_POINT;

namespace {

// Adds the real task factory and a task list separate from the board's. Tests either tick a bot
// alone in that list or send a text command and let the board own the task.
class BoardBotsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // From here on the board's text commands create the real bots.
        board->SetTaskFactory(&factory);
    }
    // Ticks one task in a list of its own; true while it runs.
    bool Tick(float step = 0.125f) {
        // The step goes in first because the tasks take their time from it during the tick. With
        // several tasks in the list the result stays true until the last one has ended.
        SetFrameStep(step);
        tasks.Tick();
        return !tasks.Empty();
    }
    // Cells whose effect is playing; their flag is cleared, so the next
    // call counts only cells started again.
    std::vector<gcElement*> TakeStarted() {
        // The board is walked in row-major order, so cells started in the same tick come back in
        // that order and not in the order they were started.
        std::vector<gcElement*> started;
        for (gcElement* cell : board->List(gcProcess::AllCells)) {
            if (cell->effect.playing) started.push_back(cell);
            cell->effect.playing = false;
        }
        return started;
    }

    gcBoardBotFactory factory;
    KEL::KCBotList tasks;
};

TEST_F(BoardBotsTest, CellEffectPlaysOnceAndStopsItsCells) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const std::vector<gcElement*> cells = {Cell(0, 0), Cell(1, 1), Cell(4, 4)};
    // 10 frames at 20 fps: one play-through is 0.5 s.
    const KEL::G_ANIMATION flash = MakeAnimation(10, 20.0f, false);
    auto* bot = new gcBot_ElementsEffect_Cell(cells, flash, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(bot->PlayTime(), 0.5f);
    EXPECT_FALSE(bot->Looping());
    int fired = 0;
    // The callback gets one integer, so the address of the counter travels through it. The counter
    // must outlive the task.
    bot->completionUser = reinterpret_cast<std::intptr_t>(&fired);
    bot->completionFunction = [](std::intptr_t n) { ++*reinterpret_cast<int*>(n); };
    tasks.Add(bot);

    // The first tick starts the cells and spends no time. Four more of 0.125 s make up the 0.5 s,
    // and as 0.125 is exact in binary the sum meets the end without rounding.
    ASSERT_TRUE(Tick());  // the start
    for (gcElement* c : cells) EXPECT_TRUE(c->effect.playing);
    EXPECT_FALSE(Cell(2, 2)->effect.playing);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tick()) << i;  // 0.375 s
    EXPECT_FALSE(Tick());  // 0.5 s: over
    for (gcElement* c : cells) EXPECT_FALSE(c->effect.playing);
    // The completion function runs once when the task ends, not once for each cell.
    EXPECT_EQ(fired, 1);
}

TEST_F(BoardBotsTest, LoopingCellEffectRestartsUntilEffectEnd) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // The text command looks the animation up by name in the settings, so it has to be there
    // before the command is given.
    settings.animations["flash"] = MakeAnimation(10, 20.0f, false);
    // t 0: loop every 0.5 + 0.25 s.
    board->OnCommand({"effect_start", "cell", "cell", "0 0|1 0", "0", "0", "0.25", "flash"});
    ASSERT_EQ(board->Tasks().Size(), 1u);
    auto* bot = dynamic_cast<gcBot_ElementsEffect_Cell*>(board->Tasks().At(0));
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->Looping());

    SetFrameStep(0.125f);
    board->Tasks().Tick();
    // Reading the started cells also clears their flags, so a flag seen later can only come from a
    // new start.
    EXPECT_EQ(TakeStarted().size(), 2u);
    for (int round = 0; round < 3; ++round) {
        // Five ticks make 0.625 s, still short of the 0.75 s between starts; the sixth reaches it
        // exactly.
        for (int i = 0; i < 5; ++i) {
            board->Tasks().Tick();
            EXPECT_TRUE(TakeStarted().empty()) << round << " " << i;
        }
        board->Tasks().Tick();  // 0.75 s after the last start
        EXPECT_EQ(TakeStarted().size(), 2u) << round;
    }
    // The flag was cleared by TakeStarted, so it is raised by hand to let effect_end be seen
    // stopping the cell.
    Cell(0, 0)->effect.playing = true;
    board->OnCommand({"effect_end"});
    EXPECT_TRUE(board->Tasks().Empty());
    EXPECT_FALSE(Cell(0, 0)->effect.playing);
}

TEST_F(BoardBotsTest, LineSweepsFromTheFirstCellToTheLastInFiveSeconds) {
    ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
    const KEL::G_ANIMATION flash = MakeAnimation(2, 10.0f, true);
    const std::vector<gcElement*>& all = board->List(gcProcess::AllCells);
    auto* line = new gcBot_ElementsEffect_Line(all, &flash, 0.0f, 0.0f);
    // The time was given as 0, and the sweep takes 5 s.
    EXPECT_FLOAT_EQ(line->Duration(), 5.0f);
    int fired = 0;
    line->completionUser = reinterpret_cast<std::intptr_t>(&fired);
    line->completionFunction = [](std::intptr_t n) { ++*reinterpret_cast<int*>(n); };
    tasks.Add(line);

    std::vector<gcElement*> order;
    int ticks = 0;
    // The tick comes first in the condition, so it runs even in the round that ends the loop. The
    // bound of 100 keeps a sweep that does not end from hanging the test.
    while (Tick(0.125f) && ticks < 100) {
        ++ticks;
        for (gcElement* c : TakeStarted()) order.push_back(c);
    }
    // The tick that ended the loop skipped the body and is counted here.
    ++ticks;
    // The start tick, then 40 ticks of 0.125 s; in the last one the point
    // tasks end and so does the sweep.
    EXPECT_EQ(ticks, 41);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(order.size(), all.size());
    EXPECT_EQ(order.front()->Point(), KS_POINT(0, 0));
    EXPECT_EQ(order.back()->Point(), KS_POINT(14, 14));
    // Every cell once, and along the diagonal: a cell never starts before one
    // nearer the first corner by two diagonals.
    EXPECT_EQ(std::set<gcElement*>(order.begin(), order.end()).size(), all.size());
    // Compares each pair in the order of their starts. A cell of diagonal 4 may come before one of
    // diagonal 3 but not before one of diagonal 2. The slack of one allows for cells of
    // neighbouring diagonals that share a tick and are collected row by row.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j)
            EXPECT_LE(order[i]->column + order[i]->row, order[j]->column + order[j]->row + 1);
}

TEST_F(BoardBotsTest, LineOverNoCellsEndsAtItsFirstUpdate) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const KEL::G_ANIMATION flash = MakeAnimation(2, 10.0f, true);
    // The time of 1 s is not waited out: with no cell to reach, the sweep is over at the first
    // update after its start.
    tasks.Add(new gcBot_ElementsEffect_Line({}, &flash, 1.0f, 0.0f));
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(Tick());
}

TEST_F(BoardBotsTest, RandomEffectEndsWithThePassThatEndsAfterItsTotalTime) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // Puts the shared random sequence back to its beginning, so the order drawn does not depend on
    // the tests that ran before.
    DefaultRandomReset();
    const KEL::G_ANIMATION flash = MakeAnimation(2, 10.0f, true);
    const std::vector<gcElement*> cells = {Cell(0, 0), Cell(2, 2), Cell(4, 4)};
    // With no board list the bot works on the cells it is given. The total time is 2 s and the
    // starts are 0.5 s apart.
    auto* bot = new gcBot_ElementsEffect_Random(nullptr, cells, &flash, 2.0f, 0.0f, 0.5f);
    EXPECT_FALSE(bot->Looping());
    tasks.Add(bot);
    ASSERT_TRUE(Tick(0.25f));  // the start
    std::vector<gcElement*> starts;
    int ticks = 0;
    // The start tick was made above and is not counted, so 12 ticks of 0.25 s are the 3 s at which
    // the second pass ends.
    while (Tick(0.25f) && ticks < 100) {
        ++ticks;
        for (gcElement* c : TakeStarted()) starts.push_back(c);
    }
    ++ticks;
    // Passes of three starts 0.5 s apart: the first ends at 1.5 s (not yet
    // past 2 s), the second at 3 s, whose last start is stopped at once by
    // the finish with every other cell of the list.
    EXPECT_EQ(ticks, 12);
    ASSERT_EQ(starts.size(), 5u);
    // Three starts that form the full set of three cells: one pass takes each cell once before any
    // comes round again.
    EXPECT_EQ(std::set<gcElement*>(starts.begin(), starts.begin() + 3), std::set<gcElement*>(cells.begin(), cells.end()));
    EXPECT_NE(starts[3], starts[4]);
    for (gcElement* c : cells) EXPECT_FALSE(c->effect.playing);
}

TEST_F(BoardBotsTest, RandomEffectOverNoCellsEndsOncePastItsTotalTime) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const KEL::G_ANIMATION flash = MakeAnimation(2, 10.0f, true);
    // An empty pass takes no time of its own, so only the total decides. The comparison is strict:
    // 1.0 s is not yet past it, and the end comes at 1.5 s.
    tasks.Add(new gcBot_ElementsEffect_Random(nullptr, {}, &flash, 1.0f, 0.0f, 0.5f));
    ASSERT_TRUE(Tick(0.5f));
    EXPECT_TRUE(Tick(0.5f));  // 0.5 s spent
    EXPECT_TRUE(Tick(0.5f));  // 1.0 s: not past
    EXPECT_FALSE(Tick(0.5f));
}

TEST_F(BoardBotsTest, RandomEffectOverABoardListReadsItAgainAtEveryPass) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const KEL::G_ANIMATION flash = MakeAnimation(2, 10.0f, true);
    std::vector<gcElement*> list = {Cell(0, 0)};
    // The list goes in twice: its address, to be read again at each pass, and its present content.
    // The vector must therefore outlive the task and stay where it is.
    auto* bot = new gcBot_ElementsEffect_Random(&list, list, &flash, 0.0f, 0.0f, 0.25f);
    EXPECT_TRUE(bot->Looping());
    tasks.Add(bot);
    Tick(0.25f);
    list = {Cell(3, 3), Cell(4, 4)};  // the board's list changed meanwhile
    std::set<gcElement*> seen;
    // Six ticks at one start per 0.25 s leave time for the pass over the old list to run out and
    // for a pass over both new cells.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(Tick(0.25f));
        for (gcElement* c : TakeStarted()) seen.insert(c);
    }
    EXPECT_EQ(seen, (std::set<gcElement*>{Cell(0, 0), Cell(3, 3), Cell(4, 4)}));
    // Finish stops the cells of the list as it is now.
    Cell(4, 4)->effect.playing = true;
    tasks.Broadcast(KEL::kTaskFinish, KEL::KSTaskValue{}, 0);
    EXPECT_FALSE(Cell(4, 4)->effect.playing);
}

TEST_F(BoardBotsTest, FillDragsAlongTheDominantAxisAndOpensTheRun) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    std::vector<Heard> log;
    Recorder recorder(bus, log, "r");
    board->OnCommand({"fill", "0 0", "4 2", "1", "0"});
    ASSERT_EQ(board->Tasks().Size(), 1u);
    auto* fill = dynamic_cast<gcBot_ElementsFill*>(board->Tasks().At(0));
    ASSERT_NE(fill, nullptr);
    // Four columns against two rows make the drag horizontal, so the end (4,2) is pulled to (4,0).
    // The 1 s is shared by the four steps between the five cells, 0.25 s each.
    EXPECT_FLOAT_EQ(fill->StepTime(), 0.25f);
    EXPECT_EQ(fill->End(), KS_POINT(4, 0));
    EXPECT_EQ(fill->Direction(), KS_POINT(1, 0));

    SetFrameStep(0.25f);
    board->Update();  // the start: the anchor is selected
    EXPECT_EQ(board->List(gcProcess::Selection).size(), 1u);
    // One cell more with each step: after three, columns 0 to 3 are selected and the task still
    // runs.
    for (int i = 0; i < 3; ++i) board->Update();
    EXPECT_EQ(board->List(gcProcess::Selection).size(), 4u);
    EXPECT_FALSE(board->Tasks().Empty());
    board->Update();  // the fourth step reaches the end and opens
    EXPECT_TRUE(board->Tasks().Empty());
    // The end of the drag only hands over the run. The cells open one after another in these later
    // updates.
    RunUpdates(20, 0.1f);

    std::vector<KS_POINT> opened;
    // Both 18 and 19 count as openings here, so the list has every opened cell in the order it was
    // announced.
    for (const Heard& h : log)
        if (h.id == 18 || h.id == 19) opened.emplace_back(h.column, h.row);
    EXPECT_EQ(opened, (std::vector<KS_POINT>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
}

TEST_F(BoardBotsTest, FillOnOneCellOpensItAfterTheWholeTime) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    std::vector<Heard> log;
    Recorder recorder(bus, log, "r");
    board->OnCommand({"fill", "1 1", "1 1", "0.5", "0"});
    // Start and end are the same, so there is no step to divide the time by. The task must not
    // open the cell at once but wait out the whole 0.5 s: one update to start, two of 0.25 s.
    SetFrameStep(0.25f);
    board->Update();
    board->Update();
    EXPECT_FALSE(board->Tasks().Empty());
    board->Update();  // 0.5 s
    EXPECT_TRUE(board->Tasks().Empty());
    RunUpdates(5, 0.1f);
    std::vector<KS_POINT> opened;
    for (const Heard& h : log)
        if (h.id == 18 || h.id == 19) opened.emplace_back(h.column, h.row);
    EXPECT_EQ(opened, (std::vector<KS_POINT>{{1, 1}}));
}

TEST_F(BoardBotsTest, SelectionDragsWithoutOpeningAndFinishesEarlyOnEffectEnd) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    std::vector<Heard> log;
    Recorder recorder(bus, log, "r");
    board->OnCommand({"selection", "2 4", "2 0", "2", "0", "cross"});
    auto* drag = dynamic_cast<gcBot_ElementsSelection*>(board->Tasks().At(0));
    ASSERT_NE(drag, nullptr);
    // The cast must fail: a selection drag is not a fill, which is the kind that opens its run at
    // the end.
    EXPECT_EQ(dynamic_cast<gcBot_ElementsFill*>(drag), nullptr);
    SetFrameStep(0.5f);
    // The anchor (2,4) is selected first; the next update of 0.5 s, a quarter of the 2 s for four
    // steps, walks upward to row 3.
    board->Update();
    board->Update();  // (2, 3)
    EXPECT_EQ(board->List(gcProcess::Selection).size(), 2u);
    EXPECT_EQ(board->Tool(), GEElement::Cross);
    // Finished now: the selection jumps to the end point and stays.
    board->OnCommand({"effect_end"});
    EXPECT_EQ(board->List(gcProcess::Selection).size(), 5u);
    RunUpdates(10, 0.1f);
    // The updates before this give a wrongly pushed command time to show itself. No event from 18
    // to 22 may have been posted, so nothing was opened.
    for (const Heard& h : log) EXPECT_TRUE(h.id < 18 || h.id > 22) << h;
}

TEST_F(BoardBotsTest, FillFinishedBeforeItsStartOpensOnlyItsOwnRun) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    std::vector<Heard> log;
    Recorder recorder(bus, log, "r");
    board->OnCommand({"fill", "0 0", "2 0", "1", "5"});  // waits 5 s
    SetFrameStep(0.25f);
    // Only 0.25 s of the 5 s delay has gone by, so the fill has not selected its anchor yet.
    board->Update();
    // Meanwhile the player holds a selection elsewhere.
    const KEL::KS_VECTOR2 p = Centre(4, 4);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Square, p.x, p.y));
    // The finish reaches a fill that never began. It has to select its own run from the start and
    // not open whatever the board has selected at that moment, the player's cell (4,4).
    board->Tasks().Broadcast(KEL::kTaskFinish, KEL::KSTaskValue{}, 0);
    RunUpdates(10, 0.1f);
    EXPECT_TRUE(board->Tasks().Empty()) << "a finished drag ends at its next update";
    std::vector<KS_POINT> opened;
    for (const Heard& h : log)
        if (h.id == 18 || h.id == 19) opened.emplace_back(h.column, h.row);
    EXPECT_EQ(opened, (std::vector<KS_POINT>{{0, 0}, {1, 0}, {2, 0}}));
}

TEST_F(BoardBotsTest, EffectsFinishedByMessageEndAtTheirNextUpdate) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const KEL::G_ANIMATION flash = MakeAnimation(10, 20.0f, false);
    tasks.Add(new gcBot_ElementsEffect_Cell({Cell(0, 0)}, flash, 0.0f, 0.0f, 0.0f));  // looping
    tasks.Add(new gcBot_ElementsEffect_Random(nullptr, {Cell(1, 1)}, &flash, 0.0f, 0.0f, 0.1f));
    ASSERT_TRUE(Tick());
    ASSERT_TRUE(Tick());
    // The message stops the cells at once, while the tasks themselves leave the list at the next
    // tick. Both bots have a total of 0 and would otherwise go on looping.
    tasks.Broadcast(KEL::kTaskFinish, KEL::KSTaskValue{}, 0);
    EXPECT_FALSE(Cell(0, 0)->effect.playing);
    EXPECT_FALSE(Tick());
}

TEST_F(BoardBotsTest, FactoryMakesTheTaskOfEachRequest) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const KEL::G_ANIMATION flash = MakeAnimation(2, 10.0f, true);
    gcBoardEffectRequest request;
    request.animation = &flash;
    request.cells = {Cell(0, 0)};
    struct Case {
        gcEffectKind kind;
        bool (*is)(KEL::KC_BASE*);
    };
    // Lambdas without captures convert to plain function pointers, so each row carries its own
    // type test.
    const Case cases[] = {
        {gcEffectKind::Cell, [](KEL::KC_BASE* t) { return dynamic_cast<gcBot_ElementsEffect_Cell*>(t) != nullptr; }},
        {gcEffectKind::Line, [](KEL::KC_BASE* t) { return dynamic_cast<gcBot_ElementsEffect_Line*>(t) != nullptr; }},
        {gcEffectKind::Random,
         [](KEL::KC_BASE* t) { return dynamic_cast<gcBot_ElementsEffect_Random*>(t) != nullptr; }},
    };
    for (const Case& c : cases) {
        request.kind = c.kind;
        KEL::KC_BASE* task = factory.CreateEffect(request);
        EXPECT_TRUE(c.is(task)) << static_cast<int>(c.kind);
        // No task list has taken this task, so the caller still owns it and deletes it.
        delete task;
    }
    request.animation = nullptr;
    // Without an animation there is nothing to play, and the factory answers null instead of a
    // task. Whoever asks it must check before adding the result to a list.
    EXPECT_EQ(factory.CreateEffect(request), nullptr);
    gcBoardDragRequest drag;
    EXPECT_EQ(factory.CreateDrag(drag), nullptr);  // no board
}

}  // namespace
