// The letterbox bars in full screen over the game's own bar pictures: both
// their sizes and their orientation come from the picture the window shows,
// which need not have the desktop's shape, and they cover exactly the strips
// that the renderer's letterbox leaves beside the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Globals.h"
#include "engine/resources/ResourceManager.h"
#include "engine/runtime/AppSettings.h"
#include "game/app/Application.h"
#include "game/app/LetterboxBars.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Rect {
    float left, top, right, bottom;
};

class LetterboxBarsTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        settings = EngineInitSettings();  // empties the global pointers: first
        GraphicsTest::SetUp();
        const fs::path source = fs::path(VANTOR_SOURCE_DIR) / "Resources/data";
        const fs::path target = fs::path(gfxtest::ResourcesDir()) / "data";
        fs::create_directories(target);
        for (const char* file : {"data.xml", "bar_tile.png", "bar_line.png"})
            fs::copy_file(source / file, target / file, fs::copy_options::overwrite_existing);
        ASSERT_EQ(KCResourceManager::Mount("data"), 1);
        gcApplication::Instance().gameSettings.SetBool("fullscreen", true);
        ASSERT_TRUE(bars.Load());
    }
    void TearDown() override {
        bars.Free();
        GraphicsTest::TearDown();
    }

    // Full screen on a desktop of one size with a picture of another; the
    // bars' quads of one frame, in canvas units and in picture pixels, by
    // the width of their texture (the tile's 64, the line's 4).
    void DrawBars(int pictureW, int pictureH, int desktopW, int desktopH) {
        settings->desktopWidth = desktopW;
        settings->desktopHeight = desktopH;
        dev->desktopWidth = pictureW;
        dev->desktopHeight = pictureH;
        render->SetMode(1024, 768, false, true);  // windowed first: the full screen below is a change
        render->SetMode(1024, 768, true, true);
        ASSERT_EQ(render->BackBufferWidth(), pictureW);
        ASSERT_EQ(render->BackBufferHeight(), pictureH);
        canvas.clear(), screen.clear();
        ASSERT_EQ(render->BeginFrame(), 1);
        bars.Draw();
        for (const KCRecordedDraw& d : TakeDraws()) {
            ASSERT_NE(d.texture, nullptr);
            dev->SetTransform(KCTransformKind::World, d.world);
            for (std::size_t q = 0; q + 4 <= d.vertices.size(); q += 4) {
                Rect c{1e9f, 1e9f, -1e9f, -1e9f}, s = c;
                for (std::size_t i = q; i < q + 4; ++i) {
                    const KEL::KS_VERTEX& v = d.vertices[i];
                    const KEL::KS_VECTOR3 p = dev->ToScreen(KEL::KS_VECTOR3(v.x, v.y, v.z));
                    c = {std::min(c.left, v.x), std::min(c.top, v.y), std::max(c.right, v.x), std::max(c.bottom, v.y)};
                    s = {std::min(s.left, p.x), std::min(s.top, p.y), std::max(s.right, p.x), std::max(s.bottom, p.y)};
                }
                canvas[d.texture->width].push_back(c);
                screen[d.texture->width].push_back(s);
            }
        }
        render->EndFrame();
        // Where the renderer puts the canvas's corners in the picture.
        dev->SetTransform(KCTransformKind::World, render->SelectedCamera().view);
        canvasTopLeft = dev->ToScreen(KEL::KS_VECTOR3(0, 0, 0));
        canvasBottomRight = dev->ToScreen(KEL::KS_VECTOR3(1024, 768, 0));
    }

    static void ExpectRect(const Rect& r, const Rect& expected, float tolerance, const char* what) {
        EXPECT_NEAR(r.left, expected.left, tolerance) << what;
        EXPECT_NEAR(r.top, expected.top, tolerance) << what;
        EXPECT_NEAR(r.right, expected.right, tolerance) << what;
        EXPECT_NEAR(r.bottom, expected.bottom, tolerance) << what;
    }

    KCAppSettings* settings = nullptr;
    gcLetterboxBars bars;
    std::map<int, std::vector<Rect>> canvas, screen;
    KEL::KS_VECTOR3 canvasTopLeft, canvasBottomRight;
};

