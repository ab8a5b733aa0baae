// The cell looks come as one set of 40-pixel pictures for every board; each
// cell draws them at its own size, so on the small cells of the large packs
// they stay inside their cells and on the big cells of the first pack they
// fill them. The boards are the game's own first level of every pack.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/gameplay/BoardTestSupport.h"

namespace {

class CellLooksTest : public boardtest::DrawingBoardTest {
protected:
    // The quad drawn over a cell (centred on it), or a failure.
    static Box QuadOver(const std::vector<Box>& quads, const gcElement* cell, const char* what) {
        for (const Box& q : quads) {
            if (std::fabs((q.x0 + q.x1) / 2 - cell->transform.position.x) < 0.5f &&
                std::fabs((q.y0 + q.y1) / 2 - cell->transform.position.y) < 0.5f)
                return q;
        }
        ADD_FAILURE() << "nothing drawn over the " << what << " cell " << cell->column << "," << cell->row;
        return {0, 0, 0, 0};
    }
    static void ExpectInside(const Box& q, const gcElement* cell, const char* what) {
        EXPECT_FLOAT_EQ(q.Width(), static_cast<float>(cell->width)) << what;
        EXPECT_FLOAT_EQ(q.Height(), static_cast<float>(cell->height)) << what;
        EXPECT_GE(q.x0, cell->left - 0.01f) << what;
        EXPECT_GE(q.y0, cell->top - 0.01f) << what;
    }
};

TEST_F(CellLooksTest, EveryLookIsDrawnAtTheCellSizeOfEachPack) {
    // The first and last packs have the largest and the smallest cells.
    const struct {
        const char* level;
        int cell;
    } packs[] = {
        {"pack01/01.xml", 48}, {"pack02/01.xml", 40}, {"pack03/01.xml", 34},
        {"pack04/01.xml", 25}, {"tutorial01/01.xml", 48},
    };
    settings.animations["end_level"] = boardtest::MakeAnimation(6, 12.0f, false);
    for (const auto& pack : packs) {
        SCOPED_TRACE(pack.level);
        ASSERT_TRUE(LoadGameLevel(pack.level));
        ASSERT_EQ(settings.cellWidth, pack.cell);

        const std::vector<gcElement*>& all = board->List(gcProcess::AllCells);
        gcElement* filled = board->List(gcProcess::FilledCells).at(0);
        gcElement* empty = nullptr;
        for (gcElement* c : all)
            if (!c->IsFilled() && !empty) empty = c;
        ASSERT_NE(empty, nullptr);
        ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {filled}, GEElement::Square, &bus)));
        ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {empty}, GEElement::Cross, &bus)));
        RunUpdates(2);
        ASSERT_TRUE(filled->opened && empty->opened);
        gcElement* flashed = all.back();
        flashed->PlayEffect(*settings.FindAnimation("end_level"));

        std::vector<Box> quads = RenderedBoxes();
        ExpectInside(QuadOver(quads, filled, "square"), filled, "square look");
        ExpectInside(QuadOver(quads, empty, "cross"), empty, "cross look");
        ExpectInside(QuadOver(quads, flashed, "effect"), flashed, "board effect");

        // A selected closed cell's sprite, with either tool.
        gcElement* selected = nullptr;
        for (gcElement* c : all)
            if (!c->opened && c != flashed && !selected) selected = c;
        ASSERT_NE(selected, nullptr);
        for (int32_t tool : {GEElement::Square, GEElement::Cross}) {
            ASSERT_TRUE(board->BeginSelectionAtPointer(tool, selected->transform.position.x,
                                                       selected->transform.position.y));
            quads = RenderedBoxes();
            board->ResetSelection(true);
            ExpectInside(QuadOver(quads, selected, "selected"), selected, "selection sprite");
        }

        // A look released with the level's resources and loaded again keeps
        // the cell's size.
        board->ReleaseResources();
        board->LoadResources(nullptr);
        EXPECT_FLOAT_EQ(filled->square.width, static_cast<float>(pack.cell));
        EXPECT_FLOAT_EQ(empty->cross.height, static_cast<float>(pack.cell));
    }
}

}  // namespace
