// A window's worth of widgets through the real OpenGL device under Xvfb: a
// panel holding a button, a label, a check box, a simple slider and a line
// box with typed text, read back and checked at known pixels. The frame is
// also written to widgets_scene.png in the test's folder.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/gui/gui_gl_support.h"

#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"
#include "engine/gui/LineBox.h"
#include "engine/gui/Slider.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// The single test writes flat-coloured textures to the resources folder, builds a widget tree from
// inline XML that names them, sets a few widget states, draws one frame and reads it back. Each
// texture has its own colour, so a pixel tells which widget covers it. The order matters: textures
// exist before the mount, the renderer before the tree loads its resources, and widget states are
// set before drawing. The probe coordinates follow from the texture sizes and XML positions, so a
// change to either means recomputing them.
constexpr uint32_t kClear = 0xFF204060u;
// Colours are 0xAARRGGBB.
constexpr uint32_t kPanel = 0xFF808080u, kButton = 0xFFFF00FFu, kCheck = 0xFF00C000u, kEmpty = 0xFF0000A0u,
                   kFull = 0xFFFFFF00u, kRunner = 0xFFFF0000u, kBox = 0xFF202020u;

// A w x h PNG whose left half is one colour and right half another.
void WriteHalves(const std::string& name, int w, int h, uint32_t left, uint32_t right) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With an odd width the extra column goes to the right half, since w / 2 rounds down.
            const uint32_t c = x < w / 2 ? left : right;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // PNG bytes run R, G, B, A, so 0xFFFFFF00 is stored as FF FF 00 FF.
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = uint8_t(c >> 24);
        }
    ASSERT_TRUE(WritePngFile(gfxtest::ResourcesDir() + name, w, h, rgba.data()));
}

// All three channels must exceed 192. None of the flat colours above passes (kFull has no blue,
// kPanel stops at 128), so only text can count as bright.
bool Bright(uint32_t c) { return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0; }

class WidgetsSceneGl : public gltest::GuiSceneTest {
protected:
    WidgetsSceneGl() : GuiSceneTest("widgets_scene_gl") {}
};

}  // namespace

