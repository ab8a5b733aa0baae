// The renderer's logic on the recording device: merging, flush rules, state
// changes, frames on lost devices, cameras, letterbox and textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/Image.h"
#include "engine/platform/render/RecordingDevice.h"
#include "tests/platform/render_test_support.h"

using KEL::KS_MATRIX;
using KEL::KS_POINT_VERTEX;
using KEL::KS_VECTOR3;
using KEL::KS_VERTEX;
using rendertest::kQuadIndices;
using rendertest::MakeQuad;

namespace {

// The word most batches here are drawn with. It includes the CameraB bit because that camera is
// already selected after Init; leaving the bit out would switch cameras and add a flush to tests
// that count draws.
constexpr uint32_t kTexturedTriangles =
    KCRenderState::AlphaBlend | KCRenderState::Textured | (KCRenderState::Triangles << KCRenderState::PrimitiveShift) |
    KCRenderState::CameraB;
// Adds two equal-sized textures and an open frame to the recording fixture, so a test body can
// queue batches at once and then read what reached `dev`.
class RenderTest : public rendertest::RecordingRenderTest {
protected:
    // The base set-up has to come first, since the textures and the frame need its renderer. The
    // scene is left open: a test that wants to check BeginFrame itself calls EndFrame first,
    // because a second BeginFrame inside a scene returns -1.
    void SetUp() override {
        RecordingRenderTest::SetUp();
        texA = render.CreateTexture(8, 8);
        texB = render.CreateTexture(8, 8);
        ASSERT_EQ(render.BeginFrame(), 1);
    }

    // Queues four vertices and six indices, that is two triangles, 10 units wide and high. The
    // ASSERT inside a void helper returns from the helper alone, so after a refused batch the
    // calling test still runs on with that failure recorded.
    void Quad(float x, float y, KCTexture* t, uint32_t state = kTexturedTriangles) {
        KS_VERTEX q[4];
        MakeQuad(q, x, y, 10, 10);
        ASSERT_TRUE(render.DrawBatch(q, t, state, 4, kQuadIndices, 6));
    }

