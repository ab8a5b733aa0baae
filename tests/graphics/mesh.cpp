// Quads and meshes: geometry, texture coordinates, anchors, grid cells and
// how they reach the renderer.
#include <cmath>

#include "engine/graphics/Mesh.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// Builds quads and meshes over a small texture and checks the vertices they fill, the transform
// they own or borrow, and the draws they hand to the renderer. Each test gets a fresh 64 x 32
// texture from SetUp; its unequal sides make a mix-up of width and height show. Tests of geometry
// and coordinates read the vertex array directly. Tests of drawing call Draw or DrawAt and then
// fetch what was recorded with TakeDraws, which gives positions after the transform.
class QuadTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        tex = render->CreateTexture(64, 32);
        ASSERT_NE(tex, nullptr);
    }
    KCTexture* tex = nullptr;
};

void ExpectUv(const KS_VERTEX& v, float u, float w) {
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, w);
}

TEST_F(QuadTest, SetupFromTextureGivesItsPixelSizeWhiteAndFullCoordinates) {
    KCQuad q(tex, nullptr);
    ASSERT_EQ(q.vertexCount, 4);
    ASSERT_EQ(q.indexCount, 6);
    // Corners run round the quad from the upper left, so vertices 0 and 2 are opposite. Later
    // tests often check just these two, as together they fix both ranges.
    const float xy[4][2] = {{0, 0}, {64, 0}, {64, 32}, {0, 32}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.vertices[i].x, xy[i][0]);
        EXPECT_FLOAT_EQ(q.vertices[i].y, xy[i][1]);
        ExpectUv(q.vertices[i], uv[i][0], uv[i][1]);
        EXPECT_EQ(q.vertices[i].color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(q.renderState, 0x2432u);
    EXPECT_TRUE(q.ownsTransform);
    ASSERT_NE(q.transform, nullptr);
}

TEST_F(QuadTest, SetupWithNullTextureOrDescriptionChangesNothing) {
    KCQuad q;
    KSQuadDesc desc;
    // A width is set so that a Setup that wrote geometry before looking at the texture would show
    // up in vertices[1].x.
    desc.width = 10;
    EXPECT_EQ(q.Setup(&desc, nullptr), -1);
    EXPECT_EQ(q.Setup(nullptr, nullptr), -1);
    EXPECT_EQ(q.transform, nullptr);
    EXPECT_EQ(q.texture, nullptr);
    EXPECT_EQ(q.vertices[1].x, 0.0f);
    EXPECT_EQ(q.vertices[0].color, 0u);  // a new vertex array is zero-filled
}

TEST_F(QuadTest, SwapTurnsTheTextureOnTheQuad) {
    KCQuad q;
    KSQuadDesc desc;
    desc.texture = tex;
    desc.width = 64, desc.height = 32;
    // Four different values, so any two that change places are noticed. Each corner takes the pair
    // its predecessor has without swap: vertex 1 gets (u0, v0), and vertex 0 gets (u0, v1) from
    // vertex 3.
    desc.u0 = 0.1f, desc.v0 = 0.2f, desc.u1 = 0.3f, desc.v1 = 0.4f;
    desc.swap = true;
    ASSERT_EQ(q.Setup(&desc, nullptr), 1);
    ExpectUv(q.vertices[0], 0.1f, 0.4f);
    ExpectUv(q.vertices[1], 0.1f, 0.2f);
    ExpectUv(q.vertices[2], 0.3f, 0.2f);
    ExpectUv(q.vertices[3], 0.3f, 0.4f);
}

TEST_F(QuadTest, HotSpotPlacesThePivotByAnchorAndOffset) {
    // Codes 0 to 8 walk a 3 x 3 grid row by row: code 5 is column 5 % 3 = 2 and row 5 / 3 = 1, so
    // (64, 16). Codes outside that range, here 9 and -1, give the centre.
    struct Case {
        int code;
        float x, y;
    } cases[] = {{0, 0, 0},  {1, 32, 0},  {2, 64, 0},  {3, 0, 16}, {4, 32, 16}, {5, 64, 16},
                 {6, 0, 32}, {7, 32, 32}, {8, 64, 32}, {9, 32, 16}, {-1, 32, 16}};
    KCQuad q(tex, nullptr);
    for (const Case& c : cases) {
        q.SetHotSpot(0, 0, c.code);
        EXPECT_FLOAT_EQ(q.transform->pivot.x, c.x) << c.code;
        EXPECT_FLOAT_EQ(q.transform->pivot.y, c.y) << c.code;
    }
    // The offset is added to the anchor: (64, 32) plus (3, -2).
    q.SetHotSpot(3, -2, 8);
    EXPECT_FLOAT_EQ(q.transform->pivot.x, 67);
    EXPECT_FLOAT_EQ(q.transform->pivot.y, 30);
}

TEST_F(QuadTest, GridCellSelectsOneCellOfTheSheet) {
    KCQuad q;
    KSQuadDesc desc;
    desc.texture = tex;
    desc.width = 10, desc.height = 10;
    desc.v1 = 0.25f;
    ASSERT_EQ(q.Setup(&desc, nullptr), 1);
    // The expected cell is column 2 of 5, so u runs from 0.4 to 0.6, and row 7 / 5 = 1 at a row
    // height of 0.25, so v runs from 0.25 to 0.5.
    q.SetGridCell(5, 2, 7);
    ExpectUv(q.vertices[0], 0.4f, 0.25f);
    ExpectUv(q.vertices[2], 0.6f, 0.5f);
    // Turned: u takes the row range, v the column range from the other end.
    q.swapAxes = true;
    q.SetGridCell(5, 2, 7);
    ExpectUv(q.vertices[0], 0.25f, 0.25f * 0.6f);
    ExpectUv(q.vertices[2], 0.5f, 0.25f * 0.4f);
    // No columns: nothing to divide by, nothing changes.
    q.SetGridCell(0, 2, 7);
    ExpectUv(q.vertices[0], 0.25f, 0.25f * 0.6f);
}

TEST_F(QuadTest, TileTexelRepeatsAtPixelSizeAndIgnoresATextureWithoutSize) {
    KCQuad q(tex, nullptr);
    // The fraction of a pixel is dropped before dividing: 100.7 counts as 100, giving 1.5625
    // repeats across and 1.5 down.
    q.SetQuadSize(100.7f, 48);
    q.TileTexel();
    ExpectUv(q.vertices[2], 100.0f / 64.0f, 48.0f / 32.0f);

    KCTexture empty(0, 0);
    KCQuad z;
    // The qualified call runs the base class version. Dividing by this texture's zero size would
    // leave infinities or NaN in the vertices.
    z.KC_MESH::SetTexture(&empty);
    z.TileTexel();
    EXPECT_TRUE(std::isfinite(z.vertices[2].u));
    EXPECT_TRUE(std::isfinite(z.vertices[2].v));
}

TEST_F(QuadTest, DrawGoesThroughTheTransformAndItsParent) {
    KS_TRANSFORM3 parent;
    parent.position = KS_VECTOR3(100, 50, 0);
    KS_TRANSFORM3 own;
    own.parent = &parent;
    own.position = KS_VECTOR3(10, 20, 0);
    KCQuad q(tex, &own);
    EXPECT_FALSE(q.ownsTransform);
    // The pivot becomes (32, 16) and lands on the summed positions (110, 70), so vertex 0 is drawn
    // at (78, 54).
    q.SetHotSpot(0, 0, 4);
    q.Draw();
    auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveCount, 2);
    EXPECT_EQ(draws[0].texture, tex);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 110 - 32);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 70 - 16);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].x, 110 + 32);
}

