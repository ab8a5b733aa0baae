// Damaged BMFont and sprite files: truncated documents, missing attributes,
// huge or negative numbers. The readers keep what they can, never read or
// write past a buffer and never compute with an overflowing number; every
// text they lay out stays inside the font's own buffers.
#include <cmath>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/BitmapFont.h"
#include "engine/graphics/GuiFont.h"
#include "engine/graphics/Sprite.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

class MalformedTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        page = render->CreateTexture(64, 64);
        gfxtest::WritePngResource("sheet.png", 64, 32, 0xFF808080u);
        MountMain();
    }
    void TearDown() override {
        // The frame step is global and the sprite test changes it. Resetting it here also covers a
        // test that stops at a failed assertion.
        g_EngineHooks.frameStep.store(0.0f);
        GraphicsTest::TearDown();
    }
    // pugixml keeps the part of a truncated document it read; the readers
    // are handed that part too.
    pugi::xml_node Parse(const std::string& xml) {
        // The returned node points into doc, so it is valid until the next Parse. An empty text
        // gives a null node, which the readers must take as well.
        doc.reset();
        doc.load_string(xml.c_str());
        return doc.document_element();
    }
    // Takes the collected draws away, so each call counts what was drawn since the last take, at
    // four vertices a quad.
    size_t DrawnQuads() {
        size_t quads = 0;
        for (auto& d : TakeDraws()) quads += d.vertices.size() / 4;
        return quads;
    }
    KCTexture* page = nullptr;
    pugi::xml_document doc;
};

// The widget font test picks the first two entries by index and expects no glyphs from them, so
// new cases belong further down.
const char* const kBadFonts[] = {
    "",
    "<font",
    "<font><common lineHeight='20' scaleW='64' scaleH='64'/><chars><char id='65' x='1' width",
    "<font><chars><char/><char/></chars><kernings><kerning/></kernings></font>",
    // Numbers far out of range and negative sizes.
    "<font><common lineHeight='4294967295' base='-1' scaleW='-1' scaleH='0'/><chars>"
    "<char id='65' x='2147483647' y='4294967295' width='2147483647' height='-5' xoffset='-2147483648' "
    "yoffset='2147483647' xadvance='2147483647'/>"
    "<char id='66' x='-10' y='-10' width='-10' height='-10' xoffset='99999999999' yoffset='-99999999999' "
    "xadvance='-2147483648'/>"
    "<char id='99999999999999999999' width='4' height='4' xadvance='4'/>"
    "<char id='-1' width='4' height='4' xadvance='4'/>"
    "<char id='4294967361' width='3' height='3' xadvance='3'/>"
    "</chars><kernings><kerning first='65' second='66' amount='-99999999999'/>"
    "<kerning first='66' second='65' amount='2147483647'/></kernings></font>",
    "<font><common lineHeight='abc' scaleW='1e9' scaleH='x'/><chars>"
    "<char id='A' x='q' width='8' height='8' xadvance='nope'/><char id='65' width='8' height='8' xadvance='8'/>"
    "</chars></font>",
};

// Covers an empty text, blank lines, characters without a glyph, and 40 letters, which is more
// than the 16 the bitmap font test reserves.
const std::u16string kTexts[] = {u"", u"A", u"ABBA\nBA\n\nA", u"\u00ff\uffff\u0041", std::u16string(40, u'B')};

TEST_F(MalformedTest, BitmapFontKeepsWhatItCanReadAndLaysOutInsideItsBuffers) {
    for (const char* xml : kBadFonts) {
        Parse(xml);
        KCBitmapFont font;
        // An empty or cut document still loads, as a font with few glyphs or none; a null document
        // or texture is what Load refuses.
        ASSERT_TRUE(font.Load(&doc, page, 16)) << xml;
        for (int hotSpot : {0, 4, 8}) {
            font.hotSpot = hotSpot;
            for (const std::u16string& text : kTexts) {
                // Layout returns the number of quads it made, which must stay within the 16
                // reserved even for the text of 40 letters.
                const int quads = font.Layout(text.data(), text.size());
                EXPECT_LE(static_cast<size_t>(quads), font.Capacity()) << xml;
                font.DrawText(5, 5, text);
                // The number adds ten digits, so the ten-character text with line feeds grows to
                // 20 and passes the reserved 16 only once it is formatted.
                font.Draw(5, 5, u"%s%d", text, 2147483647);
                // Twice the capacity, because DrawText and Draw both ran since the draws were last
                // taken.
                EXPECT_LE(DrawnQuads(), 2 * font.Capacity()) << xml;
                font.LineWidth(text);
                font.AlignY(text);
            }
        }
    }
}