    // Made by the renderer and given back through ReleaseTexture, so the fixture holds plain
    // pointers and does not delete them.
    KCTexture* texA = nullptr;
    KCTexture* texB = nullptr;
};

TEST_F(RenderTest, InitPublishesRendererAndSetsDefaults) {
    EXPECT_EQ(g_pRender, &render);
    ASSERT_NE(render.GetDefaultTexture(), nullptr);
    EXPECT_EQ(render.GetDefaultTexture()->width, 16);
    EXPECT_EQ(render.GetDefaultTexture()->height, 16);
    EXPECT_EQ(render.GetDefaultTexture()->GetPixel(3, 3), 0u);  // transparent
    EXPECT_EQ(render.ModeWidth(), 1024);
    EXPECT_EQ(render.ModeHeight(), 768);
    // No batch has been drawn yet, so this is still the word Init left: blending on and camera B,
    // with no Textured bit. The lost-device test expects the same word again after a reset.
    EXPECT_EQ(render.CurrentState().word, KCRenderState::AlphaBlend | KCRenderState::CameraB);
    EXPECT_EQ(&render.SelectedCamera(), &render.CameraB());
    EXPECT_NEAR(render.FarPlane(), 1856.5f, 0.5f);
    EXPECT_EQ(dev->lastClearColor, 0xFF444444u);
    EXPECT_EQ(dev->State(KCDeviceRenderState::CullNone), 1u);
}

// Batches with equal state and texture stay in the queue and grow one draw, which EndFrame sends
// out before it presents. Two quads of two triangles therefore arrive as one draw of four.
TEST_F(RenderTest, SameStateAndTextureMergeIntoOneDraw) {
    Quad(0, 0, texA);
    Quad(20, 0, texA);
    EXPECT_TRUE(dev->draws.empty());  // still queued
    ASSERT_EQ(render.EndFrame(), 0);
    ASSERT_EQ(dev->draws.size(), 1u);
    const KCRecordedDraw& d = dev->draws[0];
    EXPECT_EQ(d.primitive, KCPrimitive::Triangles);
    EXPECT_EQ(d.primitiveCount, 4);
    EXPECT_EQ(d.texture, texA);
    ASSERT_EQ(d.vertices.size(), 8u);
    EXPECT_EQ(d.vertices[4].x, 20.0f);
    // Both quads pass the indices 0,1,2,0,2,3. When the second is appended, its indices are moved
    // up by the four vertices already queued, giving 4,5,6,4,6,7; without that it would draw the
    // first quad again.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(d.indices, expected);
    EXPECT_EQ(dev->presentCount, 1);
}

// A change of texture ends the merge, although the state word is the same. The draws must keep the
// order of the calls, since later quads are blended over earlier ones.
TEST_F(RenderTest, DifferentTexturesGiveSeparateDraws) {
    Quad(0, 0, texA);
    Quad(20, 0, texB);
    render.EndFrame();
    ASSERT_EQ(dev->draws.size(), 2u);
    EXPECT_EQ(dev->draws[0].texture, texA);
    EXPECT_EQ(dev->draws[1].texture, texB);
    EXPECT_EQ(dev->draws[0].primitiveCount, 2);
    EXPECT_EQ(dev->draws[1].primitiveCount, 2);
}

TEST_F(RenderTest, UntexturedStateIgnoresTheTextureArgument) {
    // With the Textured bit cleared the texture argument is dropped before it is compared with the
    // queued one, so texA and texB do not split the batch and the device gets a null texture.
    const uint32_t untextured = kTexturedTriangles & ~KCRenderState::Textured;
    Quad(0, 0, texA, untextured);
    Quad(20, 0, texB, untextured);
    render.EndFrame();
    ASSERT_EQ(dev->draws.size(), 1u);
    EXPECT_EQ(dev->draws[0].texture, nullptr);
}

TEST_F(RenderTest, QueueFlushesBeforeABatchThatWouldNotFit) {
    // Quads of four vertices fill the queue to the last place, which must still count as fitting.
    // One more quad first sends out the full queue and then starts a new one, so four vertices are
    // queued afterwards.
    for (int i = 0; i < KCRender::kVertexCapacity / 4; ++i) Quad(0, 0, texA);
    EXPECT_TRUE(dev->draws.empty());  // exactly full, nothing drawn yet
    Quad(0, 0, texA);
    ASSERT_EQ(dev->draws.size(), 1u);
    // A quad has four vertices and two triangles, so capacity / 4 quads make capacity / 2
    // triangles. The index queue has to keep pace: six indices for every four vertices.
    EXPECT_EQ(dev->draws[0].primitiveCount, KCRender::kVertexCapacity / 2);
    EXPECT_EQ(render.QueuedVertices(), 4);
    render.EndFrame();
    ASSERT_EQ(dev->draws.size(), 2u);
    EXPECT_EQ(dev->draws[1].primitiveCount, 2);
}

// A refused batch returns false and leaves nothing behind in the queue, which the zero vertex
// count and the empty draw list show. A state word of 0 is different: it counts as success but
// queues nothing either.
TEST_F(RenderTest, BatchesThatCannotBeDrawnSafelyAreRefused) {
    std::vector<KS_VERTEX> big(KCRender::kVertexCapacity + 1);
    EXPECT_FALSE(render.DrawBatch(big.data(), texA, kTexturedTriangles, static_cast<int>(big.size()), nullptr, 0));
    KS_VERTEX q[4];
    MakeQuad(q, 0, 0, 1, 1);
    // Four vertices allow the indices 0 to 3; the last one here is 4, the first value out of
    // range. One bad index refuses the whole batch.
    const uint16_t outside[6] = {0, 1, 2, 0, 2, 4};
    EXPECT_FALSE(render.DrawBatch(q, texA, kTexturedTriangles, 4, outside, 6));
    EXPECT_TRUE(render.DrawBatch(q, texA, 0, 4, kQuadIndices, 6));  // no state word: nothing to do
    EXPECT_EQ(render.QueuedVertices(), 0);
    render.EndFrame();
    EXPECT_TRUE(dev->draws.empty());
}

// State and texture match, so the missing index list is the one thing that keeps these apart. A
// draw either uses indices or does not, so the queued quad goes out before the plain triangle is
// stored.
TEST_F(RenderTest, IndexedAndNonIndexedBatchesAreNotMixed) {
    Quad(0, 0, texA);
    KS_VERTEX tri[3];
    tri[1].x = 5;
    tri[2].y = 5;
    ASSERT_TRUE(render.DrawBatch(tri, texA, kTexturedTriangles, 3, nullptr, 0));
    render.EndFrame();
    ASSERT_EQ(dev->draws.size(), 2u);
    EXPECT_EQ(dev->draws[0].primitiveCount, 2);
    EXPECT_EQ(dev->draws[1].primitiveCount, 1);
    EXPECT_TRUE(dev->draws[1].indices.empty());
}

TEST_F(RenderTest, AntialiasBitAloneChangesNothing) {
    Quad(0, 0, texA);
    // Copied after the first quad, whose own state changes are then already in it. A later
    // difference could come only from the antialias bit.
    const auto before = dev->renderStates;
    Quad(20, 0, texA, kTexturedTriangles | KCRenderState::Antialias);
    // False means the word brought no change. The bit is masked off before the comparison and is
    // not stored either, so the current word stays kTexturedTriangles and the two quads still
    // merge.
    EXPECT_FALSE(render.ApplyState(render.CurrentState().word | KCRenderState::Antialias));
    EXPECT_EQ(render.CurrentState().word, kTexturedTriangles);
    EXPECT_EQ(dev->renderStates, before);
    render.EndFrame();
    ASSERT_EQ(dev->draws.size(), 1u);
    EXPECT_EQ(dev->draws[0].primitiveCount, 4);
}

// The device count follows from the six indices and the kind: 6 points, 6 / 2 = 3 lines, 6 / 3 = 2
// triangles. Point sprites go out as points with the PointSprite state on. Kind 5 maps to nothing
// and gives a count of 0.
TEST_F(RenderTest, PrimitiveKindsGiveDeviceCounts) {
    struct Case {
        uint32_t kind;
        KCPrimitive primitive;
        int count;  // for 6 indices
    } cases[] = {{KCRenderState::Points, KCPrimitive::Points, 6},
                 {KCRenderState::Lines, KCPrimitive::Lines, 3},
                 {KCRenderState::Triangles, KCPrimitive::Triangles, 2},
                 {KCRenderState::PointSprites, KCPrimitive::Points, 6},
                 {5, KCPrimitive::Triangles, 0}};
    for (const Case& c : cases) {
        dev->ClearRecords();
        // The primitive field has to be cleared first: kTexturedTriangles already holds the
        // triangle kind there, and OR-ing another kind over it would mix the two.
        const uint32_t state = (kTexturedTriangles & ~KCRenderState::PrimitiveMask) | (c.kind << 12);
        Quad(0, 0, texA, state);
        render.Flush();
        // The queue is emptied even when the kind draws nothing. Vertices left behind would
        // otherwise go out with the next case and upset its count.
        EXPECT_EQ(render.QueuedVertices(), 0);
        if (c.count == 0) {
            EXPECT_TRUE(dev->draws.empty()) << "kind " << c.kind;
            continue;
        }
        ASSERT_EQ(dev->draws.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(dev->draws[0].primitive, c.primitive) << "kind " << c.kind;
        EXPECT_EQ(dev->draws[0].primitiveCount, c.count) << "kind " << c.kind;
        EXPECT_EQ(dev->State(KCDeviceRenderState::PointSprite), c.kind == 3 ? 1u : 0u) << "kind " << c.kind;
    }
}

// ApplyState returns true when the word differs from the current one, so each step here has to
// change something. Going back to `base` between steps checks that a state is also switched off
// again, not just on.
TEST_F(RenderTest, StateChangesDriveTheDevice) {
    const uint32_t base = kTexturedTriangles;
    // Additive blending, depth test, lighting.
    ASSERT_TRUE(render.ApplyState(base | KCRenderState::Additive | KCRenderState::DepthTest | KCRenderState::Lighting));
    EXPECT_EQ(dev->State(KCDeviceRenderState::DestBlend), static_cast<uint32_t>(KCBlendOne));
    EXPECT_EQ(dev->State(KCDeviceRenderState::DepthTest), 1u);
    EXPECT_EQ(dev->State(KCDeviceRenderState::Lighting), 1u);
    ASSERT_TRUE(render.ApplyState(base));
    EXPECT_EQ(dev->State(KCDeviceRenderState::DestBlend), static_cast<uint32_t>(KCBlendInvSrcAlpha));
    EXPECT_EQ(dev->State(KCDeviceRenderState::DepthTest), 0u);

    // Blending forced off by bit 0 even with bit 1 set, on again when bit 0 clears.
    ASSERT_TRUE(render.ApplyState(base | KCRenderState::NoBlend));
    EXPECT_EQ(dev->State(KCDeviceRenderState::AlphaBlend), 0u);
    ASSERT_TRUE(render.ApplyState(base));
    EXPECT_EQ(dev->State(KCDeviceRenderState::AlphaBlend), 1u);

    // Addressing is set on every change.
    struct AddressCase {
        // Two bits placed at bit 15 of the word: the lower one wraps U, the upper one wraps V, and
        // W wraps as soon as either is set. So 1 gives wrap, clamp, wrap, and 0 clamps all three.
        // The 0 row must come last: `base` has just been applied, and the same word again would
        // return false.
        uint32_t bits;
        KCAddress u, v, w;
    } addressing[] = {{1, KCAddress::Wrap, KCAddress::Clamp, KCAddress::Wrap},
                      {2, KCAddress::Clamp, KCAddress::Wrap, KCAddress::Wrap},
                      {3, KCAddress::Wrap, KCAddress::Wrap, KCAddress::Wrap},
                      {0, KCAddress::Clamp, KCAddress::Clamp, KCAddress::Clamp}};
    for (const AddressCase& a : addressing) {
        ASSERT_TRUE(render.ApplyState(base | (a.bits << 15)));
        EXPECT_EQ(dev->addressU, a.u) << a.bits;
        EXPECT_EQ(dev->addressV, a.v) << a.bits;
        EXPECT_EQ(dev->addressW, a.w) << a.bits;
    }
}

// Filters: linear, anisotropic where the device can, back to point only from
// a value above 1; values above 3 leave the filters alone.
TEST(RenderFilters, FilterBitsFollowCapabilities) {
    const uint32_t base = kTexturedTriangles;
    struct Case {
        uint32_t from, to;
        bool anisotropicCaps;
        KCFilter expected;
    } cases[] = {{0, 2, true, KCFilter::Linear},       {2, 1, true, KCFilter::Point},
                 {0, 3, true, KCFilter::Anisotropic},  {0, 3, false, KCFilter::Linear},
                 {3, 0, true, KCFilter::Point},        {2, 9, false, KCFilter::Linear},
                 {9, 0, true, KCFilter::Point}};
    // The outcome depends on the previous filter value, so each case takes a new renderer and
    // applies `from` before `to`. From 2 to 1 gives Point because 2 is above 1. From 2 to 9 keeps
    // Linear, as 9 touches no filter; but 9 to 0 resets to Point, because the 9 was still
    // remembered in the word.
    for (const Case& c : cases) {
        KCRender render;
        auto device = std::make_unique<KCRecordingDevice>();
        // UseDevice takes ownership of the device, so this plain pointer is kept to look at it
        // afterwards; it is valid while `render` lives.
        KCRecordingDevice* dev = device.get();
        dev->caps.anisotropicMag = dev->caps.anisotropicMin = c.anisotropicCaps;
        render.UseDevice(std::move(device));
        ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
        render.ApplyState(base | (c.from << 4));
        render.ApplyState(base | (c.to << 4));
        EXPECT_EQ(dev->magFilter, c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(dev->minFilter, c.expected) << c.from << " -> " << c.to;
    }
    // Magnification and minification follow their own capability bits (the
    // OpenGL device has anisotropic minification only).
    KCRender render;
    auto device = std::make_unique<KCRecordingDevice>();
    KCRecordingDevice* dev = device.get();
    // Just the magnification bit is cleared. The minification bit keeps the recording device's
    // default, which the last expectation needs to be set.
    dev->caps.anisotropicMag = false;
    render.UseDevice(std::move(device));
    ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
    render.ApplyState(base | (3u << 4));
    EXPECT_EQ(dev->magFilter, KCFilter::Linear);
    EXPECT_EQ(dev->minFilter, KCFilter::Anisotropic);
}

// A flush draws with the view of the selected camera, so vertices queued under one camera must go
// out before the other is chosen. The second quad flushes the first this way, and UseCameraB then
// flushes the second: two draws in total.
TEST_F(RenderTest, CameraBitSelectsCameraAndFlushes) {
    Quad(0, 0, texA);
    Quad(0, 0, texA, kTexturedTriangles & ~KCRenderState::CameraB);
    EXPECT_EQ(dev->draws.size(), 1u);  // flushed under camera B
    EXPECT_EQ(&render.SelectedCamera(), &render.CameraA());
    render.UseCameraB();
    EXPECT_EQ(dev->draws.size(), 2u);
    EXPECT_EQ(&render.SelectedCamera(), &render.CameraB());
}

// The failed BeginFrame leaves the running scene open, so the first EndFrame still succeeds with
// 0. The second has no scene to close and returns -1.
TEST_F(RenderTest, BeginFrameInsideASceneFails) {
    EXPECT_EQ(render.BeginFrame(), -1);
    EXPECT_TRUE(render.InScene());
    EXPECT_EQ(render.EndFrame(), 0);
    EXPECT_EQ(render.EndFrame(), -1);
}

// The return value tells the cases apart: -1 for a lost device, which is not reset yet, and -110
// for a frame spent on a reset. Even a reset that works costs its frame, so drawing resumes with
// the next BeginFrame.
TEST_F(RenderTest, LostDevicesSkipFrames) {
    render.EndFrame();
    struct Case {
        KCDeviceStatus status;
        int expected;
        int resets;
    } cases[] = {{KCDeviceStatus::Lost, -1, 0}, {KCDeviceStatus::NotReset, -110, 1}};
    for (const Case& c : cases) {
        dev->status = c.status;
        // The counts are taken anew for each case, because the device's counters run on through
        // the loop.
        const int scenes = dev->beginSceneCount, resets = dev->resetCount;
        EXPECT_EQ(render.BeginFrame(), c.expected);
        EXPECT_FALSE(render.InScene());
        EXPECT_EQ(dev->beginSceneCount, scenes);  // the frame is skipped
        EXPECT_EQ(dev->resetCount - resets, c.resets);
    }
    // After the reset: buffers again, the state word back to its start, frames run.
    EXPECT_TRUE(render.HasBuffers());
    // A reset discards the device's states, so the remembered word must go back to its start as
    // well. If it kept the old value, the next equal word would count as no change and the device
    // would not be set up.
    EXPECT_EQ(render.CurrentState().word, KCRenderState::AlphaBlend | KCRenderState::CameraB);
    EXPECT_EQ(render.BeginFrame(), 1);
    render.EndFrame();

    // A failing reset leaves no buffers; later frames keep trying and failing.
    dev->status = KCDeviceStatus::NotReset;
    dev->failReset = true;
    EXPECT_EQ(render.BeginFrame(), -110);
    EXPECT_FALSE(render.HasBuffers());
    // The device reports Ok again, but the buffers are still missing, so BeginFrame tries another
    // reset and returns -1 when that fails. DrawBatch refuses work meanwhile, having nowhere to
    // put the vertices.
    dev->status = KCDeviceStatus::Ok;
    EXPECT_EQ(render.BeginFrame(), -1);
    KS_VERTEX q[4];
    MakeQuad(q, 0, 0, 1, 1);
    EXPECT_FALSE(render.DrawBatch(q, texA, kTexturedTriangles, 4, kQuadIndices, 6));
    dev->failReset = false;
    // The reset now works, but this frame is used up by it and reports -110, although the status
    // was Ok. The frame after it runs.
    EXPECT_EQ(render.BeginFrame(), -110);
    EXPECT_EQ(render.BeginFrame(), 1);
}

// A global, because the hook is registered as a plain function and has no object to count in. The
// test sets it to 0 before registering.
int g_restored = 0;
int32_t CountRestored(std::intptr_t) { return ++g_restored; }

// KCHookId::DeviceRestored follows every creation and reset that rebuilt the buffers, and only those.
TEST(RenderHooks, DeviceRestoredFiresAfterCreationAndReset) {
    g_restored = 0;
    // The hook table is global too, so the hook is released at the end; otherwise renderers made
    // by later tests would go on counting. The inner scope destroys the renderer before that
    // release.
    g_EngineHooks.Register(KCHookId::DeviceRestored, &CountRestored);
    {
        KCRender render;
        auto device = std::make_unique<KCRecordingDevice>();
        KCRecordingDevice* dev = device.get();
        render.UseDevice(std::move(device));
        ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
        EXPECT_EQ(g_restored, 1);
        dev->status = KCDeviceStatus::NotReset;
        EXPECT_EQ(render.BeginFrame(), -110);
        EXPECT_EQ(g_restored, 2);
        dev->status = KCDeviceStatus::NotReset;
        dev->failReset = true;
        // BeginFrame returns -110 whether the reset worked or not, so the unchanged count is what
        // shows that the hook stays quiet when no buffers were rebuilt.
        EXPECT_EQ(render.BeginFrame(), -110);
        EXPECT_EQ(g_restored, 2);
    }
    g_EngineHooks.Release(KCHookId::DeviceRestored);
}

// A device that cannot be created leaves Init failing and every frame
// failing; creation is tried once, not again in every frame.
TEST(RenderHooks, NoDeviceMeansNoFrames) {
    KCRender render;
    auto device = std::make_unique<KCRecordingDevice>();
    KCRecordingDevice* dev = device.get();
    device->failCreate = true;
    render.UseDevice(std::move(device));
    EXPECT_EQ(render.Init(nullptr, 0.1f, 0.0f), -1);
    EXPECT_NE(render.GetDefaultTexture(), nullptr);  // textures still work
    EXPECT_EQ(render.BeginFrame(), -1);
    EXPECT_EQ(render.BeginFrame(), -1);
    EXPECT_EQ(dev->createCount, 1);
    EXPECT_EQ(dev->beginSceneCount, 0);
}

// The two failures return different values: 0 when the device scene does not open, -1 when it
// opens but the clear fails. In the second case the device scene has to be closed again, or the
// next BeginFrame would find it still open.
TEST_F(RenderTest, FailedSceneBeginOrClear) {
    render.EndFrame();
    dev->failBeginScene = true;
    EXPECT_EQ(render.BeginFrame(), 0);
    dev->failBeginScene = false;
    dev->failClear = true;
    EXPECT_EQ(render.BeginFrame(), -1);
    EXPECT_FALSE(dev->inScene);  // the device scene was closed again
    dev->failClear = false;
    EXPECT_EQ(render.BeginFrame(), 1);
}

// A vertex at (x, y, 0) lands on canvas pixel (x, y), exactly enough that a
// texture drawn one texel per pixel is sampled at its texel centres even at
// the canvas edges; with a model matrix it lands where the model matrix puts it.
TEST_F(RenderTest, CameraAndProjectionMapCanvasPixelsToThemselves) {
    const float points[][2] = {{0, 0}, {1024, 768}, {512, 384}, {100, 700}, {1000, 10}, {0, 768}};
    for (const auto& p : points) {
        // The world matrix every flush sets.
        dev->SetTransform(KCTransformKind::World, render.SelectedCamera().view);
        // ToScreen takes the point through the transforms set on the device, so this checks the
        // camera view and the projection together. A depth strictly between 0 and 1 keeps the
        // canvas plane clear of both the near and the far clipping plane.
        const KS_VECTOR3 s = dev->ToScreen(KS_VECTOR3(p[0], p[1], 0.0f));
        EXPECT_NEAR(s.x, p[0], 0.01f) << p[0] << "," << p[1];
        EXPECT_NEAR(s.y, p[1], 0.01f) << p[0] << "," << p[1];
        EXPECT_GT(s.z, 0.0f);
        EXPECT_LT(s.z, 1.0f);
    }
    render.ModelMatrix() = KS_MATRIX::Translation(10.0f, 20.0f, 0.0f);
    Quad(100, 100, texA);
    render.EndFrame();
    ASSERT_EQ(dev->draws.size(), 1u);
    const KS_VERTEX& v = dev->draws[0].vertices[0];
    // The recorded vertex has already moved, from 100 to 100 + 10: the model matrix is applied to
    // the vertices on the CPU and not through the device's world transform. ToScreen below
    // therefore adds the view and projection alone.
    EXPECT_EQ(v.x, 110.0f);
    EXPECT_EQ(v.y, 120.0f);
    const KS_VECTOR3 s = dev->ToScreen(KS_VECTOR3(v.x, v.y, v.z));
    EXPECT_NEAR(s.x, 110.0f, 0.5f);
    EXPECT_NEAR(s.y, 120.0f, 0.5f);
}

TEST(RenderLetterbox, FitToDesktopKeepsTheAspectRatio) {
    // The scale is the share of the desktop that a 4:3 picture fills. On 1920 x 1080 the picture
    // is 1080 high and 1440 wide, so sx = 1440 / 1920 = 0.75 and each side bar is (1920 - 1440) /
    // 2 = 240 pixels. On 1280 x 1024 it is 960 high, so sy = 960 / 1024 = 0.9375 and the left edge
    // stays at 0.
    struct Case {
        int desktopW, desktopH;
        bool fullscreen, fit;
        float sx, sy;
        float canvasLeftX;  // back-buffer x of canvas x = 0
    } cases[] = {{1920, 1080, true, true, 0.75f, 1.0f, 240.0f},
                 {1280, 1024, true, true, 1.0f, 0.9375f, 0.0f},
                 {2048, 1536, true, true, 1.0f, 1.0f, 0.0f},
                 {1920, 1080, true, false, 1.0f, 1.0f, 0.0f},
                 {1920, 1080, false, true, 1.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        KCRender render;
        auto device = std::make_unique<KCRecordingDevice>();
        KCRecordingDevice* dev = device.get();
        dev->desktopWidth = c.desktopW;
        dev->desktopHeight = c.desktopH;
        render.UseDevice(std::move(device));
        ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
        // Read after Init, so that the comparison counts the resets of SetMode alone. The second
        // call with equal arguments must not reset, as that would cost a frame for nothing.
        const int resets = dev->resetCount;
        render.SetMode(1024, 768, c.fullscreen, c.fit);
        EXPECT_EQ(dev->resetCount, resets + 1);
        render.SetMode(1024, 768, c.fullscreen, c.fit);  // unchanged: nothing
        EXPECT_EQ(dev->resetCount, resets + 1);
        EXPECT_FLOAT_EQ(render.LetterboxMatrix().m[0][0], c.sx) << c.desktopW;
        EXPECT_FLOAT_EQ(render.LetterboxMatrix().m[1][1], c.sy) << c.desktopW;
        // Both flags are needed before the back buffer takes the desktop's size and the canvas is
        // scaled into it. With either one off, the back buffer stays at the requested 1024 and the
        // scales are 1.
        const bool fitted = c.fullscreen && c.fit;
        EXPECT_EQ(dev->params.backBufferWidth, fitted ? c.desktopW : 1024);
        EXPECT_EQ(dev->params.windowed, !c.fullscreen);
        dev->SetTransform(KCTransformKind::World, render.SelectedCamera().view);
        // No flush has run in this test, so the world transform was set by hand just above.
        EXPECT_NEAR(dev->ToScreen(KS_VECTOR3(0, 0, 0)).x, c.canvasLeftX, 0.5f) << c.desktopW;
    }
}

TEST_F(RenderTest, PointSpritesStreamInChunks) {
    // A linked particle as a caller might define it: DrawPointSprites accepts the caller's own
    // type and follows `next` until null. The extra `life` field does not get in the way.
    struct Particle {
        float x, y, z, size;
        uint32_t color;
        float life;
        Particle* next;
    };
    // Given its full size before the links are set, because `next` points into the vector's
    // storage and a later growth would leave the pointers dangling.
    std::vector<Particle> particles(1000);
    for (size_t i = 0; i < particles.size(); ++i)
        particles[i] = {float(i), 2.0f, 0.0f, 8.0f, 0xFF00FF00u, 1.0f,
                        i + 1 < particles.size() ? &particles[i + 1] : nullptr};
    Quad(0, 0, texA);  // queued triangles go out first, under their own state
    render.ModelMatrix() = KS_MATRIX::Translation(0.0f, 100.0f, 0.0f);
    // The 3 at bit 12 is the point sprite kind, and the word also selects additive blending, as
    // the destination blend of One below shows.
    const uint32_t sprites = 0x3416;
    render.DrawPointSprites(&particles[0], texB, sprites);
    ASSERT_EQ(dev->draws.size(), 3u);
    EXPECT_EQ(dev->draws[0].stateWord, kTexturedTriangles);
    EXPECT_TRUE(dev->draws[1].points);
    EXPECT_EQ(dev->draws[1].primitiveCount, 512);
    // A pass sends at most 512 points per draw, so 1000 particles make 512 + 488. The first point
    // of the second draw is thus particle 512, at x = 512, and the model matrix has moved its y
    // from 2 to 102.
    EXPECT_EQ(dev->draws[2].primitiveCount, 488);
    EXPECT_EQ(dev->draws[2].texture, texB);
    EXPECT_EQ(dev->draws[2].pointVertices[0].x, 512.0f);
    EXPECT_EQ(dev->draws[2].pointVertices[0].y, 102.0f);
    EXPECT_EQ(dev->draws[2].pointVertices[0].color, 0xFF00FF00u);
    EXPECT_EQ(dev->State(KCDeviceRenderState::PointSprite), 1u);
    EXPECT_EQ(dev->State(KCDeviceRenderState::DestBlend), static_cast<uint32_t>(KCBlendOne));
    const Particle* none = nullptr;
    render.DrawPointSprites(none, texB, sprites);
    EXPECT_EQ(dev->draws.size(), 3u);
    // Many passes wrap round the ring without leaving it.
    for (int i = 0; i < 10; ++i) render.DrawPointSprites(&particles[0], texB, sprites);
    // Three draws so far plus ten passes of two draws each make 23.
    EXPECT_EQ(dev->draws.size(), 23u);
}

// The renderer releases just the textures it made and still knows, and returns -1 for the default
// texture, null, a texture built elsewhere and one already released. The default must survive
// because failed loads hand it out.
TEST_F(RenderTest, TextureRelease) {
    KCTexture* def = render.GetDefaultTexture();
    EXPECT_EQ(render.ReleaseTexture(def), -1);
    EXPECT_TRUE(render.IsKnownTexture(def));
    EXPECT_EQ(render.ReleaseTexture(nullptr), -1);
    KCTexture stranger(4, 4);
    EXPECT_EQ(render.ReleaseTexture(&stranger), -1);

    Quad(0, 0, texA);
    EXPECT_EQ(render.ReleaseTexture(texA), 1);
    EXPECT_EQ(render.ReleaseTexture(texA), -1);
    EXPECT_FALSE(render.IsKnownTexture(texA));
    // The queued quad still draws with it before the device lets it go.
    Quad(0, 0, texB);
    ASSERT_EQ(dev->draws.size(), 1u);
    EXPECT_EQ(dev->draws[0].texture, texA);
    // ReleaseTexture forgets the texture at once, but the device's copy waits until the queue
    // holding it has been drawn. Freeing it earlier would leave the queued quad without its
    // picture.
    ASSERT_EQ(dev->releasedTextures.size(), 1u);
    EXPECT_EQ(dev->releasedTextures[0], texA);
    render.EndFrame();
}

TEST_F(RenderTest, TexturesFromImagesAndFromOtherThreads) {
    // A 3 x 2 PNG written by our own writer.
    const uint8_t rgba[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                     1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(WritePngFile("small.png", 3, 2, rgba));
    KCTexture* t = render.LoadTextureFile("small.png");
    ASSERT_NE(t, render.GetDefaultTexture());
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->GetPixel(1, 0), 0xFF00FF00u);
    // Pixel (2, 1) is number 1 * 3 + 2 = 5, with the bytes 9, 10, 11, 12 as red, green, blue,
    // alpha. Packed with alpha on top that is 0x0C090A0B, so the alpha is stored as it is and not
    // multiplied in.
    EXPECT_EQ(t->GetPixel(2, 1), 0x0C090A0Bu);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile("small.png", bytes));
    // Damaged and missing images give the default texture.
    const std::vector<std::vector<uint8_t>> bad = {
        {}, {0x89, 'P', 'N', 'G'}, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2),
        std::vector<uint8_t>(64, 0xFF)};
    // A load that fails returns the default texture, so callers can draw the result without a null
    // check. CreateTexture differs: a width or height below 1 gives nullptr.
    for (const auto& b : bad)
        EXPECT_EQ(render.LoadTextureMemory(b.data(), static_cast<int>(b.size())), render.GetDefaultTexture());
    EXPECT_EQ(render.LoadTextureFile("missing.png"), render.GetDefaultTexture());
    EXPECT_EQ(render.LoadTextureFile("."), render.GetDefaultTexture());  // a folder
    EXPECT_EQ(render.LoadTextureFile(""), render.GetDefaultTexture());
    EXPECT_EQ(render.CreateTexture(0, 4), nullptr);
    EXPECT_EQ(render.CreateTexture(4, -1), nullptr);

    // Four loads and one release on the other thread leave three more. The count drops at the
    // release itself, while the device hears of it later, in EndFrame.
    const size_t before = render.TextureCount();
    std::vector<KCTexture*> made(4);
    std::thread loader([&] {
        for (auto& m : made) m = render.LoadTextureMemory(bytes.data(), static_cast<int>(bytes.size()));
        render.ReleaseTexture(made[0]);
    });
    // Joining first makes the thread's writes to `made` visible here; the vector has no lock of
    // its own.
    loader.join();
    EXPECT_EQ(render.TextureCount(), before + 3);
    EXPECT_EQ(made[3]->width, 3);
    render.EndFrame();  // frees the released record on this thread
    EXPECT_EQ(dev->releasedTextures.back(), made[0]);
}

// Image files built byte by byte: 3 x 2 pixels, upper row red, green, blue,
// lower row white, black, half-transparent grey (TGA only; BMP has no alpha).
const uint32_t kImagePixels[2][3] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, {0xFFFFFFFFu, 0xFF000000u, 0x80808080u}};

// Low byte first, as BMP and TGA headers store their numbers. Higher bits are cut off, which Put32
// relies on when it passes the upper half second.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFFu);
    Put16(b, v >> 16);
}

