#pragma once
// The few services of the renderer and the resource manager that the
// graphics objects use, in one place. Every call is safe while the singleton
// it needs does not exist (tests that build only part of the engine).
#include <cstdint>
#include <string>

#include "engine/core/Values.h"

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

// Acquires a texture resource by name: looks it up, loads it when needed and
// adds one reference. Null when the name is unknown or the image could not be
// had (no reference is then held).
KCTexture* GfxAcquireTexture(const std::string& name);
// Drops the reference taken by GfxAcquireTexture.
void GfxReleaseTexture(KCTexture* tex);

// Acquires an XML document by name (loaded when needed, one reference added);
// null when the name is unknown or the file is not XML.
pugi::xml_document* GfxAcquireDocument(const std::string& name);
void GfxReleaseDocument(pugi::xml_document* doc);
// Drops the reference and, when nobody else holds the document, frees the
// parsed tree at once instead of at the next collection: for a document
// read only for what is built from it.
void GfxDropDocument(pugi::xml_document* doc);
// The resource manager's garbage collection; 0 without a manager.
int GfxCollectGarbage();

// The global frame step in seconds.
float GfxFrameStep();

// The input state's pointer in canvas pixels; false without an input state.
bool GfxPointer(float& x, float& y);

}  // namespace KEL
