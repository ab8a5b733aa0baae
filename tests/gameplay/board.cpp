// The board logic: loading, pointer to cell, selection, the events of one
// whole move, the hint cell and the text commands.
#include <gtest/gtest.h>

#include <limits>

#include "engine/platform/Input.h"
#include "engine/tasks/CommandHistory.h"
#include "game/gameplay/BoardTasks.h"
#include "game/gameplay/Random.h"
#include "tests/gameplay/BoardTestSupport.h"

using boardtest::BoardTest;
using boardtest::Heard;
using boardtest::Recorder;
using KEL::KS_POINT;

namespace {

// Keeps the order of the list, so comparing against a run checks the order of selection as well as
// its members. Each pointer is dereferenced, so the list must hold no null.
std::vector<KS_POINT> Points(const std::vector<gcElement*>& cells) {
    std::vector<KS_POINT> out;
    for (const gcElement* c : cells) out.push_back(c->Point());
    return out;
}

// Both ends are included and the walk goes from the first toward the last, in either direction:
// RowRun(3, 6, 2) gives (6,3), (5,3), (4,3), (3,3), (2,3). Equal ends give one point.
std::vector<KS_POINT> RowRun(int row, int from, int to) {
    std::vector<KS_POINT> out;
    // The direction is worked out afresh in both the condition and the step, and the two must
    // agree or the loop would not end. A point takes the column first, so the fixed row goes
    // second.
    for (int c = from; from <= to ? c <= to : c >= to; c += from <= to ? 1 : -1) out.emplace_back(c, row);
    return out;
}

// The upright counterpart of RowRun: ColumnRun(5, 9, 0) gives ten points from (5,9) to (5,0), the
// anchor end first.
std::vector<KS_POINT> ColumnRun(int column, int from, int to) {
    std::vector<KS_POINT> out;
    for (int r = from; from <= to ? r <= to : r >= to; r += from <= to ? 1 : -1) out.emplace_back(column, r);
    return out;
}

// ---- loading -------------------------------------------------------------------

TEST_F(BoardTest, LoadsTheFixturesWithTheirBlockGaps) {
    ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
    EXPECT_EQ(readKeys, (std::vector<std::string>{"numbers"}));
    const auto& all = board->List(gcProcess::AllCells);
    ASSERT_EQ(all.size(), 225u);
    EXPECT_EQ(board->List(gcProcess::FilledCells).size(), 125u);
    // The index must equal column + 15 * row, so cell (3,2) sits at 33. The pointer and grid
    // lookup tests below count on this row-major order.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const gcElement* cell = all[i];
        ASSERT_EQ(static_cast<std::size_t>(cell->column + 15 * cell->row), i);
        // 30-pixel cells from the grid origin (284, 172), 3 more pixels per block passed.
        EXPECT_FLOAT_EQ(cell->left, 284.0f + 30.0f * cell->column + 3.0f * (cell->column / 5));
        // The integer division counts the whole blocks already passed: row 12 lies after two of
        // them, so its top is 172 + 360 + 6 = 538.
        EXPECT_FLOAT_EQ(cell->top, 172.0f + 30.0f * cell->row + 3.0f * (cell->row / 5));
        EXPECT_EQ(cell->width, 30);
        EXPECT_FALSE(cell->opened);
    }
    // Filled list: row-major, type 100 only.
    const auto& filled = board->List(gcProcess::FilledCells);
    // Each cell is compared with the one before it, hence the start at 1. The strict comparison
    // rules out a cell listed twice as well as one out of order.
    for (std::size_t i = 1; i < filled.size(); ++i) {
        EXPECT_EQ(filled[i]->type, GEElement::Square);
        EXPECT_LT(filled[i - 1]->column + 15 * filled[i - 1]->row, filled[i]->column + 15 * filled[i]->row);
    }
    // Loading another level replaces the board.
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // 25 and not 250: the cells of the earlier level are dropped before the new ones go in, and
    // the clue rows with them.
    EXPECT_EQ(board->List(gcProcess::AllCells).size(), 25u);
    EXPECT_EQ(board->Clues().RowClues().size(), 5u);
}

