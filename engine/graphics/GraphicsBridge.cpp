/*
 * Forwards the graphics objects' requests to the renderer, resource manager, input state and
 * engine hooks. Calls that need a global object test its pointer first and answer null, zero or
 * false, or do nothing, when it is absent. Drawing takes two steps that share the renderer's model
 * matrix: GfxSetWorld sets it, then GfxQueue hands over the vertices.
 */
#include "engine/graphics/GraphicsBridge.h"

#include <algorithm>

#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/graphics/Particles.h"
#include "engine/platform/Input.h"
#include "engine/platform/Render.h"
#include "engine/resources/ResourceManager.h"


namespace KEL {

KCTexture* GfxDefaultTexture() { return g_pRender ? g_pRender->GetDefaultTexture() : nullptr; }

int GfxTextureWidth(const KCTexture* tex) { return tex ? tex->width : 0; }

int GfxTextureHeight(const KCTexture* tex) { return tex ? tex->height : 0; }

void GfxSetWorld(const KS_TRANSFORM3* world) {
    if (!g_pRender) return;
    KS_MATRIX& m = g_pRender->ModelMatrix();
    // The reset comes first even without a transform, so the previous object's placement does not
    // carry over to this one.
    m.SetIdentity();
    if (world) m.ApplyTransform(*world);
}

void GfxQueue(const KS_VERTEX* vertices, KCTexture* tex, uint32_t state, int vertexCount, const uint16_t* indices,
              int indexCount) {
    if (!g_pRender || !vertices || vertexCount <= 0) return;
    g_pRender->DrawBatch(vertices, tex, KCRenderState(state), vertexCount, indices, indexCount);
}

// Dividing before multiplying keeps whole quads: an index buffer of 100 entries would give 100 / 6
// * 4 = 64 vertices, that is 16 quads.
int GfxMaxBatchVertices() {
    // Quads: 4 vertices and 6 indices each must fit both buffers.
    return std::min(KCRender::kVertexCapacity, KCRender::kIndexCapacity / 6 * 4);
}

void GfxDrawParticles(const KSParticle* live, KCTexture* tex, uint32_t state) {
    if (!g_pRender) return;
    // Flushing first keeps the drawing order: batches queued earlier land beneath the particles.
    // It happens for an empty list too.
    g_pRender->Flush();
    if (!live) return;
    g_pRender->DrawPointSprites(live, tex ? tex : g_pRender->GetDefaultTexture(), KCRenderState(state));
}

KCTextureRef GfxHoldTexture(const std::string& name) {
    return ResourceTexture(name);
}

KCTexture* GfxAcquireTexture(const std::string& name) {
    // The default texture stands for a failed load; no reference is kept on it.
    return g_pResourceManager ? g_pResourceManager->AcquireTexture(name) : nullptr;
}

void GfxReleaseTexture(KCTexture* tex) {
    if (g_pResourceManager && tex) g_pResourceManager->ReleaseTexture(tex);
}

KCDocumentRef GfxHoldDocument(const std::string& name) {
    return ResourceDocument(name);
}

int GfxCollectGarbage() { return g_pResourceManager ? g_pResourceManager->CollectGarbage() : 0; }

float GfxFrameStep() { return g_EngineHooks.frameStep.load(); }

bool GfxPointer(float& x, float& y) {
    if (!g_pInput) return false;
    x = static_cast<float>(g_pInput->pointer.x);
    y = static_cast<float>(g_pInput->pointer.y);
    return true;
}

}  // namespace KEL
