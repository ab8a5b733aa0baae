// Bitmap fonts: BMFont XML reading, layout (advance, kerning, line height,
// anchors, wide texts), literal and formatted texts, long texts in several
// batches; and the per-glyph widget font.
#include <pugixml.hpp>

#include "engine/graphics/BitmapFont.h"
#include "engine/graphics/GuiFont.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// Glyphs: A 65 (advance 10), B 66 (11), V 86 (9), space (5), % 37 (12),
// 5 53 and 0 48 (8), Cyrillic Zhe 1046 (14), a CJK glyph 20013 (16, above the
// low-code table). Kerning A->V -2 (signed, after an earlier A->V pair it
// replaces), V->V -1, one pair to a glyph that is missing, a duplicate id for
// B that replaces the first.
const char* const kFontXml = R"(<?xml version="1.0"?>
<font>
  <info face="Test Sans" size="20"/>
  <common lineHeight="20" base="16" scaleW="128" scaleH="64" pages="1"/>
  <pages><page id="0" file="test.png"/></pages>
  <chars count="9">
    <char id="65" x="0" y="0" width="8" height="12" xoffset="1" yoffset="2" xadvance="10"/>
    <char id="66" x="99" y="0" width="1" height="1" xoffset="0" yoffset="0" xadvance="99"/>
    <char id="66" x="16" y="0" width="9" height="12" xoffset="1" yoffset="2" xadvance="11"/>
    <char id="86" x="32" y="0" width="8" height="12" xoffset="0" yoffset="2" xadvance="9"/>
    <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="16" xadvance="5"/>
    <char id="37" x="48" y="0" width="10" height="12" xoffset="1" yoffset="2" xadvance="12"/>
    <char id="53" x="64" y="0" width="6" height="12" xoffset="1" yoffset="2" xadvance="8"/>
    <char id="48" x="80" y="0" width="6" height="12" xoffset="1" yoffset="2" xadvance="8"/>
    <char id="1046" x="0" y="32" width="12" height="12" xoffset="1" yoffset="-3" xadvance="14"/>
    <char id="20013" x="32" y="32" width="16" height="16" xoffset="0" yoffset="0" xadvance="16"/>
  </chars>
  <kernings count="4">
    <kerning first="86" second="86" amount="-1"/>
    <kerning first="65" second="86" amount="-7"/>
    <kerning first="65" second="86" amount="-2"/>
    <kerning first="65" second="90" amount="-4"/>
  </kernings>
</font>)";

class FontTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        page = render->CreateTexture(128, 64);
        ASSERT_TRUE(doc.load_string(kFontXml));
        ASSERT_TRUE(font.Load(&doc, page, 16));
    }
    // Vertex 0 (x, y) of every quad of one draw call's worth of text.
    std::vector<std::pair<float, float>> Quads(const std::u16string& text, float x = 0, float y = 0) {
        font.DrawText(x, y, text);
        std::vector<std::pair<float, float>> out;
        for (auto& d : TakeDraws())
            for (size_t i = 0; i < d.vertices.size(); i += 4) out.emplace_back(d.vertices[i].x, d.vertices[i].y);
        return out;
    }
    KCTexture* page = nullptr;
    pugi::xml_document doc;
    KCBitmapFont font;
};