TEST_F(BoardTest, BrokenLevelsFailToLoadAndLeaveTheBoardEmpty) {
    // The first four cases pair a faulty level with good numbers, the last two a good level with a
    // faulty or absent numbers file, so both inputs are seen to fail a load.
    struct Case {
        const char* level;
        const char* numbers;
    } cases[] = {
        {"broken_count.xml", "numbers.xml"},      {"broken_cell_size.xml", "numbers.xml"},
        {"broken_no_filled.xml", "numbers.xml"},  {"broken_no_elements.xml", "numbers.xml"},
        {"heart_5x5.xml", "broken_numbers.xml"},  {"heart_5x5.xml", "missing_numbers.xml"},
    };
    {
        // A settings block without "bonuses" does not even reach the board,
        // nor one with cells of no size.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(boardtest::FixturePath("broken_no_bonuses.xml").c_str()));
        // The two results are kept apart: a part that is absent gives Missing, a part that is
        // there with an unusable value gives OutOfRange.
        EXPECT_EQ(settings.Read(doc.document_element().child("settings")), gcLevelSettings::ReadResult::Missing);
        ASSERT_TRUE(doc.load_file(boardtest::FixturePath("broken_cell_size.xml").c_str()));
        EXPECT_EQ(settings.Read(doc.document_element().child("settings")), gcLevelSettings::ReadResult::OutOfRange);
    }
    for (const Case& c : cases) {
        // A good level goes in first. The emptiness checked below is then the work of the failed
        // load and not just the state of a board that was never filled.
        ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
        numbersFile = c.numbers;
        if (std::string(c.level) == "broken_cell_size.xml") {
            // The board refuses cells of no size by itself too, in settings
            // set past the reading.
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_file(boardtest::FixturePath(c.level).c_str()));
            // With the size zeroed by hand after a good load, the refusal can come only from the
            // board's own check in Load.
            settings.cellWidth = settings.cellHeight = 0;
            EXPECT_FALSE(board->Load(doc.document_element().child("gElements")));
        } else {
            EXPECT_FALSE(LoadLevel(c.level)) << c.level << " / " << c.numbers;
        }
        // Ids 0 to 3 are the lists of all cells, filled cells, opened filled cells and the
        // selection, as the effect_start cases further down pair them with their words.
        for (int id = 0; id < 4; ++id) EXPECT_TRUE(board->List(id).empty()) << c.level << " list " << id;
        EXPECT_TRUE(board->Clues().RowClues().empty());
        EXPECT_EQ(board->CellAt(KS_POINT(0, 0)), nullptr);
        EXPECT_EQ(board->CellUnderPointer(400.0f, 300.0f), nullptr);
        // With no filled cells a plain ratio would be 0 / 0, which is NaN and compares unequal to
        // 0. The exact comparison therefore also demands that the empty board is handled apart.
        EXPECT_EQ(board->GetProgress(), 0.0f);
        // Put back because the next round begins with a level that has to load.
        numbersFile = "numbers.xml";
    }
}

TEST_F(BoardTest, SettingsBlockDerivesTheFrameAndHoldsAbsurdSizesToInt32) {
    // The frame is centred on the position (512, 384). In the first case two blocks of three
    // 40-pixel cells make 240, and three strips of 4 pixels bring it to 252. Half of that to the
    // left of 512 is 386, and the grid starts one strip further in, at 390; downwards it is 384 -
    // 126 + 4 = 262. In the second there are no strips, so the origin is 512 - 60 = 452 and 384 -
    // 20 = 364.
    struct Case {
        const char *elSize, *grid, *block, *shiftBlock;
        int32_t width, height;
        float gridOriginX, gridOriginY;
    } cases[] = {
        // heart_5x5: two blocks each way, the partial one counted whole.
        {"40 40", "5 5", "3 3", "-4 -4", 252, 252, 390.0f, 262.0f},
        {"30 20", "4 2", "0 0", "0 0", 120, 40, 452.0f, 364.0f},  // no blocks: one block of the whole grid
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("settings");
        node.append_attribute("elSize") = c.elSize;
        node.append_attribute("grid") = c.grid;
        node.append_attribute("block") = c.block;
        node.append_attribute("shiftBlock") = c.shiftBlock;
        node.append_attribute("position") = "512 384";
        node.append_attribute("bonuses") = "0";
        // The sprite nodes are present but bare, which is enough for the load to succeed; the
        // sizes checked below come from the attributes alone.
        for (const char* sprite : {"block", "selection_yes", "selection_no"}) node.append_child(sprite);
        gcLevelSettings s;
        ASSERT_TRUE(s.Load(node)) << c.elSize;
        EXPECT_EQ(s.boardWidth, c.width) << c.elSize;
        EXPECT_EQ(s.boardHeight, c.height) << c.elSize;
        EXPECT_FLOAT_EQ(s.gridOriginX, c.gridOriginX) << c.elSize;
        EXPECT_FLOAT_EQ(s.gridOriginY, c.gridOriginY) << c.elSize;
    }
    // No level file gets sizes like these past its reading; settings set by
    // hand still derive without overflowing.
    gcLevelSettings s;
    // The two directions go over opposite ends of the range. Across, six cells and three strips of
    // 2000000000 come to 18000000000, held at the largest int32. Down, the positive shift takes
    // 6000000000 away from a mere 6 pixels, held at the smallest.
    s.cellWidth = 2000000000;
    s.cellHeight = 1;
    s.columns = s.rows = 5;
    s.cellsPerBlockX = s.cellsPerBlockY = 3;
    s.shiftBlockX = -2000000000;
    s.shiftBlockY = 2000000000;
    s.positionX = s.positionY = 512.0f;
    s.Derive();
    EXPECT_EQ(s.boardWidth, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s.boardHeight, std::numeric_limits<int32_t>::min());
    // Derive finishes with clamped numbers and reports nothing itself; a non-empty text from
    // SizeFault is what marks such settings as unusable.
    EXPECT_NE(s.SizeFault(), "");
}