// 24-bit BMP, rows bottom first, or top first with a negative height.
std::vector<uint8_t> MakeBmp(bool topDown, int32_t claimedW = 3, int32_t claimedH = 2) {
    // 54 is the 14-byte file header plus the 40-byte info header. A row is 3 * 3 = 9 bytes, padded
    // to 12, so the file is 54 + 24 = 78 bytes. The claimed size goes into the header alone; the
    // data stays 3 x 2, which is how the tests get headers that promise too much.
    std::vector<uint8_t> b = {'B', 'M'};
    Put32(b, 54 + 2 * 12);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(claimedW));
    Put32(b, static_cast<uint32_t>(topDown ? -claimedH : claimedH));
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int row = 0; row < 2; ++row) {
        // In a bottom-first file the first stored row is the lower one, so row 0 takes y = 1. The
        // shifts below write blue, green, red and drop the alpha.
        const int y = topDown ? row : 1 - row;
        for (int x = 0; x < 3; ++x)
            for (int shift : {0, 8, 16}) b.push_back(uint8_t(kImagePixels[y][x] >> shift));
        for (int pad = 0; pad < 3; ++pad) b.push_back(0);  // rows are 4-byte aligned
    }
    return b;
}

// 32-bit TGA, top row first; with rle, each row is one raw packet.
std::vector<uint8_t> MakeTga(bool rle, uint16_t claimedW = 3, uint16_t claimedH = 2) {
    // Image type 2 is plain true colour and 10 the run-length form. With the sizes, depth and
    // descriptor the header is 18 bytes, so the plain file has 18 + 24 = 42 bytes and the
    // run-length one 18 + 2 * 13 = 44.
    std::vector<uint8_t> b = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, claimedW);
    Put16(b, claimedH);
    b.push_back(32);
    b.push_back(0x28);  // top-left origin, 8 alpha bits
    for (int y = 0; y < 2; ++y) {
        // A clear top bit marks a raw packet, and the low bits hold the count minus one, so 2
        // stands for three pixels.
        if (rle) b.push_back(2);  // raw packet of 3 pixels
        for (int x = 0; x < 3; ++x)
            for (int shift : {0, 8, 16, 24}) b.push_back(uint8_t(kImagePixels[y][x] >> shift));
    }
    return b;
}

