// The font registry over the resource manager and the text styles' lookups.
#include <filesystem>

#include <pugixml.hpp>

#include "engine/graphics/FontRegistry.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace {

// A single glyph with advance 9, no offsets and no kerning keeps widths easy to check by hand. The
// face "Reg" differs from "Other" in other.xml, so a test can tell which file a font came from.
const char* const kFontXml =
    "<font><info face='Reg'/><common lineHeight='18' scaleW='32' scaleH='32'/>"
    "<chars><char id='65' width='8' height='8' xadvance='9'/></chars></font>";

class FontRegistryTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        gfxtest::WritePngResource("page.png", 32, 32, 0xFFFFFFFFu);
        gfxtest::WriteResource("reg.xml", kFontXml);
        gfxtest::WriteResource("other.xml",
                               "<font><info face='Other'/><common lineHeight='30'/><chars/></font>");
        // Five entries, of which two can be registered: the first "main" and "notexture". The
        // others repeat a name, lack the xml attribute or lack the name. "notexture" names a page
        // that was never written, which must not cost it its place.
        gfxtest::WriteResource("fonts.xml",
                               "<fonts>"
                               "<font name='main' texture='page.png' xml='reg.xml'/>"
                               "<font name='main' texture='page.png' xml='other.xml'/>"
                               "<font name='noxml' texture='page.png'/>"
                               "<font texture='page.png' xml='reg.xml'/>"
                               "<font name='notexture' texture='gone.png' xml='other.xml'/>"
                               "</fonts>");
        gfxtest::WriteResource("nofonts.xml", "<other/>");
        gfxtest::WriteResource("broken.xml", "<fonts><font");
        // Kept apart from fonts.xml because loading it ends the process.
        gfxtest::WriteResource("fatal.xml", "<fonts><font name='x' texture='page.png' xml='absent.xml'/></fonts>");
        MountMain();
    }
};

TEST_F(FontRegistryTest, LoadsCompleteEntriesOnceAndKeepsTheFirstOfAName) {
    KCFontRegistry reg;
    ASSERT_TRUE(reg.Load("fonts.xml"));
    ASSERT_EQ(reg.fonts.size(), 2u);
    KCBitmapFont* main = reg.Find("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->face, "Reg");  // the second "main" was skipped
    EXPECT_TRUE(main->loaded);
    EXPECT_EQ(main->Capacity(), 600u);
    EXPECT_EQ(main->texture, Record("page.png")->Data());
    // Four entries of fonts.xml name page.png, yet the count is 1, so a skipped entry must not
    // leave a reference behind.
    EXPECT_EQ(Record("page.png")->useCount, 1);
    EXPECT_EQ(Record("reg.xml")->useCount, 0);  // the XML reference was dropped
    EXPECT_EQ(Record("fonts.xml")->useCount, 0);
    KCBitmapFont* fallback = reg.Find("notexture");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->texture, render->GetDefaultTexture());
    EXPECT_EQ(reg.Find("noxml"), nullptr);

    // Releasing drops the pages but keeps the fonts: the pointer from Find stays usable and its
    // texture becomes the default one, so the font no longer points at a page it has given up.
    EXPECT_GE(reg.ReleaseResources(), 1);
    EXPECT_EQ(Record("page.png")->useCount, 0);
    EXPECT_EQ(main->texture, render->GetDefaultTexture());

    {  // a registry that goes drops its pages by itself
        // The first registry has already released its page, so the count of 1 inside this block
        // belongs to this registry alone.
        KCFontRegistry other;
        ASSERT_TRUE(other.Load("fonts.xml"));
        EXPECT_EQ(Record("page.png")->useCount, 1);
    }
    EXPECT_EQ(Record("page.png")->useCount, 0);
}

TEST_F(FontRegistryTest, RefusesMissingUnreadableOrFontlessFiles) {
    KCFontRegistry reg;
    // In order: no such file, XML cut off in a tag, sound XML without a font entry, and a file
    // that is not XML. One registry takes all four, so the empty check below also shows that no
    // failure leaves a font behind.
    for (const char* name : {"absent.xml", "broken.xml", "nofonts.xml", "page.png"}) {
        EXPECT_FALSE(reg.Load(name)) << name;
    }
    EXPECT_TRUE(reg.fonts.empty());
}