TEST_F(BoardTest, CellTypesAreReadAsSaturated32BitNumbers) {
    // A 4 x 2 board without blocks; a missing attribute reads 0.
    settings.columns = 4;
    // Set by hand instead of read from a level, so Derive has to be called once all the fields it
    // computes from are in place, and before the board loads.
    settings.rows = 2;
    settings.cellWidth = settings.cellHeight = 20;
    settings.positionX = settings.positionY = 300.0f;
    settings.Derive();
    // The eight cases fill the 4 x 2 grid exactly, and the index of a case is the index of its
    // cell. Adding a case means enlarging the grid too. The large number is 2^32 + 100: cut to its
    // low 32 bits it would read 100 and turn into a filled cell, so it has to stop at the int32
    // limit.
    struct Case {
        const char* text;  // null: no attribute
        int32_t type;
    } cases[] = {{"100", 100},          {" 100", 100}, {"100x", 100}, {"4294967396", std::numeric_limits<int32_t>::max()},
                 {"", 0},               {nullptr, 0},  {"-5", -5},    {"101", 101}};
    pugi::xml_document doc;
    pugi::xml_node elements = doc.append_child("gElements");
    for (const Case& c : cases) {
        pugi::xml_node e = elements.append_child("e");
        // A null text leaves the attribute out altogether, which is a different input from an
        // empty one although both read 0.
        if (c.text) e.append_attribute("type") = c.text;
    }
    ASSERT_TRUE(board->Load(elements));
    const auto& all = board->List(gcProcess::AllCells);
    ASSERT_EQ(all.size(), 8u);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->type, cases[i].type) << i;
    // The three are "100", " 100" and "100x": leading space and trailing letters do not spoil the
    // number. 101 is a cell, but not a filled one.
    EXPECT_EQ(board->List(gcProcess::FilledCells).size(), 3u) << "a number past 32 bits never wraps round to 100";
}

TEST_F(BoardTest, PointerLookupNeverReadsPastTheCellsWhenTheGridChanges) {
    // The settings block is re-read for another level while this board still
    // holds its 25 cells: the pointer finds no cell instead of reading past
    // the list.
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // The board works from this same settings object, so the change reaches it at once, without a
    // load and without Derive.
    settings.columns = settings.rows = 15;
    // With 40-pixel cells this point falls in row 5, column 0, whose index in a grid 15 wide is
    // 75, well past the 25 cells held.
    EXPECT_EQ(board->CellUnderPointer(400.0f, 500.0f), nullptr);
    // This point lies over cell (0,0), index 0, which does exist. It still finds nothing: a grid
    // that disagrees with the number of cells makes the lookup refuse as a whole, since the other
    // indices would name the wrong cells.
    EXPECT_EQ(board->CellUnderPointer(400.0f, 270.0f), nullptr);
    // Inside the new 15 x 15 grid, but at index 14 + 15 * 14 = 224.
    EXPECT_EQ(board->CellAt(KS_POINT(14, 14)), nullptr);
}

TEST_F(BoardTest, BonusCellsAreFilledCellsAndNeverMoreThanThereAre) {
    // The level has 125 filled cells, so a request for 500 has to stop there. A draw that kept
    // looking for a free filled cell would not end.
    struct Case {
        uint32_t bonuses;
        std::size_t expected;
    } cases[] = {{0, 0}, {2, 2}, {17, 17}, {125, 125}, {500, 125}};
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
        // Loading the level reads its own bonus count into the settings, so the override comes
        // after it and the board is then loaded a second time from the same elements to use it.
        settings.bonuses = c.bonuses;
        ASSERT_TRUE(board->Load(pugi::xml_node()) == false);  // a null element fails
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(boardtest::FixturePath("cat_15x15.xml").c_str()));
        ASSERT_TRUE(board->Load(doc.document_element().child("gElements")));
        // Counting marked cells over the whole board also shows that no cell was drawn twice: a
        // repeat would leave the count short of the request.
        std::size_t bonus = 0;
        for (const gcElement* cell : board->List(gcProcess::AllCells)) {
            if (!cell->bonus) continue;
            ++bonus;
            EXPECT_EQ(cell->type, GEElement::Square);
        }
        EXPECT_EQ(bonus, c.expected) << c.bonuses;
    }
}

TEST(GameRandom, IsTheSameFixedSequenceInEveryRun) {
    DefaultRandomReset();
    // Declarators in one declaration are evaluated from left to right, so a holds the first number
    // after the reset and b the second.
    const uint32_t a = DefaultRandomNext(), b = DefaultRandomNext();
    DefaultRandomReset();
    EXPECT_EQ(DefaultRandomNext(), a);
    EXPECT_EQ(DefaultRandomNext(), b);
    EXPECT_NE(a, b);
    // The same numbers on every machine: a generator of our own, not the C library's.
    EXPECT_EQ(a, 3777279546u);
    EXPECT_EQ(b, 2342155435u);
    // The game generator: the LCG from seed 0.
    GameRandomSeed(0);
    // Each number is the previous state times 1664525 plus 1013904223. From state 0 the product
    // vanishes and the addend alone comes out.
    EXPECT_EQ(GameRandomNext(), 1013904223u);
    // Worked out in unsigned 32-bit arithmetic, which wraps modulo 2^32 just as the generator
    // does.
    EXPECT_EQ(GameRandomNext(), 1013904223u * 1664525u + 1013904223u);
}

// ---- pointer to cell -----------------------------------------------------------

