#pragma once
// CPU particle emitters drawn as point sprites.
//
// KC_PARTICLE_SYSTEM keeps a list of live particles, emits at most one new
// particle per update from a circle or a rectangle with a randomly spread
// velocity, moves them under gravity and fades their colour through three
// stops over their life. KC_PARTICLE_SYSTEM_EX adds size over life and
// radial and tangential acceleration; G_PARTICLES wraps an EX emitter with a
// texture name, its resource reference and its XML settings.
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Values.h"
#include "engine/resources/ResourceRef.h"

class KCTexture;

namespace KEL {

// One particle. It begins with the point-vertex values (x, y, z, size,
// colour) so the renderer can draw the list directly.
struct KSParticle {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float size = 1.0f;
    uint32_t color = 0xFFFFFFFFu;  // 0xAARRGGBB
    float life = 1.0f;             // 1 at birth, falling to 0
    float lifetime = 2.0f;         // seconds
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    float reserved[3] = {0.0f, 0.0f, 0.0f};
    KSParticle* next = nullptr;
    KSParticle* prev = nullptr;
};

// The emitters' random generator: one process-wide linear congruential
// generator (state * 1664525 + 1013904223), state 0 before its first use.
uint32_t ParticleRandomNext();
// A uniform value in [0, 1] from the next state.
float ParticleRandomUnit();
void ParticleRandomSeed(uint32_t state);
uint32_t ParticleRandomState();

class KC_PARTICLE_SYSTEM {
public:
    static constexpr int32_t kDefaultMaxCount = 8096;
    static constexpr uint32_t kDefaultRenderState = 0x3416u;  // point sprites, additive
    static constexpr uint32_t kAdditiveBit = 0x4u;

    int32_t count = 0;
    int32_t maxCount = kDefaultMaxCount;
    KS_VECTOR3 gravity{0.0f, 140.0f, 0.0f};
    KS_VECTOR3 velocity{0.0f, 150.0f, 0.0f};
    float spreadAngle = 0.0f;  // radians
    KS_COLORf startColor{1.0f, 1.0f, 1.0f, 1.0f};
    KS_COLORf averageColor{0.0f, 1.0f, 0.0f, 1.0f};
    KS_COLORf endColor{1.0f, 247.0f / 255.0f, 0.0f, 136.0f / 255.0f};
    uint32_t renderState = kDefaultRenderState;
    KSParticle templateParticle;    // copied into every new particle
    KS_TRANSFORM3* transform = nullptr;  // not owned; particles live in its local space
    float emissionTime = 0.0f;      // seconds of emission left; 0 = unlimited
    bool emitting = false;
    float frequency = 1.0f;         // particles per second
    float emissionInterval = 1.0f;  // 1 / frequency
    float timeSinceEmission = 0.0f;
    KCTexture* texture = nullptr;
    int32_t textureHeight = 0;
    float areaX0 = 0.0f, areaY0 = 0.0f, areaX1 = 0.0f, areaY1 = 0.0f;  // x1 = 0 selects the circle
    float areaRadius = 0.0f;

    // The texture may be null (drawn with the renderer's default texture).
    explicit KC_PARTICLE_SYSTEM(KCTexture* tex = nullptr);
    // Copies every setting and starts with no particles.
    KC_PARTICLE_SYSTEM(const KC_PARTICLE_SYSTEM& other);
    KC_PARTICLE_SYSTEM& operator=(const KC_PARTICLE_SYSTEM&) = delete;
    // Frees every live and dead particle.
    virtual ~KC_PARTICLE_SYSTEM();

    // One update on the global frame step.
    virtual void Update();
    // One update with the given step in seconds.
    void UpdateBy(float dt);
    // Emits one particle when emitting, below the max count and the interval
    // has passed since the last emission.
    void Emit();
    // Draws the live particles in the transform's space.
    void Draw();
    // Moves a live particle to the dead list (freed at the end of the update).
    void Kill(KSParticle* particle);
    // Frees every particle at once.
    void KillAll();

    void SetFrequency(float perSecond);
    void SetTexture(KCTexture* tex);
    // A circle of radius r about (x, y).
    void SetAreaCircle(float x, float y, float radius);
    // The rectangle (x0, y0)-(x1, y1).
    void SetAreaRect(float x0, float y0, float x1, float y1);

    KSParticle* LiveParticles() const { return m_live; }
    // The step of the update that is running (for OnUpdateParticle).
    float CurrentStep() const { return m_dt; }

protected:
    virtual void OnEmit(KSParticle* /*particle*/) {}
    virtual void OnUpdateParticle(KSParticle* /*particle*/) {}

private:
    void FreeList(KSParticle*& head);

    KSParticle* m_live = nullptr;  // newest first
    KSParticle* m_dead = nullptr;
    float m_dt = 0.0f;
};

}  // namespace KEL

class KC_PARTICLE_SYSTEM_EX : public KEL::KC_PARTICLE_SYSTEM {
public:
    float startSize = 0.0f;
    float endSize = 0.0f;
    float tangent = 0.0f;
    float radial = 0.0f;

    explicit KC_PARTICLE_SYSTEM_EX(KCTexture* tex = nullptr) : KC_PARTICLE_SYSTEM(tex) {}
    KC_PARTICLE_SYSTEM_EX(const KC_PARTICLE_SYSTEM_EX& other) = default;

    // Reads the emitter element (attributes, then child elements whose text is
    // the value). Without a "texture" attribute nothing is read (false).
    // The emitter shows the renderer's default texture until resources load.
    bool LoadXml(const pugi::xml_node& node);

protected:
    void OnEmit(KEL::KSParticle* particle) override;
    void OnUpdateParticle(KEL::KSParticle* particle) override;
};

namespace KEL {

class G_PARTICLES {
public:
    std::string textureName;
    KC_PARTICLE_SYSTEM_EX system;

    G_PARTICLES() = default;
    // Copies the name and every setting, starts with no particles, and takes
    // a resource reference of its own when the source holds its texture.
    G_PARTICLES(const G_PARTICLES& other);
    G_PARTICLES& operator=(const G_PARTICLES&) = delete;
    // Releases a held texture first.
    virtual ~G_PARTICLES();

    bool LoadXml(const pugi::xml_node& node);
    // Gets the named texture and takes one reference (only while the default
    // texture is shown and a name is set).
    void LoadResources();
    // Drops the reference and returns to the default texture.
    void ReleaseResources();
    bool HasTexture() const { return static_cast<bool>(m_texture); }

private:
    KCTextureRef m_texture;
};

}  // namespace KEL
