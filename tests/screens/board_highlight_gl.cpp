// The row and column highlight of a new board in the real game under Xvfb:
// a drag ends on a cell, a new board comes without the pointer moving (the
// next level, a restart after too many errors, the tutorial's next level),
// and the highlight marks the cell under the pointer on the new board, or
// nothing when the pointer is off it, never the last board's drag end.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Globals.h"
#include "engine/core/Results.h"
#include "engine/platform/Input.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#include "tests/screens/play_support.h"

namespace {

// What the highlight shows against what it should show.
struct Look {
    bool visible = false, wanted = false;
    float column = 0, row = 0;            // the bars' x and y
    float wantColumn = 0, wantRow = 0;    // the cell under the pointer
    std::string Describe() const {
        return "visible " + std::to_string(visible) + " at " + std::to_string(column) + "," + std::to_string(row) +
               "; wanted " + std::to_string(wanted) + " at " + std::to_string(wantColumn) + "," +
               std::to_string(wantRow);
    }
    bool Right() const { return visible == wanted && (!wanted || (column == wantColumn && row == wantRow)); }
};

// Main thread: the highlight and the cell of the board under the game's
// own pointer.
Look LookNow() {
    Look look;
    gcGameplay& level = gcTheGame()->Gameplay();
    gcAmbientHighlight& highlight = level.Ambient().Highlight();
    look.visible = highlight.Visible();
    look.column = highlight.VerticalBar().Transform()->position.x;
    look.row = highlight.HorizontalBar().Transform()->position.y;
    if (g_pInput) {
        const gcElement* cell =
            level.Board().CellUnderPointer(float(g_pInput->pointer.x), float(g_pInput->pointer.y));
        look.wanted = cell != nullptr;
        if (cell) {
            look.wantColumn = cell->transform.position.x;
            look.wantRow = cell->transform.position.y;
        }
    }
    return look;
}

using playtest::ToPlay;

bool Running() {
    const gcGameplay& level = gcTheGame()->Gameplay();
    return level.Running() && !level.Finished() && !level.Paused();
}

// Starts the level as the player does: past the tutorial question (no)
// and the level start's play button, whose click moves the pointer while
// the level is paused.
bool StartLevel(KCGameDriver& d, const char* level) {
    bool started = false;
    d.OnMain([&] { started = gcTheGame()->StartLevel(level); });
    if (!started) return false;
    // A tutorial level shows its first step instead of the level start.
    if (std::string(level).rfind("tutorial", 0) == 0) return d.WaitFor(Running);
    const auto asked = [] { return KCGameDriver::FindShown(gcWindowName::TutorialQuestion) != nullptr; };
    if (!d.WaitFor([&] { return asked() || KCGameDriver::FindShown(gcWindowName::GameStart); })) return false;
    bool question = false;
    d.OnMain([&] { question = asked(); });
    if (question && d.WaitShown(gcWindowName::TutorialQuestion))
        d.ClickWidget(gcWindowName::TutorialQuestion, 4);
    if (!d.WaitShown(gcWindowName::GameStart)) return false;
    d.ClickWidget(gcWindowName::GameStart, 1);
    return d.WaitFor(Running);
}

// Three wrong cells of pack01.01's first row lose (the first is the drag);
// "Yes" restarts the level under the pointer that clicked it.
bool LoseAndRestart(KCGameDriver& d) {
    for (const KEL::KS_POINT cell : {KEL::KS_POINT{2, 0}, KEL::KS_POINT{4, 0}}) d.DragCells(cell, cell);
    if (!d.WaitShown(gcWindowName::ConfirmRestartFinish)) return false;
    d.ClickWidget(gcWindowName::ConfirmRestartFinish, 3);
    return d.WaitFor([] { return Running() && gcTheGame()->Gameplay().Errors() == 0; });
}

// Ways a new board comes while the pointer rests where a drag ended, or
// where it went while the level was paused (a window over it).
struct Case {
    const char* name;
    const char* first;           // the level the drag is made on
    KEL::KS_POINT from, to;      // the drag
    KEL::KS_POINT pausedMove;    // a cell of the first board the pointer goes to while paused; x < 0: none
    bool offBoard;               // ... or a place beside the board
    const char* next;            // the level started next; null: lose and restart
};

const Case kCases[] = {
    // A 10 x 10 board after a 5 x 5 one: the cell under the pointer lies
    // elsewhere, so the old place is wrong even though a cell is found.
    {"NextLevelOfAnotherSize", "pack01.01", {0, 2}, {1, 2}, {-1, -1}, false, "pack02.01"},
    // The drag's end lies outside the next board: no highlight at all.
    {"SmallerBoard", "pack02.01", {9, 0}, {9, 9}, {-1, -1}, false, "pack01.02"},
    // The finish window's button is clicked while the won level takes no
    // input; the next tutorial board lies where the last one did, and its
    // first step leaves the border open to moves.
    {"TutorialsNextLevel", "tutorial01.04", {0, 1}, {4, 1}, {0, 4}, false, "tutorial01.02"},
    // The pointer went off the board: the next board marks nothing.
    {"TutorialsNextLevelPointerAside", "tutorial01.04", {0, 1}, {4, 1}, {0, 0}, true, "tutorial01.02"},
    {"RestartAfterTooManyErrors", "pack01.01", {0, 0}, {0, 0}, {-1, -1}, false, nullptr},
};

class BoardHighlight : public KCGameFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(BoardHighlight, ANewBoardMarksTheCellUnderThePointerOrNone) {
    const Case& c = GetParam();
    bool started = false, dragged = false, pointed = true, came = false;
    Look before, after, settled;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        started = StartLevel(d, c.first);
        dragged = d.DragCells(c.from, c.to);
        d.OnMain([&] { before = LookNow(); });
        if (c.pausedMove.x >= 0) {
            float x = 0, y = 0;
            d.OnMain([&] {
                gcTheGame()->OnCommand("gameplay::pause");
                KCGameDriver::CellCentre(c.pausedMove, x, y);
                if (c.offBoard) x -= 200;  // left of the row clues
            });
            d.MoveTo(x, y);
            pointed = d.WaitFor([&] { return g_pInput && g_pInput->pointer == KEL::KS_POINT(int(x), int(y)); });
        }
        came = c.next ? StartLevel(d, c.next) : LoseAndRestart(d);
        d.OnMain([&] { after = LookNow(); });
        // Nothing later moves it while the pointer rests.
        d.Frames(30);
        d.OnMain([&] { settled = LookNow(); });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(started);
    EXPECT_TRUE(dragged);
    EXPECT_TRUE(pointed);
    EXPECT_TRUE(came);
    // The drag's end was marked on the first board.
    EXPECT_TRUE(before.visible && before.Right()) << before.Describe();
    EXPECT_TRUE(after.Right()) << after.Describe();
    EXPECT_TRUE(settled.Right()) << settled.Describe();
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Boards, BoardHighlight, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
