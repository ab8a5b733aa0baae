// One scene through the real OpenGL device under Xvfb: sprites (plain and
// tinted), a nine-slice frame, an animation frame and a line of text in a
// font made by fontgen, read back and checked at known pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/platform/gl_test_window.h"

#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/graphics/Sprite.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// Draws a single frame in a real window and compares the pixels read back with values worked out
// by hand or from the font's own files. The test writes its pictures and font into the resource
// directory, mounts it, creates the renderer, loads the objects from XML and draws them between
// BeginFrame and EndFrame. Pixels nothing was drawn on must show this clear colour, whose red,
// green and blue differ, so swapped channels are noticed. The window and resource manager come
// from the fixture, which also takes everything down again.
constexpr uint32_t kClear = 0xFF204060u;

using gltest::Near;

// A sprite sheet of four 32 x 32 cells: red, green, blue, white.
void WriteSheet(const std::string& name) {
    const uint32_t cells[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::vector<uint8_t> rgba(128 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x) {
            // Integer division picks the cell: columns 64 to 95 give 2, blue. The colour words are
            // ARGB while the file wants bytes in RGBA order, hence the shifts below.
            const uint32_t c = cells[x / 32];
            uint8_t* p = &rgba[(static_cast<size_t>(y) * 128 + x) * 4];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = 255;
        }
    // A failure here leaves this helper alone; the calling test goes on and fails later on the
    // sheet.
    ASSERT_TRUE(WritePngFile(gfxtest::ResourcesDir() + name, 128, 32, rgba.data()));
}

class SceneGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gltest::InitVideo());
        window = gltest::OpenWindow("scene_gl");
        ASSERT_NE(window, nullptr) << SDL_GetError();
        KCPaths::Instance();
        g_pResourceManager = new KCResourceManager;
    }
    void TearDown() override {
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
        // The renderer was initialised with the window, so it has to go before the window closes.
        // If the test stopped before creating it, this does nothing.
        render.reset();
        gltest::CloseWindow(window);
        g_EngineHooks.frameStep.store(0.0f);
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<KCRender> render;
};