TEST_F(MalformedTest, WidgetFontRefusesAFileWithoutGlyphsAndSafelyDrawsAnyOther) {
    for (const char* xml : kBadFonts) {
        KCGuiFont font(Parse(xml), page);
        // Anchors run from 0 to 8, so 9 tries a value just past the end.
        for (int alignment = 0; alignment <= 9; ++alignment) {
            font.alignment = alignment;
            // Zero and both ends of the int range, used for the letter spacing and the line gap
            // alike, so that sums of advances and line heights would overflow if added carelessly.
            // The lowest int is written as a subtraction because 2147483648 does not fit an int.
            for (int spacing : {0, 2147483647, -2147483647 - 1}) {
                font.letterSpacing = spacing;
                font.extraLineGap = spacing;
                for (const std::u16string& text : kTexts) {
                    font.Draw(1, 1, text);
                    font.DrawFormat(1, 1, u"%s", text);
                    font.LineWidth(text);
                    font.AlignX(text.data(), text.size());
                    font.AlignY(text.data(), text.size());
                }
            }
        }
        TakeDraws();
    }
    // Parse fills doc while the temporary font is built, and Load then reads the same document
    // again. It returns -1 when a file yields no glyph.
    EXPECT_EQ(KCGuiFont(Parse(kBadFonts[0]), page).Load(doc.document_element(), page), -1);
    EXPECT_EQ(KCGuiFont(Parse(kBadFonts[1]), page).glyphCount, 0);
}

TEST_F(MalformedTest, WidgetFontSkipsIdsOutsideSixteenBits) {
    // 4294967361 and 65601 must not land on 'A' (65), nor -1 on 0xFFFF.
    KCGuiFont font(Parse("<font><common lineHeight='10'/><chars>"
                         "<char id='65' width='5' height='5' xadvance='6'/>"
                         "<char id='65601' width='9' height='9' xadvance='99'/>"
                         "<char id='4294967361' width='9' height='9' xadvance='98'/>"
                         "<char id='-1' width='9' height='9' xadvance='97'/>"
                         "</chars></font>"),
                   page);
    // 65601 is 65536 + 65 and 4294967361 is 2^32 + 65, so cutting either to 16 bits would give 65.
    // Each bad entry has its own advance, so a wrong result of 99, 98 or 97 names the entry that
    // slipped through.
    EXPECT_EQ(font.Advance('A'), 6);
    EXPECT_EQ(font.Advance(0xFFFF), 0);
    EXPECT_EQ(font.glyphCount, 1);
    EXPECT_EQ(KCGuiFont(Parse("<font><chars><char id='70000'/></chars></font>"), page)
                  .Load(doc.document_element(), page),
              -1);
}

