// What the board draws, on the recording device: opened cells show the look
// of their true content, selected cells their selection sprite, crossed
// numbers their mark; closed cells draw nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/FontRegistry.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "tests/gameplay/BoardTestSupport.h"

namespace {

class BoardDrawTest : public boardtest::DrawingBoardTest {
protected:
    void SetUp() override {
        DrawingBoardTest::SetUp();
        ASSERT_TRUE(LoadLevel("heart_5x5.xml"));
        board->LoadResources(nullptr);
    }
    // Centres of the quads drawn by one board render.
    std::vector<KEL::KS_VECTOR2> DrawnQuads() {
        dev->draws.clear();
        board->Render();
        render->Flush();
        std::vector<KEL::KS_VECTOR2> centres;
        for (const KCRecordedDraw& d : dev->draws) {
            for (std::size_t q = 0; q + 3 < d.vertices.size(); q += 4) {
                float x = 0, y = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    // The recording keeps vertices in world (canvas) space.
                    x += d.vertices[q + k].x / 4;
                    y += d.vertices[q + k].y / 4;
                }
                centres.emplace_back(std::round(x), std::round(y));
            }
        }
        return centres;
    }
    KEL::KS_VECTOR2 RoundedCentre(int column, int row) {
        const KEL::KS_VECTOR2 c = Centre(column, row);
        return KEL::KS_VECTOR2(std::round(c.x), std::round(c.y));
    }

    // Registers "clues", a font with the ten digits, 6 x 10 pixels each, on
    // the default texture, with its own hot spot top-left (0).
    KCBitmapFont* AddDigitFont(KCFontRegistry& fonts) {
        pugi::xml_document bm;
        pugi::xml_node root = bm.append_child("font");
        root.append_child("common").append_attribute("lineHeight") = 10;
        pugi::xml_node chars = root.append_child("chars");
        for (int d = 0; d < 10; ++d) {
            pugi::xml_node ch = chars.append_child("char");
            ch.append_attribute("id") = 48 + d;
            ch.append_attribute("x") = 6 * d;
            ch.append_attribute("width") = 6;
            ch.append_attribute("height") = 10;
            ch.append_attribute("xadvance") = 6;
        }
        fonts.fonts["clues"] = std::make_unique<KCBitmapFont>();
        KCBitmapFont* font = fonts.fonts["clues"].get();
        if (!font->LoadNode(root, render->GetDefaultTexture(), 600)) return nullptr;
        font->hotSpot = 0;
        return font;
    }
    // Glyph quads (6 pixels wide, on the default texture) drawn by one board
    // render: their centres and colours.
    std::vector<std::pair<KEL::KS_VECTOR2, uint32_t>> DrawnGlyphs() {
        dev->draws.clear();
        board->Render();
        render->Flush();
        std::vector<std::pair<KEL::KS_VECTOR2, uint32_t>> glyphs;
        for (const KCRecordedDraw& d : dev->draws) {
            if (d.texture != render->GetDefaultTexture()) continue;
            for (std::size_t q = 0; q + 3 < d.vertices.size(); q += 4) {
                if (d.vertices[q + 2].x - d.vertices[q].x != 6.0f) continue;
                const float cx = (d.vertices[q].x + d.vertices[q + 2].x) / 2;
                const float cy = (d.vertices[q].y + d.vertices[q + 2].y) / 2;
                glyphs.emplace_back(KEL::KS_VECTOR2(std::round(cx), std::round(cy)), d.vertices[q].color);
            }
        }
        return glyphs;
    }
};

TEST_F(BoardDrawTest, ClosedCellsDrawNothingAndOpenedOnesTheirLook) {
    EXPECT_TRUE(DrawnQuads().empty());
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {Cell(1, 1), Cell(0, 0)}, GEElement::Square, &bus)));
    EXPECT_TRUE(DrawnQuads().empty()) << "pending cells are still closed";
    RunUpdates(1);
    ASSERT_TRUE(Cell(0, 0)->opened);
    EXPECT_EQ(DrawnQuads(), (std::vector<KEL::KS_VECTOR2>{RoundedCentre(0, 0), RoundedCentre(1, 1)}));
    EXPECT_TRUE(Cell(1, 1)->square.playing);
    EXPECT_TRUE(Cell(0, 0)->cross.playing) << "the empty cell shows the cross look";
    // After undo the cells are closed again and draw nothing.
    ASSERT_TRUE(board->Undo());
    EXPECT_TRUE(DrawnQuads().empty());
}