TEST_F(BoardTest, PointerMapsToTheCellWhoseRectangleHoldsIt) {
    // heart_5x5: 40-pixel cells, blocks of 3 with 4-pixel gaps, grid origin
    // (390, 262). Columns span 390-430, 430-470, 470-510, (gap) 514-554,
    // 554-594; rows 262-302, 302-342, 342-382, (gap) 386-426, 426-466.
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // A cell owns its left and top edges but not its right and bottom ones: x = 429 is still
    // column 0, 430 is column 1, 509 is column 2 and 510 already the gap. Neighbouring cells
    // therefore never both claim a point.
    struct Case {
        float x, y;
        int column, row;  // -1: no cell
    } cases[] = {
        {390, 262, 0, 0},   {429, 301, 0, 0},   {430, 302, 1, 1},   {509, 381, 2, 2},
        {510, 300, -1, -1}, {513, 300, -1, -1}, {514, 300, 3, 0},   {593, 465, 4, 4},
        {594, 300, -1, -1}, {300, 382, -1, -1}, {400, 385, -1, -1}, {400, 386, 0, 3},
        {380, 270, -1, -1},  // 10 pixels left of the grid: over the clue numbers, no cell
        {350, 270, -1, -1}, {400, 252, -1, -1}, {400, 466, -1, -1}, {-5000, -5000, -1, -1},
    };
    for (const Case& c : cases) {
        const gcElement* cell = board->CellUnderPointer(c.x, c.y);
        // The points a little left of or above the grid matter most here. An offset of -10 divided
        // by 40 truncates to 0, so without a test of the sign the pointer at 380 would pass for
        // column 0.
        if (c.column < 0) {
            EXPECT_EQ(cell, nullptr) << c.x << "," << c.y;
        } else {
            ASSERT_NE(cell, nullptr) << c.x << "," << c.y;
            EXPECT_EQ(cell->Point(), KS_POINT(c.column, c.row)) << c.x << "," << c.y;
        }
    }
    // The grid lookup by point.
    EXPECT_EQ(board->CellAt(KS_POINT(4, 4))->Point(), KS_POINT(4, 4));
    // One step outside each of the four sides. Column 5 of row 0 also has the row-major index 5,
    // which is the existing cell (0,1), so each coordinate has to be checked and not just the
    // index.
    for (KS_POINT p : {KS_POINT(-1, 0), KS_POINT(5, 0), KS_POINT(0, -1), KS_POINT(0, 5)})
        EXPECT_EQ(board->CellAt(p), nullptr) << p.ToString();
}

// ---- selection -----------------------------------------------------------------

TEST_F(BoardTest, CellsAlongSnapsToTheLongerAxis) {
    ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
    // The longer distance picks the axis and the other coordinate is taken from the anchor: from
    // (2,3) to (6,4) it is 4 against 1, so the run stays in row 3. In the last case the distances
    // are 2147483633 across and 2147483651 down, so the column wins by 18. Both fit only a type
    // wider than int32, and wrapped values could choose the wrong axis.
    struct Case {
        KS_POINT from, to;
        std::vector<KS_POINT> cells;
    } cases[] = {
        {{2, 3}, {2, 3}, {{2, 3}}},
        {{2, 3}, {6, 4}, RowRun(3, 2, 6)},
        {{2, 3}, {4, 6}, ColumnRun(2, 3, 6)},
        {{2, 3}, {5, 6}, RowRun(3, 2, 5)},  // a tie goes horizontal
        {{6, 3}, {2, 2}, RowRun(3, 6, 2)},  // walks toward the end, anchor first
        {{5, 9}, {5, 0}, ColumnRun(5, 9, 0)},
        {{12, 0}, {20, 0}, RowRun(0, 12, 14)},  // the part past the edge holds no cell
        {{0, 0}, {-1000000, 0}, {{0, 0}}},
        // Scripted points may lie anywhere: the distances must not overflow.
        {{0, 0}, {std::numeric_limits<int32_t>::min(), 0}, {{0, 0}}},
        {{14, 3}, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}, ColumnRun(14, 3, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Points(board->CellsAlong(c.from, c.to)), c.cells) << c.from.ToString() << " -> " << c.to.ToString();

    // Direction returns the unit step and also moves its second argument onto the chosen axis.
    // Here 3 against 3 is a tie, which goes horizontal, so b loses its row and becomes (5,3).
    KS_POINT b(5, 6);
    EXPECT_EQ(gcProcess::Direction(KS_POINT(2, 3), b), KS_POINT(1, 0));
    EXPECT_EQ(b, KS_POINT(5, 3));
    // One column against six rows: the step is downward and b is pulled back to the anchor's
    // column.
    b = KS_POINT(1, 9);
    EXPECT_EQ(gcProcess::Direction(KS_POINT(2, 3), b), KS_POINT(0, 1));
    EXPECT_EQ(b, KS_POINT(2, 9));
}

TEST_F(BoardTest, DragSelectsTheStraightRunFromTheAnchor) {
    ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
    // The steps run in order on one drag. Each expected run is measured from the anchor (2,3) and
    // owes nothing to the step before, so the run may change axis or shrink as the pointer moves.
    struct Step {
        KS_POINT to;
        std::vector<KS_POINT> selection;
    } steps[] = {
        {{6, 4}, RowRun(3, 2, 6)},
        {{4, 6}, ColumnRun(2, 3, 6)},
        {{5, 6}, RowRun(3, 2, 5)},
        {{3, 3}, RowRun(3, 2, 3)},  // back toward the anchor: shrinks
        {{2, 3}, {{2, 3}}},         // on the anchor: the anchor alone
    };
    const KEL::KS_VECTOR2 anchor = Centre(2, 3);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Cross, anchor.x, anchor.y));
    EXPECT_TRUE(board->Selecting());
    for (const Step& s : steps) {
        const KEL::KS_VECTOR2 p = Centre(s.to.x, s.to.y);
        board->OnPointerMoveTo(GEElement::Cross, p.x, p.y);
        EXPECT_EQ(Points(board->List(gcProcess::Selection)), s.selection) << s.to.ToString();
    }
    // Over a gap nothing changes while selecting.
    board->OnPointerMoveTo(GEElement::Cross, 284.0f + 150.0f + 1.0f, anchor.y);
    EXPECT_EQ(Points(board->List(gcProcess::Selection)), (std::vector<KS_POINT>{{2, 3}}));
}