// The animation cases with a file all use sheet.png, which exists, so they get past loading and
// reach the frame arithmetic. Their grids and frame counts include zero, negative numbers and
// products far beyond an int.
const char* const kBadSprites[] = {
    "",
    "<S",
    "<S><FILE>sheet.png</FILE><SIZE>12",
    "<S><SIZE>-10 -20</SIZE><POS>-1e30 1e30</POS><HOT_SPOT></HOT_SPOT></S>",
    "<S><SIZE>1e39 -1e39</SIZE><TEXEL>a b c d</TEXEL><COLOR>999 -5 x</COLOR></S>",
    "<S><TEXEL>1 2</TEXEL><TRANSFORM>1 2 3</TRANSFORM><COLOR>1</COLOR><SIZE></SIZE><POS/></S>",
    "<S TEXTURE='missing.png'><HOT_SPOT>HS_DR</HOT_SPOT><SIZE>2147483648 4294967296</SIZE></S>",
    "<S><FILE>sheet.png</FILE><ANIMATION grid='2147483647 2147483647' frames='99999999999' fps='1e39'/></S>",
    "<S><FILE>sheet.png</FILE><ANIMATION grid='-5 -5' frames='-3' fps='-1' loop='' flip='' reverese=''/></S>",
    "<S><FILE>sheet.png</FILE><ANIMATION grid='0' frames='0' fps='nan'/></S>",
    "<S><FILE>sheet.png</FILE><ANIMATION grid='4 -2147483648' frames='2147483647' ping_pong='1' loop='0'/></S>",
    "<S><FILE>sheet.png</FILE><ANIMATION grid='3 1' frames='-2147483648' fps='5'/></S>",
};

TEST_F(MalformedTest, SpriteAndAnimationReadersTakeAnyDamagedFile) {
    g_EngineHooks.frameStep.store(0.4f);
    for (const char* xml : kBadSprites) {
        const pugi::xml_node node = Parse(xml);
        G_SPRITE sprite(node);
        G_ANIMATION anim(node);
        // Both objects read the same node, so plain sprite files also go through the animation
        // reader and animation files through the sprite reader. The cast gives the list a single
        // pointer type.
        for (G_SPRITE* s : {&sprite, static_cast<G_SPRITE*>(&anim)}) {
            s->LoadResources();
            s->TileTexel();
            s->HitTestPoint(0, 0);
            s->Draw();
            s->ReleaseResources();
        }
        // The loop above has released the animation, so it is loaded again before it is stepped.
        anim.LoadResources();
        anim.playing = true;
        for (int i = 0; i < 20; ++i) {
            anim.Advance();
            // The frame may equal the count but not pass it; with a count of zero or less there is
            // no upper bound to check.
            EXPECT_TRUE(anim.frameCount <= 0 || anim.frame <= anim.frameCount) << xml;
        }
        // The lowest int as a frame number, followed by a draw, so that a bad frame also goes
        // through the texture coordinates.
        anim.SetFrame(-2147483647 - 1);
        anim.Draw();
        TakeDraws();
        anim.ReleaseResources();
        // The sprite loaded once and the animation twice, each time with a release, so any
        // reference still counted here was leaked by one of them.
        EXPECT_EQ(Record("sheet.png")->useCount, 0) << xml;
    }
}

TEST_F(MalformedTest, NineSliceAndHolderTakeDamagedFiles) {
    gfxtest::WriteResource("nofile.xml", "<cursor/>");
    gfxtest::WriteResource("cut.xml", "<cursor><file>sheet.png");
    // Mounted again because SetUp mounted before these two files were written.
    MountMain();
    for (const char* xml :
         {"", "<b ul='' up='missing.png' mid='sheet.png' rt='sheet.png'", "<b ul='sheet.png' dr='x'/>"}) {
        KCNineSlice frame;
        frame.LoadXml(Parse(xml));
        // A negative width and a huge height leave no sensible room between the corners, yet
        // drawing must get through.
        frame.width = -1e30f;
        frame.height = 1e30f;
        frame.LoadResources();
        frame.Draw();
        TakeDraws();
        frame.ReleaseResources();
        EXPECT_EQ(Record("sheet.png")->useCount, 0) << xml;
    }
    KCSpriteHolder holder;
    EXPECT_TRUE(holder.Load("nofile.xml"));  // no "file": a sprite without a texture name
    ASSERT_NE(holder.Sprite(), nullptr);
    EXPECT_EQ(holder.Sprite()->textureName, "");
    // Unlike the sprite readers, which take the part of a cut document that was read, the holder
    // refuses the file, even though its texture name is complete.
    EXPECT_FALSE(holder.Load("cut.xml"));
    // The holder is still alive here, so the reference to the XML must have been dropped by Load
    // itself.
    EXPECT_EQ(Record("nofile.xml")->useCount, 0);
}

}  // namespace