TEST_F(BoardDrawTest, SelectedCellsShowTheSelectionSpriteAndCrossedNumbersTheirMark) {
    const KEL::KS_VECTOR2 a = Centre(0, 4), b = Centre(4, 4);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Cross, a.x, a.y));
    board->OnPointerMoveTo(GEElement::Cross, b.x, b.y);
    std::vector<KEL::KS_VECTOR2> expected;
    for (int c = 0; c < 5; ++c) expected.push_back(RoundedCentre(c, 4));
    EXPECT_EQ(DrawnQuads(), expected);
    board->ResetSelection(true);

    // Row 4 is ..#..: opening its filled cell completes the row, so its
    // number is crossed and its mark drawn (with the cell's own look).
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {Cell(2, 4)}, GEElement::Square, &bus)));
    RunUpdates(1);
    const gcClueNumber& clue = *board->Clues().RowClues()[4][0];
    ASSERT_TRUE(clue.crossed);
    const std::vector<KEL::KS_VECTOR2> drawn = DrawnQuads();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], RoundedCentre(2, 4));
}

TEST_F(BoardDrawTest, NumbersAreDrawnInTheirColourAndCrossedOnesInTheCrossedColour) {
    KCFontRegistry fonts;
    KCBitmapFont* font = AddDigitFont(fonts);
    ASSERT_NE(font, nullptr);
    board->LoadResources(&fonts);
    ASSERT_EQ(board->RowNumbers().font, font);

    // Colours of the one-digit numbers drawn at a place.
    auto colourAt = [&](float x, float y) -> uint32_t {
        dev->draws.clear();
        board->Render();
        render->Flush();
        for (const KCRecordedDraw& d : dev->draws) {
            if (d.texture != render->GetDefaultTexture()) continue;
            for (std::size_t q = 0; q + 3 < d.vertices.size(); q += 4) {
                // Centred on the place: the font's hot spot is 4 for the call.
                const float cx = (d.vertices[q].x + d.vertices[q + 2].x) / 2;
                const float cy = (d.vertices[q].y + d.vertices[q + 2].y) / 2;
                if (std::fabs(cx - x) < 0.5f && std::fabs(cy - y) < 0.5f && d.vertices[q + 2].x - d.vertices[q].x == 6.0f)
                    return d.vertices[q].color;
            }
        }
        return 0;
    };
    const gcClueNumber& clue = *board->Clues().RowClues()[4][0];  // the 1 of row 4
    EXPECT_EQ(colourAt(clue.placeX, clue.placeY), 0xFFFFCC00u);
    ASSERT_TRUE(board->History().Push(new gcCommand_Open(0.0f, {Cell(2, 4)}, GEElement::Square, &bus)));
    RunUpdates(1);
    ASSERT_TRUE(clue.crossed);
    EXPECT_EQ(colourAt(clue.placeX, clue.placeY), 0xFF808080u);
    EXPECT_EQ(font->hotSpot, 0) << "the font's own hot spot is restored";
}

TEST_F(BoardDrawTest, ARunOfTwoOrMoreCellsShowsEachCellsPlaceInTheSelectedStyle) {
    KCFontRegistry fonts;
    KCBitmapFont* font = AddDigitFont(fonts);
    ASSERT_NE(font, nullptr);
    font->color = 0xFF000000u;
    settings.fontSelected.font = font;
    settings.fontSelected.color = 0xFF00FF00u;
    settings.fontSelected.hotSpot = 4;  // centred on the cell

    // A single selected cell shows no number.
    const KEL::KS_VECTOR2 a = Centre(1, 3), b = Centre(3, 3);
    ASSERT_TRUE(board->BeginSelectionAtPointer(GEElement::Square, a.x, a.y));
    EXPECT_TRUE(DrawnGlyphs().empty());
    // Three cells: 1 on the anchor up to 3, in the style's colour.
    board->OnPointerMoveTo(GEElement::Square, b.x, b.y);
    std::vector<std::pair<KEL::KS_VECTOR2, uint32_t>> expected;
    for (int c = 1; c <= 3; ++c) expected.emplace_back(RoundedCentre(c, 3), 0xFF00FF00u);
    EXPECT_EQ(DrawnGlyphs(), expected);
    EXPECT_EQ(font->color, 0xFF000000u) << "the font's own colour is restored";
    EXPECT_EQ(font->hotSpot, 0) << "the font's own hot spot is restored";
}

}  // namespace