TEST_F(FontTest, ReadsTheBmFontXml) {
    EXPECT_EQ(font.face, "Test Sans");
    EXPECT_EQ(font.lineHeight, 20u);
    EXPECT_EQ(font.base, 16u);
    EXPECT_EQ(font.scaleW, 128u);
    EXPECT_EQ(font.Glyphs().size(), 9u);
    const KCBitmapGlyph* b = font.FindGlyph('B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->xAdvance, 11);  // the later id replaced the earlier
    EXPECT_FLOAT_EQ(b->u0, 16.0f / 128);
    EXPECT_FLOAT_EQ(b->u1, 25.0f / 128);
    EXPECT_FLOAT_EQ(b->v1, 12.0f / 64);
    EXPECT_EQ(font.FindGlyph(1046)->yOffset, -3);
    EXPECT_EQ(font.FindGlyph('V')->Kerning('A'), -2);
    EXPECT_EQ(font.FindGlyph('V')->Kerning('V'), -1);
    EXPECT_EQ(font.FindGlyph('V')->Kerning('B'), 0);
    EXPECT_EQ(font.Table()->Kernings().size(), 2u);
    EXPECT_EQ(font.FindGlyph(20013)->xAdvance, 16);
    EXPECT_EQ(font.FindGlyph('Z'), nullptr);

    // Without a page size the texture's own size stands in (no division by 0).
    pugi::xml_document noScale;
    ASSERT_TRUE(noScale.load_string("<font><chars><char id='65' x='64' y='32' width='8' height='8'/></chars></font>"));
    KCBitmapFont unscaled;
    ASSERT_TRUE(unscaled.Load(&noScale, page, 4));
    EXPECT_FLOAT_EQ(unscaled.FindGlyph('A')->u0, 0.5f);
    EXPECT_FLOAT_EQ(unscaled.FindGlyph('A')->v1, 40.0f / 64);

    KCBitmapFont other;
    EXPECT_FALSE(other.Load(nullptr, page, 10));
    EXPECT_FALSE(other.Load(&doc, nullptr, 10));
    EXPECT_FALSE(other.loaded);
}

TEST_F(FontTest, AnchorsAlignTheTextBlock) {
    // "AB": width 21, one line of 20.
    struct Case {
        int hotSpot;
        float x, y;  // vertex 0 of the A quad (x offset 1, y offset 2)
    } cases[] = {{0, 1, 2}, {1, -10.5f + 1, 2}, {2, -21 + 1, 2}, {3, 1, -10 + 2}, {4, -10.5f + 1, -10 + 2},
                 {5, -21 + 1, -10 + 2}, {6, 1, -20 + 2}, {7, -10.5f + 1, -20 + 2}, {8, -21 + 1, -20 + 2}};
    for (const Case& c : cases) {
        font.hotSpot = c.hotSpot;
        auto q = Quads(u"AB", 100, 50);
        ASSERT_EQ(q.size(), 2u) << c.hotSpot;
        EXPECT_FLOAT_EQ(q[0].first, 100 + c.x) << c.hotSpot;
        EXPECT_FLOAT_EQ(q[0].second, 50 + c.y) << c.hotSpot;
        EXPECT_FLOAT_EQ(q[1].first, 100 + c.x + 10) << c.hotSpot;  // B after A's advance
    }
}

TEST_F(FontTest, LinesAreCentredOneByOneAndTheBlockByItsHeight) {
    font.hotSpot = 3;
    auto left = Quads(u"AB\nA\nB");
    ASSERT_EQ(left.size(), 4u);
    EXPECT_FLOAT_EQ(left[0].second, -30 + 2);  // up by 1.5 line heights
    EXPECT_FLOAT_EQ(left[2].second, -10 + 2);
    EXPECT_FLOAT_EQ(left[3].second, 10 + 2);
    font.hotSpot = 4;
    auto mid = Quads(u"AB\nA\nB");
    EXPECT_FLOAT_EQ(mid[0].first, -10.5f + 1);
    EXPECT_FLOAT_EQ(mid[2].first, -5 + 1);
    EXPECT_FLOAT_EQ(mid[3].first, -5.5f + 1);
    EXPECT_EQ(font.LineWidth(u"AB\nA"), 21u);
}

TEST_F(FontTest, KerningMissingGlyphsAndWideTexts) {
    font.hotSpot = 0;
    // The V after an A moves 2 px left, and so does the pen: the A after it
    // follows the V by the V's advance, with no gap, and the line is 2 px
    // narrower than the advances alone.
    auto kern = Quads(u"AVA");
    ASSERT_EQ(kern.size(), 3u);
    EXPECT_FLOAT_EQ(kern[1].first, 10 - 2);
    EXPECT_FLOAT_EQ(kern[2].first, 10 - 2 + 9 + 1);
    EXPECT_EQ(font.LineWidth(u"AVA"), 27u);
    // Centred, the pen's travel is centred: the block runs from -13.5 to 13.5.
    font.hotSpot = 4;
    auto centred = Quads(u"AVA");
    ASSERT_EQ(centred.size(), 3u);
    EXPECT_FLOAT_EQ(centred[0].first, -13.5f + 1);
    EXPECT_FLOAT_EQ(centred[2].first + 10 - 1, 13.5f);  // the last A's advance ends the line
    // A pair does not span a line feed: the V starting the second line is
    // not kerned, and each line is centred by its own width.
    auto lines = Quads(u"AV\nVA");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FLOAT_EQ(lines[1].first, -8.5f + 10 - 2);
    EXPECT_FLOAT_EQ(lines[2].first, -9.5f);
    font.hotSpot = 0;
    // An unknown character draws nothing and does not advance; the kerning
    // pair still sees the A before it (the previous character is kept).
    auto skip = Quads(u"AZV");
    ASSERT_EQ(skip.size(), 2u);
    EXPECT_FLOAT_EQ(skip[1].first, 10 - 2);
    EXPECT_EQ(font.LineWidth(u"AZV"), 17u);
    auto wide = Quads(u"\u0416\u4E2DA");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_FLOAT_EQ(wide[0].second, -3);
    EXPECT_FLOAT_EQ(wide[2].first, 14 + 16 + 1);
    EXPECT_EQ(font.LineWidth(u"\u0416\u4E2DZ"), 30u);
}

TEST_F(FontTest, TheShippedFontsKernWithoutAGapAfterThePair) {
    // Words the game shows with kerned pairs in them: each letter after a
    // pair keeps its own advance from the kerned letter, and a centred word
    // is centred by the width the pen really travels.
    const char16_t* const words[] = {u"Too many errors!", u"Type your name", u"Tutorial", u"Your money"};
    for (const char* name : {"font_main", "font_bold", "font_big", "font_small"}) {
        SCOPED_TRACE(name);
        pugi::xml_document bm;
        const std::string path = std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/font/" + name + ".xml";
        ASSERT_TRUE(bm.load_file(path.c_str()));
        KCBitmapFont shipped;
        ASSERT_TRUE(shipped.LoadNode(bm.document_element(), page, 64));
        int kernedWords = 0;
        for (const char16_t* word : words) {
            const std::u16string text(word);
            shipped.hotSpot = 4;
            shipped.DrawText(0, 0, text);
            std::vector<float> left;  // vertex 0 x of every quad
            for (auto& d : TakeDraws())
                for (size_t i = 0; i < d.vertices.size(); i += 4) left.push_back(d.vertices[i].x);
            ASSERT_EQ(left.size(), text.size());
            int32_t travel = 0, kerning = 0;
            for (size_t i = 0; i < text.size(); ++i) {
                const KCBitmapGlyph* g = shipped.FindGlyph(text[i]);
                ASSERT_NE(g, nullptr);
                const int32_t k = i ? g->Kerning(text[i - 1]) : 0;
                kerning += k != 0;
                travel += k + g->xAdvance;
                if (i == 0) continue;
                const KCBitmapGlyph* before = shipped.FindGlyph(text[i - 1]);
                EXPECT_FLOAT_EQ(left[i] - g->xOffset, left[i - 1] - before->xOffset + before->xAdvance + k)
                    << "before letter " << i;
            }
            kernedWords += kerning > 0;
            EXPECT_EQ(shipped.LineWidth(text), static_cast<uint32_t>(travel));
            EXPECT_FLOAT_EQ(left[0] - shipped.FindGlyph(text[0])->xOffset, -static_cast<float>(travel) / 2);
        }
        EXPECT_GT(kernedWords, 0) << "these words have kerned pairs in the font";
    }
}

TEST_F(FontTest, DrawWritesColourTextureAndOneBatch) {
    font.hotSpot = 0;
    font.color = 0x80FF0000u;
    KS_TRANSFORM3 parent;
    parent.position = KS_VECTOR3(300, 200, 0);
    font.parentTransform = &parent;
    font.DrawText(10, 20, u"BAV");
    auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, page);
    EXPECT_EQ(draws[0].primitiveCount, 6);
    for (const KS_VERTEX& v : draws[0].vertices) EXPECT_EQ(v.color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 311);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 222);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].u, 25.0f / 128);
}

