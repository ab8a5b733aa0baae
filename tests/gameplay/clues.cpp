// Clue numbers: the runs of every line, and which numbers the opened cells
// cross out and undo takes back.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/tasks/CommandHistory.h"
#include "tests/gameplay/BoardTestSupport.h"

using boardtest::BoardTest;

namespace {

using Runs = std::vector<std::vector<int>>;

Runs Lengths(const gcClueLines& lines) {
    Runs out;
    for (const auto& line : lines) {
        out.emplace_back();
        for (const auto& clue : line) out.back().push_back(clue->length);
    }
    return out;
}

class BoardClueTest : public BoardTest {
protected:
    // A board from rows of '#' (filled) and '.' (empty), no blocks.
    void LoadPattern(const std::vector<std::string>& rows) {
        settings.columns = static_cast<int32_t>(rows[0].size());
        settings.rows = static_cast<int32_t>(rows.size());
        settings.cellWidth = settings.cellHeight = 20;
        settings.cellsPerBlockX = settings.cellsPerBlockY = 0;
        settings.shiftBlockX = settings.shiftBlockY = 0;
        settings.bonuses = 0;
        settings.positionX = settings.positionY = 300.0f;
        settings.Derive();
        pugi::xml_document doc;
        pugi::xml_node elements = doc.append_child("gElements");
        for (const std::string& row : rows)
            for (char ch : row) elements.append_child("e").append_attribute("type") = ch == '#' ? 100 : 101;
        ASSERT_TRUE(board->Load(elements));
    }
    // One command per cell; 'r' the cell's own tool, 'f' fill, 'c' cross.
    void Open(int column, int row, char tool) {
        gcElement* cell = Cell(column, row);
        const int32_t t = tool == 'r' ? cell->type : tool == 'f' ? GEElement::Square : GEElement::Cross;
        ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {cell}, t, &bus)));
        board->Update();
    }
    // "x" for a crossed number, "." for one that is not, left to right.
    std::string Crossed(const gcClueLine& line) {
        std::string out;
        for (const auto& clue : line) out += clue->crossed ? 'x' : '.';
        return out;
    }
};

TEST_F(BoardClueTest, RunsOfEveryRowAndColumnOfTheFixtures) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    EXPECT_EQ(Lengths(board->Clues().RowClues()), (Runs{{1, 1}, {5}, {5}, {3}, {1}}));
    EXPECT_EQ(Lengths(board->Clues().ColumnClues()), (Runs{{2}, {4}, {4}, {4}, {2}}));

    ASSERT_TRUE(LoadLevel("cat_15x15.xml"));
    EXPECT_EQ(Lengths(board->Clues().RowClues()),
              (Runs{{0}, {2, 2}, {3, 3}, {11}, {13}, {3, 3, 3}, {3, 3, 3}, {13}, {6, 6}, {4, 4}, {11}, {9}, {7},
                    {2, 3, 2}, {3, 3}}));
    EXPECT_EQ(Lengths(board->Clues().ColumnClues()),
              (Runs{{1}, {5, 2}, {10, 2}, {11}, {3, 6}, {2, 6}, {6, 4}, {5, 4}, {6, 4}, {2, 6}, {3, 6}, {11},
                    {10, 2}, {5, 2}, {1}}));
    // Runs know their cells; the zero clue spans its whole line.
    const gcClueNumber& zero = *board->Clues().RowClues()[0][0];
    EXPECT_EQ(zero.firstColumn, 0);
    EXPECT_EQ(zero.lastColumn, 14);
    const gcClueNumber& tail = *board->Clues().RowClues()[13][2];  // the last 2 of row 13
    EXPECT_EQ(tail.firstColumn, 12);
    EXPECT_EQ(tail.lastColumn, 13);
    EXPECT_EQ(tail.firstRow, 13);
    EXPECT_TRUE(tail.Contains(Cell(13, 13)));
    EXPECT_FALSE(tail.Contains(Cell(11, 13)));
    EXPECT_FALSE(tail.Contains(Cell(13, 12)));
    for (const auto& line : board->Clues().RowClues())
        for (const auto& clue : line) EXPECT_FALSE(clue->crossed);
}

TEST_F(BoardClueTest, NumbersStandAlongTheirLinesAndFollowTheBlockGaps) {
    // heart_5x5: frame corner (386, 258), 40-pixel cells, blocks of 3, gap 4.
    // Rows: shift_first (16, 0), interval 18; columns: shift_first (0, 14),
    // interval 16. The last number of a line stands nearest the board, each
    // on the middle of its line (half a cell, 20 px, past the line's start).
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    struct Case {
        bool row;
        int line, index;
        float x, y;
    } cases[] = {
        {true, 0, 1, 370, 282}, {true, 0, 0, 352, 282}, {true, 2, 0, 370, 362},
        {true, 3, 0, 370, 406}, {false, 0, 0, 410, 244}, {false, 2, 0, 490, 244},
        {false, 3, 0, 534, 244}, {false, 4, 0, 574, 244},
    };
    for (const Case& c : cases) {
        const gcClueLines& lines = c.row ? board->Clues().RowClues() : board->Clues().ColumnClues();
        const gcClueNumber& clue = *lines[static_cast<std::size_t>(c.line)][static_cast<std::size_t>(c.index)];
        EXPECT_FLOAT_EQ(clue.placeX, c.x) << (c.row ? "row " : "column ") << c.line << "/" << c.index;
        EXPECT_FLOAT_EQ(clue.placeY, c.y) << (c.row ? "row " : "column ") << c.line << "/" << c.index;
        // Its mark is a copy of the side's mark moved to the number.
        EXPECT_FLOAT_EQ(clue.mark.Transform()->position.x, c.x);
        EXPECT_FLOAT_EQ(clue.mark.Transform()->position.y, c.y);
        EXPECT_EQ(clue.mark.frameCount, 4);
    }
    EXPECT_EQ(board->RowNumbers().fontName, "clues");
    EXPECT_EQ(board->RowNumbers().color, 0xFFFFCC00u);
    EXPECT_EQ(board->RowNumbers().crossedColor, 0xFF808080u);
}

