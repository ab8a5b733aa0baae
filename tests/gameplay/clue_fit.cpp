// The clue numbers of the game's own levels, drawn with the game's numbers
// file and number font: two-digit numbers on the small cells of the large
// boards would run into their neighbours at the font's own size, so the
// numbers of such a board are drawn smaller; boards with room keep the
// font's size. At every cell size the packs use, each number's digits stand
// on the middle of their row or column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/FontRegistry.h"
#include "tests/gameplay/BoardTestSupport.h"

namespace {

class ClueFitTest : public boardtest::DrawingBoardTest {
protected:
    void SetUp() override {
        DrawingBoardTest::SetUp();
        numbersFile = "../../../Resources/data/share/level/level_numbers.xml";
        pugi::xml_document bm;
        const std::string path = std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/font/font_numbers.xml";
        ASSERT_TRUE(bm.load_file(path.c_str()));
        fonts.fonts["font_numbers"] = std::make_unique<KCBitmapFont>();
        font = fonts.fonts["font_numbers"].get();
        ASSERT_TRUE(font->LoadNode(bm.document_element(), render->GetDefaultTexture(), 600));
        for (const auto& [code, glyph] : font->Glyphs())
            if (code >= u'0' && code <= u'9') glyphHeight = std::max(glyphHeight, float(glyph.height));
    }

    KCFontRegistry fonts;
    KCBitmapFont* font = nullptr;
    float glyphHeight = 0.0f;  // of the tallest digit
};

TEST_F(ClueFitTest, NoTwoNumbersOfAGameLevelTouchAndRoomyBoardsKeepTheFontSize) {
    const struct {
        const char* level;
        bool fontSize;  // drawn at the font's own size
    } levels[] = {
        {"pack01/01.xml", true}, {"pack02/01.xml", true}, {"pack03/01.xml", false},
        {"pack04/01.xml", false}, {"pack04/02.xml", false}, {"tutorial01/01.xml", true},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        ASSERT_TRUE(LoadGameLevel(level.level, &fonts));
        for (const gcClueLines* side : {&board->Clues().RowClues(), &board->Clues().ColumnClues()})
            for (const gcClueLine& line : *side)
                for (const auto& clue : line) ASSERT_FALSE(clue->crossed) << "only numbers are drawn";

        const std::vector<Box> boxes = RenderedBoxes();
        ASSERT_FALSE(boxes.empty());
        float tallest = 0.0f;
        int touching = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            tallest = std::max(tallest, boxes[i].Height());
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                // The digits of one number may share a pixel column.
                const float dx = std::min(boxes[i].x1, boxes[j].x1) - std::max(boxes[i].x0, boxes[j].x0);
                const float dy = std::min(boxes[i].y1, boxes[j].y1) - std::max(boxes[i].y0, boxes[j].y0);
                if (dx > 1.0f && dy > 1.0f) ++touching;
            }
        }
        EXPECT_EQ(touching, 0);
        if (level.fontSize)
            EXPECT_FLOAT_EQ(tallest, glyphHeight);
        else
            EXPECT_LT(tallest, glyphHeight);
        EXPECT_FLOAT_EQ(font->transform.scale.x, 1.0f) << "the shared font keeps its own size";
    }
}

TEST_F(ClueFitTest, EveryNumberIsCentredOnItsRowOrColumnAtEveryCellSize) {
    const struct {
        const char* level;
        int cell;
    } levels[] = {
        {"pack01/01.xml", 48}, {"pack02/01.xml", 40}, {"pack03/01.xml", 34}, {"pack04/01.xml", 25},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        ASSERT_TRUE(LoadGameLevel(level.level, &fonts));
        ASSERT_EQ(settings.cellWidth, level.cell);
        ASSERT_EQ(settings.cellHeight, level.cell);
        // The row side is drawn first, line by line, then the column side;
        // the renderer batches the digits, so a number is as many quads as
        // it has digits.
        struct Expected {
            bool row;
            int line;
            std::size_t digits;
            float middle;  // of the line, across it
        };
        std::vector<Expected> expected;
        std::size_t digits = 0;
        for (const bool row : {true, false}) {
            const gcClueLines& side = row ? board->Clues().RowClues() : board->Clues().ColumnClues();
            for (std::size_t l = 0; l < side.size(); ++l) {
                const gcElement* first = row ? Cell(0, static_cast<int>(l)) : Cell(static_cast<int>(l), 0);
                for (const auto& clue : side[l]) {
                    expected.push_back({row, static_cast<int>(l), std::to_string(clue->length).size(),
                                        row ? first->transform.position.y : first->transform.position.x});
                    digits += expected.back().digits;
                }
            }
        }
        std::vector<KEL::KS_VERTEX> quads;
        for (const KCRecordedDraw& d : RenderBoard()) quads.insert(quads.end(), d.vertices.begin(), d.vertices.end());
        ASSERT_EQ(quads.size(), 4 * digits);
        float worst = 0.0f;
        std::size_t next = 0;
        for (const Expected& e : expected) {
            float lo = 1e9f, hi = -1e9f, reach = -1e9f;
            for (std::size_t k = 0; k < 4 * e.digits; ++k, ++next) {
                const KEL::KS_VERTEX& p = quads[next];
                lo = std::min(lo, e.row ? p.y : p.x);
                hi = std::max(hi, e.row ? p.y : p.x);
                reach = std::max(reach, e.row ? p.x : p.y);  // towards the board
            }
            const float off = (lo + hi) / 2.0f - e.middle;
            worst = std::max(worst, std::fabs(off));
            const char* side = e.row ? "row " : "column ";
            EXPECT_LE(std::fabs(off), 2.0f) << side << e.line << ": the digits' middle is " << off << " px off";
            EXPECT_LT(reach, e.row ? Cell(0, 0)->left : Cell(0, 0)->top) << side << e.line << " runs onto the board";
        }
        std::printf("%s (%d-px cells): digits at most %.1f px off their lines\n", level.level, level.cell, worst);
    }
}

}  // namespace