TEST_F(FontTest, LiteralTextsKeepPercentSignsAndTemplatesTakeArguments) {
    font.hotSpot = 0;
    EXPECT_EQ(Quads(u"50%").size(), 3u);
    EXPECT_EQ(Quads(u"%d%%").size(), 3u);  // drawn as it is: %, d (no glyph), %, %
    font.Draw(0, 0, u"%d%%", 50);
    size_t quads = 0;
    for (auto& d : TakeDraws()) quads += d.vertices.size() / 4;
    EXPECT_EQ(quads, 3u);
    font.Draw(0, 0, u"%d%s");  // a template without its arguments draws what it can
    EXPECT_TRUE(TakeDraws().empty());
}

TEST_F(FontTest, TextsLongerThanTheReservedSizeDrawNothingUntilReservedAgain) {
    const std::u16string text(17, u'A');
    EXPECT_TRUE(Quads(text).empty());
    font.Draw(0, 0, u"%s", text);
    EXPECT_TRUE(TakeDraws().empty());
    font.Reserve(17);
    EXPECT_EQ(Quads(text).size(), 17u);
}

TEST_F(FontTest, TextsLongerThanTheVertexBufferGoInSeveralBatches) {
    const int n = 5000;  // 20000 vertices, more than the renderer's 8192
    font.Reserve(n);
    font.DrawText(0, 0, std::u16string(n, u'B'));
    auto draws = TakeDraws();
    ASSERT_GE(draws.size(), 3u);
    long long triangles = 0;
    for (auto& d : draws) {
        EXPECT_LE(d.vertices.size(), size_t(KCRender::kVertexCapacity));
        triangles += d.primitiveCount;
    }
    EXPECT_EQ(triangles, 2LL * n);
    EXPECT_FLOAT_EQ(draws.back().vertices.back().x, font.AlignX(std::u16string(n, u'B')) + 11.0f * (n - 1) + 1);
}

