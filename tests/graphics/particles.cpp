// Particle emitters: emission rate, lifetime and colour stops, gravity, size
// over life, the max count, areas, XML, drawing as point sprites through the
// recording device, and the texture references of copied emitters.
#include <cmath>
#include <memory>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/graphics/Particles.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// Steps particle emitters by fixed times and checks what is born, how it moves, ages and dies, and
// what is drawn. SetUp seeds the random generator with 0, so runs that use it repeat exactly.
// Tests pass time with UpdateBy, or through the global frame step, which TearDown sets back to
// zero because it outlives the test. Where a single particle is to be followed, EmitOne makes it
// and the test reads it through LiveParticles, whose head is the newest particle.
class Particles : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ParticleRandomSeed(0);
    }
    void TearDown() override {
        g_EngineHooks.frameStep.store(0.0f);
        GraphicsTest::TearDown();
    }
    // One particle now, then no more emission.
    static void EmitOne(KC_PARTICLE_SYSTEM& ps) {
        ps.emitting = true;
        // A full interval has gone by as far as the emitter can tell, so a particle is due at
        // once. Emission is switched off afterwards, so that later updates just age what is there.
        ps.timeSinceEmission = ps.emissionInterval;
        ps.Emit();
        ps.emitting = false;
    }
    pugi::xml_node Parse(const char* xml) {
        // The returned node points into doc, so the next call to Parse ends the life of nodes
        // handed out before. EXPECT is used because ASSERT cannot leave a function that returns a
        // value.
        doc.reset();
        EXPECT_TRUE(doc.load_string(xml));
        return doc.document_element();
    }
    pugi::xml_document doc;
};

}  // namespace

TEST_F(Particles, RandomGeneratorStartsFromStateZero) {
    EXPECT_EQ(ParticleRandomNext(), 1013904223u);
    ParticleRandomSeed(0);
    // The unit value is made from the upper 16 bits: 1013904223 >> 16 is 15470, and divided by
    // 65535 that is about 0.236. Reseeding first makes this the same first number as above.
    EXPECT_FLOAT_EQ(ParticleRandomUnit(), float(1013904223u >> 16) / 65535.0f);
}

TEST_F(Particles, EmitsAtMostOneParticlePerUpdateAtItsRate) {
    // At 4 per second the interval is 0.25 s, so steps of 0.125 s emit on every second update. At
    // 120 per second two particles fall due in each 1/60 s step, yet one is emitted.
    struct Case {
        float frequency, dt;
        int updates, expected;
    } cases[] = {
        {4.0f, 0.125f, 8, 4},          // one every second update
        {120.0f, 1.0f / 60.0f, 8, 8},  // faster than the frames: one per update
    };
    for (const Case& c : cases) {
        KC_PARTICLE_SYSTEM ps;
        ps.SetFrequency(c.frequency);
        // Long enough that nothing dies during the test, so the count equals the number emitted.
        ps.templateParticle.lifetime = 100.0f;
        ps.emitting = true;
        for (int i = 0; i < c.updates; ++i) ps.UpdateBy(c.dt);
        EXPECT_EQ(ps.count, c.expected) << c.frequency;
    }
}

TEST_F(Particles, UpdateReadsTheGlobalFrameStep) {
    KC_PARTICLE_SYSTEM ps;
    ps.SetFrequency(1.0f);
    ps.emitting = true;
    // With an interval of 1 s the first step collects 0.5 s and emits nothing; the second reaches
    // 1 s exactly, as 0.5 has no rounding error.
    g_EngineHooks.frameStep.store(0.5f);
    ps.Update();
    EXPECT_EQ(ps.count, 0);
    ps.Update();
    EXPECT_EQ(ps.count, 1);
}

