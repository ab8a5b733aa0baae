#include "engine/gui/WidgetTextures.h"

#include "engine/graphics/GraphicsBridge.h"

namespace KEL {

KCTexture* TakeWidgetTexture(const std::string& name) {
    KCTexture* tex = GfxAcquireTexture(name);
    return tex ? tex : GfxDefaultTexture();
}

bool IsDefaultTexture(const KCTexture* tex) { return !tex || tex == GfxDefaultTexture(); }

void DropWidgetTexture(KCTexture* tex) {
    if (!IsDefaultTexture(tex)) GfxReleaseTexture(tex);
}

void ReloadMeshTexture(KC_MESH* mesh, const std::string& name) {
    if (!mesh || !IsDefaultTexture(mesh->texture)) return;
    mesh->SetTexture(TakeWidgetTexture(name));
}

void ReleaseMeshTexture(KC_MESH* mesh) {
    if (!mesh) return;
    DropWidgetTexture(mesh->texture);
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
    return static_cast<uint8_t>(a * 255.0f + 0.5f);
}

void SetMeshOpacity(KC_MESH* mesh, float a) {
    if (!mesh || !mesh->vertices) return;
    const uint32_t alpha = static_cast<uint32_t>(OpacityByte(a)) << 24;
    for (int32_t i = 0; i < mesh->vertexCount; ++i)
        mesh->vertices[i].color = (mesh->vertices[i].color & 0x00FFFFFFu) | alpha;
}

}  // namespace KEL
