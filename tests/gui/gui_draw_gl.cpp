// A window's widget tree through the real OpenGL device under Xvfb: a panel
// holding a button, a check box, a switch, a label, a line box and a slider,
// built from XML, drawn depth by depth, read back and checked at known
// pixels; then the button's hover look after a pointer move. The frame is
// written to gui_draw_gl.png beside the test for looking at.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/gui/gui_gl_support.h"

#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"
#include "engine/platform/Input.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

constexpr uint32_t kClear = 0xFF204060u;
constexpr uint32_t kPanel = 0xFF808080u;
// The five looks of the button texture, one 20 x 20 column each.
constexpr uint32_t kLooks[5] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu};

using gltest::Near;

// Five 20 x 20 columns; with a mark, column 3 is transparent but for an
// 8 x 8 square in its middle (a check mark drawn over another look).
void WriteColumns(const std::string& name, const uint32_t (&colours)[5], bool markColumn3) {
    std::vector<uint8_t> rgba(100 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            uint32_t c = colours[x / 20];
            const int cx = x % 20;
            if (markColumn3 && x / 20 == 3 && !(cx >= 6 && cx < 14 && y >= 6 && y < 14)) c = 0;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * 100 + x) * 4];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = uint8_t(c >> 24);
        }
    ASSERT_TRUE(WritePngFile(gfxtest::ResourcesDir() + name, 100, 20, rgba.data()));
}

class GuiDrawGl : public gltest::GuiSceneTest {
protected:
    GuiDrawGl() : GuiSceneTest("gui_draw_gl") {}
    void DrawFrame(gltest::Frame& shot) {
        ASSERT_EQ(render->BeginFrame(), 1);
        tree->Draw();
        ASSERT_EQ(render->EndFrame(), 0);
        ASSERT_TRUE(gltest::ReadFrame(*render, shot));
    }
};

}  // namespace

TEST_F(GuiDrawGl, PanelWithControlsLandsOnItsPixels) {
    const std::string res = gfxtest::ResourcesDir();
    std::filesystem::create_directories(res);
    gfxtest::WritePngResource("gl_panel.png", 400, 300, kPanel);
    WriteColumns("gl_button.png", kLooks, false);
    const uint32_t boxLooks[5] = {0xFF000000u, 0xFF00FFFFu, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu};
    WriteColumns("gl_box.png", boxLooks, true);
    gfxtest::WritePngResource("gl_body.png", 60, 20, 0xFF0000FFu);
    gfxtest::WritePngResource("gl_knob.png", 20, 20, 0xFFFFFFFFu);
    gfxtest::WritePngResource("gl_field.png", 120, 24, 0xFF00FF00u);
    gfxtest::WritePngResource("gl_slider.png", 260, 20, 0xFF00FFFFu);
    const std::string& fontgen = gfxtest::FontgenPath();
    ASSERT_TRUE(std::filesystem::exists(fontgen)) << "build the fontgen tool first";
    ASSERT_EQ(gfxtest::RunProgram({fontgen, "--size", "24", "--chars", "32-126", "--out", res + "gl_font"}), 0);
    ASSERT_TRUE(g_pResourceManager->MountMain());

    render = std::make_unique<KCRender>();
    ASSERT_EQ(render->Init(window, 0.1f, 0.0f), 1);
    render->SetClearColor(kClear);
    KCInput input;

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<GUI><PANEL ID='1' TEXTURE='gl_panel.png' MOVABLE='0'><POSITION>512 384</POSITION><CONTEXT>"
        "<BUTTON5 ID='2' TEXTURE='gl_button.png'><POSITION>-100 -80</POSITION></BUTTON5>"
        "<CHECKBOX ID='3' TEXTURE='gl_box.png'><POSITION>-100 0</POSITION></CHECKBOX>"
        "<CHECKBOX_IOS ID='4' TX_PANEL='gl_body.png' TX_BTN='gl_knob.png'/>"
        "<WLABEL ID='5' FONT='gl_font.xml' FONT_TEXTURE='gl_font.png' TEXT='WIDE %s'><POSITION>0 60</POSITION></WLABEL>"
        "<LINEBOX ID='6' TEXTURE='gl_field.png' FONT='gl_font.xml' FONT_TEXTURE='gl_font.png'>"
        "<POSITION>100 -80</POSITION></LINEBOX>"
        "<SLIDER13 ID='7' TEXTURE='gl_slider.png' START='-150 120' END='150 120' MIN='0' MAX='10' VALUE='5'/>"
        "</CONTEXT></PANEL></GUI>"));
    tree = std::make_unique<KCGuiTree>();
    tree->Load(doc.document_element());
    tree->LoadResources();
    ASSERT_EQ(tree->depthLists[1].size(), 6u);
    static_cast<KC_GUI_CHECKBOX_INTERFACE*>(tree->root->FindById(3))->SetChecked(true, true);

    gltest::Frame shot;
    DrawFrame(shot);
    struct Probe {
        int x, y;
        uint32_t expected;
        const char* what;
    } probes[] = {
        {10, 10, kClear, "outside the panel"},
        {320, 250, kPanel, "panel corner area"},
        {700, 520, kPanel, "panel lower right"},
        {310, 384, kClear, "left of the panel"},
        {412, 304, kLooks[0], "button, normal look"},
        {403, 295, kLooks[0], "button upper-left pixel"},
        {424, 304, kPanel, "right of the button"},
        {412, 384, 0xFFFFFF00u, "check mark over the box"},
        {404, 376, 0xFF000000u, "unchecked look under the mark"},
        {492, 384, 0xFFFFFFFFu, "switch knob at the left end (checked)"},
        {532, 384, 0xFF0000FFu, "switch body"},
        {612, 304, 0xFF00FF00u, "line box background"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(shot.At(p.x, p.y), p.expected, 3))
            << p.what << " at " << p.x << "," << p.y << ": " << std::hex << shot.At(p.x, p.y);
    // The label and the slider put something other than the panel in their bands.
    auto differs = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += !Near(shot.At(x, y), kPanel, 3);
        return n;
    };
    EXPECT_GT(differs(440, 584, 430, 470), 30) << "label text";
    EXPECT_GT(differs(362, 662, 494, 514), 300) << "slider";
    std::vector<uint8_t> rgba;
    for (uint32_t px : shot.pixels) {
        rgba.push_back(uint8_t(px >> 16)), rgba.push_back(uint8_t(px >> 8)), rgba.push_back(uint8_t(px));
        rgba.push_back(255);
    }
    WritePngFile(std::string(VANTOR_BINARY_DIR) + "/gui_draw_gl.png", shot.width, shot.height, rgba.data());

    // The pointer over the button: its hover look.
    input.PointerMove(412, 304);
    tree->root->DispatchPointerMove();
    DrawFrame(shot);
    EXPECT_TRUE(Near(shot.At(412, 304), kLooks[1], 3)) << std::hex << shot.At(412, 304);
    tree->ReleaseResources();
}
