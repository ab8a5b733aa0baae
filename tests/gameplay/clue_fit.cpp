// The clue numbers of the game's own levels, drawn with the game's numbers
// file and number font: two-digit numbers on the small cells of the large
// boards would run into their neighbours at the font's own size, so the
// numbers of such a board are drawn smaller; boards with room keep the
// font's size.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
