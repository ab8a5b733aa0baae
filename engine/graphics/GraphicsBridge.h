#pragma once
// The few services of the renderer and the resource manager that the
// graphics objects use, in one place. Every call is safe while the singleton
// it needs does not exist (tests that build only part of the engine).
#include <cstdint>
#include <string>

#include "engine/core/Values.h"
#include "engine/resources/ResourceRef.h"

class KCTexture;
namespace pugi {
class xml_document;
}

namespace KEL {

struct KSParticle;

// The renderer's default texture, or null without a renderer.
KCTexture* GfxDefaultTexture();
int GfxTextureWidth(const KCTexture* tex);
int GfxTextureHeight(const KCTexture* tex);
// Model matrix := identity, then the world transform when one is given.
void GfxSetWorld(const KS_TRANSFORM3* world);
// Hands vertices to the renderer's batch queue (nothing without a renderer).
void GfxQueue(const KS_VERTEX* vertices, KCTexture* tex, uint32_t state, int vertexCount,
              const uint16_t* indices, int indexCount);
// Most vertices one queued batch may hold.
int GfxMaxBatchVertices();
// Draws what is queued, then the particle list from live (linked by next) as
// point sprites; a null texture draws with the default texture.
void GfxDrawParticles(const KSParticle* live, KCTexture* tex, uint32_t state);

// A texture resource by name: looked up, loaded when needed, one reference
// held until the holder goes. Empty when the name is unknown or the image
// could not be had (no reference is then held).
KCTextureRef GfxHoldTexture(const std::string& name);
// The same by hand: GfxReleaseTexture drops the reference.
KCTexture* GfxAcquireTexture(const std::string& name);
void GfxReleaseTexture(KCTexture* tex);

// An XML document by name (loaded when needed, one reference held); empty
// when the name is unknown or the file is not XML.
KCDocumentRef GfxHoldDocument(const std::string& name);
// The resource manager's garbage collection; 0 without a manager.
int GfxCollectGarbage();

// The global frame step in seconds.
float GfxFrameStep();

// The input state's pointer in canvas pixels; false without an input state.
bool GfxPointer(float& x, float& y);

}  // namespace KEL
