/*
 * Builds, shapes and draws textured meshes, above all the four-vertex quad. A quad is set up by
 * SetTexture or Setup, which fill in texture, transform, size, texture coordinates and colour;
 * later calls rewrite parts of the same vertices. Drawing composes the transform with its parents,
 * sets the world matrix and queues the vertices. Two kinds of ownership matter when copying:
 * vertices may lie in the mesh's own storage or elsewhere, and a quad's transform may be owned or
 * borrowed.
 */
#include "engine/graphics/Mesh.h"

#include <cmath>

#include "engine/graphics/GraphicsBridge.h"

namespace KEL {

// Two triangles that share the diagonal from corner 0 to corner 2; the corners run around the
// quad, as SetQuadSize places them.
const uint16_t g_QuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Reads the code as a cell of a 3 by 3 grid, with a code out of range taken as the centre. Code 5
// on a 100 by 40 area is column 2, row 1, which gives the point (100, 20).
void HotSpotPoint(int code, float w, float h, float& x, float& y) {
    if (code < 0 || code > 8) code = 4;
    const int column = code % 3;
    const int row = code / 3;
    x = column == 0 ? 0.0f : (column == 1 ? w / 2.0f : w);
    y = row == 0 ? 0.0f : (row == 1 ? h / 2.0f : h);
}

// The transform pointer is shared with the source, and heldTexture is not copied: the copy shows
// the texture without holding a reference of its own.
KC_MESH::KC_MESH(const KC_MESH& other)
    : vertices(other.vertices),
      vertexCount(other.vertexCount),
      indices(other.indices),
      indexCount(other.indexCount),
      texture(other.texture),
      renderState(other.renderState),
      transform(other.transform),
      m_storage(other.m_storage) {
    // Vertices kept in the source's own storage are copied, never shared.
    if (!other.m_storage.empty() && other.vertices == other.m_storage.data()) vertices = m_storage.data();
}

KC_MESH& KC_MESH::operator=(const KC_MESH& other) {
    if (this == &other) return *this;
    m_storage = other.m_storage;
    vertices = other.vertices;
    // Without this the pointer would still lead into the other mesh's storage and dangle once that
    // is freed.
    if (!other.m_storage.empty() && other.vertices == other.m_storage.data()) vertices = m_storage.data();
    vertexCount = other.vertexCount;
    indices = other.indices;
    indexCount = other.indexCount;
    texture = other.texture;
    heldTexture.Reset();  // the texture shown is the other's, kept by it
    renderState = other.renderState;
    transform = other.transform;
    return *this;
}

void KC_MESH::CreateVertices() {
    m_storage.assign(4, KS_VERTEX{});
    for (KS_VERTEX& v : m_storage) v.color = 0;  // no colour until a texture is set up
    vertices = m_storage.data();
    vertexCount = 4;
    indices = g_QuadIndices;
    indexCount = 6;
}

void KC_MESH::FreeVertices() {
    // Vertices that lie outside the own storage are left attached; only a pointer into the storage
    // freed below has to be cleared.
    if (vertices == m_storage.data()) {
        vertices = nullptr;
        vertexCount = 0;
    }
    m_storage.clear();
    m_storage.shrink_to_fit();
}

// Keeps the textured state bit in step with the pointer. Without vertices nothing changes and the
// answer is -1.
int KC_MESH::SetTexture(KCTexture* tex) {
    if (!vertices) return -1;
    texture = tex;
    if (tex)
        renderState |= kStateTextured;
    else
        renderState &= ~kStateTextured;
    return 1;
}

void KC_MESH::DrawWorld(const KS_TRANSFORM3* world) {
    if (!vertices || vertexCount <= 0) return;
    GfxSetWorld(world);
    GfxQueue(vertices, texture, renderState, vertexCount, indices, indices ? indexCount : 0);
}

void KC_MESH::Draw() {
    if (!transform) {
        DrawWorld(nullptr);
        return;
    }
    KS_TRANSFORM3 world;
    transform->ComposeWithParents(world);
    DrawWorld(&world);
}

void KC_MESH::DrawAt(float x, float y, float angle, float scaleX, float scaleY) {
    // A zero scaleY means the same scale both ways: scaleX 2 with scaleY 0 draws at 2 by 2.
    if (scaleY == 0.0f) scaleY = scaleX;
    KS_TRANSFORM3 local;
    if (transform) local.CopyFrom(*transform);
    local.parent = nullptr;
    local.position = KS_VECTOR3(x, y, 0.0f);
    local.rotation = KS_VECTOR3(0.0f, 0.0f, angle);
    local.scale = KS_VECTOR3(scaleX, scaleY, 1.0f);
    DrawWorld(&local);
    // Drawing at a place goes through the mesh's transform and puts its x, y,
    // angle and scale back afterwards, but not its depth: position z ends at
    // 0 and scale z at 1.
    if (transform) {
        transform->position.z = 0.0f;
        transform->scale.z = 1.0f;
    }
}

// The pivot is worked out from the present size, so this has to be called again after the quad is
// resized.
void KC_MESH::SetHotSpot(float offsetX, float offsetY, int code) {
    if (!transform || vertexCount < 4) return;
    float x = 0.0f, y = 0.0f;
    HotSpotPoint(code, Width(), Height(), x, y);
    transform->pivot.x = x + offsetX;
    transform->pivot.y = y + offsetY;
}

void KC_MESH::SetColor(uint32_t argb) {
    for (int32_t i = 0; i < vertexCount; ++i) vertices[i].color = argb;
}

// Corner 0 stays where it is. The y of corner 1 and the x of corner 3 are not written, so the
// shape is a rectangle only while they equal those of corner 0.
void KC_MESH::SetQuadSize(float w, float h) {
    if (vertexCount < 4) return;
    vertices[1].x = vertices[0].x + w;
    vertices[2].x = vertices[0].x + w;
    vertices[2].y = vertices[0].y + h;
    vertices[3].y = vertices[0].y + h;
}

// Swapping turns the picture a quarter: along the width, from corner 0 to corner 1, v runs from b1
// back to b0, while along the height u runs from a0 to a1.
void KC_MESH::SetQuadTexels(float a0, float b0, float a1, float b1, bool swap) {
    if (vertexCount < 4) return;
    if (!swap) {
        vertices[0].u = a0, vertices[0].v = b0;
        vertices[1].u = a1, vertices[1].v = b0;
        vertices[2].u = a1, vertices[2].v = b1;
        vertices[3].u = a0, vertices[3].v = b1;
    } else {
        vertices[0].u = a0, vertices[0].v = b1;
        vertices[1].u = a0, vertices[1].v = b0;
        vertices[2].u = a1, vertices[2].v = b0;
        vertices[3].u = a1, vertices[3].v = b1;
    }
}

}  // namespace KEL