TEST_F(SceneGlTest, SpritesFrameAnimationAndTextLandOnTheirPixels) {
    // Data: textures written here, a font made by the font generator.
    const std::string res = gfxtest::ResourcesDir();
    std::filesystem::create_directories(res);
    gfxtest::WritePngResource("red.png", 64, 64, 0xFFFF0000u);
    gfxtest::WritePngResource("white.png", 8, 8, 0xFFFFFFFFu);
    gfxtest::WritePngResource("corner.png", 16, 16, 0xFF0000FFu);
    gfxtest::WritePngResource("edge.png", 8, 8, 0xFF00FF00u);
    gfxtest::WritePngResource("mid.png", 8, 8, 0xFFFFFF00u);
    WriteSheet("sheet.png");
    const std::string& fontgen = gfxtest::FontgenPath();
    ASSERT_TRUE(std::filesystem::exists(fontgen)) << "build the fontgen tool first";
    // The second range, 1040 to 1103, holds the Cyrillic letters, among them 0x416 (1046), which
    // the text below uses. The tool's output name is the stem of both the page picture and its
    // XML, the two files fonts.xml refers to.
    ASSERT_EQ(gfxtest::RunProgram({fontgen, "--size", "32", "--chars", "32-126,1040-1103", "--out", res + "scene_font"}),
              0);
    gfxtest::WriteResource("fonts.xml",
                           "<fonts><font name='main' texture='scene_font.png' xml='scene_font.xml'/></fonts>");
    ASSERT_TRUE(g_pResourceManager->MountMain());

    render = std::make_unique<KCRender>();
    ASSERT_EQ(render->Init(window, 0.1f, 0.0f), 1);
    KCRender& r = *render;
    r.SetClearColor(kClear);

    pugi::xml_document doc;
    // COLOR puts alpha first: 255 0 0 255 is opaque blue, which is what the probe of the tinted
    // sprite expects. The white picture lets the tint come through unchanged, and SIZE stretches
    // its 8 x 8 pixels to 40 x 40.
    ASSERT_TRUE(doc.load_string(
        "<scene>"
        "<plain><FILE>red.png</FILE><POS>150 150</POS></plain>"
        "<tinted TEXTURE='white.png'><POS>300 150</POS><SIZE>40 40</SIZE><COLOR>255 0 0 255</COLOR></tinted>"
        "<border ul='corner.png' ur='corner.png' dl='corner.png' dr='corner.png' up='edge.png' dn='edge.png' "
        "lt='edge.png' rt='edge.png' mid='mid.png'/>"
        "<anim><FILE>sheet.png</FILE><POS>150 400</POS><ANIMATION grid='4 1' frames='4' fps='1'/></anim>"
        "</scene>"));
    const pugi::xml_node scene = doc.document_element();
    G_SPRITE plain(scene.child("plain"));
    G_SPRITE tinted(scene.child("tinted"));
    KCNineSlice frame;
    frame.LoadXml(scene.child("border"));
    // The position is the centre of the frame: with 100 x 60 it covers x 550 to 650 and y 120 to
    // 180.
    frame.transform.position = KS_VECTOR3(600, 150, 0);
    frame.width = 100;
    frame.height = 60;
    G_ANIMATION anim(scene.child("anim"));
    plain.LoadResources();
    tinted.LoadResources();
    frame.LoadResources();
    anim.LoadResources();
    ASSERT_TRUE(plain.HasTexture() && tinted.HasTexture() && anim.HasTexture());
    anim.playing = true;
    // At 1 frame per second a step of 1.5 s is longer than a frame, so no call to Advance leaves
    // the picture standing.
    g_EngineHooks.frameStep.store(1.5f);
    for (int i = 0; i < 3; ++i) anim.Advance();  // shows frames 0, 1, then 2 (blue)

    KCFontRegistry fonts;
    ASSERT_TRUE(fonts.Load("fonts.xml"));
    KCBitmapFont* font = fonts.Find("main");
    ASSERT_NE(font, nullptr);
    // A page that failed to load would leave the default texture here; stopping now is clearer
    // than hundreds of wrong glyph pixels.
    ASSERT_NE(font->texture, r.GetDefaultTexture());
    // With this hot spot the text position is the upper left of the line, which the glyph
    // positions computed further down rely on.
    font->hotSpot = 0;
    font->color = 0xFFFFFFFFu;
    const float textX = 400, textY = 380;

    ASSERT_EQ(r.BeginFrame(), 1);
    plain.Draw();
    tinted.Draw();
    frame.Draw();
    anim.Draw();
    font->DrawText(textX, textY, u"H\u0416");
    ASSERT_EQ(r.EndFrame(), 0);

    gltest::Frame shot;
    ASSERT_TRUE(gltest::ReadFrame(r, shot));
    auto at = [&](int x, int y) { return shot.At(x, y); };
    // Probes sit just inside and just outside each shape. The 64 pixel sprite centred on 150
    // covers 118 to 181, so 182 is already clear. The animation cell, 32 wide, covers 134 to 165.
    // The two edge probes of the frame lie within the 16 pixel band set by its corners.
    struct Probe {
        int x, y;
        uint32_t expected;
        const char* what;
    } probes[] = {
        {10, 10, kClear, "nothing drawn"},
        {150, 150, 0xFFFF0000u, "sprite centre"},
        {118, 118, 0xFFFF0000u, "sprite upper-left pixel"},
        {181, 181, 0xFFFF0000u, "sprite lower-right pixel"},
        {182, 150, kClear, "right of the sprite"},
        {300, 150, 0xFF0000FFu, "tinted sprite"},
        {321, 150, kClear, "right of the tinted sprite"},
        {600, 150, 0xFFFFFF00u, "frame middle"},
        {555, 125, 0xFF0000FFu, "frame upper-left corner"},
        {645, 175, 0xFF0000FFu, "frame lower-right corner"},
        {600, 132, 0xFF00FF00u, "frame upper edge"},
        {561, 150, 0xFF00FF00u, "frame left edge"},
        {548, 150, kClear, "left of the frame"},
        {600, 182, kClear, "below the frame"},
        {150, 400, 0xFF0000FFu, "animation frame 2"},
        {135, 385, 0xFF0000FFu, "animation frame corner"},
        {167, 400, kClear, "right of the animation frame"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(at(p.x, p.y), p.expected, 3))
            << p.what << " at " << p.x << "," << p.y << ": " << std::hex << at(p.x, p.y) << " expected " << p.expected;

    // The text: each glyph texel shows white over the clear colour by its
    // coverage. Text is drawn one texel per pixel, so it must come out
    // exact but for rounding: a shift by one pixel moves a stem's edge by
    // about 220 levels.
    KCImage page;
    // Expected values come from the font's picture and XML read afresh, not from the loaded font
    // object, so a mistake in its loading or layout cannot hide itself.
    ASSERT_TRUE(DecodeImageFile(res + "scene_font.png", page));
    pugi::xml_document fontXml;
    ASSERT_TRUE(fontXml.load_file((res + "scene_font.xml").c_str()));
    float pen = textX;
    int opaque = 0, empty = 0;
    uint32_t previous = 0;
    for (uint32_t code : {uint32_t('H'), uint32_t(0x416)}) {
        int kerning = 0;
        // Looks for a pair made of the letter before and this one. For the first letter previous
        // is 0, so normally no pair matches and kerning stays 0.
        for (pugi::xml_node k : fontXml.child("font").child("kernings").children())
            if (k.attribute("first").as_uint() == previous && k.attribute("second").as_uint() == code)
                kerning = k.attribute("amount").as_int();
        previous = code;
        pugi::xml_node ch = fontXml.child("font").child("chars").find_child_by_attribute(
            "char", "id", std::to_string(code).c_str());
        ASSERT_TRUE(ch) << code;
        const int gx = ch.attribute("x").as_int(), gy = ch.attribute("y").as_int();
        const int left = static_cast<int>(pen) + kerning + ch.attribute("xoffset").as_int();
        const int top = static_cast<int>(textY) + ch.attribute("yoffset").as_int();
        for (int ty = 0; ty < ch.attribute("height").as_int(); ++ty)
            for (int tx = 0; tx < ch.attribute("width").as_int(); ++tx) {
                const int alpha = page.rgba[(static_cast<size_t>(gy + ty) * page.width + gx + tx) * 4 + 3];
                // Mixes white over one clear colour channel by coverage: alpha 0 keeps the
                // channel, 255 gives 255, and 128 over 0x20 gives 32 + 223 * 128 / 255 = 143. The
                // three constants below are the red, green and blue of kClear.
                auto blend = [alpha](uint32_t back) { return back + (255 - back) * alpha / 255; };
                const uint32_t expected = 0xFF000000u | blend(0x20) << 16 | blend(0x40) << 8 | blend(0x60);
                opaque += alpha == 255;
                empty += alpha == 0;
                EXPECT_TRUE(Near(at(left + tx, top + ty), expected, 2))
                    << "glyph " << code << " texel " << tx << "," << ty << ": " << std::hex << at(left + tx, top + ty)
                    << " expected " << expected;
            }
        // Advances as the drawing should, so a wrong advance or kerning in the renderer shifts the
        // second glyph away from its expected place.
        pen += static_cast<float>(kerning + ch.attribute("xadvance").as_int());
    }
    // Guards the loop above: an empty page or glyphs without size would pass each comparison
    // without proving anything.
    EXPECT_GT(opaque, 50);
    EXPECT_GT(empty, 10);
    EXPECT_TRUE(Near(at(static_cast<int>(textX) - 3, static_cast<int>(textY) + 20), kClear, 3));
    // After the loop pen stands behind the last letter, so this and the check before it make sure
    // that nothing spills out on either side.
    EXPECT_TRUE(Near(at(static_cast<int>(pen) + 3, static_cast<int>(textY) + 20), kClear, 3));

    // References are given back while the resource manager and the renderer still exist; TearDown
    // deletes both.
    plain.ReleaseResources();
    tinted.ReleaseResources();
    frame.ReleaseResources();
    anim.ReleaseResources();
    fonts.ReleaseResources();
}

}  // namespace