TEST_F(Particles, ColourFollowsTheThreeStopsOverTheLifetime) {
    KC_PARTICLE_SYSTEM ps;
    ps.startColor = KS_COLORf(1, 0, 0, 1);
    ps.averageColor = KS_COLORf(0, 1, 0, 1);
    ps.endColor = KS_COLORf(0, 0, 1, 0);
    ps.gravity = KS_VECTOR3();
    ps.templateParticle.lifetime = 2.0f;
    EmitOne(ps);
    KSParticle* p = ps.LiveParticles();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->color, 0xFFFF0000u);
    // Life counts down from 1 to 0 as a share of the lifetime: 1 - 0.5 / 2 = 0.75. That is half
    // way from the start colour to the average one, so red and green are both 0.5.
    ps.UpdateBy(0.5f);
    EXPECT_FLOAT_EQ(p->life, 0.75f);
    EXPECT_EQ(p->color, KS_COLORf(0.5f, 0.5f, 0, 1).ToARGB());
    ps.UpdateBy(0.5f);  // 1 s of 2: half way, exactly the average colour
    EXPECT_FLOAT_EQ(p->life, 0.5f);
    EXPECT_EQ(p->color, 0xFF00FF00u);
    ps.UpdateBy(1.0f);
    EXPECT_EQ(p->color, 0x000000FFu);
    ps.UpdateBy(0.1f);  // life below 0 now; it is drawn once more with it
    EXPECT_EQ(ps.count, 1);
    // The particle is removed at the start of its next update, not when its life runs out. The
    // pointer p is not read after this.
    ps.UpdateBy(0.1f);
    EXPECT_EQ(ps.count, 0);
    EXPECT_EQ(ps.LiveParticles(), nullptr);
}

TEST_F(Particles, GravityAcceleratesAndPositionUsesTheNewVelocity) {
    KC_PARTICLE_SYSTEM ps;
    ps.velocity = KS_VECTOR3(10, 0, 0);
    ps.gravity = KS_VECTOR3(0, 100, 0);
    ps.templateParticle.lifetime = 10.0f;
    EmitOne(ps);
    KSParticle* p = ps.LiveParticles();
    EXPECT_EQ(p->vx, 10.0f);  // spread 0: exactly the velocity field
    EXPECT_EQ(p->vy, 0.0f);
    // Velocity changes first: 100 * 0.5 = 50, and then y moves by 50 * 0.5 = 25. Moving with the
    // old velocity would leave y at 0. The second step moves by 100 * 0.5, to 75.
    ps.UpdateBy(0.5f);
    EXPECT_FLOAT_EQ(p->vy, 50.0f);
    EXPECT_FLOAT_EQ(p->y, 25.0f);
    EXPECT_FLOAT_EQ(p->x, 5.0f);
    ps.UpdateBy(0.5f);
    EXPECT_FLOAT_EQ(p->y, 75.0f);
}

TEST_F(Particles, ExEmitterSizeRadialAndTangent) {
    KC_PARTICLE_SYSTEM_EX ps;
    ps.startSize = 10;
    ps.endSize = 30;
    ps.gravity = KS_VECTOR3();
    ps.velocity = KS_VECTOR3(10, 0, 0);
    ps.radial = 4;
    ps.tangent = 6;
    ps.templateParticle.lifetime = 2.0f;
    EmitOne(ps);
    KSParticle* p = ps.LiveParticles();
    EXPECT_EQ(p->size, 10.0f);
    // One second of two is half the life, so the size is midway between 10 and 30. A step of
    // exactly 1 s also adds the radial and tangent values in full.
    ps.UpdateBy(1.0f);
    EXPECT_FLOAT_EQ(p->size, 20.0f);
    // Along the direction of motion (+x): radial adds 4, tangent turns it by +6 in y.
    EXPECT_FLOAT_EQ(p->vx, 14.0f);
    EXPECT_FLOAT_EQ(p->vy, 6.0f);
}