TEST_F(BoardTest, BlockedCellsStartNothingAndOnlyTheEndCellIsTested) {
    ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
    std::vector<Heard> log;
    // Joined after the load, so the log holds only what the steps below post.
    Recorder late(bus, log, "late");
    board->SetBlocked(true, {KS_POINT(2, 3), KS_POINT(4, 3)}, "");
    const KEL::KS_VECTOR2 a = Centre(2, 3);
    // The refusal has to be complete: no selecting state, no event, and false to the caller.
    EXPECT_FALSE(board->BeginSelectionAtPointer(GEElement::Square, a.x, a.y));
    EXPECT_FALSE(board->Selecting());
    EXPECT_TRUE(log.empty());
    // Moves only move the hover cell (and never onto a blocked cell).
    const KEL::KS_VECTOR2 b = Centre(6, 3);
    // While nothing is being selected, the Selection list holds the single cell under the pointer.
    // A non-empty list is therefore no sign of a drag; Selecting() is.
    board->OnPointerMoveTo(GEElement::Square, b.x, b.y);
    EXPECT_EQ(Points(board->List(gcProcess::Selection)), (std::vector<KS_POINT>{{6, 3}}));
    board->OnPointerMoveTo(GEElement::Square, Centre(4, 3).x, b.y);
    EXPECT_EQ(Points(board->List(gcProcess::Selection)), (std::vector<KS_POINT>{{6, 3}}));
    // Without a started selection the release returns false and puts no command into the history,
    // even though the hover cell is still in the list.
    EXPECT_FALSE(board->OnPointerUp(GEElement::Square, false));
    EXPECT_TRUE(board->History().Empty());
    // Off the board the hover cell goes away without an event.
    log.clear();
    board->OnPointerMoveTo(GEElement::Square, 10.0f, 10.0f);
    EXPECT_TRUE(board->List(gcProcess::Selection).empty());
    EXPECT_TRUE(log.empty());

    // A run started on a free cell passes over blocked cells.
    const KEL::KS_VECTOR2 c = Centre(1, 3);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Square, c.x, c.y));
    board->OnPointerMoveTo(GEElement::Square, Centre(5, 3).x, c.y);
    // The blocked cells (2,3) and (4,3) are part of this run: only the cell under the pointer is
    // tested, not those passed on the way.
    EXPECT_EQ(Points(board->List(gcProcess::Selection)), RowRun(3, 1, 5));
    board->OnPointerMoveTo(GEElement::Square, Centre(4, 3).x, c.y);
    // The move is dropped whole. The run keeps its earlier end at column 5 and does not shrink to
    // column 3 or 4.
    EXPECT_EQ(Points(board->List(gcProcess::Selection)), RowRun(3, 1, 5)) << "a blocked end cell is refused";
    // Scripted selection may force its way onto blocked cells.
    EXPECT_TRUE(board->ExtendSelection(GEElement::Square, KS_POINT(4, 3), true));
    EXPECT_TRUE(board->BeginSelectionAt(GEElement::Square, KS_POINT(2, 3), true));
    // Level start unblocks every cell.
    bus.Post(gcEventId::LevelStarted);
    EXPECT_FALSE(Cell(2, 3)->blocked);
    EXPECT_FALSE(Cell(4, 3)->blocked);
}

TEST_F(BoardTest, PlayerInputReadsThePointerOfTheInputState) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // This has to come before the KCInput below is constructed, as it needs the state in which
    // there is none.
    EXPECT_FALSE(board->BeginSelection(GEElement::Square)) << "no input state";
    // The object is handed to no one: constructing it is what lets the board find it. It must stay
    // alive for as long as the board is asked to read the pointer.
    KCInput input;
    input.pointer = KS_POINT(395, 345);  // cell (0, 2)
    ASSERT_TRUE(board->BeginSelection(GEElement::Square));
    input.pointer = KS_POINT(395, 430);  // cell (0, 4)
    board->OnPointerMove(GEElement::Square);
    EXPECT_EQ(Points(board->List(gcProcess::Selection)), ColumnRun(0, 2, 4));
    input.pointer = KS_POINT(380, 430);  // left of the grid: the selection stays
    board->OnPointerMove(GEElement::Square);
    EXPECT_EQ(board->List(gcProcess::Selection).size(), 3u);
    // The release turns the selection into one command in the history. The cells themselves open
    // only during the updates that follow, three cells here and three updates.
    EXPECT_TRUE(board->OnPointerUp(GEElement::Square, false));
    ASSERT_EQ(board->History().Size(), 1u);
    RunUpdates(3);
    EXPECT_TRUE(Cell(0, 2)->opened);
    EXPECT_TRUE(Cell(0, 4)->opened);
}

TEST_F(BoardTest, ReleaseOverOpenCellsStillEmptiesTheSelection) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    Move(GEElement::Square, KS_POINT(0, 1), KS_POINT(2, 1));
    RunUpdates(4);
    ASSERT_TRUE(Cell(2, 1)->opened);
    // Taken after the first move, so the comparison below concerns the second one alone.
    const std::size_t commands = board->History().Size();
    // The same run again, now with every cell open. The history takes no command for it, yet the
    // selection must be let go all the same, or the board would stay in the selecting state after
    // the button is up.
    Move(GEElement::Square, KS_POINT(0, 1), KS_POINT(2, 1));
    EXPECT_EQ(board->History().Size(), commands) << "the command was refused and deleted";
    EXPECT_TRUE(board->List(gcProcess::Selection).empty());
    EXPECT_FALSE(board->Selecting());
}

