// Frames drawn only where they changed, through the OpenGL device under
// Xvfb: after every kind of change, and after a run of changes drawn in
// part one upon the other, the window's picture is the one a whole redraw
// gives, pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/platform/gl_test_window.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/platform/Render.h"
#include "engine/platform/render/FrameCache.h"
#include "tests/platform/render_test_support.h"

using KEL::KS_POINT_VERTEX;
using KEL::KS_VERTEX;

namespace {

using rendertest::kQuadIndices;
using rendertest::kTextured;
using rendertest::kUntextured;

// What the scene shows; each step of the test changes some of it.
struct Scene {
    float cursorX = 500, cursorY = 400;
    std::vector<uint32_t> cells = std::vector<uint32_t>(100, 0xFFFFFFFFu);
    float panelX = 300;
    bool panel = true;
    bool glassOnTop = false;
    float sparkSize = 12;
    float lineY = 600;
    float angle = 0.3f;
    float paperWidth = 1024;  // narrower, the clear shows beside it
};

class RenderDamageGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gltest::InitVideo());
        window = gltest::OpenWindow("render_damage_gl");
        ASSERT_NE(window, nullptr) << SDL_GetError();
        render = std::make_unique<KCRender>();
        ASSERT_EQ(render->Init(window, 0.1f, 0.0f), 1);
        cache = dynamic_cast<KCFrameCache*>(render->Device());
        ASSERT_NE(cache, nullptr);
        ASSERT_TRUE(cache->Inner().KeepsPresentedFrame()) << "Xvfb's llvmpipe copies frames to the window";
        paper = render->CreateTexture(8, 8);
        atlas = render->CreateTexture(4, 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) paper->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(0x203040 * (x + y)));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) atlas->SetPixel(x, y, (x + y) % 2 ? 0xFFE0C080u : 0xC0304050u);
    }
    void TearDown() override {
        render.reset();
        gltest::CloseWindow(window);
    }

    void Quad(float x, float y, float w, float h, uint32_t color, KCTexture* t, uint32_t state) {
        KS_VERTEX q[4];
        rendertest::MakeQuad(q, x, y, w, h, color);
        ASSERT_TRUE(render->DrawBatch(q, t, state, 4, kQuadIndices, 6));
    }

    void Draw(const Scene& s) {
        KCRender& r = *render;
        ASSERT_EQ(r.BeginFrame(), 1);
        // The paper over the whole canvas, filtered: what lies under it is hidden.
        Quad(0, 0, s.paperWidth, 768, 0xFFFFFFFFu, paper, kTextured | (2u << 4));
        // The board: one batch of cells from the atlas.
        for (int i = 0; i < 100; ++i)
            Quad(200.0f + 31.0f * static_cast<float>(i % 10), 100.0f + 31.0f * static_cast<float>(i / 10), 30, 30,
                 s.cells[static_cast<size_t>(i)], atlas, kTextured | (2u << 4));
        const auto glass = [&] { Quad(420, 180, 120, 90, 0x8040C0FFu, nullptr, kUntextured); };
        if (!s.glassOnTop) glass();
        if (s.panel) Quad(s.panelX, 250, 200, 120, 0xA0202020u, nullptr, kUntextured);
        if (s.glassOnTop) glass();
        Quad(600, 420, 80, 80, 0x80FF8000u, atlas, kTextured | KCRenderState::Additive);
        // A quad turned about its centre.
        KS_VERTEX turned[4];
        rendertest::MakeQuad(turned, 0, 0, 1, 1, 0xFF80FF80u);
        for (KS_VERTEX& v : turned) {
            const float x = (v.x - 0.5f) * 90.0f, y = (v.y - 0.5f) * 50.0f;
            v.x = 820.0f + x * std::cos(s.angle) - y * std::sin(s.angle);
            v.y = 300.0f + x * std::sin(s.angle) + y * std::cos(s.angle);
        }
        ASSERT_TRUE(r.DrawBatch(turned, atlas, kTextured | (2u << 4), 4, kQuadIndices, 6));
        // Lines and point sprites.
        KS_VERTEX line[4];
        rendertest::MakeQuad(line, 100, s.lineY, 700, 40, 0xFFFFFF00u);
        const uint16_t lineIndices[4] = {0, 1, 1, 2};
        ASSERT_TRUE(r.DrawBatch(line, nullptr, KCRenderState::AlphaBlend | KCRenderState::CameraB |
                                                   (KCRenderState::Lines << KCRenderState::PrimitiveShift),
                                4, lineIndices, 4));
        const KS_POINT_VERTEX sparks[3] = {{150.0f, 500.0f, 0.0f, s.sparkSize, 0xFFFFFFFFu},
                                           {180.0f, 520.0f, 0.0f, 8.0f, 0x80FFFFFFu},
                                           {900.0f, 700.0f, 0.0f, 20.0f, 0xFFFF00FFu}};
        r.DrawPointSprites(sparks, 3, atlas,
                           KCRenderState::AlphaBlend | KCRenderState::Textured | KCRenderState::CameraB |
                               (KCRenderState::PointSprites << KCRenderState::PrimitiveShift));
        Quad(s.cursorX, s.cursorY, 24, 24, 0xFFFFFFFFu, atlas, kTextured);
        EXPECT_EQ(r.EndFrame(), 0);
    }

    // The picture the window shows now, and the one a whole redraw of the
    // same scene gives: how many pixels differ.
    int AgainstWholeRedraw(const Scene& s) {
        gltest::Frame kept, whole;
        EXPECT_TRUE(gltest::ReadFrame(*render, kept));
        render->Device()->Invalidate();
        Draw(s);
        EXPECT_TRUE(gltest::ReadFrame(*render, whole));
        int differing = 0;
        for (size_t i = 0; i < kept.pixels.size() && i < whole.pixels.size(); ++i)
            differing += (kept.pixels[i] | 0xFF000000u) != (whole.pixels[i] | 0xFF000000u);
        return differing;
    }

    void PartialRedrawsMatch(float paperWidth);

    SDL_Window* window = nullptr;
    std::unique_ptr<KCRender> render;
    KCFrameCache* cache = nullptr;
    KCTexture* paper = nullptr;
    KCTexture* atlas = nullptr;
};

}  // namespace