TEST_F(Particles, LifetimeOfZeroGivesNoNaN) {
    // Dividing the step by a zero lifetime gives infinity, and by -1 would make life grow to 1.1,
    // so the particle would never die. Both must show the end values on the first update and be
    // gone after the second.
    for (float lifetime : {0.0f, -1.0f}) {
        KC_PARTICLE_SYSTEM_EX ps;
        ps.startSize = 4;
        ps.endSize = 8;
        ps.templateParticle.lifetime = lifetime;
        EmitOne(ps);
        KSParticle* p = ps.LiveParticles();
        ps.UpdateBy(0.1f);
        EXPECT_EQ(p->color, ps.endColor.ToARGB());
        EXPECT_EQ(p->size, 8.0f);
        EXPECT_FALSE(std::isnan(p->life));
        ps.UpdateBy(0.1f);
        EXPECT_EQ(ps.count, 0);
    }
}

TEST_F(Particles, MaxCountHoldsEmissionUntilAParticleDies) {
    KC_PARTICLE_SYSTEM ps;
    ps.maxCount = 3;
    // The interval of 1 ms is far shorter than the 0.1 s steps, so a particle is due on every
    // update and the max count alone holds it back.
    ps.SetFrequency(1000.0f);
    ps.templateParticle.lifetime = 0.35f;
    ps.emitting = true;
    for (int i = 0; i < 3; ++i) ps.UpdateBy(0.1f);
    EXPECT_EQ(ps.count, 3);
    ps.UpdateBy(0.1f);  // full: nothing new
    EXPECT_EQ(ps.count, 3);
    // The first particle's life falls below 0 on its fourth update and it is
    // freed on the fifth, which emits again in the same update.
    ps.UpdateBy(0.1f);
    EXPECT_EQ(ps.count, 3);
    EXPECT_LT(ps.LiveParticles()->life, 1.0f);
    // The first particle was born in the first call and aged by the next four: 1 - 0.4 / 0.35 is
    // about -0.14. This sixth call frees it and fills the place. Emission comes after ageing, so
    // the new head still has a life of exactly 1.
    ps.UpdateBy(0.1f);
    EXPECT_EQ(ps.count, 3);
    EXPECT_EQ(ps.LiveParticles()->life, 1.0f);  // a new one
}

TEST_F(Particles, EmissionTimeStopsEmittingAndParticlesLiveOn) {
    KC_PARTICLE_SYSTEM ps;
    ps.SetFrequency(1000.0f);
    ps.templateParticle.lifetime = 100.0f;
    ps.emitting = true;
    ps.emissionTime = 1.5f;
    // Three steps of 0.5 s use up the 1.5 s. The step that reaches zero still emits, which makes
    // three particles, and then emitting is switched off.
    for (int i = 0; i < 3; ++i) ps.UpdateBy(0.5f);
    EXPECT_FALSE(ps.emitting);
    EXPECT_EQ(ps.emissionTime, 0.0f);
    EXPECT_EQ(ps.count, 3);
    ps.UpdateBy(0.5f);
    EXPECT_EQ(ps.count, 3);
}

TEST_F(Particles, AreasFromXmlAreCentredOnTheScreen) {
    KC_PARTICLE_SYSTEM_EX circle;
    ASSERT_TRUE(circle.LoadXml(Parse("<p texture='spark.png' area='50' frequency='1000'/>")));
    KC_PARTICLE_SYSTEM_EX rect;
    // One number in area is a radius, two are a width and a height. Around the centre (512, 384) a
    // 100 x 20 area spans x 462 to 562 and y 374 to 394.
    ASSERT_TRUE(rect.LoadXml(Parse("<p texture='spark.png' area='100 20' frequency='1000'/>")));
    EXPECT_EQ(rect.areaX0, 462.0f);
    EXPECT_EQ(rect.areaX1, 562.0f);
    EXPECT_EQ(rect.areaRadius, 0.0f);
    for (int i = 0; i < 200; ++i) {
        EmitOne(circle);
        const KSParticle* c = circle.LiveParticles();
        // The small margin allows for float rounding of points on the rim.
        EXPECT_LE(std::hypot(c->x - 512.0f, c->y - 384.0f), 50.0f + 1e-3f);
    }
    // The start values lie outside the possible range, so the first particle replaces both. With
    // 2000 particles over 100 whole columns both end columns get hit; the right border itself is
    // not reached, so the largest is 99.
    int minX = 10000, maxX = -1;
    for (int i = 0; i < 2000; ++i) {
        EmitOne(rect);
        const KSParticle* r = rect.LiveParticles();
        EXPECT_GE(r->y, 374.0f);
        EXPECT_LT(r->y, 394.0f);
        minX = std::min(minX, int(r->x) - 462);
        maxX = std::max(maxX, int(r->x) - 462);
    }
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 99);
}