TEST_F(BoardTest, ResetSelectionByThePlayerPostsSixteenAndSeventeen) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    std::vector<Heard> log;
    Recorder late(bus, log, "late");
    EXPECT_FALSE(board->ResetSelection(false)) << "nothing selected";
    const KEL::KS_VECTOR2 a = Centre(1, 1);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Square, a.x, a.y));
    // Starting a selection posts events of its own, 12 and 13, which are dropped here so that the
    // log shows the reset alone.
    log.clear();
    EXPECT_TRUE(board->ResetSelection(false));
    EXPECT_EQ(log, (std::vector<Heard>{{"late", 16}, {"late", 17}}));
    EXPECT_FALSE(board->Selecting());
    // The reset ended the selection, so a button released afterwards finds nothing to turn into a
    // command.
    EXPECT_FALSE(board->OnPointerUp(GEElement::Square, false));
}

// ---- one whole move --------------------------------------------------------------

TEST_F(BoardTest, OneMovePostsItsEventsAndEarlierListenersHearThemFirst) {
    std::vector<Heard> log;
    // "early" joins before the board (and its clue model), "late" after.
    board.reset();
    Recorder early(bus, log, "early");
    MakeBoard();
    Recorder late(bus, log, "late");
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // Taken after the load, since a load replaces the clues. The reference stays good for the rest
    // of the test because no other level is loaded.
    const gcClueNumber& rowClue = *board->Clues().RowClues()[1][0];  // the 5 of row 1

    // What each listener sees when the row's last cell is announced.
    std::vector<std::string> seen;
    // Event 18 for column 4 is the opening of the last cell of the run. The probe notes whether
    // the clue is crossed out yet and how many opened cells the board lists at that moment.
    auto probe = [&](const Heard& h) {
        if (h.id == 18 && h.column == 4)
            seen.push_back(h.who + (rowClue.crossed ? " crossed" : " open") + " " +
                           std::to_string(board->List(gcProcess::OpenedFilled).size()));
    };
    early.onHeard = probe;
    late.onHeard = probe;

    const int32_t t = GEElement::Square;
    const KEL::KS_VECTOR2 a = Centre(0, 1), b = Centre(2, 1), c = Centre(4, 1);
    board->BeginSelectionAtPointer(t, a.x, a.y);
    board->OnPointerMoveTo(t, b.x, b.y);
    // Five pixels further is still inside the 40-pixel cell, so no second pair of 14 and 15 may
    // follow.
    board->OnPointerMoveTo(t, b.x + 5.0f, b.y);  // still on the same cell: nothing
    board->OnPointerMoveTo(t, c.x, c.y);
    board->OnPointerUp(t, false);
    // Read before any update runs, to separate the events of the pointer from those of the
    // opening.
    const std::size_t afterRelease = log.size();
    RunUpdates(6);

    std::vector<Heard> expected;
    // An event reaches every listener before the next one is posted, so the two recorders
    // alternate in the log event by event.
    auto both = [&](Heard h) {
        h.who = "early";
        expected.push_back(h);
        h.who = "late";
        expected.push_back(h);
    };
    // A started selection gives 12 and 13, each extension 14 and 15 with the new end cell. The
    // jump from column 0 to 2 is one extension, so column 1 gets no event of its own.
    both({"", 12, 0, 1, t});
    both({"", 13, 0, 1, t});
    both({"", 14, 2, 1, t});
    both({"", 15, 2, 1, t});
    both({"", 14, 4, 1, t});
    both({"", 15, 4, 1, t});
    EXPECT_EQ(afterRelease, expected.size()) << "the release itself posts nothing";
    // One 18 per cell, in the order of the run, and after the last of them a single 20 that names
    // no cell and carries the number opened, 5.
    for (int col = 0; col < 5; ++col) both({"", 18, col, 1});
    both({"", 20, -1, -1, 0, 5});
    EXPECT_EQ(log, expected);
    // The board and its clue model hear the event between the two recorders. The early one still
    // finds the clue open and four cells listed; the late one finds the clue crossed out and all
    // five. A listener that needs the finished state has to join after the board.
    EXPECT_EQ(seen, (std::vector<std::string>{"early open 4", "late crossed 5"}));
}

// ---- hint ----------------------------------------------------------------------------

TEST_F(BoardTest, HintCellIsDrawnFromTheGameGeneratorAmongClosedFreeCells) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const auto& filled = board->List(gcProcess::FilledCells);  // 16 cells
    ASSERT_EQ(filled.size(), 16u);
    GameRandomSeed(7);
    // From seed 7 the next number is 11651675 + 1013904223 = 1025555898, and modulo 16 that is 10,
    // so the hint is the eleventh filled cell.
    const uint32_t next = 7u * 1664525u + 1013904223u;
    EXPECT_EQ(board->PickHintCell(), filled[next % 16]);

    // Opened and blocked cells are no candidates.
    for (std::size_t i = 0; i < filled.size(); ++i) {
        // Only index 5 stays a candidate. Odd indices are opened and even ones blocked, so both
        // reasons for passing over a cell are covered.
        if (i == 5) continue;
        if (i % 2) filled[i]->opened = true; else filled[i]->blocked = true;
    }
    // The generator moves on at each call, but with one candidate left every number leads to the
    // same cell.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(board->PickHintCell(), filled[5]);
    // Nor is a cell whose reveal is pending (the hint would arrive to a
    // refused command).
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {filled[5]}, GEElement::Square, &bus)));
    // The only candidate is now spoken for, so there is no cell to draw and the answer is null.
    // Callers must expect that.
    EXPECT_EQ(board->PickHintCell(), nullptr);
    EXPECT_FALSE(board->OpenCellAt(filled[5]->Point())) << "the hint's command would be refused";
    RunUpdates(1);
    ASSERT_TRUE(filled[5]->opened);
    filled[5]->opened = true;
    // The cell is open after the update, so it is passed over for that reason instead of the
    // pending command.
    EXPECT_EQ(board->PickHintCell(), nullptr);
}

