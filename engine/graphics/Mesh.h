#pragma once
// The smallest drawable units: KC_MESH, a textured vertex list drawn through
// the renderer's batch queue, and KCQuad, a four-vertex mesh showing a texel
// rectangle of its texture. Sprites, widget images, glyphs and the loading
// screen are all drawn through one of these.
#include <cstdint>
#include <vector>

#include "engine/core/Values.h"
#include "engine/resources/ResourceRef.h"

class KCTexture;

namespace KEL {

// The index list shared by every quad of the program.
extern const uint16_t g_QuadIndices[6];

// Render-state words the graphics objects start from (bit meanings in
// engine/platform/Render.h): alpha blending, filter level 3, textured,
// triangles.
constexpr uint32_t kQuadStateClear = 0x50c0u;
constexpr uint32_t kQuadStateSet = 0x2432u;
constexpr uint32_t kStateTextured = 0x400u;
constexpr uint32_t kStateAddressMask = 0x18000u;
constexpr uint32_t kStateWrapU = 0x8000u;
constexpr uint32_t kStateWrapV = 0x10000u;

// Anchor point of an anchor code (0..8 row-major over a 3x3 grid; any other
// code is the centre) on a w x h rectangle.
void HotSpotPoint(int code, float w, float h, float& x, float& y);

class KC_MESH {
public:
    KS_VERTEX* vertices = nullptr;
    int32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
    KCTexture* texture = nullptr;
    uint32_t renderState = 0;
    KS_TRANSFORM3* transform = nullptr;  // not owned by the mesh itself
    // The reference kept on the texture when the mesh owns one (widget
    // meshes); a copy shows the texture without keeping it.
    KCTextureRef heldTexture;

    KC_MESH() = default;
    // Copies keep their own vertex storage; the transform pointer is shared
    // (owners that own their transform copy it themselves).
    KC_MESH(const KC_MESH& other);
    KC_MESH& operator=(const KC_MESH& other);
    ~KC_MESH() = default;

    // Four zero-filled vertices of its own and the shared quad index list.
    void CreateVertices();
    void FreeVertices();
    // -1 without vertices; otherwise sets the texture and the textured bit.
    int SetTexture(KCTexture* tex);
    // Draws through the transform and its parents; a mesh without a
    // transform draws at its own vertex positions.
    void Draw();
    // Draws at (x, y) turned by angle and scaled (scaleY 0 means scaleX),
    // without the parent chain; the transform is restored afterwards.
    void DrawAt(float x, float y, float angle, float scaleX, float scaleY = 0.0f);
    // The transform's pivot := anchor point + offset.
    void SetHotSpot(float offsetX, float offsetY, int code);
    void SetHotSpotAlt(float offsetX, float offsetY, int code) { SetHotSpot(offsetX, offsetY, code); }
    void SetColor(uint32_t argb);

    float Width() const { return vertexCount >= 4 ? vertices[1].x - vertices[0].x : 0.0f; }
    float Height() const { return vertexCount >= 4 ? vertices[3].y - vertices[0].y : 0.0f; }
    // Moves vertices 1 to 3 so the quad is w x h from vertex 0.
    void SetQuadSize(float w, float h);
    // Texture coordinates of a quad: vertex 0 (u0, v0), 1 (u1, v0), 2 (u1, v1),
    // 3 (u0, v1); with swap the texture is turned by 90 degrees.
    void SetQuadTexels(float u0, float v0, float u1, float v1, bool swap = false);

    // Queues the vertices with the given world transform (identity when null).
    void DrawWorld(const KS_TRANSFORM3* world);

private:
    std::vector<KS_VERTEX> m_storage;
};

// The input of KCQuad::Setup.
struct KSQuadDesc {
    KCTexture* texture = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    bool swap = false;
};

}  // namespace KEL

// A four-vertex mesh with a texel rectangle; owns its transform when it made it.
class KCQuad : public KEL::KC_MESH {
public:
    bool ownsTransform = false;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    bool swapAxes = false;

    KCQuad();
    KCQuad(KCTexture* tex, KEL::KS_TRANSFORM3* xform);
    // An owned transform is copied into a new owned one; a borrowed one is shared.
    KCQuad(const KCQuad& other);
    KCQuad& operator=(const KCQuad& other);
    ~KCQuad();

    using KC_MESH::SetTexture;
    // Setup with the texture's whole area at its pixel size.
    int SetTexture(KCTexture* tex, KEL::KS_TRANSFORM3* xform);
    // -1 for a null description or texture, changing nothing; otherwise 1.
    int Setup(const KEL::KSQuadDesc* desc, KEL::KS_TRANSFORM3* xform);
    // Borrows a given transform; null makes a new identity one the quad owns.
    void SetTransform(KEL::KS_TRANSFORM3* xform);
    // The texture repeats at its own pixel size over the quad.
    void TileTexel();
    // Shows one cell of a sprite sheet laid out in columns over the texel
    // rectangle (the texel rectangle's height is one row).
    void SetGridCell(int columns, int rows, int index, int unused = 0);
    // Draws the sub-rectangle (a, b)-(c, d) of the texel rectangle (fractions)
    // as a width x height quad with its upper-left corner at (x, y).
    void DrawRegion(float x, float y, float a, float b, float c, float d, int width, int height);

private:
    void ReleaseOwnedTransform();
};