TEST_F(WidgetsSceneGl, PanelWithButtonLabelCheckBoxSliderAndLineBox) {
    const std::string res = gfxtest::ResourcesDir();
    std::filesystem::create_directories(res);
    for (const char* f : {"font_small.xml", "font_small.png"})
        std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR "/Resources/data/share/font/") + f, res + f,
                                   std::filesystem::copy_options::overwrite_existing);
    gfxtest::WritePngResource("scene_panel.png", 400, 300, kPanel);
    gfxtest::WritePngResource("scene_button.png", 200, 40, kButton);  // five 40 x 40 columns
    gfxtest::WritePngResource("scene_check.png", 100, 20, kCheck);
    // The two halves are the track's two looks, 100 x 20 each: empty on the left, full on the
    // right. The slider is therefore 100 wide on screen, not 200.
    WriteHalves("scene_track.png", 200, 20, kEmpty, kFull);
    gfxtest::WritePngResource("scene_runner.png", 20, 30, kRunner);
    gfxtest::WritePngResource("scene_box.png", 200, 40, kBox);
    ASSERT_TRUE(g_pResourceManager->MountMain());

    render = std::make_unique<KCRender>();
    ASSERT_EQ(render->Init(window, 0.1f, 0.0f), 1);
    render->SetClearColor(kClear);

    pugi::xml_document doc;
    // Child positions are offsets from the panel's centre: the button's -120 -100 lands at 392,
    // 284. Positions name centres too, so the 400 x 300 panel covers x 312 to 712 and y 234 to
    // 534.
    ASSERT_TRUE(doc.load_string(
        "<GUI><PANEL ID='1' TEXTURE='scene_panel.png' MOVABLE='0'><POSITION>512 384</POSITION><CONTEXT>"
        "<BUTTON5 ID='2' TEXTURE='scene_button.png'><POSITION>-120 -100</POSITION></BUTTON5>"
        "<WLABEL ID='3' FONT='font_small.xml' FONT_TEXTURE='font_small.png' TEXT='Score 100%'>"
        "<POSITION>60 -100</POSITION></WLABEL>"
        "<CHECKBOX ID='4' TEXTURE='scene_check.png'><POSITION>-120 0</POSITION></CHECKBOX>"
        "<SIMPLESLIDER ID='5' PROGRESS='scene_track.png' RUNNER='scene_runner.png'><POSITION>60 0</POSITION>"
        "</SIMPLESLIDER>"
        "<LINEBOX ID='6' TEXTURE='scene_box.png' FONT='font_small.xml' FONT_TEXTURE='font_small.png'>"
        "<POSITION>0 100</POSITION></LINEBOX>"
        "</CONTEXT></PANEL></GUI>"));
    tree = std::make_unique<KCGuiTree>();
    tree->Load(doc.child("GUI"));
    tree->LoadResources();
    KC_GUI_OBJECT& root = *tree->root;
    auto* slider = dynamic_cast<KC_GUI_SIMPLE_SLIDER*>(root.FindById(5));
    auto* box = dynamic_cast<KC_GUI_LINEBOX*>(root.FindById(6));
    auto* check = dynamic_cast<KC_GUI_CHECKBOX5*>(root.FindById(4));
    // A missing ID and a widget of another class both give null here.
    ASSERT_TRUE(slider && box && check);
    // Half of the 100 pixel track that starts at 522 puts the runner's centre at 572.
    slider->SetValue(0.5f);
    ASSERT_TRUE(box->SetText(u"Hello"));
    box->SetHot(true);
    box->caretShown = false;
    check->SetChecked(true, true);

    KCRender& r = *render;
    ASSERT_EQ(r.BeginFrame(), 1);
    tree->Draw();
    // Success is 0 here, but 1 for Init and BeginFrame.
    ASSERT_EQ(r.EndFrame(), 0);
    gltest::Frame shot;
    ASSERT_TRUE(gltest::ReadFrame(r, shot));

    // The screenshot, for looking at.
    std::vector<uint8_t> rgba(shot.pixels.size() * 4);
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
        const uint32_t c = shot.pixels[i];
        rgba[i * 4] = uint8_t(c >> 16), rgba[i * 4 + 1] = uint8_t(c >> 8), rgba[i * 4 + 2] = uint8_t(c);
        // Opaque whatever alpha was read back.
        rgba[i * 4 + 3] = 255;
    }
    // EXPECT, so a failed write still lets the pixel checks run.
    EXPECT_TRUE(WritePngFile(VANTOR_TEST_WORKDIR "/widgets_scene.png", shot.width, shot.height, rgba.data()));

    // Several probes sit just beside an edge: the button covers x 372 to 412, so 374 is inside and
    // 370 outside.
    struct Probe {
        int x, y;
        uint32_t expected;
        const char* what;
    } probes[] = {
        {10, 10, kClear, "outside the panel"},
        {320, 240, kPanel, "panel's upper-left area"},
        {705, 528, kPanel, "panel's lower-right area"},
        {715, 384, kClear, "right of the panel"},
        {392, 284, kButton, "button centre"},
        {374, 268, kButton, "button's upper-left pixel"},
        {370, 284, kPanel, "left of the button"},
        {392, 384, kCheck, "check box"},
        {403, 384, kPanel, "right of the check box"},
        {540, 384, kFull, "slider fill left of the runner"},
        {612, 384, kEmpty, "slider track right of the runner"},
        {572, 384, kRunner, "runner at the track's middle"},
        {572, 370, kRunner, "runner's top"},
        {470, 484, kBox, "line box background"},
        {612, 484, kPanel, "right of the line box"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(gltest::Near(shot.At(p.x, p.y), p.expected, 3))
            << p.what << " at " << p.x << "," << p.y << ": " << std::hex << shot.At(p.x, p.y) << " expected "
            << p.expected;

    // Text: bright glyph pixels where the label and the line box put them.
    auto brightIn = [&](int x0, int y0, int x1, int y1) {
        // The right and bottom bounds are excluded.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Bright(shot.At(x, y));
        return n;
    };
    EXPECT_GT(brightIn(530, 274, 614, 296), 40) << "label text";
    // This area straddles the panel's left edge at 312; neither grey nor the clear colour is
    // bright.
    EXPECT_EQ(brightIn(300, 250, 360, 270), 0) << "no text on the bare panel";
    EXPECT_GT(brightIn(420, 470, 470, 495), 30) << "line box text";
    EXPECT_EQ(brightIn(520, 470, 600, 495), 0) << "the line box's text ends early";
}