// ---- text commands ---------------------------------------------------------------------

// Records what the board asked for and hands back a marker task.
class FakeTask : public KEL::KC_BASE {
public:
    // The log is held by reference and written to even on destruction, so it must outlive the
    // task.
    explicit FakeTask(std::vector<std::string>& log, std::string what) : m_log(log), m_what(std::move(what)) {}
    ~FakeTask() override { m_log.push_back("deleted " + m_what); }
    int32_t OnMessage(int32_t message, const KEL::KSTaskValue&, std::intptr_t) override {
        // The message is noted but the answer is still to continue: the task does not end itself,
        // and its removal is left to the list.
        if (message == KEL::kTaskFinish) m_log.push_back("finish " + m_what);
        return KEL::kTaskContinue;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_what;
};

// Stands in for the real factory. It keeps a copy of each request, so a test can look at it after
// the command has returned, and gives the board a new task that the board then owns.
class FakeFactory : public gcBoardTaskFactory {
public:
    KEL::KC_BASE* CreateEffect(const gcBoardEffectRequest& r) override {
        effects.push_back(r);
        return new FakeTask(log, "effect");
    }
    KEL::KC_BASE* CreateDrag(const gcBoardDragRequest& r) override {
        drags.push_back(r);
        return new FakeTask(log, r.opens ? "fill" : "selection");
    }
    std::vector<gcBoardEffectRequest> effects;
    std::vector<gcBoardDragRequest> drags;
    std::vector<std::string> log;
};

// Splits a command the way it is written in scripts: "fill::0 1::4 1" gives "fill", "0 1" and "4
// 1". The first part names the command.
std::deque<std::string> Parts(const std::string& command) { return SplitStringBy(command, "::"); }

TEST_F(BoardTest, TextCommandsDragBlockBonusUndoAndReset) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    // A local of the test, and so destroyed before the board of the fixture. The board must hold
    // none of its tasks by then, which is why the test ends with a Clear.
    FakeFactory factory;
    board->SetTaskFactory(&factory);

    // The parts are the two end points, the duration, the delay and, if given, the tool.
    board->OnCommand(Parts("fill::0 1::4 1::2.5::0.5"));
    board->OnCommand(Parts("selection::3 0::3 3::1::x::cross"));
    ASSERT_EQ(factory.drags.size(), 2u);
    EXPECT_TRUE(factory.drags[0].opens);
    EXPECT_EQ(factory.drags[0].from, KS_POINT(0, 1));
    EXPECT_EQ(factory.drags[0].to, KS_POINT(4, 1));
    EXPECT_FLOAT_EQ(factory.drags[0].duration, 2.5f);
    EXPECT_FLOAT_EQ(factory.drags[0].delay, 0.5f);
    EXPECT_EQ(factory.drags[0].tool, GEElement::Square) << "no tool part: the fill tool";
    EXPECT_EQ(factory.drags[0].board, board.get());
    EXPECT_FALSE(factory.drags[1].opens);
    EXPECT_FLOAT_EQ(factory.drags[1].delay, 0.0f) << "not a number reads 0";
    EXPECT_EQ(factory.drags[1].tool, GEElement::Cross);
    // Both drags stay in the list, as a fake task does not finish by itself.
    EXPECT_EQ(board->Tasks().Size(), 2u);

    // Cells are separated by a bar. (9,9) lies outside the 5 x 5 grid and is passed over without
    // spoiling the other two.
    board->OnCommand(Parts("block::0 0|4 4|9 9::true"));
    EXPECT_TRUE(Cell(0, 0)->blocked);
    EXPECT_TRUE(Cell(4, 4)->blocked);
    EXPECT_FALSE(Cell(1, 0)->blocked);
    // The optional third part names an animation to play on just the cells whose blocking changed
    // hands here.
    board->OnCommand(Parts("block::0 0::false::flash"));
    EXPECT_FALSE(Cell(0, 0)->blocked);
    ASSERT_EQ(factory.effects.size(), 1u);
    EXPECT_EQ(factory.effects[0].kind, gcEffectKind::Cell);
    EXPECT_EQ(Points(factory.effects[0].cells), (std::vector<KS_POINT>{{0, 0}}));
    EXPECT_FLOAT_EQ(factory.effects[0].first, 1.0f);
    EXPECT_EQ(factory.effects[0].animation, settings.FindAnimation("flash"));
    board->OnCommand(Parts("block::1 1::true::no_such_animation"));
    EXPECT_TRUE(Cell(1, 1)->blocked) << "an unknown animation only drops the effect";
    EXPECT_EQ(factory.effects.size(), 1u);

