// Which queued draws the renderer merges into one device draw, on the
// recording device: a draw joins an earlier batch of its state and texture
// only past batches that do not overlap it on the canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "tests/platform/render_test_support.h"

using KEL::KS_VERTEX;

namespace {

// Queues small quads in nine textures and compares the device draws that come out, written as
// short strings. Draw() hands one quad to DrawBatch(), Flush() sends what is still queued to the
// recording device, and Draws() turns that device's list into text. The frame is opened in
// SetUp(), before any quad is queued. The recorded list grows until a test clears it, so a test
// with several cases empties it before each one.
constexpr uint32_t kTriangles =
    KCRenderState::AlphaBlend | KCRenderState::Textured | (KCRenderState::Triangles << KCRenderState::PrimitiveShift) |
    KCRenderState::CameraB;
// Differs from kTriangles only in the primitive, so a case that uses it shows what lines alone
// change.
constexpr uint32_t kLines =
    KCRenderState::AlphaBlend | KCRenderState::Textured | (KCRenderState::Lines << KCRenderState::PrimitiveShift) |
    KCRenderState::CameraB;

// One queued quad: texture 'A' to 'I', rectangle, depth and state.
struct Q {
    char texture;
    float x, y, w, h;
    // At 0 the quad lies in the canvas plane, where its rectangle can be compared with others; at
    // another depth no later draw may pass it.
    float z = 0.0f;
    uint32_t state = kTriangles;
};

class RenderBatching : public rendertest::RecordingRenderTest {
protected:
    void SetUp() override {
        RecordingRenderTest::SetUp();
        // One texture more than the queue keeps batches open, so that a test can force the oldest
        // one out.
        for (int i = 0; i < 9; ++i) textures.push_back(render.CreateTexture(8, 8));
        ASSERT_EQ(render.BeginFrame(), 1);
    }
    // The name must be 'A' to 'I'; it is not checked.
    KCTexture* T(char name) { return textures[static_cast<size_t>(name - 'A')]; }
    // Compares pointers only, so it also works for a texture the device has already released.
    char Name(const KCTexture* t) {
        for (size_t i = 0; i < textures.size(); ++i)
            if (textures[i] == t) return static_cast<char>('A' + i);
        return '?';
    }
    void Draw(const Q& q) {
        KS_VERTEX v[4];
        rendertest::MakeQuad(v, q.x, q.y, q.w, q.h, 0xFFFFFFFFu, q.z);
        ASSERT_TRUE(render.DrawBatch(v, T(q.texture), q.state, 4, rendertest::kQuadIndices, 6));
    }
    // The device draws so far as texture names with their quad counts ("A2 B1").
    std::string Draws() {
        std::string out;
        for (const KCRecordedDraw& d : dev->draws) {
            if (!out.empty()) out += ' ';
            out += Name(d.texture);
            // Each quad has six indices, so a draw of 12 indices is written as 2.
            out += std::to_string(d.indices.size() / 6);
        }
        return out;
    }

