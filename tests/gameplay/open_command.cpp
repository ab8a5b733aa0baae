// The open command: which cells it keeps, when they open, the events it
// posts and what undo takes back.
#include <gtest/gtest.h>

#include "engine/core/Assert.h"
#include "engine/tasks/CommandHistory.h"
#include "tests/gameplay/BoardTestSupport.h"

using boardtest::BoardTest;
using boardtest::Heard;
using boardtest::Recorder;
using KEL::KS_POINT;

namespace {

class OpenCommandTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
        recorder = std::make_unique<Recorder>(bus, log, "late");
    }
    std::vector<gcElement*> Row(int row, int from, int to) {
        std::vector<gcElement*> cells;
        for (int c = from; c <= to; ++c) cells.push_back(Cell(c, row));
        return cells;
    }
    std::vector<Heard> log;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(OpenCommandTest, DropsOpenAndPendingCellsAndSpacesTheRestByOpenDelay) {
    // Row 1 is all filled. Cells 1 and 3 are opened (and pending) by an
    // earlier command, so a five-cell move keeps three cells.
    KCCommandHistory& history = board->History();
    ASSERT_TRUE(history.Push(new gcCommand_Open(0.0f, {Cell(1, 1)}, GEElement::Square, &bus)));
    RunUpdates(1);
    ASSERT_TRUE(Cell(1, 1)->opened);
    ASSERT_TRUE(history.Push(new gcCommand_Open(5.0f, {Cell(2, 4), Cell(3, 1)}, GEElement::Square, &bus)));
    RunUpdates(1);
    ASSERT_TRUE(Cell(3, 1)->IsPending()) << "due 5 s after its command's first cell";
    log.clear();

    auto* command = new gcCommand_Open(0.25f, Row(1, 0, 4), GEElement::Square, &bus);
    ASSERT_TRUE(history.Push(command));
    ASSERT_EQ(command->Cells().size(), 3u);
    EXPECT_EQ(command->Cells()[0], Cell(0, 1));
    EXPECT_EQ(command->Cells()[1], Cell(2, 1));
    EXPECT_EQ(command->Cells()[2], Cell(4, 1));

    // Frame steps of 0.125 s: reveals at updates 1, 3 and 5 (0, 0.25, 0.5 s).
    boardtest::SetFrameStep(0.125f);
    std::vector<int> openedAt;
    for (int update = 1; update <= 6; ++update) {
        board->Update();
        for (int k = 0; k < 3; ++k)
            if (command->Cells()[static_cast<std::size_t>(k)]->opened && openedAt.size() == static_cast<std::size_t>(k))
                openedAt.push_back(update);
    }
    EXPECT_EQ(openedAt, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(log, (std::vector<Heard>{{"late", 18, 0, 1}, {"late", 18, 2, 1}, {"late", 18, 4, 1},
                                       {"late", 20, -1, -1, 0, 3}}));
}

TEST_F(OpenCommandTest, NothingToOpenIsRefusedDeletedAndSilent) {
    KCCommandHistory& history = board->History();
    ASSERT_TRUE(history.Push(new gcCommand_Open(0.0f, Row(1, 0, 1), GEElement::Square, &bus)));
    RunUpdates(1);
    log.clear();
    const std::size_t before = history.Size();
    EXPECT_FALSE(history.Push(new gcCommand_Open(0.0f, Row(1, 0, 1), GEElement::Square, &bus)));
    EXPECT_EQ(history.Size(), before);
    RunUpdates(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(OpenCommandTest, OneWrongCellGivesItsNineteenThenASingleTwentyOne) {
    // Row 0 is . # . # .; the fill tool is wrong on columns 0 and 2.
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, Row(0, 0, 3), GEElement::Square, &bus)));
    RunUpdates(1);
    EXPECT_EQ(log, (std::vector<Heard>{{"late", 19, 0, 0}, {"late", 18, 1, 0}, {"late", 19, 2, 0},
                                       {"late", 18, 3, 0}, {"late", 21, -1, -1, 0, 4}}));
    for (gcElement* cell : Row(0, 0, 3)) EXPECT_TRUE(cell->opened);
}

TEST_F(OpenCommandTest, UndoWaitsForCompletionThenClosesTheCellsAndPostsTwentyTwo) {
    auto* command = new gcCommand_Open(0.1f, Row(1, 0, 2), GEElement::Square, &bus);
    ASSERT_TRUE(board->History().Push(command));
    RunUpdates(1);  // one of three open
    EXPECT_FALSE(command->IsComplete());
    EXPECT_FALSE(board->Undo()) << "a command with pending reveals cannot be undone";
    RunUpdates(3);
    ASSERT_TRUE(command->IsComplete());
    ASSERT_EQ(board->List(gcProcess::OpenedFilled).size(), 3u);
    log.clear();

    EXPECT_TRUE(board->Undo());
    EXPECT_EQ(log, (std::vector<Heard>{{"late", 22, -1, -1, 0, 3}}));
    EXPECT_TRUE(board->List(gcProcess::OpenedFilled).empty());
    for (gcElement* cell : Row(1, 0, 2)) EXPECT_FALSE(cell->opened);
    EXPECT_TRUE(board->History().Empty());

    // The cells can be opened again, with either tool.
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, Row(1, 0, 2), GEElement::Cross, &bus)));
    RunUpdates(1);
    EXPECT_EQ(log.back(), (Heard{"late", 21, -1, -1, 0, 3}));
    EXPECT_EQ(board->List(gcProcess::OpenedFilled).size(), 3u) << "a filled cell opened with the cross counts";
}

