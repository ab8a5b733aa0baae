// The frame cache in front of the recording device, through the renderer:
// a frame that asks for what the last presented one asked for is not drawn
// or presented again; every kind of change is; what an opaque draw over the
// whole target hides is not played; read-backs play what they read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Render.h"
#include "engine/platform/render/FrameCache.h"
#include "engine/platform/render/RecordingDevice.h"
#include "tests/platform/render_test_support.h"

using KEL::KS_POINT_VERTEX;
using KEL::KS_VERTEX;
using rendertest::kQuadIndices;

namespace {

using rendertest::kTextured;
using rendertest::kUntextured;

class FrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto recording = std::make_unique<KCRecordingDevice>();
        dev = recording.get();
        auto cached = std::make_unique<KCFrameCache>(std::move(recording));
        cache = cached.get();
        render.UseDevice(std::move(cached));
        ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
        picture = render.CreateTexture(4, 4);
        picture->Fill(0xFF336699u);
        Uploaded(picture);
    }

    // What a device's upload does to a texture: its pixels are on the
    // device now, and it knows whether they are opaque.
    static void Uploaded(KCTexture* t) {
        t->TakeDirty();
        t->deviceOpaque = true;
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x) t->deviceOpaque = t->deviceOpaque && (t->GetPixel(x, y) >> 24) == 0xFF;
    }

    void Quad(float x, float y, float w, float h, uint32_t color = 0xFFFFFFFFu, KCTexture* t = nullptr,
              uint32_t more = 0) {
        KS_VERTEX q[4];
        rendertest::MakeQuad(q, x, y, w, h, color);
        ASSERT_TRUE(render.DrawBatch(q, t, (t ? kTextured : kUntextured) | more, 4, kQuadIndices, 6));
    }

    // The scene of the tests: a picture, a panel and a cursor at (cx, cy).
    void Scene() {
        Quad(100, 100, 200, 150, 0xFFFFFFFFu, picture);
        Quad(400, 300, 100, 100, 0x80FF0000u);
        Quad(cursorX, cursorY, 16, 16, 0xFF000000u);
    }

    // Frames of the scene; answers how many the device behind presented.
    int Frames(int n, const std::function<void()>& before = nullptr) {
        const int presents = dev->presentCount;
        for (int i = 0; i < n; ++i) {
            if (before) before();
            EXPECT_EQ(render.BeginFrame(), 1);
            Scene();
            EXPECT_EQ(render.EndFrame(), 0);
        }
        return dev->presentCount - presents;
    }
    // One frame, the change made before it.
    int FrameAfter(const std::function<void()>& change) {
        const int presented = Frames(1, change);
        // The device took the written pixels with the frame that showed them.
        if (picture->IsDirty()) Uploaded(picture);
        return presented;
    }

    KCRender render;
    KCRecordingDevice* dev = nullptr;
    KCFrameCache* cache = nullptr;
    KCTexture* picture = nullptr;
    float cursorX = 500, cursorY = 400;
};

}  // namespace

TEST_F(FrameCacheTest, IdleFramesAreNeitherDrawnNorPresentedAgain) {
    EXPECT_EQ(Frames(1), 1);
    const long long draws = dev->drawCount;
    const int clears = dev->clearCount;
    EXPECT_EQ(Frames(30), 0);
    EXPECT_EQ(dev->drawCount, draws);
    EXPECT_EQ(dev->clearCount, clears);
    EXPECT_EQ(cache->SkippedFrames(), 30);
    EXPECT_EQ(cache->PresentedFrames(), 1);
}

TEST_F(FrameCacheTest, EveryChangeIsDrawnOnceThenRestsAgain) {
    const struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"the cursor moved", [this] { cursorX += 1; }},
        {"the picture's pixels were written", [this] { picture->SetPixel(1, 1, 0xFF000000u); }},
        {"the window was exposed", [this] { render.Device()->Invalidate(); }},
        {"the clear colour changed", [this] { render.SetClearColor(0xFF000000u | (render.GetClearColor() + 1)); }},
        {"the canvas mapping changed", [this] { render.SetMode(1024, 768, !render.Fullscreen(), true); }},
        {"a picture was read back", [this] {
             int w = 0, h = 0;
             std::vector<uint32_t> pixels;
             render.Device()->ReadBack(w, h, pixels);
         }},
    };
    Frames(1);
    for (const Case& c : cases) {
        ASSERT_EQ(Frames(3), 0) << c.what;
        EXPECT_EQ(FrameAfter(c.change), 1) << c.what;
        EXPECT_EQ(Frames(3), 0) << "after " << c.what;
    }
}