TEST_F(RenderDamageGl, APartialRedrawGivesTheWholeRedrawsPicture) {
    // Over the whole canvas the paper hides the clear; narrower, the clear
    // is drawn in part where it shows.
    for (const float paperWidth : {1024.0f, 600.0f}) {
        SCOPED_TRACE(paperWidth);
        PartialRedrawsMatch(paperWidth);
    }
}

void RenderDamageGl::PartialRedrawsMatch(float paperWidth) {
    const struct Step {
        const char* what;
        std::function<void(Scene&)> change;
    } steps[] = {
        {"the cursor moved", [](Scene& s) { s.cursorX += 7, s.cursorY -= 3; }},
        {"the cursor moved by a fraction of a pixel", [](Scene& s) { s.cursorX += 0.4f; }},
        {"a cell in the batch changed colour", [](Scene& s) { s.cells[34] = 0xFFFF4040u; }},
        {"cells far apart changed", [](Scene& s) { s.cells[0] = 0x80FFFFFFu, s.cells[99] = 0xFF4040FFu; }},
        {"the panel moved", [](Scene& s) { s.panelX += 45; }},
        {"the glass went over the panel", [](Scene& s) { s.glassOnTop = true; }},
        {"the panel went away", [](Scene& s) { s.panel = false; }},
        {"the panel came back", [](Scene& s) { s.panel = true; }},
        {"a spark grew", [](Scene& s) { s.sparkSize = 30; }},
        {"the line moved", [](Scene& s) { s.lineY += 13; }},
        {"the turned quad turned", [](Scene& s) { s.angle += 0.2f; }},
    };
    Scene scene;
    scene.paperWidth = paperWidth;
    // Once uploaded, the paper is known to be opaque and hides the clear:
    // the second frame differs from the first everywhere.
    Draw(scene);
    Draw(scene);
    for (const Step& step : steps) {
        const long long partial = cache->PartialFrames();
        step.change(scene);
        Draw(scene);
        EXPECT_EQ(cache->PartialFrames(), partial + 1) << step.what << " was drawn whole";
        EXPECT_LT(cache->LastDrawnPixels(), 1024 * 768 / 4) << step.what;
        EXPECT_EQ(AgainstWholeRedraw(scene), 0) << step.what;
    }
    // All of it again, each frame drawn in part over the one before.
    Scene again;
    again.paperWidth = paperWidth;
    Draw(again);
    for (const Step& step : steps) {
        step.change(again);
        Draw(again);
    }
    EXPECT_EQ(AgainstWholeRedraw(again), 0) << "after a run of partial frames";
    EXPECT_EQ(render->Device()->ErrorCount(), 0);
}