// Full screen on the smaller of two monitors or under a tiling window
// manager: a 5:4 picture on a 16:9 desktop gets bars above and below,
// (1024 - 768) / 2 = 128 high; a 16:9 picture on a 5:4 desktop bars left and
// right, ((int)(1920 / 1080 * 768) - 1024) / 2 * 3 = 510 wide. The tile and
// then the line are drawn at the far edge (right or bottom), then the near.
TEST_F(LetterboxBarsTest, SizeAndOrientationFollowThePictureNotTheDesktop) {
    struct Case {
        int pictureW, pictureH, desktopW, desktopH;
        uint32_t flags;
        Rect tiles[2], lines[2];
        Rect canvasOnScreen;  // where the renderer's letterbox puts the canvas
    } cases[] = {
        {1280, 1024, 1920, 1080, gcApplication::BarsTopBottom,
         {{0, 768, 1024, 768 + 128}, {0, -128, 1024, 0}}, {{0, 768, 1280, 768 + 4}, {0, -4, 1280, 0}},
         {0, 32, 1280, 992}},
        {1920, 1080, 1280, 1024, gcApplication::BarsSide,
         {{1024, 0, 1024 + 510, 768}, {-510, 0, 0, 768}}, {{1024, 0, 1028, 768}, {-4, 0, 0, 768}},
         {240, 0, 1680, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictureW) + "x" + std::to_string(c.pictureH));
        ASSERT_NO_FATAL_FAILURE(DrawBars(c.pictureW, c.pictureH, c.desktopW, c.desktopH));
        EXPECT_EQ(gcApplication::Instance().BarFlags(), c.flags);
        ASSERT_EQ(canvas[64].size(), 2u);
        ASSERT_EQ(canvas[4].size(), 2u);
        for (int i = 0; i < 2; ++i) {
            ExpectRect(canvas[64][i], c.tiles[i], 0.01f, "tile");
            ExpectRect(canvas[4][i], c.lines[i], 0.01f, "line");
        }
        ExpectRect({canvasTopLeft.x, canvasTopLeft.y, canvasBottomRight.x, canvasBottomRight.y}, c.canvasOnScreen, 0.5f,
                   "canvas");
        // Each tile runs from the canvas's edge past the picture's, across the
        // whole picture: read along the bars' axis (x for side bars, y for the
        // others).
        const bool side = c.flags == gcApplication::BarsSide;
        const auto along = [side](const Rect& r) { return side ? r : Rect{r.top, r.left, r.bottom, r.right}; };
        const Rect shown = along({0, 0, float(c.pictureW), float(c.pictureH)});
        const Rect middle = along(c.canvasOnScreen);
        const Rect far = along(screen[64][0]), near = along(screen[64][1]);
        EXPECT_NEAR(near.right, middle.left, 0.5f);
        EXPECT_LE(near.left, shown.left);
        EXPECT_NEAR(far.left, middle.right, 0.5f);
        EXPECT_GE(far.right, shown.right);
        for (const Rect& r : {far, near}) {
            EXPECT_LE(r.top, shown.top + 0.5f);
            EXPECT_GE(r.bottom, shown.bottom - 0.5f);
        }
    }
}

// The orientation is the renderer's own comparison of the two ratios, also
// at the edges: the canvas's own shape gets side bars of width 0.
TEST(LetterboxBarFlags, FollowThePictureAroundTheCanvas) {
    struct Case {
        int32_t w, h;
        uint32_t flags;
    } cases[] = {{1280, 1024, gcApplication::BarsTopBottom}, {1920, 1080, gcApplication::BarsSide},
                 {1024, 768, gcApplication::BarsSide},       {2048, 1536, gcApplication::BarsSide},
                 {1024, 769, gcApplication::BarsTopBottom},  {1025, 768, gcApplication::BarsSide},
                 {768, 1024, gcApplication::BarsTopBottom}};
    for (const Case& c : cases)
        EXPECT_EQ(gcApplication::BarFlagsFor(c.w, c.h, 1024, 768), c.flags) << c.w << "x" << c.h;
}

}  // namespace