using namespace KEL;

KCQuad::KCQuad() {
    CreateVertices();
    renderState = (renderState & ~kQuadStateClear) | kQuadStateSet;
}

KCQuad::KCQuad(KCTexture* tex, KS_TRANSFORM3* xform) : KCQuad() { SetTexture(tex, xform); }

// The base copy takes over the transform pointer. An owned transform is then duplicated, as two
// quads would otherwise delete the same one; a borrowed one stays shared.
KCQuad::KCQuad(const KCQuad& other)
    : KC_MESH(other),
      ownsTransform(false),
      u0(other.u0),
      v0(other.v0),
      u1(other.u1),
      v1(other.v1),
      swapAxes(other.swapAxes) {
    if (other.ownsTransform && other.transform) {
        transform = new KS_TRANSFORM3(*other.transform);
        ownsTransform = true;
    }
}

KCQuad& KCQuad::operator=(const KCQuad& other) {
    if (this == &other) return *this;
    // Must precede the base assignment, which overwrites the transform pointer and would leak an
    // owned one.
    ReleaseOwnedTransform();
    KC_MESH::operator=(other);
    u0 = other.u0, v0 = other.v0, u1 = other.u1, v1 = other.v1;
    swapAxes = other.swapAxes;
    if (other.ownsTransform && other.transform) {
        transform = new KS_TRANSFORM3(*other.transform);
        ownsTransform = true;
    }
    return *this;
}

KCQuad::~KCQuad() { ReleaseOwnedTransform(); }

// A borrowed transform is only forgotten, not deleted. Clearing both fields makes a second call
// harmless.
void KCQuad::ReleaseOwnedTransform() {
    if (ownsTransform) delete transform;
    transform = nullptr;
    ownsTransform = false;
}