TEST_F(FontTest, AnUnloadedFontDrawsNothing) {
    font.hotSpot = 8;
    font.color = 1;
    font.Unload();
    EXPECT_EQ(font.hotSpot, 4);
    EXPECT_EQ(font.color, 0xFFFFFFFFu);
    EXPECT_EQ(font.LineWidth(u"AB"), 0u);
    EXPECT_TRUE(Quads(u"AB").empty());
    KCBitmapFont fresh;
    fresh.DrawText(0, 0, u"AB");
    fresh.Draw(0, 0, u"%d", 5);
    EXPECT_TRUE(TakeDraws().empty());
}

TEST_F(FontTest, GuiFontDrawsGlyphByGlyphWithSpacingGapAndFallback) {
    KCGuiFont gui(doc.document_element(), page);
    EXPECT_EQ(gui.glyphCount, 10);
    EXPECT_EQ(gui.lineHeight, 20);
    EXPECT_EQ(gui.Advance('A'), 10);
    EXPECT_EQ(gui.Advance('Z'), 0);
    EXPECT_EQ(gui.DrawChar('Z', 0, 0), 0);  // no glyph and no '?'
    EXPECT_TRUE(TakeDraws().empty());

    gui.letterSpacing = 2;
    gui.extraLineGap = 4;
    gui.Draw(100, 50, u"AB\nV");
    std::vector<KS_VERTEX> v;
    for (auto& d : TakeDraws()) v.insert(v.end(), d.vertices.begin(), d.vertices.end());
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].x, 101);
    EXPECT_FLOAT_EQ(v[0].y, 52);
    EXPECT_FLOAT_EQ(v[4].x, 100 + 10 + 2 + 1);  // advance + spacing
    EXPECT_FLOAT_EQ(v[8].y, 50 + 24 + 2);        // line height + gap
    EXPECT_EQ(gui.LineWidth(u"AB"), 25);
    gui.alignment = 4;
    EXPECT_EQ(gui.AlignX(u"AB", 2), -12);
    EXPECT_EQ(gui.AlignY(u"A\nB", 3), -20);

    pugi::xml_document withQuestion;
    ASSERT_TRUE(withQuestion.load_string(
        "<font><common lineHeight='10'/><chars><char id='63' width='5' height='5' xadvance='6'/></chars></font>"));
    KCGuiFont q(withQuestion.document_element(), page);
    EXPECT_EQ(q.DrawChar('Z', 0, 0), 6);
    EXPECT_EQ(TakeDraws().size(), 1u);

    pugi::xml_document empty;
    ASSERT_TRUE(empty.load_string("<font/>"));
    KCGuiFont none(empty.document_element(), page);
    EXPECT_EQ(none.Load(empty.document_element(), page), -1);
    EXPECT_EQ(none.DrawChar('A', 0, 0), 0);
}

}  // namespace
