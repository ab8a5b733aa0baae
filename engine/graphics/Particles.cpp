/*
 * Emits, moves, fades and draws point-sprite particles kept on a live and a dead linked list, and
 * reads their settings from XML. An update ages and moves the live particles, then tries to emit,
 * then frees the dead list; a subclass steps in through OnEmit and OnUpdateParticle. Positions
 * stay in the emitter's local space until Draw applies the transform. The emitters share one
 * random state, so the order of the random calls decides what a given seed produces. G_PARTICLES
 * adds a named texture: LoadXml stores the name, and LoadResources later swaps it in for the
 * default texture.
 */
#include "engine/graphics/Particles.h"

#include <cmath>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"

namespace KEL {

namespace {

uint32_t g_particleRandom = 0;

constexpr float kTwoPi = 6.28318530717958647692f;

// Half the configured screen size (the design canvas without settings).
void ParticleScreenCentre(int& x, int& y) {
    // The halves are integer divisions, so an odd size rounds down: 1365 gives 682.
    x = (g_pAppSettings ? g_pAppSettings->width : 1024) / 2;
    y = (g_pAppSettings ? g_pAppSettings->height : 768) / 2;
}

KS_COLORf ParticleHexColor(const std::string& text) { return KS_COLORf::FromARGB(ParseHexUInt(text)); }

// Linear blend of all four channels, alpha included: t = 0 gives a, t = 1 gives b.
KS_COLORf Mix(const KS_COLORf& a, const KS_COLORf& b, float t) {
    return KS_COLORf(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

}  // namespace

uint32_t ParticleRandomNext() {
    g_particleRandom = g_particleRandom * 1664525u + 1013904223u;
    return g_particleRandom;
}

// Takes the upper 16 bits of the state, 0 to 65535, so both 0.0 and exactly 1.0 can come out.
float ParticleRandomUnit() { return static_cast<float>(ParticleRandomNext() >> 16) / 65535.0f; }

void ParticleRandomSeed(uint32_t state) { g_particleRandom = state; }

// Passing this value back to ParticleRandomSeed later replays the same sequence from here.
uint32_t ParticleRandomState() { return g_particleRandom; }

// ---- KC_PARTICLE_SYSTEM ----------------------------------------------------------

KC_PARTICLE_SYSTEM::KC_PARTICLE_SYSTEM(KCTexture* tex) : texture(tex), textureHeight(GfxTextureHeight(tex)) {
    // Emit copies this template but then sets colour, position and velocity itself, so of the
    // values set here only size, life and lifetime carry over into a new particle.
    templateParticle.size = static_cast<float>(textureHeight);
    templateParticle.color = startColor.ToARGB();
    templateParticle.life = 1.0f;
    templateParticle.lifetime = 2.0f;
    templateParticle.vx = velocity.x;
    templateParticle.vy = velocity.y;
    templateParticle.vz = velocity.z;
}

// The two lists keep their null defaults, which is why count starts at 0. The transform and
// texture pointers are shared with the source, not duplicated.
KC_PARTICLE_SYSTEM::KC_PARTICLE_SYSTEM(const KC_PARTICLE_SYSTEM& other)
    : count(0),
      maxCount(other.maxCount),
      gravity(other.gravity),
      velocity(other.velocity),
      spreadAngle(other.spreadAngle),
      startColor(other.startColor),
      averageColor(other.averageColor),
      endColor(other.endColor),
      renderState(other.renderState),
      templateParticle(other.templateParticle),
      transform(other.transform),
      emissionTime(other.emissionTime),
      emitting(other.emitting),
      frequency(other.frequency),
      emissionInterval(other.emissionInterval),
      timeSinceEmission(other.timeSinceEmission),
      texture(other.texture),
      textureHeight(other.textureHeight),
      areaX0(other.areaX0),
      areaY0(other.areaY0),
      areaX1(other.areaX1),
      areaY1(other.areaY1),
      areaRadius(other.areaRadius) {
    // The template belongs to no list, and its copies must not carry links to another system's
    // particles.
    templateParticle.next = nullptr;
    templateParticle.prev = nullptr;
}

KC_PARTICLE_SYSTEM::~KC_PARTICLE_SYSTEM() { KillAll(); }

// The head is passed by reference and ends up null, so the list can be filled again at once and a
// second call does nothing.
void KC_PARTICLE_SYSTEM::FreeList(KSParticle*& head) {
    while (head) {
        KSParticle* next = head->next;
        delete head;
        head = next;
    }
}

// Must not be called from OnUpdateParticle: UpdateBy still holds a pointer to the next live
// particle, which would be deleted here.
void KC_PARTICLE_SYSTEM::KillAll() {
    FreeList(m_live);
    FreeList(m_dead);
    count = 0;
}

void KC_PARTICLE_SYSTEM::SetFrequency(float perSecond) {
    frequency = perSecond;
    // Emit compares against this interval, so frequency and interval have to change together: 20
    // per second gives 0.05 seconds.
    emissionInterval = 1.0f / perSecond;
}

// The template's size is left alone; it keeps the height of the texture given at construction
// unless it is set separately.
void KC_PARTICLE_SYSTEM::SetTexture(KCTexture* tex) {
    texture = tex;
    textureHeight = GfxTextureHeight(tex);
}

void KC_PARTICLE_SYSTEM::SetAreaCircle(float x, float y, float radius) {
    areaX0 = x;
    areaY0 = y;
    areaX1 = 0.0f;
    areaY1 = 0.0f;
    areaRadius = radius;
}

void KC_PARTICLE_SYSTEM::SetAreaRect(float x0, float y0, float x1, float y1) {
    areaX0 = x0;
    areaY0 = y0;
    areaX1 = x1;
    areaY1 = y1;
    areaRadius = 0.0f;
}

// The particle must be on this system's live list, because count drops without a check. The dead
// list is linked through next only. The memory stays valid until the running update ends, so a
// hook may kill the particle it was handed.
void KC_PARTICLE_SYSTEM::Kill(KSParticle* particle) {
    if (!particle) return;
    if (particle->prev) {
        particle->prev->next = particle->next;
    } else if (m_live == particle) {
        m_live = particle->next;
    }
    if (particle->next) particle->next->prev = particle->prev;
    particle->prev = nullptr;
    particle->next = m_dead;
    m_dead = particle;
    --count;
}

void KC_PARTICLE_SYSTEM::Update() { UpdateBy(GfxFrameStep()); }

void KC_PARTICLE_SYSTEM::UpdateBy(float dt) {
    m_dt = dt;
    for (KSParticle* p = m_live; p;) {
        // Saved first, because Kill redirects p->next into the dead list.
        KSParticle* next = p->next;
        if (p->life < 0.0f) {
            // It was drawn once more with that life; now it goes.
            Kill(p);
            p = next;
            continue;
        }
        if (p->lifetime > 0.0f) {
            // Life falls from 1 by the share of the lifetime that has passed. With a lifetime of 2
            // and a step of 0.5, life goes to 0.75 and the colour is halfway from start to
            // average; at 0.5 it is exactly the average, and at 0.25 halfway from average to end.
            p->life -= dt / p->lifetime;
            const KS_COLORf c = p->life > 0.5f ? Mix(startColor, averageColor, (1.0f - p->life) * 2.0f)
                                               : Mix(averageColor, endColor, 1.0f - 2.0f * p->life);
            p->color = c.ToARGB();
        } else {
            // No lifetime: the particle is at the end of its life at once
            // (no division by zero, so no NaN colour).
            p->life = -1.0f;
            p->color = endColor.ToARGB();
        }
        // Velocity changes before position, so gravity already counts in this step's move. The
        // hook runs after the move, so a velocity it changes shows from the next update on.
        p->vx += gravity.x * dt;
        p->vy += gravity.y * dt;
        p->vz += gravity.z * dt;
        p->x += p->vx * dt;
        p->y += p->vy * dt;
        p->z += p->vz * dt;
        OnUpdateParticle(p);
        p = next;
    }
    timeSinceEmission += dt;
    // Emitting after the loop means a new particle is first drawn where it was born, not one step
    // further on.
    Emit();
    FreeList(m_dead);
    // The countdown comes after Emit, so the last step can still emit. It ends at exactly 0, which
    // also means unlimited: setting emitting again without a new emissionTime emits without end.
    if (emissionTime != 0.0f) {
        emissionTime -= dt;
        if (emissionTime <= 0.0f) {
            emitting = false;
            emissionTime = 0.0f;
        }
    }
}

void KC_PARTICLE_SYSTEM::Emit() {
    if (!emitting || count >= maxCount || timeSinceEmission < emissionInterval) return;
    KSParticle* p = new KSParticle(templateParticle);
    p->color = startColor.ToARGB();
    if (areaX1 != 0.0f) {
        const int x0 = static_cast<int>(areaX0), x1 = static_cast<int>(areaX1);
        const int y0 = static_cast<int>(areaY0), y1 = static_cast<int>(areaY1);
        int x = x0, y = y0;
        // The offset runs from 0 to the side length minus 1, so the far edge is not reached: from
        // 10 to 4 it is 0 to 5, giving 10 down to 5. A side of zero length is skipped, which
        // avoids a modulo by zero and also uses up no random number.
        if (x1 != x0) x += static_cast<int>((ParticleRandomNext() & 0x7fffffffu) % static_cast<uint32_t>(std::abs(x1 - x0))) * (x1 > x0 ? 1 : -1);
        if (y1 != y0) y += static_cast<int>((ParticleRandomNext() & 0x7fffffffu) % static_cast<uint32_t>(std::abs(y1 - y0))) * (y1 > y0 ? 1 : -1);
        p->x = static_cast<float>(x);
        p->y = static_cast<float>(y);
    } else {
        // The distance is uniform in the radius, not in the area, so particles gather more densely
        // towards the centre.
        const float a = ParticleRandomUnit() * areaRadius;
        const float phi = ParticleRandomUnit() * kTwoPi;
        p->x = areaX0 + std::cos(phi) * a;
        p->y = areaY0 + std::sin(phi) * a;
    }
    // The turn lies between plus and minus half the spread angle. The random number is drawn even
    // for a spread of 0, where the velocity is then copied unrotated.
    const float turn = spreadAngle / 2.0f - ParticleRandomUnit() * spreadAngle;
    if (turn == 0.0f) {
        p->vx = velocity.x;
        p->vy = velocity.y;
    } else {
        const float c = std::cos(turn), s = std::sin(turn);
        p->vx = velocity.x * c - velocity.y * s;
        p->vy = velocity.x * s + velocity.y * c;
    }
    p->vz = velocity.z;
    OnEmit(p);
    p->prev = nullptr;
    p->next = m_live;
    if (m_live) m_live->prev = p;
    m_live = p;
    ++count;
    // The time beyond the interval is dropped, not carried over: with an interval of 0.1 and steps
    // of 0.07, a particle comes at 0.14, so on every second update.
    timeSinceEmission = 0.0f;
}

void KC_PARTICLE_SYSTEM::Draw() {
    // The transform is read at draw time, so moving it also moves the particles already born.
    if (transform) {
        const KS_TRANSFORM3 world = transform->World();
        GfxSetWorld(&world);
    } else {
        GfxSetWorld(nullptr);
    }
    GfxDrawParticles(m_live, texture, renderState);
}

}  // namespace KEL

// ---- KC_PARTICLE_SYSTEM_EX --------------------------------------------------------

void KC_PARTICLE_SYSTEM_EX::OnEmit(KEL::KSParticle* particle) { particle->size = startSize; }

void KC_PARTICLE_SYSTEM_EX::OnUpdateParticle(KEL::KSParticle* p) {
    const float dt = CurrentStep();
    if (p->lifetime > 0.0f) {
        // The steps add up to endSize - startSize over a lifetime: from 10 to 30 in 2 seconds, a
        // step of 0.1 adds 1.
        p->size += (endSize - startSize) * dt / p->lifetime;
    } else {
        p->size = endSize;
    }
    const float length = std::sqrt(p->vx * p->vx + p->vy * p->vy + p->vz * p->vz);
    float ux = 0.0f, uy = 0.0f, uz = 0.0f;
    if (length > 0.0f) {
        ux = p->vx / length;
        uy = p->vy / length;
        uz = p->vz / length;
    }
    // This acts along the direction of motion, not away from the emitter's centre, so a positive
    // value speeds the particle up. A particle at rest has a zero direction and gets no push.
    p->vx += ux * radial * dt;
    p->vy += uy * radial * dt;
    p->vz += uz * radial * dt;
    // Tangential acceleration is taken relative to the particle's own
    // direction of motion.
    p->vx += -uy * tangent * dt;
    p->vy += ux * tangent * dt;
    p->vz += uz * tangent * dt;
}

bool KC_PARTICLE_SYSTEM_EX::LoadXml(const pugi::xml_node& node) {
    if (!node) return false;
    const pugi::xml_attribute textureAttr = node.attribute("texture");
    if (!textureAttr) return false;
    SetTexture(KEL::GfxDefaultTexture());

    // As with the other settings below, a missing entry keeps the current value.
    if (pugi::xml_attribute a = node.attribute("multiply")) {
        if (IsTrueText(a.value())) {
            renderState |= kAdditiveBit;
        } else {
            renderState &= ~kAdditiveBit;
        }
    }
    if (pugi::xml_attribute a = node.attribute("maxCount")) maxCount = StringToInt(a.value());
    if (pugi::xml_attribute a = node.attribute("spreadAngle")) spreadAngle = StringToFloat(a.value());
    if (pugi::xml_attribute a = node.attribute("frequency")) SetFrequency(StringToFloat(a.value()));
    if (pugi::xml_attribute a = node.attribute("gravity")) {
        KEL::KS_VECTOR2 g(gravity.x, gravity.y);
        if (g.Parse(a.value())) gravity = KEL::KS_VECTOR3(g.x, g.y, 0.0f);
    }
    if (pugi::xml_attribute a = node.attribute("area")) {
        const auto pieces = SplitString(a.value(), ' ');
        int cx = 0, cy = 0;
        KEL::ParticleScreenCentre(cx, cy);
        // Two numbers are a width and height, one is a radius, both about the screen centre at
        // load time. On 1024 x 768, "200 100" gives (412, 334)-(612, 434).
        if (pieces.size() >= 2) {
            const float w = StringToFloat(pieces[0]), h = StringToFloat(pieces[1]);
            SetAreaRect(cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f);
        } else if (pieces.size() == 1) {
            SetAreaCircle(static_cast<float>(cx), static_cast<float>(cy), StringToFloat(pieces[0]));
        }
    }
    if (pugi::xml_node c = node.child("lifetime")) templateParticle.lifetime = StringToFloat(c.text().get());
    if (pugi::xml_node c = node.child("velocity")) {
        KEL::KS_VECTOR2 v(velocity.x, velocity.y);
        if (v.Parse(c.text().get())) velocity = KEL::KS_VECTOR3(v.x, v.y, 0.0f);
        templateParticle.vx = velocity.x;
        templateParticle.vy = velocity.y;
        templateParticle.vz = velocity.z;
    }
    if (pugi::xml_node c = node.child("tangent")) tangent = StringToFloat(c.text().get());
    if (pugi::xml_node c = node.child("radial")) radial = StringToFloat(c.text().get());
    if (pugi::xml_node c = node.child("startSize")) startSize = StringToFloat(c.text().get());
    if (pugi::xml_node c = node.child("endSize")) endSize = StringToFloat(c.text().get());
    if (pugi::xml_node c = node.child("startColor")) startColor = KEL::ParticleHexColor(c.text().get());
    if (pugi::xml_node c = node.child("averColor")) averageColor = KEL::ParticleHexColor(c.text().get());
    if (pugi::xml_node c = node.child("endColor")) endColor = KEL::ParticleHexColor(c.text().get());
    return true;
}

namespace KEL {

// ---- G_PARTICLES ------------------------------------------------------------------

G_PARTICLES::G_PARTICLES(const G_PARTICLES& other) : textureName(other.textureName), system(other.system) {
    // A texture the source holds a reference to gets a reference of the
    // copy's own, so either may release first; any other texture (the
    // default one, or one set by hand) is shared as it is.
    if (other.m_texture) {
        // The copied system still points at the source's texture, and LoadResources refuses to
        // replace a texture other than the default one.
        system.SetTexture(GfxDefaultTexture());
        LoadResources();
    }
}

G_PARTICLES::~G_PARTICLES() { ReleaseResources(); }

bool G_PARTICLES::LoadXml(const pugi::xml_node& node) {
    // Without a texture nothing is read, and what is held stays held.
    if (!node || !node.attribute("texture")) return false;
    // Has to come before the new settings: a reference still held would make the next
    // LoadResources return at once and never fetch the new name.
    ReleaseResources();
    if (!system.LoadXml(node)) return false;
    textureName = node.attribute("texture").value();
    return true;
}

void G_PARTICLES::LoadResources() {
    if (m_texture || textureName.empty()) return;
    // A texture set by hand is kept, even when a name is set.
    if (system.texture && system.texture != GfxDefaultTexture()) return;
    m_texture = GfxHoldTexture(textureName);
    if (m_texture) system.SetTexture(m_texture.get());
}

void G_PARTICLES::ReleaseResources() {
    if (!m_texture) return;
    // textureName stays, so LoadResources can fetch the texture again.
    m_texture.Reset();
    system.SetTexture(GfxDefaultTexture());
}

}  // namespace KEL
