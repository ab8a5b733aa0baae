/*
 * Pairs the texture a mesh shows with the reference that keeps it loaded, and builds quads and
 * sets opacity for the same meshes. A mesh showing null or the default texture counts as unloaded:
 * ReloadMeshTexture tries only those, so a failed load can be tried again and a good one is left
 * alone.
 */
#include "engine/gui/WidgetTextures.h"

#include "engine/graphics/GraphicsBridge.h"

namespace KEL {

KCTextureRef TakeWidgetTexture(const std::string& name) { return GfxHoldTexture(name); }

KCTexture* ShownTexture(const KCTextureRef& tex) { return tex ? tex.get() : GfxDefaultTexture(); }

bool IsDefaultTexture(const KCTexture* tex) { return !tex || tex == GfxDefaultTexture(); }

void KeepMeshTexture(KC_MESH* mesh, KCTextureRef tex) {
    if (mesh) mesh->heldTexture = std::move(tex);
}

void ReloadMeshTexture(KC_MESH* mesh, const std::string& name) {
    if (!mesh || !IsDefaultTexture(mesh->texture)) return;
    KCTextureRef tex = TakeWidgetTexture(name);
    mesh->SetTexture(ShownTexture(tex));
    // Has to follow the line above, which still reads tex.
    mesh->heldTexture = std::move(tex);
}

void ReleaseMeshTexture(KC_MESH* mesh) {
    if (!mesh) return;
    mesh->heldTexture.Reset();
    mesh->SetTexture(GfxDefaultTexture());
}

std::unique_ptr<KCQuad> MakeWidgetQuad(KCTexture* tex, KS_TRANSFORM3* xform, KS_TRANSFORM3* parent) {
    auto quad = std::make_unique<KCQuad>();
    if (quad->SetTexture(tex, xform) < 0) quad->CreateVertices();
    quad->SetTransform(xform);
    if (!xform) quad->transform->parent = parent;
    return quad;
}

uint8_t OpacityByte(float a) {
    if (a >= 1.0f) return 255;
    if (!(a > 0.0f)) return 0;  // NaN too
    // Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5, stored as 128.
    return static_cast<uint8_t>(a * 255.0f + 0.5f);
}

void SetMeshOpacity(KC_MESH* mesh, float a) {
    if (!mesh || !mesh->vertices) return;
    // Alpha is the top byte of the colour; the mask below keeps the other 24 bits.
    const uint32_t alpha = static_cast<uint32_t>(OpacityByte(a)) << 24;
    for (int32_t i = 0; i < mesh->vertexCount; ++i)
        mesh->vertices[i].color = (mesh->vertices[i].color & 0x00FFFFFFu) | alpha;
}

}  // namespace KEL