    std::vector<KCTexture*> textures;
};

TEST_F(RenderBatching, DrawsJoinEarlierBatchesOnlyPastNonOverlappingOnes) {
    struct Case {
        const char* what;
        std::vector<Q> quads;
        const char* draws;
    } cases[] = {
        {"apart: the second A joins the first", {{'A', 0, 0, 10, 10}, {'B', 20, 0, 10, 10}, {'A', 40, 0, 10, 10}}, "A2 B1"},
        {"B covers the first A only", {{'A', 0, 0, 10, 10}, {'B', 5, 0, 10, 10}, {'A', 40, 0, 10, 10}}, "A2 B1"},
        {"the second A lies over B", {{'A', 0, 0, 10, 10}, {'B', 8, 0, 10, 10}, {'A', 15, 0, 10, 10}}, "A1 B1 A1"},
        {"touching edges share no pixel", {{'A', 0, 0, 10, 10}, {'B', 10, 0, 10, 10}, {'A', 20, 0, 10, 10}}, "A2 B1"},
        {"corner to corner", {{'A', 0, 0, 10, 10}, {'B', 10, 10, 10, 10}, {'A', 20, 20, 10, 10}}, "A2 B1"},
        {"off the canvas plane nothing passes", {{'A', 0, 0, 10, 10}, {'B', 100, 0, 10, 10, 5.0f}, {'A', 40, 0, 10, 10}},
         "A1 B1 A1"},
        {"lines are wider than their vertices",
         {{'A', 0, 0, 10, 10}, {'B', 100, 0, 10, 10, 0.0f, kLines}, {'A', 40, 0, 10, 10}}, "A1 B1 A1"},
        {"past two batches to the older one",
         {{'A', 0, 0, 10, 10}, {'B', 20, 0, 10, 10}, {'C', 40, 0, 10, 10}, {'A', 60, 0, 10, 10}, {'B', 80, 0, 10, 10}},
         "A2 B2 C1"},
        {"the newest matching batch is joined",
         {{'A', 0, 0, 10, 10}, {'B', 0, 0, 10, 10}, {'A', 0, 0, 10, 10}, {'C', 50, 0, 10, 10}, {'A', 80, 0, 10, 10}},
         "A1 B1 A2 C1"},
    };
    // A merge depends on the batches in between. With B at 8 to 18 and the second A at 15 to 25
    // they overlap, so A must stay behind B; with B at 10 to 20 and A from 20 they only touch, and
    // A may pass. In the last case the final A overlaps nothing, yet it joins the second A batch
    // and not the first.
    for (const Case& c : cases) {
        dev->draws.clear();
        for (const Q& q : c.quads) Draw(q);
        // Also empties the queue, so no batch of this case can be joined by the next one.
        render.Flush();
        EXPECT_EQ(Draws(), c.draws) << c.what;
    }
    // With one batch open only consecutive draws merge: the queued order.
    render.SetOpenBatches(1);
    dev->draws.clear();
    // These are the quads that gave "A2 B1" above.
    for (const Q& q : cases[0].quads) Draw(q);
    render.Flush();
    EXPECT_EQ(Draws(), "A1 B1 A1");
}

TEST_F(RenderBatching, AJoinedDrawKeepsItsVerticesAndIndicesBehindTheBatch) {
    Draw({'A', 0, 0, 10, 10});
    Draw({'B', 20, 0, 10, 10});
    Draw({'A', 40, 0, 10, 10});
    // Three quads of four vertices each, counted across both open batches.
    EXPECT_EQ(render.QueuedVertices(), 12);
    EXPECT_TRUE(dev->draws.empty());
    render.Flush();
    ASSERT_EQ(dev->draws.size(), 2u);
    const KCRecordedDraw& a = dev->draws[0];
    ASSERT_EQ(a.vertices.size(), 8u);
    EXPECT_EQ(a.vertices[0].x, 0.0f);
    EXPECT_EQ(a.vertices[4].x, 40.0f);
    // The joined quad's indices are moved up by the four vertices already in the batch: 0, 1, 2
    // become 4, 5, 6.
    EXPECT_EQ(a.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(dev->draws[1].texture, T('B'));
    EXPECT_EQ(render.QueuedVertices(), 0);

    // A refused draw (index past its vertices) leaves the batch it would join as it was.
    Draw({'A', 0, 0, 10, 10});
    KS_VERTEX v[3];
    const uint16_t bad[3] = {0, 1, 3};
    // Index 3 needs a fourth vertex and only three are given, so the call returns false and the
    // queue keeps the four vertices and six indices of the quad before.
    EXPECT_FALSE(render.DrawBatch(v, T('A'), kTriangles, 3, bad, 3));
    EXPECT_EQ(render.QueuedVertices(), 4);
    EXPECT_EQ(render.QueuedIndices(), 6);
}

TEST_F(RenderBatching, TheOldestBatchIsDrawnWhenNoMoreCanBeOpen) {
    // The quads stand 20 apart and are 10 wide, so none overlap; it is the number of open batches
    // that forces a draw here, not their position.
    for (int i = 0; i < KCBatchQueue::kOpenBatches; ++i) Draw({char('A' + i), float(20 * i), 0, 10, 10});
    EXPECT_TRUE(dev->draws.empty());
    Draw({'I', 500, 0, 10, 10});
    EXPECT_EQ(Draws(), "A1");
    Draw({'A', 600, 0, 10, 10});  // its batch is gone: a new one
    render.Flush();
    // The last A needs a place of its own, yet the device still gets the batches in the order they
    // were opened.
    EXPECT_EQ(Draws(), "A1 B1 C1 D1 E1 F1 G1 H1 I1 A1");
}

TEST_F(RenderBatching, ATextureReleasedWhileAnOlderBatchHoldsItIsDrawnFirst) {
    Draw({'A', 0, 0, 10, 10});
    Draw({'B', 20, 0, 10, 10});
    // The batch of A is still queued and refers to the texture, so the release has to wait until
    // that batch is drawn. B goes out with it, while C, queued afterwards, stays.
    ASSERT_EQ(render.ReleaseTexture(T('A')), 1);
    Draw({'C', 40, 0, 10, 10});
    EXPECT_EQ(Draws(), "A1 B1") << "both queued batches go out before the texture is freed";
    ASSERT_EQ(dev->releasedTextures.size(), 1u);
    EXPECT_EQ(dev->releasedTextures[0], T('A'));
    // Forgets the released texture, so that no later lookup by name hands it out.
    textures[0] = nullptr;
    render.EndFrame();
}

}  // namespace
