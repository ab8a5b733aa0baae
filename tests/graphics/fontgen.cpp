// The font generator: its BMFont output loads into a bitmap font with Latin
// and Cyrillic glyphs and signed kerning pairs; bad input is refused.
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/graphics/BitmapFont.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace {

// Takes the arguments by value so that the tool's path can be put in front of them; the result is
// compared with the tool's exit codes.
int RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), gfxtest::FontgenPath());
    return gfxtest::RunProgram(std::move(args));
}

class FontgenTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Checked first, so that an unbuilt tool is not mistaken for a wrong exit code.
        ASSERT_TRUE(std::filesystem::exists(gfxtest::FontgenPath())) << "build the fontgen tool first";
        // The tool does not make missing folders: the last refusal case below expects code 3 for
        // one.
        std::filesystem::create_directories(gfxtest::ResourcesDir());
    }
};

TEST_F(FontgenTest, WritesAPageAndAFontWithLatinCyrillicAndKerning) {
    const std::string base = gfxtest::ResourcesDir() + "gen";
    ASSERT_EQ(RunTool({"--size", "20", "--out", base}), 0);
    MountMain();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((base + ".xml").c_str()));
    EXPECT_STREQ(doc.child("font").child("pages").child("page").attribute("file").value(), "gen.png");
    KCTexture* page = render->LoadTextureFile(base + ".png");
    // A page that cannot be loaded comes back as the default texture, not as null, so this is the
    // check for failure.
    ASSERT_NE(page, render->GetDefaultTexture());
    KCBitmapFont font;
    ASSERT_TRUE(font.Load(&doc, page, 64));
    EXPECT_EQ(font.face, "DejaVu Sans");
    EXPECT_EQ(font.scaleW, static_cast<uint32_t>(page->width));
    EXPECT_EQ(font.scaleH, static_cast<uint32_t>(page->height));
    EXPECT_GT(font.lineHeight, 20u);
    // Besides the ends of the Latin, digit and Cyrillic ranges this takes U+0401 and U+0451, which
    // lie outside U+0410 to U+044F, and the far higher U+2116.
    for (char16_t c : std::u16string(u"AZaz09%\u0410\u042F\u0430\u044F\u0401\u0451\u2116")) {
        const KCBitmapGlyph* g = font.FindGlyph(c);
        ASSERT_NE(g, nullptr) << int(c);
        EXPECT_GT(g->xAdvance, 0) << int(c);
        EXPECT_LE(g->u1, 1.0f);
        EXPECT_LE(g->v1, 1.0f);
    }
    // Counts pairs that pull letters together; a sign lost in writing or reading would leave none.
    int negative = 0;
    for (const auto& entry : font.Glyphs())
        for (uint32_t k = 0; k < entry.second.kerningCount; ++k) negative += entry.second.kerning[k].amount < 0;
    EXPECT_GT(negative, 10);
    // LineWidth includes kerning, so equality with the bare advances also means that neither pair
    // in this word is kerned.
    EXPECT_EQ(font.LineWidth(u"\u041F\u0440\u0438"), static_cast<uint32_t>(font.FindGlyph(0x41F)->xAdvance +
                                                                            font.FindGlyph(0x440)->xAdvance +
                                                                            font.FindGlyph(0x438)->xAdvance));
}

TEST_F(FontgenTest, RefusesBadArgumentsAndUnreadableFonts) {
    const std::string out = gfxtest::ResourcesDir() + "bad";
    gfxtest::WriteResource("notafont.ttf", "garbage");
    // Exit code 1 stands for refused arguments, 2 for a font that cannot be read or has none of
    // the wanted glyphs, 3 for output that cannot be written.
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--size", "0", "--out", out}, 1},
        {{"--size"}, 1},
        {{"--chars", "200-100", "--out", out}, 1},
        {{"--bogus", "1"}, 1},
        {{"--font", gfxtest::ResourcesDir() + "missing.ttf", "--out", out}, 2},
        {{"--font", gfxtest::ResourcesDir() + "notafont.ttf", "--out", out}, 2},
        {{"--chars", "0xE000-0xE010", "--out", out}, 2},  // no glyph in the font
        {{"--chars", "65-70", "--out", gfxtest::ResourcesDir() + "no/such/folder/x"}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunTool(c.args), c.code) << c.args[0];
        // The path is shared by the cases, so a file left by an earlier failed run would show up
        // here too.
        EXPECT_FALSE(std::filesystem::exists(out + ".xml"));
    }
}

}  // namespace