TEST_F(FontRegistryTest, AMissingFontXmlIsAFatalLoadingError) {
    KCFontRegistry reg;
    // The load runs in a child process, since it exits; the test then matches the exit code and
    // looks for the file name in the error output. An entry without an xml attribute is merely
    // skipped, but one naming an absent file is fatal.
    EXPECT_EXIT(reg.Load("fatal.xml"), ::testing::ExitedWithCode(255), "absent.xml");
}

TEST_F(FontRegistryTest, TheGamesFontsLoadFromTheirRepository) {
    int mounted = 0;
    gfxtest::MountGameFonts(mounted);
    ASSERT_EQ(mounted, 1);
    KCFontRegistry reg;
    ASSERT_TRUE(reg.Load("data/share/font fonts.xml"));
    ASSERT_GE(reg.fonts.size(), 6u);
    for (const auto& entry : reg.fonts) {
        const KCBitmapFont& font = *entry.second;
        // A missing page would otherwise go unnoticed, because the registry puts the default
        // texture in its place and still loads the font.
        EXPECT_NE(font.texture, render->GetDefaultTexture()) << entry.first;
        EXPECT_GT(font.lineHeight, 0u) << entry.first;
        for (char16_t c : std::u16string(u"Az09?\u0416\u044F")) EXPECT_NE(font.FindGlyph(c), nullptr) << entry.first;
    }
    reg.ReleaseResources();
}

TEST_F(FontRegistryTest, TextStylesLookTheirFontUp) {
    KCFontRegistry reg;
    ASSERT_TRUE(reg.Load("fonts.xml"));
    // The third case keeps its colour although the font is unknown; the fourth has no font name,
    // so its colour is not read and stays white. Anchor 4 is the default and HS_UL gives 0.
    struct Case {
        const char* xml;
        bool found;
        const char* name;
        uint32_t color;
        int hotSpot;
    } cases[] = {
        {"<t fntName='main' fntColor='ff00ff00' fntHotSpot='HS_UL'/>", true, "main", 0xFF00FF00u, 0},
        {"<t fntName='main'/>", true, "main", 0xFFFFFFFFu, 4},
        {"<t fntName='nosuch' fntColor='80ffffff'/>", false, "nosuch", 0x80FFFFFFu, 4},
        {"<t fntColor='ff000000'/>", false, "", 0xFFFFFFFFu, 4},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        // A fresh style for each case, so the expected defaults cannot be values left by the case
        // before.
        KCTextStyle style;
        KCBitmapFont* got = style.Load(doc.document_element(), reg);
        EXPECT_EQ(got != nullptr, c.found) << c.xml;
        EXPECT_EQ(style.font, got) << c.xml;
        EXPECT_EQ(style.fontName, c.name) << c.xml;
        EXPECT_EQ(style.color, c.color) << c.xml;
        EXPECT_EQ(style.hotSpot, c.hotSpot) << c.xml;
    }
    KCTextStyle style;
    EXPECT_EQ(style.Load(pugi::xml_node(), reg), nullptr);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<t fntName='main'/>"));
    EXPECT_EQ(style.Load(doc.document_element(), nullptr), nullptr);

    // A style draws with its own colour and anchor.
    ASSERT_TRUE(doc.load_string("<t fntName='main' fntColor='ff102030' fntHotSpot='HS_UL'/>"));
    ASSERT_NE(style.Load(doc.document_element(), reg), nullptr);
    // Anchor 0 and a glyph without offsets put the first quad at x 40. The second starts one
    // advance later, 40 + 9 = 49, and its first vertex is number 4, as each quad has four.
    style.DrawText(40, 60, u"AA");
    auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].color, 0xFF102030u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 40);
    EXPECT_FLOAT_EQ(draws[0].vertices[4].x, 49);
    // The font may draw 600 characters but holds vertices for what it drew.
    EXPECT_EQ(reg.Find("main")->Vertices().size(), 8u);
}

}  // namespace