    // Both "1" and "true" count as yes. Unlike block, this command takes no cells and applies to
    // the whole board.
    board->OnCommand(Parts("is_block::1"));
    for (const gcElement* cell : board->List(gcProcess::AllCells)) EXPECT_TRUE(cell->blocked);
    board->OnCommand(Parts("is_block::false::flash"));
    for (const gcElement* cell : board->List(gcProcess::AllCells)) EXPECT_FALSE(cell->blocked);
    // One request covers all 25 cells, not one request per cell.
    ASSERT_EQ(factory.effects.size(), 2u);
    EXPECT_EQ(factory.effects[1].cells.size(), 25u);

    board->OnCommand(Parts("make_bonus::2 4"));
    EXPECT_TRUE(Cell(2, 4)->bonus);
    board->OnCommand(Parts("make_bonus::7 7"));  // outside: nothing

    // undo goes to the history; reset_selection clears without 16 and 17.
    std::vector<Heard> log;
    Recorder late(bus, log, "late");
    Move(GEElement::Square, KS_POINT(1, 1), KS_POINT(1, 1));
    RunUpdates(1);
    ASSERT_TRUE(Cell(1, 1)->opened);
    // Unlike an opening, the undo needs no update: the cell is closed as soon as the command
    // returns, and event 22 is the last one posted.
    board->OnCommand(Parts("undo"));
    EXPECT_FALSE(Cell(1, 1)->opened);
    EXPECT_EQ(log.back().id, 22);
    const KEL::KS_VECTOR2 a = Centre(3, 3);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Square, a.x, a.y));
    // Drops the events of the selection just started, so the empty log below speaks for the reset
    // alone. The player's own reset would have left 16 and 17 in it.
    log.clear();
    board->OnCommand(Parts("reset_selection"));
    EXPECT_TRUE(board->List(gcProcess::Selection).empty());
    EXPECT_FALSE(board->Selecting());
    EXPECT_TRUE(log.empty());
    board->OnCommand(Parts("no_such_command::1"));
    board->Clear();  // the fake tasks write into the factory
}

TEST_F(BoardTest, EffectStartReadsItsPartsByKindAndEffectEndFinishesEveryTask) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    FakeFactory factory;
    board->SetTaskFactory(&factory);
    // Two opened cells and one selected cell give the lists different lengths: 25, 16, 2 and 1. A
    // case that read the wrong list would show a wrong count.
    Move(GEElement::Square, KS_POINT(0, 1), KS_POINT(1, 1));
    RunUpdates(3);
    const KEL::KS_VECTOR2 a = Centre(3, 3);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Square, a.x, a.y));

    // After the kind and the list come the numbers and the animation. A line takes two numbers, so
    // its third stays 0; the other kinds take three. The list word "cell" brings an extra part
    // with the cells, of which (8,8) is off the board and dropped. An unknown kind falls back to
    // Random and an unknown list to all cells.
    struct Case {
        const char* command;
        gcEffectKind kind;
        int list;  // -1: explicit cells
        std::size_t cells;
        float first, second, third;
    } cases[] = {
        {"effect_start::line::all::2::0.5::flash", gcEffectKind::Line, 0, 25, 2, 0.5f, 0},
        {"effect_start::random::filled::3::1::0.25::flash", gcEffectKind::Random, 1, 16, 3, 1, 0.25f},
        {"effect_start::cell::filled_and_opened::0::0::0.5::flash", gcEffectKind::Cell, 2, 2, 0, 0, 0.5f},
        {"effect_start::cell::selected::1::0::0::flash", gcEffectKind::Cell, 3, 1, 1, 0, 0},
        {"effect_start::cell::cell::0 0|4 4|8 8::1::2::3::flash", gcEffectKind::Cell, -1, 2, 1, 2, 3},
        {"effect_start::sparkle::everything::1::2::3::flash", gcEffectKind::Random, 0, 25, 1, 2, 3},
    };
    for (const Case& c : cases) {
        factory.effects.clear();
        board->OnCommand(Parts(c.command));
        ASSERT_EQ(factory.effects.size(), 1u) << c.command;
        const gcBoardEffectRequest& r = factory.effects[0];
        EXPECT_EQ(r.kind, c.kind) << c.command;
        // For a named list the request points at the board's own list, so a task can read it again
        // later; explicit cells have no such list and give null.
        EXPECT_EQ(r.list, c.list < 0 ? nullptr : &board->List(c.list)) << c.command;
        EXPECT_EQ(r.cells.size(), c.cells) << c.command;
        EXPECT_FLOAT_EQ(r.first, c.first) << c.command;
        EXPECT_FLOAT_EQ(r.second, c.second) << c.command;
        EXPECT_FLOAT_EQ(r.third, c.third) << c.command;
        EXPECT_EQ(r.animation, settings.FindAnimation("flash")) << c.command;
    }
    factory.effects.clear();
    board->OnCommand(Parts("effect_start::line::all::2::0.5::undefined"));
    EXPECT_TRUE(factory.effects.empty()) << "an animation the effects do not define starts nothing";

    // One task for each of the six cases; the undefined animation added none.
    ASSERT_EQ(board->Tasks().Size(), 6u);
    factory.log.clear();
    // This also empties the task list while the factory is still alive, so no fake task is left to
    // write into its log later.
    board->OnCommand(Parts("effect_end"));
    EXPECT_EQ(board->Tasks().Size(), 0u);
    // Two passes over the six tasks: six finish messages, then six deletions. A task may thus
    // still rely on the others while it finishes.
    ASSERT_EQ(factory.log.size(), 12u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(factory.log[i], "finish effect") << "every task finishes before any is deleted";
    for (std::size_t i = 6; i < 12; ++i) EXPECT_EQ(factory.log[i], "deleted effect");
}

}  // namespace