TEST_F(QuadTest, MeshWithoutTransformDrawsAtItsOwnPosition) {
    KCQuad moved(tex, nullptr);
    moved.transform->position = KS_VECTOR3(500, 500, 0);
    moved.Draw();  // leaves the model matrix moved

    KC_MESH bare;
    bare.CreateVertices();
    bare.renderState = 0x2432;
    bare.SetTexture(tex);
    bare.SetQuadSize(8, 8);
    bare.vertices[0].x = 3, bare.vertices[0].y = 4;
    bare.Draw();
    auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    // Same texture and state put both quads in one draw: vertices 0 to 3 are the moved quad's, 4
    // to 7 the bare mesh's. Without a reset of the model matrix, the latter would be shifted by
    // 500.
    ASSERT_EQ(draws[0].vertices.size(), 8u);
    EXPECT_FLOAT_EQ(draws[0].vertices[4].x, 3);
    EXPECT_FLOAT_EQ(draws[0].vertices[4].y, 4);
    EXPECT_FLOAT_EQ(draws[0].vertices[6].x, 8);
}

TEST_F(QuadTest, DrawAtWithScaleYZeroScalesBothAxesAndRestoresTheTransform) {
    KCQuad q(tex, nullptr);
    q.transform->position = KS_VECTOR3(7, 8, 0);
    q.transform->scale = KS_VECTOR3(3, 3, 1);
    // The scale passed in replaces the transform's 3 for this one draw: the width is 64 * 2 = 128,
    // not 384.
    q.DrawAt(100, 200, 0.0f, 2.0f, 0.0f);
    auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].x, 100 + 128);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].y, 200 + 64);
    EXPECT_FLOAT_EQ(q.transform->position.x, 7);
    EXPECT_FLOAT_EQ(q.transform->scale.y, 3);
}

TEST_F(QuadTest, CopiesAndSelfAssignmentKeepTheirOwnTransformAndVertices) {
    KS_TRANSFORM3 shared;
    KCQuad borrowed(tex, &shared);
    KCQuad owner(tex, nullptr);
    owner.transform->position.x = 42;

    KCQuad copy(owner);
    EXPECT_TRUE(copy.ownsTransform);
    EXPECT_NE(copy.transform, owner.transform);
    EXPECT_NE(copy.vertices, owner.vertices);
    EXPECT_FLOAT_EQ(copy.transform->position.x, 42);
    EXPECT_EQ(copy.texture, tex);

    KCQuad& alias = copy;
    // An assignment that freed its own transform and vertices before reading the source would lose
    // both here.
    copy = alias;  // self-assignment keeps everything
    EXPECT_TRUE(copy.ownsTransform);
    EXPECT_FLOAT_EQ(copy.transform->position.x, 42);
    EXPECT_FLOAT_EQ(copy.vertices[1].x, 64);

    copy = borrowed;  // the owned transform goes, the borrowed one is shared
    EXPECT_FALSE(copy.ownsTransform);
    EXPECT_EQ(copy.transform, &shared);
    // Borrowing passes on through a second assignment. The shared transform is declared first, so
    // it outlives the quads pointing at it.
    owner = copy;
    EXPECT_EQ(owner.transform, &shared);
}

}  // namespace