// Works on its own copy, so one source can serve several cases. The min keeps a larger `keep` from
// padding the file with zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t keep) {
    b.resize(std::min(keep, b.size()));
    return b;
}

// Every decodable form gives the same pixels; short files and headers that
// claim more pixels than the file can hold are refused before anything large
// is allocated (the decoders would read past the end as zeros and succeed).
TEST(RenderImages, MalformedImagesAreRefused) {
    ASSERT_TRUE(WritePngFile("small.png", 1, 1, std::vector<uint8_t>{1, 2, 3, 4}.data()));
    std::vector<uint8_t> png;
    ASSERT_TRUE(ReadWholeFile("small.png", png));
    std::vector<uint8_t> hugePng = png;  // IHDR width and height at bytes 16 and 20
    // PNG sizes are stored high byte first, so 00 00 40 00 reads as 0x4000 = 16384 for both width
    // and height.
    for (int at : {16, 20}) hugePng[at] = hugePng[at + 1] = hugePng[at + 3] = 0, hugePng[at + 2] = 0x40;
    const std::vector<uint8_t> jpegHeader = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x40, 0, 0x40, 0, 1, 1, 0x11, 0};

    const std::vector<uint8_t> bmp = MakeBmp(false), tga = MakeTga(false), rle = MakeTga(true);
    // The cuts sit right at the limits. The BMP has 78 bytes: 75 lack just the final padding and
    // decode, 74 lose a colour byte and do not. A TGA needs its full 18-byte header, and the
    // second run-length packet starts at byte 31, so a cut to 42 falls inside it.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        bool alpha;
    } cases[] = {
        {"bmp", bmp, true, false},
        {"bmp top row first", MakeBmp(true), true, false},
        {"bmp without the last row's padding", Cut(bmp, bmp.size() - 3), true, false},
        {"bmp cut in the last row", Cut(bmp, bmp.size() - 4), false, false},
        {"bmp cut in half", Cut(bmp, bmp.size() / 2), false, false},
        {"bmp claiming 4000 x 4000", MakeBmp(false, 4000, 4000), false, false},
        {"bmp of zero width", MakeBmp(false, 0, 2), false, false},
        {"tga", tga, true, true},
        {"tga cut by one byte", Cut(tga, tga.size() - 1), false, false},
        {"tga header only", Cut(tga, 18), false, false},
        {"tga header cut short", Cut(tga, 17), false, false},
        {"bmp header cut short", Cut(bmp, 29), false, false},
        {"tga claiming 16384 x 16384", MakeTga(false, 16384, 16384), false, false},
        {"rle tga", rle, true, true},
        {"rle tga cut in the second packet", Cut(rle, rle.size() - 2), false, false},
        {"rle tga claiming 16384 x 16384", MakeTga(true, 16384, 16384), false, false},
        {"png claiming 16384 x 16384", hugePng, false, false},
        {"jpeg (not read)", jpegHeader, false, false},
        {"one byte", {0x89}, false, false},
        {"nothing", {}, false, false},
    };
    for (const Case& c : cases) {
        KCImage image;
        std::string error;
        EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), image, &error), c.ok) << c.what << ": " << error;
        // A refused image must give a reason and leave no pixels, so a caller cannot pick up half
        // a picture. Image and error are new in each case, so nothing is left over from the one
        // before.
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.what;
            EXPECT_TRUE(image.rgba.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(image.width, 3) << c.what;
        ASSERT_EQ(image.height, 2) << c.what;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = &image.rgba[static_cast<size_t>(y * 3 + x) * 4];
                const uint32_t argb = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // A BMP carries no alpha and must come out opaque, so the grey 0x80808080 is
                // expected as 0xFF808080.
                const uint32_t expected = c.alpha ? kImagePixels[y][x] : (kImagePixels[y][x] | 0xFF000000u);
                EXPECT_EQ(argb, expected) << c.what << " pixel " << x << "," << y;
            }
    }

    // A PNG chunk whose length claims more than the file holds is refused
    // before the decoder grows its buffer to that length (1.3 GB here).
    KCImage image;
    std::string error;
    // The sound file is decoded first so that `image` holds pixels. The later checks for an empty
    // image then show that a failed decode also clears an old result.
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), image, &error)) << error;
    std::vector<uint8_t> lying = png;  // the data chunk's length follows the 33 bytes of signature and header
    ASSERT_EQ(std::string(lying.begin() + 37, lying.begin() + 41), "IDAT");
    // The length is stored high byte first at bytes 33 to 36, so 0x50 in the first of them claims
    // at least 0x50000000 bytes.
    lying[33] = 0x50;
    // An empty data chunk first would be copied into a buffer not yet made.
    std::vector<uint8_t> empty(png.begin(), png.begin() + 33);
    const uint8_t emptyChunk[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    // The empty chunk goes between the header and the real data chunk, which follows unchanged, so
    // the order of the chunks is the only thing wrong with the file.
    empty.insert(empty.end(), emptyChunk, emptyChunk + 12);
    empty.insert(empty.end(), png.begin() + 33, png.end());
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } chunkCases[] = {
        {"data chunk longer than the file", lying, "image data is truncated"},
        {"file ending inside a chunk header", Cut(png, 41), "image data is truncated"},
        {"empty first data chunk", empty, "image data is damaged"},
    };
    // The messages are compared word for word, so a changed text in the decoder has to be changed
    // here too. The cut at 41 keeps the 33 leading bytes plus the data chunk's length and type,
    // and none of its data.
    for (const auto& c : chunkCases) {
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), image, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(image.rgba.empty()) << c.what;
    }
}

}  // namespace
