// The letterbox bars as the player sees them: the game's own bar pictures
// drawn by the OpenGL device around an empty canvas in a window of a
// desktop's size, and the picture read back. Every bar is a thin dark line
// along the canvas's edge with the wood of its tile beyond, above and below
// the canvas as well as beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/Image.h"
#include "engine/platform/render/RenderDevice.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "engine/runtime/AppSettings.h"
#include "game/app/Application.h"
#include "game/app/LetterboxBars.h"

namespace fs = std::filesystem;

namespace {

const fs::path kShipped = fs::path(VANTOR_SOURCE_DIR) / "Resources/data";

uint32_t Pixel(const KCImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

int Channel(uint32_t argb, int i) { return int(argb >> (16 - 8 * i)) & 0xFF; }

// What one bar shows, read outward from the canvas's edge along lines
// across the bar.
struct Bar {
    const char* name = "";
    // The line: the pixels of its colour next to the canvas on every line
    // across the bar (on some, the darkest wood continues it).
    int line = 1 << 30;
    int depth = 0;              // from the canvas's edge to the picture's
    std::set<uint32_t> beyond;  // colours beyond the line
    int beyondPixels = 0, notWood = 0;
};

class LetterboxBarsGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineInitSettings();
        const fs::path target = fs::path(KCPaths::Instance().resources) / "data";
        fs::create_directories(target);
        for (const char* file : {"data.xml", "bar_tile.png", "bar_line.png"})
            fs::copy_file(kShipped / file, target / file, fs::copy_options::overwrite_existing);
        gcApplication::Instance().gameSettings.SetBool("fullscreen", true);

        KCImage tile, line;
        ASSERT_TRUE(DecodeImageFile((kShipped / "bar_tile.png").string(), tile));
        ASSERT_TRUE(DecodeImageFile((kShipped / "bar_line.png").string(), line));
        lineColour = Pixel(line, 0, 0);
        for (int y = 0; y < tile.height; ++y)
            for (int x = 0; x < tile.width; ++x)
                for (int i = 0; i < 3; ++i) {
                    woodLow[i] = std::min(woodLow[i], Channel(Pixel(tile, x, y), i));
                    woodHigh[i] = std::max(woodHigh[i], Channel(Pixel(tile, x, y), i));
                }
    }

    // Full screen fitted to a desktop of width x height: the window the
    // system gives has the desktop's size. The frame holds only the bars.
    void DrawFrame(int width, int height, std::vector<uint32_t>& pixels) {
        KCMainWindow window(width, height);
        ASSERT_TRUE(window.Create("letterbox_bars_gl")) << window.LastError();
        KCRender render;
        ASSERT_EQ(render.Init(window.GetHandle(), 0.1f, 0.0f), 1);
        render.SetMode(1024, 768, true, true);
        ASSERT_EQ(render.BackBufferWidth(), width);
        ASSERT_EQ(render.BackBufferHeight(), height);
        // The manager keeps this renderer's textures: it goes first.
        struct Manager {
            Manager() { g_pResourceManager = new KCResourceManager; }
            ~Manager() {
                delete g_pResourceManager;
                g_pResourceManager = nullptr;
            }
        } manager;
        ASSERT_EQ(KCResourceManager::Mount("data"), 1);
        struct Bars : gcLetterboxBars {
            ~Bars() { Free(); }
        } bars;
        ASSERT_TRUE(bars.Load());
        ASSERT_EQ(render.BeginFrame(), 1);
        bars.Draw();
        ASSERT_EQ(render.EndFrame(), 0);
        int w = 0, h = 0;
        ASSERT_TRUE(render.Device()->ReadBack(w, h, pixels));
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
    }

    // Reads a bar from the canvas's edge (x, y) outward by (dx, dy), on count
    // lines across it, one every (sx, sy) along the edge.
    void Read(Bar& bar, const std::vector<uint32_t>& pixels, int width, int height, int x, int y, int dx, int dy,
              int sx, int sy, int count) {
        for (int n = 0; n < count; ++n) {
            int px = x + n * sx, py = y + n * sy, run = 0, depth = 0;
            bool inLine = true;
            for (; px >= 0 && py >= 0 && px < width && py < height; px += dx, py += dy, ++depth) {
                const uint32_t c = pixels[static_cast<std::size_t>(py) * width + px] | 0xFF000000u;
                if (inLine && c == lineColour) {
                    ++run;
                    continue;
                }
                inLine = false;
                bar.beyond.insert(c);
                ++bar.beyondPixels;
                for (int i = 0; i < 3; ++i)
                    if (Channel(c, i) < woodLow[i] - 2 || Channel(c, i) > woodHigh[i] + 2) {
                        ++bar.notWood;
                        break;
                    }
            }
            bar.line = std::min(bar.line, run);
            bar.depth = depth;
        }
    }

    uint32_t lineColour = 0;
    std::array<int, 3> woodLow{255, 255, 255}, woodHigh{0, 0, 0};
};

// A 5:4 desktop leaves 32 pixels above and below the canvas (scaled by
// 1.25), a 16:9 one 240 pixels beside it (scaled by 1.40625). On both the
// line is as thin as the side bars' line in canvas units, and what lies
// beyond it, out to the screen's edge, is the wood picture: many colours,
// all of them the tile's, not one flat colour.
TEST_F(LetterboxBarsGlTest, EveryBarIsAThinLineThenWood) {
    struct Case {
        int width, height;
        float scale;  // canvas pixels to screen pixels
        bool side;
        int canvasStart, canvasEnd;  // the canvas on the bars' axis
    } cases[] = {{1280, 1024, 1.25f, false, 32, 992}, {1920, 1080, 1.40625f, true, 240, 1680}};
    std::vector<float> lineInCanvasUnits;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint32_t> pixels;
        ASSERT_NO_FATAL_FAILURE(DrawFrame(c.width, c.height, pixels));
        Bar near, far;
        near.name = c.side ? "left" : "top";
        far.name = c.side ? "right" : "bottom";
        const int lines = (c.side ? c.height : c.width) / 7;
        if (c.side) {
            Read(near, pixels, c.width, c.height, c.canvasStart - 1, 0, -1, 0, 0, 7, lines);
            Read(far, pixels, c.width, c.height, c.canvasEnd, 0, 1, 0, 0, 7, lines);
        } else {
            Read(near, pixels, c.width, c.height, 0, c.canvasStart - 1, 0, -1, 7, 0, lines);
            Read(far, pixels, c.width, c.height, 0, c.canvasEnd, 0, 1, 7, 0, lines);
        }
        for (const Bar& bar : {near, far}) {
            SCOPED_TRACE(bar.name);
            // A line, thin against the bar, and wood beyond it.
            EXPECT_GE(bar.line, 1);
            EXPECT_LE(bar.line, 8);
            EXPECT_GT(bar.depth - bar.line, 0);
            EXPECT_GE(bar.beyond.size(), 8u) << "one flat colour beyond the line";
            EXPECT_EQ(bar.notWood, 0) << "of " << bar.beyondPixels << " pixels beyond the line";
            lineInCanvasUnits.push_back(static_cast<float>(bar.line) / c.scale);
        }
    }
    // The top and bottom lines as thin as the side ones, within a canvas unit.
    ASSERT_EQ(lineInCanvasUnits.size(), 4u);
    for (int i = 0; i < 2; ++i)
        for (int j = 2; j < 4; ++j) EXPECT_NEAR(lineInCanvasUnits[i], lineInCanvasUnits[j], 1.0f);
}

}  // namespace