int KCQuad::SetTexture(KCTexture* tex, KS_TRANSFORM3* xform) {
    KSQuadDesc desc;
    desc.texture = tex;
    if (tex) {
        desc.width = static_cast<float>(GfxTextureWidth(tex));
        desc.height = static_cast<float>(GfxTextureHeight(tex));
    }
    return Setup(&desc, xform);
}

int KCQuad::Setup(const KSQuadDesc* desc, KS_TRANSFORM3* xform) {
    // A null texture leaves the quad as it was, including its old texture and transform.
    if (!desc || !desc->texture) return -1;
    // The vertices may have been freed; the calls below need four of them to write to.
    if (vertexCount < 4) CreateVertices();
    KC_MESH::SetTexture(desc->texture);
    swapAxes = desc->swap;
    SetTransform(xform);
    u0 = desc->u0, v0 = desc->v0, u1 = desc->u1, v1 = desc->v1;
    SetQuadSize(desc->width, desc->height);
    SetQuadTexels(u0, v0, u1, v1, swapAxes);
    // Fresh vertices have colour 0, so they are set to opaque white here; this also undoes an
    // earlier SetColor.
    SetColor(0xFFFFFFFFu);
    return 1;
}

// The early return matters for an owned transform, which would otherwise be deleted and then
// stored again. Null gives a new owned transform each time, so values set on the previous one are
// lost.
void KCQuad::SetTransform(KS_TRANSFORM3* xform) {
    if (xform && xform == transform) return;  // already borrowed or owned
    ReleaseOwnedTransform();
    if (xform) {
        transform = xform;
    } else {
        transform = new KS_TRANSFORM3();
        ownsTransform = true;
    }
}

void KCQuad::TileTexel() {
    if (!texture || vertexCount < 4) return;
    const int tw = GfxTextureWidth(texture);
    const int th = GfxTextureHeight(texture);
    if (tw <= 0 || th <= 0) return;
    // Whole pixels; truncated as floats, so a huge size from data cannot
    // overflow an integer.
    const float w = std::trunc(Width());
    const float h = std::trunc(Height());
    // Repeats the texture at one texel per unit of size: a quad 256 wide with a 64 wide texture
    // and u from 0 to 1 ends at u = 4.
    SetQuadTexels(u0, v0, u0 + (u1 - u0) * w / tw, v0 + (v1 - v0) * h / th, swapAxes);
}

// The quad's u range spans a full row of cells, its v range just one row. With 4 columns, u 0 to 1
// and v 0 to 0.25, index 5 is column 1, row 1: u 0.25 to 0.5 and v 0.25 to 0.5.
void KCQuad::SetGridCell(int columns, int /*rows*/, int index, int /*unused*/) {
    if (columns <= 0 || vertexCount < 4) return;
    const int column = index % columns;
    const int row = index / columns;
    const float du = u1 - u0, dv = v1 - v0;
    const float c0 = static_cast<float>(column) / columns;
    const float c1 = static_cast<float>(column + 1) / columns;
    if (!swapAxes) {
        SetQuadTexels(u0 + c0 * du, v0 + row * dv, u0 + c1 * du, v0 + (row + 1) * dv, false);
    } else {
        // Turned: u takes the row range, v the column range from the other end.
        SetQuadTexels(v0 + row * dv, v0 + (1.0f - c1) * dv, v0 + (row + 1) * dv, v0 + (1.0f - c0) * dv, true);
    }
}

// The region is given as fractions of the quad's own texture range: with u0 = 0 and u1 = 0.5, a =
// 0.5 becomes u = 0.25. Hot spot 0 puts the pivot at the corner, so x and y place that corner.
// Position, size and coordinates stay changed after the call.
void KCQuad::DrawRegion(float x, float y, float a, float b, float c, float d, int width, int height) {
    if (vertexCount < 4) return;
    if (!transform) SetTransform(nullptr);
    transform->position.x = x;
    transform->position.y = y;
    const float du = u1 - u0, dv = v1 - v0;
    SetQuadTexels(u0 + du * a, v0 + dv * b, u0 + du * c, v0 + dv * d, swapAxes);
    SetQuadSize(static_cast<float>(width), static_cast<float>(height));
    SetHotSpot(0.0f, 0.0f, 0);
    Draw();
}