TEST_F(FrameCacheTest, PointSpritesAndTheirTextureAreCompared) {
    KS_POINT_VERTEX points[2];
    points[0].x = 10, points[1].x = 20;
    auto frame = [&] {
        ASSERT_EQ(render.BeginFrame(), 1);
        render.DrawPointSprites(points, 2, picture,
                                KCRenderState::AlphaBlend | KCRenderState::Textured | KCRenderState::CameraB |
                                    (KCRenderState::PointSprites << KCRenderState::PrimitiveShift));
        render.EndFrame();
    };
    frame();
    const int presents = dev->presentCount;
    frame();
    EXPECT_EQ(dev->presentCount, presents);
    points[1].size = 4.0f;
    frame();
    EXPECT_EQ(dev->presentCount, presents + 1);
}

TEST_F(FrameCacheTest, WhatAnOpaqueFullCanvasDrawHidesIsNotPlayed) {
    // The paper under a full-canvas opaque picture (a screen's background),
    // then what lies on the screen.
    KCTexture* paper = render.CreateTexture(8, 8);
    paper->Fill(0xFFEEDDCCu);
    Uploaded(paper);
    KCTexture* glass = render.CreateTexture(8, 8);
    glass->Fill(0x80EEDDCCu);
    Uploaded(glass);
    const struct Case {
        const char* what;
        KCTexture* cover;
        uint32_t color;
        float x, y, w, h;
        bool hides;
        uint32_t last = 0;  // more state of the draw after the cover
    } cases[] = {
        {"an opaque picture", paper, 0xFFFFFFFFu, 0, 0, 1024, 768, true},
        {"an opaque colour, larger than the canvas", nullptr, 0xFF202020u, -50, -50, 1200, 900, true},
        {"a translucent picture", glass, 0xFFFFFFFFu, 0, 0, 1024, 768, false},
        {"an opaque picture faded", paper, 0xFEFFFFFFu, 0, 0, 1024, 768, false},
        {"an opaque picture a pixel short", paper, 0xFFFFFFFFu, 1, 0, 1023, 768, false},
        // It reads the depth of what came before, back to the clear.
        {"an opaque picture, then a depth-tested draw", paper, 0xFFFFFFFFu, 0, 0, 1024, 768, false,
         KCRenderState::DepthTest},
    };
    for (const Case& c : cases) {
        dev->ClearRecords();
        const int clears = dev->clearCount;
        ASSERT_EQ(render.BeginFrame(), 1);
        Quad(0, 0, 1024, 768, 0x80FFFFFFu, picture);  // below: a translucent layer
        Quad(c.x, c.y, c.w, c.h, c.color, c.cover);
        Quad(300, 300, 50, 50, 0xFFFFFFFFu, picture, c.last);
        render.EndFrame();
        EXPECT_EQ(dev->drawCount, c.hides ? 2 : 3) << c.what;
        EXPECT_EQ(dev->clearCount - clears, c.hides ? 0 : 1) << c.what;
        ASSERT_FALSE(dev->draws.empty());
        EXPECT_EQ(dev->draws.back().vertices[0].x, 300.0f) << c.what;
    }
}

TEST_F(FrameCacheTest, ReadBackAfterThePresentPlaysTheLastFrameWithoutPresenting) {
    dev->ClearRecords();
    Frames(1);
    const std::vector<KCRecordedDraw> presented = dev->draws;
    ASSERT_FALSE(presented.empty());
    dev->ClearRecords();
    const int presents = dev->presentCount;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    render.Device()->ReadBack(w, h, pixels);
    EXPECT_EQ(dev->presentCount, presents);
    // Played again with the frame's own state and texture, and put back.
    ASSERT_EQ(dev->draws.size(), presented.size());
    for (size_t i = 0; i < presented.size(); ++i) {
        EXPECT_EQ(dev->draws[i].texture, presented[i].texture);
        EXPECT_EQ(dev->draws[i].vertices[0].x, presented[i].vertices[0].x);
    }
    EXPECT_EQ(dev->draws[0].texture, picture);
    EXPECT_EQ(dev->texture, render.CurrentTexture());
}

// A read-back inside a scene sends the rest of the frame straight to the
// device: what was recorded is only a part of what the window shows, and a
// next frame asking for just that part is drawn.
TEST_F(FrameCacheTest, AFrameReadInTheMiddleIsNotTakenForTheWholeOne) {
    Frames(1);
    ASSERT_EQ(render.BeginFrame(), 1);
    Quad(10, 10, 50, 50, 0xFFFF0000u);
    render.Flush();
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    render.Device()->ReadBack(w, h, pixels);
    Quad(200, 200, 50, 50, 0xFF00FF00u);
    render.EndFrame();
    const int presents = dev->presentCount;
    ASSERT_EQ(render.BeginFrame(), 1);
    Quad(10, 10, 50, 50, 0xFFFF0000u);
    render.EndFrame();
    EXPECT_EQ(dev->presentCount - presents, 1);
}

