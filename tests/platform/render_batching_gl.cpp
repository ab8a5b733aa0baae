// Merged batches draw the very pixels of the draws one by one: a scene of
// overlapping, touching and turned quads in four textures, half transparent
// and partly additive, drawn on the OpenGL device once as the renderer
// batches it and once with the queue drawn after every quad.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "tests/platform/gl_test_window.h"

using KEL::KS_VERTEX;

namespace {

constexpr uint32_t kBlended = KCRenderState::AlphaBlend | KCRenderState::Textured |
                              (KCRenderState::Triangles << KCRenderState::PrimitiveShift) | KCRenderState::CameraB |
                              (2u << KCRenderState::FilterShift);
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

struct SceneQuad {
    int texture;
    uint32_t state;
    KS_VERTEX v[4];
};

// A fixed scene: quads on half and whole pixels, many of them touching the
// one before, some turned, some additive.
std::vector<SceneQuad> MakeScene() {
    std::vector<SceneQuad> scene;
    uint32_t seed = 12345u;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < 400; ++i) {
        SceneQuad q;
        q.texture = static_cast<int>(next(4));
        q.state = next(5) == 0 ? (kBlended | KCRenderState::Additive) : kBlended;
        const float w = 8.0f + float(next(40)), h = 8.0f + float(next(40));
        // Half of them start where the previous one ended.
        if (next(2) == 0) {
            x = float(next(980)) + (next(2) ? 0.5f : 0.0f);
            y = float(next(720)) + (next(2) ? 0.5f : 0.0f);
        }
        const float angle = next(4) == 0 ? float(next(628)) / 100.0f : 0.0f;
        const float cx = x + w / 2, cy = y + h / 2, c = std::cos(angle), s = std::sin(angle);
        const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        const uint32_t colour = (0x60u + next(0xA0)) << 24 | 0x00FFFFFFu;
        for (int k = 0; k < 4; ++k) {
            q.v[k].x = angle == 0.0f ? xs[k] : cx + (xs[k] - cx) * c - (ys[k] - cy) * s;
            q.v[k].y = angle == 0.0f ? ys[k] : cy + (xs[k] - cx) * s + (ys[k] - cy) * c;
            q.v[k].u = us[k];
            q.v[k].v = vs[k];
            q.v[k].color = colour;
        }
        scene.push_back(q);
        x += w;
    }
    return scene;
}

void MakeTextures(KCRender& r, std::vector<KCTexture*>& textures) {
    const uint32_t tints[4] = {0xFFFF4020u, 0xFF20C040u, 0xFF3060FFu, 0xFFE0E0E0u};
    for (uint32_t tint : tints) {
        KCTexture* t = r.CreateTexture(4, 4);
        for (int py = 0; py < 4; ++py)
            for (int px = 0; px < 4; ++px) t->SetPixel(px, py, ((px + py) & 1) ? tint : (tint & 0x80FFFFFFu));
        textures.push_back(t);
    }
}

void DrawScene(KCRender& r, const std::vector<SceneQuad>& scene, const std::vector<KCTexture*>& textures,
               bool oneByOne) {
    for (const SceneQuad& q : scene) {
        ASSERT_TRUE(r.DrawBatch(q.v, textures[static_cast<size_t>(q.texture)], q.state, 4, kQuadIndices, 6));
        if (oneByOne) r.Flush();
    }
}

TEST(RenderBatchingGl, MergedBatchesDrawTheSamePixelsAsDrawsOneByOne) {
    const std::vector<SceneQuad> scene = MakeScene();
    // The scene does merge: far fewer device draws than quads.
    {
        KCRender r;
        auto device = std::make_unique<KCRecordingDevice>(false);
        KCRecordingDevice* dev = device.get();
        r.UseDevice(std::move(device));
        ASSERT_EQ(r.Init(nullptr, 0.1f, 0.0f), 1);
        std::vector<KCTexture*> textures;
        MakeTextures(r, textures);
        ASSERT_EQ(r.BeginFrame(), 1);
        DrawScene(r, scene, textures, false);
        ASSERT_EQ(r.EndFrame(), 0);
        EXPECT_LT(dev->drawCount, static_cast<long long>(scene.size()) * 2 / 3);
    }

    ASSERT_TRUE(gltest::InitVideo());
    SDL_Window* window = gltest::OpenWindow("render_batching_gl");
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        KCRender r;
        ASSERT_EQ(r.Init(window, 0.1f, 0.0f), 1);
        std::vector<KCTexture*> textures;
        MakeTextures(r, textures);
        gltest::Frame frames[2];
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(r.BeginFrame(), 1);
            DrawScene(r, scene, textures, pass == 1);
            ASSERT_EQ(r.EndFrame(), 0);
            ASSERT_TRUE(gltest::ReadFrame(r, frames[pass]));
        }
        EXPECT_EQ(r.Device()->ErrorCount(), 0);
        int differing = 0;
        for (size_t i = 0; i < frames[0].pixels.size(); ++i) differing += frames[0].pixels[i] != frames[1].pixels[i];
        EXPECT_EQ(differing, 0) << "pixels that differ between the batched and the one-by-one frame";
        // And the scene is not empty.
        int drawn = 0;
        for (uint32_t p : frames[0].pixels) drawn += (p & 0x00FFFFFFu) != (r.GetClearColor() & 0x00FFFFFFu);
        EXPECT_GT(drawn, 100000);
    }
    gltest::CloseWindow(window);
}

}  // namespace
