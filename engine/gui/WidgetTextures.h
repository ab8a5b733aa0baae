#pragma once
// Texture and opacity rules shared by the textured widget kinds: a texture is
// taken by resource name into a holder that the mesh showing it keeps, or the
// renderer's default texture (without a reference) stands in; loading again
// keeps a real texture and takes no second reference; releasing, or the mesh
// going, drops the reference (releasing also puts the default texture back).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/Mesh.h"

class KCTexture;

namespace KEL {

// The texture named, held with one reference; empty when it cannot load.
KCTextureRef TakeWidgetTexture(const std::string& name);
// What a widget shows for the holder: its texture, or the default one.
KCTexture* ShownTexture(const KCTextureRef& tex);
// True for null and for the renderer's default texture.
bool IsDefaultTexture(const KCTexture* tex);
// The mesh keeps the reference for as long as it shows the texture.
void KeepMeshTexture(KC_MESH* mesh, KCTextureRef tex);
// Gives the mesh the named texture unless it already shows a real one.
void ReloadMeshTexture(KC_MESH* mesh, const std::string& name);
// Drops the mesh's own reference and shows the default texture.
void ReleaseMeshTexture(KC_MESH* mesh);
// A quad of the texture's size on the transform (null: a transform of its
// own, whose parent is the given one); without a texture it still gets
// vertices, so sizes and anchors stay usable.
std::unique_ptr<KCQuad> MakeWidgetQuad(KCTexture* tex, KS_TRANSFORM3* xform, KS_TRANSFORM3* parent = nullptr);
// 255 at a >= 1, 0 at a <= 0, else the integer part of a * 255 + 0.5.
uint8_t OpacityByte(float a);
// Writes the opacity byte into the alpha of every vertex of the mesh.
void SetMeshOpacity(KC_MESH* mesh, float a);

}  // namespace KEL