TEST_F(FrameCacheTest, ATextureReleasedInTheFrameIsDrawnWhileItExists) {
    KCTexture* doomed = render.CreateTexture(4, 4);
    ASSERT_EQ(render.BeginFrame(), 1);
    Quad(10, 10, 20, 20, 0xFFFFFFFFu, doomed);
    dev->ClearRecords();
    ASSERT_EQ(render.ReleaseTexture(doomed), 1);
    Quad(40, 40, 20, 20);  // the next draw frees the released texture first
    // The quad drawn with it reached the device before the device let go of it.
    ASSERT_EQ(dev->releasedTextures.size(), 1u);
    ASSERT_GE(dev->draws.size(), 1u);
    EXPECT_EQ(dev->draws[0].texture, doomed);
    render.EndFrame();
    EXPECT_EQ(dev->draws.back().vertices[0].x, 40.0f);
}

namespace {

// A device that keeps the presented frame: frames are drawn where they differ.
class KeptFrameTest : public FrameCacheTest {
protected:
    void SetUp() override {
        FrameCacheTest::SetUp();
        dev->keepsFrame = true;
    }
    static long long Area(const std::vector<KCPixelRect>& rects) {
        long long area = 0;
        for (const KCPixelRect& r : rects) area += static_cast<long long>(r.width) * r.height;
        return area;
    }
    // Whether the rectangles cover the box [x0, x1) x [y0, y1).
    static bool Covered(const std::vector<KCPixelRect>& rects, int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                bool in = false;
                for (const KCPixelRect& r : rects)
                    in = in || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
                if (!in) return false;
            }
        return true;
    }
};

}  // namespace

TEST_F(KeptFrameTest, OnlyWhatChangedIsDrawnAndPresented) {
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(cache->PartialFrames(), 0);  // the first frame is drawn whole
    dev->ClearRecords();
    cursorX = 520;
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(cache->PartialFrames(), 1);
    // Where the cursor was and where it is now, and little more.
    EXPECT_TRUE(Covered(dev->presentedRects, 500, 400, 516, 416));
    EXPECT_TRUE(Covered(dev->presentedRects, 520, 400, 536, 416));
    EXPECT_LT(Area(dev->presentedRects), 3 * 40 * 20);
    EXPECT_EQ(cache->LastDrawnPixels(), Area(dev->presentedRects));
    // Every draw clipped to a presented rectangle; the picture far away not played.
    ASSERT_FALSE(dev->draws.empty());
    for (const KCRecordedDraw& d : dev->draws) {
        EXPECT_TRUE(d.clipped);
        EXPECT_NE(d.vertices.empty() ? 0.0f : d.vertices[0].x, 100.0f);
    }
    // A read-back reads what the window shows and draws nothing.
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    render.Device()->ReadBack(w, h, pixels);
    EXPECT_EQ(Frames(3), 0);

    // Read back while drawn, a frame is recorded only up to there: the
    // cursor drawn after the read-back must not stay where it was.
    ASSERT_EQ(render.BeginFrame(), 1);
    Quad(100, 100, 200, 150, 0xFFFFFFFFu, picture);
    render.Device()->ReadBack(w, h, pixels);
    Quad(400, 300, 100, 100, 0x80FF0000u);
    Quad(cursorX, cursorY, 16, 16, 0xFF000000u);
    render.EndFrame();
    cursorX += 40;
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(cache->LastDrawnPixels(), 1024 * 768);
}

TEST_F(KeptFrameTest, WhatChangesTheWindowWithoutADrawIsDrawnWhole) {
    const struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"the window was exposed", [this] { render.Device()->Invalidate(); }},
        {"the picture's pixels were written", [this] { picture->SetPixel(1, 1, 0xFF000000u); }},
        {"the canvas mapping changed", [this] { render.SetMode(1024, 768, !render.Fullscreen(), true); }},
        {"the clear colour changed", [this] { render.SetClearColor(0xFF000000u | (render.GetClearColor() + 1)); }},
    };
    Frames(1);
    for (const Case& c : cases) {
        const long long partial = cache->PartialFrames();
        cursorX += 3;  // and the cursor moved too
        EXPECT_EQ(FrameAfter(c.change), 1) << c.what;
        EXPECT_EQ(cache->PartialFrames(), partial) << c.what;
        EXPECT_EQ(cache->LastDrawnPixels(), static_cast<long long>(dev->params.backBufferWidth) *
                                                dev->params.backBufferHeight)
            << c.what;
        EXPECT_EQ(Frames(2), 0) << "after " << c.what;
    }
}