TEST_F(OpenCommandTest, HintCommandPostsEighteenThenTwenty) {
    ASSERT_TRUE(board->OpenCellAt(KEL::KS_POINT(2, 4)));
    EXPECT_TRUE(log.empty());
    RunUpdates(1);
    EXPECT_EQ(log, (std::vector<Heard>{{"late", 18, 2, 4}, {"late", 20, -1, -1, 0, 1}}));
    EXPECT_FALSE(board->OpenCellAt(KEL::KS_POINT(5, 0))) << "outside the grid";
}

TEST_F(OpenCommandTest, UndoFromInsideItsOwnEventsWaitsUntilThePostingEnds) {
    // A handler of 20 asks for an undo: the command must not be freed while
    // it is still posting; the undo follows once the posting has ended.
    recorder->onHeard = [this](const Heard& h) {
        if (h.id == 20 || h.id == 22) {
            EXPECT_TRUE(board->Undo()) << "requested from inside " << h.id;
        }
    };
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {Cell(1, 0)}, GEElement::Square, &bus)));
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {Cell(3, 0)}, GEElement::Square, &bus)));
    RunUpdates(1);
    std::vector<int32_t> ids;
    for (const Heard& h : log) ids.push_back(h.id);
    // Each 20 asks for one undo, carried out right after that cell's events;
    // each undo (22) asks for one more, which finds nothing complete (the
    // second command is still pending, then the history is empty).
    EXPECT_EQ(ids, (std::vector<int32_t>{18, 20, 22, 18, 20, 22}));
    EXPECT_TRUE(board->History().Empty());
    EXPECT_FALSE(Cell(1, 0)->opened);
    EXPECT_FALSE(Cell(3, 0)->opened);
}

TEST_F(OpenCommandTest, UndoFromAHandlerTakesBackTheMoveThatAskedNotANewerOne) {
    // A wrong move on (0, 0) and a hint on (1, 0) reveal in the same board
    // update, the wrong one first. A handler of the wrong move's 21 asks for
    // an undo: it must take back that move, not the hint that completes
    // after it in the same update.
    recorder->onHeard = [this](const Heard& h) {
        if (h.id == 21) board->Undo();
    };
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {Cell(0, 0)}, GEElement::Square, &bus)));
    ASSERT_TRUE(board->OpenCellAt(KS_POINT(1, 0)));
    RunUpdates(1);
    std::vector<int32_t> ids;
    for (const Heard& h : log) ids.push_back(h.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{19, 21, 22, 18, 20}));
    EXPECT_FALSE(Cell(0, 0)->opened) << "the wrong move is taken back";
    EXPECT_TRUE(Cell(1, 0)->opened) << "the hint stays";
    ASSERT_EQ(board->History().Size(), 1u);
    EXPECT_EQ(board->List(gcProcess::OpenedFilled), (std::vector<gcElement*>{Cell(1, 0)}));
}

TEST_F(OpenCommandTest, ClearingTheBoardFromAHandlerKeepsThePostingCellAlive) {
    recorder->onHeard = [this](const Heard& h) {
        if (h.id == 18) board->Clear();
    };
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, Row(1, 0, 2), GEElement::Square, &bus)));
    RunUpdates(1);
    EXPECT_TRUE(board->List(gcProcess::AllCells).empty());
    EXPECT_TRUE(board->History().Empty());
    // The board loads again as usual afterwards.
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    EXPECT_EQ(board->List(gcProcess::AllCells).size(), 25u);
}

int g_wiringReports = 0;
void CountReport(const char*, const char*, const char*, int) { ++g_wiringReports; }

#ifdef NDEBUG
TEST_F(OpenCommandTest, AMissingBusIsReportedNotPassedOverSilently) {
    g_wiringReports = 0;
    KCAssertHook previous = KCSetAssertHook(&CountReport);
    gcCommand_Open command(0.0f, {Cell(1, 1)}, GEElement::Square, nullptr);
    gcCommand_Open::OnCellRevealed(&command, Cell(1, 1), true);  // also its last cell: two posts
    command.Undo();
    KCSetAssertHook(previous);
    EXPECT_EQ(g_wiringReports, 3);
    EXPECT_TRUE(log.empty());
}
#endif

}  // namespace