TEST_F(Particles, XmlReadsEveryKeyAndNeedsATexture) {
    KC_PARTICLE_SYSTEM_EX none;
    // The missing texture is noticed before other keys are taken over, so maxCount keeps its
    // default instead of becoming 5.
    EXPECT_FALSE(none.LoadXml(Parse("<p maxCount='5'><lifetime>3</lifetime></p>")));
    EXPECT_EQ(none.maxCount, KC_PARTICLE_SYSTEM::kDefaultMaxCount);  // nothing read

    KC_PARTICLE_SYSTEM_EX ps;
    ASSERT_TRUE(ps.LoadXml(Parse(
        "<p texture='spark.png' multiply='false' maxCount='12' spreadAngle='0.5' frequency='8' gravity='3 -4'>"
        "<lifetime>1.5</lifetime><velocity>7 8</velocity><tangent>2</tangent><radial>-1</radial>"
        "<startSize>5</startSize><endSize>9</endSize><startColor>ff102030</startColor>"
        "<averColor>80ffffff</averColor><endColor>00000000</endColor></p>")));
    // multiply='false' clears just the additive bit and leaves the rest of the state word as it
    // was.
    EXPECT_EQ(ps.renderState, KC_PARTICLE_SYSTEM::kDefaultRenderState & ~KC_PARTICLE_SYSTEM::kAdditiveBit);
    EXPECT_EQ(ps.maxCount, 12);
    EXPECT_FLOAT_EQ(ps.spreadAngle, 0.5f);
    // The frequency is stored as its inverse: 1 / 8 = 0.125 s between particles.
    EXPECT_FLOAT_EQ(ps.emissionInterval, 0.125f);
    EXPECT_EQ(ps.gravity, KS_VECTOR3(3, -4, 0));
    EXPECT_FLOAT_EQ(ps.templateParticle.lifetime, 1.5f);
    EXPECT_EQ(ps.velocity, KS_VECTOR3(7, 8, 0));
    EXPECT_EQ(ps.tangent, 2.0f);
    EXPECT_EQ(ps.radial, -1.0f);
    EXPECT_EQ(ps.startSize, 5.0f);
    EXPECT_EQ(ps.endSize, 9.0f);
    EXPECT_EQ(ps.startColor.ToARGB(), 0xff102030u);
    EXPECT_EQ(ps.averageColor.ToARGB(), 0x80ffffffu);
    EXPECT_EQ(ps.endColor.ToARGB(), 0u);
    // Reading the XML requires a texture name but does not load the picture, so the default
    // texture is still set.
    EXPECT_EQ(ps.texture, render->GetDefaultTexture());
}