TEST_F(KeptFrameTest, DrawsOfOneBatchAreToldApartQuadByQuad) {
    // A row of cells, all one device draw (same state, no texture).
    std::vector<uint32_t> colors(12, 0xFF808080u);
    std::vector<float> xs;
    for (int i = 0; i < 12; ++i) xs.push_back(40.0f + 60.0f * static_cast<float>(i));
    auto frame = [&] {
        ASSERT_EQ(render.BeginFrame(), 1);
        for (size_t i = 0; i < xs.size(); ++i) Quad(xs[i], 300, 50, 50, colors[i]);
        render.EndFrame();
    };
    frame();
    const struct Case {
        const char* what;
        std::function<void()> change;
        int x0, x1;  // the columns that must be drawn again
    } cases[] = {
        {"a cell's colour", [&] { colors[5] = 0xFFFF0000u; }, 340, 390},
        {"a cell added in the row", [&] { xs.insert(xs.begin() + 3, 210.0f), colors.insert(colors.begin() + 3, 0x80FFFFFFu); }, 210, 260},
        {"a cell taken out", [&] { xs.erase(xs.begin() + 8), colors.erase(colors.begin() + 8); }, 460, 510},
    };
    for (const Case& c : cases) {
        c.change();
        const long long partial = cache->PartialFrames();
        frame();
        EXPECT_EQ(cache->PartialFrames(), partial + 1) << c.what;
        EXPECT_TRUE(Covered(dev->presentedRects, c.x0, 300, c.x1, 350)) << c.what;
        EXPECT_LT(Area(dev->presentedRects), 2 * 54 * 54) << c.what;
    }
}

TEST_F(KeptFrameTest, APartialPassNeitherClearsNorPlaysWhatAnOpaqueDrawHidesInIt) {
    // An opaque picture over part of the target, a panel under it, a cursor on it.
    float x = 200;
    render.SetClearColor(0xFF102030u);
    auto frame = [&] {
        ASSERT_EQ(render.BeginFrame(), 1);
        Quad(150, 150, 60, 60, 0xFF00FF00u);
        Quad(100, 100, 400, 300, 0xFFFFFFFFu, picture);
        Quad(x, 200, 16, 16, 0xFF000000u);
        render.EndFrame();
    };
    frame();
    // The cursor moves a little: one rectangle, one pass.
    const struct Case {
        const char* what;
        float from, to;
        std::size_t draws;  // played in the pass
        uint32_t first;     // the colour of the first draw played
    } cases[] = {
        {"on the picture: from the picture on", 200, 208, 2, 0xFFFFFFFFu},
        // The clear shows in part: drawn as a quad of the clear colour.
        {"over the picture's edge", 480, 488, 3, 0xFF102030u},
    };
    for (const Case& c : cases) {
        x = c.from;
        frame();
        dev->ClearRecords();
        const int clears = dev->clearCount;
        x = c.to;
        const long long partial = cache->PartialFrames();
        frame();
        ASSERT_EQ(cache->PartialFrames(), partial + 1) << c.what;
        EXPECT_EQ(dev->clearCount, clears) << c.what << ": a scissored clear";
        ASSERT_EQ(dev->draws.size(), c.draws) << c.what;
        EXPECT_EQ(dev->draws[0].vertices[0].color, c.first) << c.what;
        for (const KCRecordedDraw& d : dev->draws) EXPECT_TRUE(d.clipped) << c.what;
    }
}

TEST_F(KeptFrameTest, ChangesCloseTogetherAreDrawnInOnePass) {
    const struct Case {
        float gap;
        std::size_t rects;
    } cases[] = {{10, 1}, {400, 2}};
    for (const Case& c : cases) {
        uint32_t color = 0xFF808080u;
        auto frame = [&] {
            ASSERT_EQ(render.BeginFrame(), 1);
            Quad(100, 100, 20, 20, color);
            Quad(120 + c.gap, 100, 20, 20, color);
            render.EndFrame();
        };
        frame();
        color = 0xFFFF0000u;
        frame();
        EXPECT_EQ(dev->presentedRects.size(), c.rects) << "gap " << c.gap;
        const int second = 120 + static_cast<int>(c.gap);
        EXPECT_TRUE(Covered(dev->presentedRects, 100, 100, 120, 120) &&
                    Covered(dev->presentedRects, second, 100, second + 20, 120))
            << "gap " << c.gap;
        EXPECT_LT(Area(dev->presentedRects), 3 * 22 * 22 + static_cast<long long>(c.gap) * 22) << "gap " << c.gap;
    }
}
