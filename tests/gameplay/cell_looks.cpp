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

struct DrawnQuad {
    float left, top, width, height;
};

class CellLooksTest : public boardtest::DrawingBoardTest {
protected:
    bool LoadGameLevel(const std::string& name) {
        pugi::xml_document doc;
        const std::string path = std::string(VANTOR_SOURCE_DIR) + "/Resources/" + name;
        if (!doc.load_file(path.c_str())) {
            ADD_FAILURE() << "cannot parse " << path;
            return false;
        }
        const pugi::xml_node root = doc.document_element();
        return settings.Load(root.child("settings")) && board->Load(root.child("gElements"));
    }
    // The rectangles of the quads one board render draws.
    std::vector<DrawnQuad> DrawnQuads() {
        std::vector<DrawnQuad> quads;
        for (const KCRecordedDraw& d : RenderBoard()) {
            for (std::size_t q = 0; q + 3 < d.vertices.size(); q += 4) {
                float x0 = d.vertices[q].x, x1 = x0, y0 = d.vertices[q].y, y1 = y0;
                for (std::size_t k = 1; k < 4; ++k) {
                    x0 = std::fmin(x0, d.vertices[q + k].x);
                    x1 = std::fmax(x1, d.vertices[q + k].x);
                    y0 = std::fmin(y0, d.vertices[q + k].y);
                    y1 = std::fmax(y1, d.vertices[q + k].y);
                }
                quads.push_back({x0, y0, x1 - x0, y1 - y0});
            }
        }
        return quads;
    }
    // The quad drawn over a cell (centred on it), or a failure.
    static DrawnQuad QuadOver(const std::vector<DrawnQuad>& quads, const gcElement* cell, const char* what) {
        for (const DrawnQuad& q : quads) {
            if (std::fabs(q.left + q.width / 2 - cell->transform.position.x) < 0.5f &&
                std::fabs(q.top + q.height / 2 - cell->transform.position.y) < 0.5f)
                return q;
        }
        ADD_FAILURE() << "nothing drawn over the " << what << " cell " << cell->column << "," << cell->row;
        return {0, 0, 0, 0};
    }
    static void ExpectInside(const DrawnQuad& q, const gcElement* cell, const char* what) {
        EXPECT_FLOAT_EQ(q.width, static_cast<float>(cell->width)) << what;
        EXPECT_FLOAT_EQ(q.height, static_cast<float>(cell->height)) << what;
        EXPECT_GE(q.left, cell->left - 0.01f) << what;
        EXPECT_GE(q.top, cell->top - 0.01f) << what;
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
        MakeBoard();
        ASSERT_TRUE(LoadGameLevel(pack.level));
        ASSERT_EQ(settings.cellWidth, pack.cell);
        board->LoadResources(nullptr);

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

        std::vector<DrawnQuad> quads = DrawnQuads();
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
            quads = DrawnQuads();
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