TEST_F(Particles, DrawsLiveParticlesAsPointSpritesInTheTransformSpace) {
    ASSERT_EQ(render->BeginFrame(), 1);
    KC_PARTICLE_SYSTEM ps;
    KS_TRANSFORM3 place;
    place.position = KS_VECTOR3(100, 50, 0);
    ps.transform = &place;
    ps.velocity = KS_VECTOR3();
    ps.gravity = KS_VECTOR3();
    ps.templateParticle.size = 6;
    for (int i = 0; i < 3; ++i) EmitOne(ps);
    // Empties the recording, so that what is taken after Draw comes from this emitter alone.
    TakeDraws();
    ps.Draw();
    const auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].points);
    EXPECT_EQ(draws[0].stateWord, KC_PARTICLE_SYSTEM::kDefaultRenderState);
    EXPECT_EQ(draws[0].texture, render->GetDefaultTexture());
    ASSERT_EQ(draws[0].pointVertices.size(), 3u);
    // Particles keep positions in the emitter's own space; the transform's (100, 50) is added on
    // drawing. The list itself is not changed.
    EXPECT_FLOAT_EQ(draws[0].pointVertices[0].x, 100.0f + ps.LiveParticles()->x);
    EXPECT_FLOAT_EQ(draws[0].pointVertices[0].y, 50.0f + ps.LiveParticles()->y);
    EXPECT_EQ(draws[0].pointVertices[0].size, 6.0f);

    KC_PARTICLE_SYSTEM empty;
    empty.Draw();
    EXPECT_TRUE(TakeDraws().empty());
    render->EndFrame();
}

TEST_F(Particles, CopiedEmitterHoldsItsOwnTextureReference) {
    gfxtest::WritePngResource("spark.png", 8, 4, 0xFFFFFFFFu);
    MountMain();
    // Held by pointer so that the prototype can be destroyed while its copy lives on.
    auto proto = std::make_unique<G_PARTICLES>();
    ASSERT_TRUE(proto->LoadXml(Parse("<p texture='spark.png' maxCount='7'/>")));
    EXPECT_EQ(proto->textureName, "spark.png");
    proto->LoadResources();
    ASSERT_TRUE(proto->HasTexture());
    EXPECT_EQ(proto->system.textureHeight, 4);
    EXPECT_EQ(Record("spark.png")->useCount, 1);
    EXPECT_FALSE(proto->LoadXml(Parse("<p maxCount='1'/>")));  // refused: nothing read, nothing dropped
    EXPECT_TRUE(proto->HasTexture());
    EXPECT_EQ(proto->system.maxCount, 7);
    // Makes the prototype emit before it is copied, so the zero count below speaks of what a copy
    // leaves behind.
    proto->system.emitting = true;
    proto->system.timeSinceEmission = 1;
    proto->system.Emit();

    auto copy = std::make_unique<G_PARTICLES>(*proto);
    EXPECT_EQ(copy->system.count, 0);  // no particles copied
    EXPECT_EQ(copy->system.maxCount, 7);
    EXPECT_TRUE(copy->HasTexture());
    EXPECT_EQ(copy->system.texture, proto->system.texture);
    EXPECT_EQ(Record("spark.png")->useCount, 2);
    proto.reset();  // the prototype goes first: the copy still holds its own
    EXPECT_EQ(Record("spark.png")->useCount, 1);
    copy->ReleaseResources();
    EXPECT_EQ(Record("spark.png")->useCount, 0);
    EXPECT_EQ(copy->system.texture, render->GetDefaultTexture());
    // The reference was given back by ReleaseResources, so the destructor must not drop it a
    // second time.
    copy.reset();
    EXPECT_EQ(Record("spark.png")->useCount, 0);
}

TEST_F(Particles, CopiedEmitterSharesATextureItDoesNotHold) {
    // A texture set by hand is copied with the other settings; neither
    // emitter holds a reference, so neither drops one.
    KCTexture* own = render->CreateTexture(4, 2);
    ASSERT_NE(own, nullptr);
    {
        G_PARTICLES proto;
        // Sets the texture directly on the system, past the loading that would take a reference.
        // HasTexture therefore stays false, and ReleaseResources leaves the pointer alone.
        proto.system.SetTexture(own);
        G_PARTICLES copy(proto);
        EXPECT_EQ(copy.system.texture, own);
        EXPECT_EQ(copy.system.textureHeight, 2);
        EXPECT_FALSE(copy.HasTexture());
        copy.ReleaseResources();
        EXPECT_EQ(copy.system.texture, own);
    }
    // Both emitters went with the inner scope, so nothing points at the texture when it is
    // released.
    render->ReleaseTexture(own);
}
