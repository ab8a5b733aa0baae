#pragma once
// What the renderer's tests share: a quad's vertices and indices, and a
// renderer on the recording device.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"

namespace rendertest {

inline const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Blended triangles under camera B, without and with a texture.
constexpr uint32_t kUntextured =
    KCRenderState::AlphaBlend | (KCRenderState::Triangles << KCRenderState::PrimitiveShift) | KCRenderState::CameraB;
constexpr uint32_t kTextured = kUntextured | KCRenderState::Textured;

// Corners clockwise from the upper left, the texture spread over them.
inline void MakeQuad(KEL::KS_VERTEX (&q)[4], float x, float y, float w, float h, uint32_t color = 0xFFFFFFFFu,
                     float z = 0.0f) {
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        q[i] = KEL::KS_VERTEX();
        q[i].x = xs[i];
        q[i].y = ys[i];
        q[i].z = z;
        q[i].color = color;
        q[i].u = (i == 1 || i == 2) ? 1.0f : 0.0f;
        q[i].v = (i >= 2) ? 1.0f : 0.0f;
    }
}

// A renderer initialised on a recording device (dev records its calls).
class RecordingRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<KCRecordingDevice>();
        dev = device.get();
        render.UseDevice(std::move(device));
        ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
    }

    KCRender render;
    KCRecordingDevice* dev = nullptr;
};

}  // namespace rendertest