TEST_F(BoardClueTest, ShortLinesAndTheZeroClue) {
    LoadPattern({"##.#", "....", "#..."});
    EXPECT_EQ(Lengths(board->Clues().RowClues()), (Runs{{2, 1}, {0}, {1}}));
    EXPECT_EQ(Lengths(board->Clues().ColumnClues()), (Runs{{1, 1}, {1}, {0}, {1}}));
}

TEST_F(BoardClueTest, NumbersCrossAsCellsOpenAndUncrossOnUndo) {
    // Each step opens one cell (its own command) or undoes the newest
    // command; after it the watched row's numbers read as shown.
    struct Step {
        int column;  // -1: undo
        char tool;
        const char* crossed;
    };
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int watched;
        std::vector<Step> steps;
    } cases[] = {
        {"3 1 1: the longest crosses, then its neighbour",
         {"###.#..#"},
         0,
         {{0, 'c', "..."}, {1, 'r', "..."}, {2, 'r', "x.."}, {4, 'r', "xx."}, {-1, 0, "x.."}, {-1, 0, "..."}}},
        {"2 2 1: no longest; the first crosses once the space before it is used up, then its neighbour",
         {"...##.##..#."},
         0,
         {{3, 'r', "..."}, {4, 'r', "..."}, {6, 'r', "..."}, {7, 'r', "..."}, {5, 'r', "..."}, {0, 'r', "xx."}}},
        {"1 1 1: the last filled cell crosses the whole row; undo keeps the others",
         {"..#..#..#.."},
         0,
         {{2, 'r', "..."}, {5, 'r', "..."}, {8, 'r', "xxx"}, {-1, 0, "xx."}}},
        {"0: crossed once every cell of the line is open",
         {"....", "#..."},
         0,
         {{0, 'r', "."}, {1, 'f', "."}, {2, 'r', "."}, {3, 'r', "x"}, {-1, 0, "."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadPattern(c.rows);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.column < 0)
                ASSERT_TRUE(board->Undo());
            else
                Open(s.column, c.watched, s.tool);
            EXPECT_EQ(Crossed(board->Clues().RowClues()[static_cast<std::size_t>(c.watched)]), s.crossed)
                << "after step " << i;
        }
    }
}

TEST_F(BoardClueTest, UndoUncrossesTheRowClueAndTheColumnClueOfTheCell) {
    ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
    const gcClueNumber& column2 = *board->Clues().ColumnClues()[2][0];  // 4, rows 1-4
    const gcClueNumber& row4 = *board->Clues().RowClues()[4][0];        // 1, column 2
    for (int row = 1; row <= 4; ++row) Open(2, row, 'r');
    EXPECT_TRUE(column2.crossed);
    EXPECT_TRUE(row4.crossed);
    EXPECT_TRUE(column2.mark.playing) << "a crossed number shows its mark";
    EXPECT_FALSE(board->Clues().RowClues()[1][0]->crossed);
    ASSERT_TRUE(board->Undo());
    EXPECT_FALSE(column2.crossed);
    EXPECT_FALSE(row4.crossed);
    EXPECT_FALSE(column2.mark.playing);
    Open(2, 4, 'r');
    EXPECT_TRUE(column2.crossed);
    EXPECT_TRUE(row4.crossed);
}

TEST_F(BoardClueTest, CheckRangeAndFreeRunRules) {
    LoadPattern({"#.##.#"});
    const gcClueModel& clues = board->Clues();
    EXPECT_FALSE(clues.CheckRowRange(0, 0, 0));
    EXPECT_FALSE(clues.CheckRowRange(0, 1, 1)) << "no filled cell and not open";
    Open(1, 0, 'r');
    EXPECT_TRUE(clues.CheckRowRange(0, 1, 1));
    Open(0, 0, 'r');
    EXPECT_TRUE(clues.CheckRowRange(0, 0, 1));
    EXPECT_FALSE(clues.CheckRowRange(0, 0, 3));
    // The 2 (columns 2-3): before it only column 0 is left, whose free
    // stretch (next to an open filled cell) is 0 < 2.
    EXPECT_TRUE(clues.IsRowRunFixed(*clues.RowClues()[0][1]));
    EXPECT_EQ(clues.LongestRowClue(0), clues.RowClues()[0][1].get());
    LoadPattern({"#.#"});
    EXPECT_EQ(clues.LongestRowClue(0), nullptr) << "a tie has no longest clue";
    LoadPattern({"..#"});
    EXPECT_EQ(clues.LongestRowClue(0), clues.RowClues()[0][0].get());
}

}  // namespace
