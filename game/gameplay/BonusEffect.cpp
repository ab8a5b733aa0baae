/*
 * Carries a coin from a launch point to the counter as a chain of effect steps. A launch copies
 * the loaded prototype, and the copy is driven by tasks holding raw pointers into it, while the
 * callbacks find its entry again by that pointer. The entry's paid flag is shared by arrival and
 * withdrawal, so whichever comes first settles the amount. Speed, deflection, end position and
 * text motion sit in one program-wide block, so the prototype has to be loaded before a launch can
 * use the values from data.
 */
#include "game/gameplay/BonusEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Callback.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/resources/StringTable.h"
#include "engine/tasks/Tweens.h"
#include "game/gameplay/BoardFrame.h"
#include "game/gameplay/Element.h"

namespace {

// The arrival text fades to transparent white.
constexpr uint32_t kFadedColor = 0x00FFFFFFu;

// Seconds for one pass: 12 frames at 24 fps give 0.5. The negated test turns away a NaN rate as
// well as zero and negative ones, so the division gets a positive divisor.
float PlayTimeOf(const KEL::G_ANIMATION& animation) {
    if (!(animation.fps > 0.0f)) return 0.0f;
    return static_cast<float>(animation.frameCount) / animation.fps;
}

// A float from data truncated toward zero into the int range.
int32_t TruncateToInt(float value) {
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    const float t = std::trunc(value);
    // As a float this bound is 2147483648, the first value too large for the int; the next float
    // below it still fits. In range, -3.7 becomes -3.
    if (t >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// A null node has no attributes, so a missing element and a missing attribute both give the
// default vector.
KEL::KS_VECTOR2 ReadPair(const pugi::xml_node& node, const char* name) {
    KEL::KS_VECTOR2 v;
    if (const pugi::xml_attribute a = node.attribute(name)) v.Parse(a.as_string());
    return v;
}

}  // namespace

// With areaX1 at 0 the move lands areaX0 exactly on x: from -500 to 120, dx is 620. The zero
// itself is kept, so the move does not give the area an extent it did not have.
void gcFollowPoint(KEL::KC_PARTICLE_SYSTEM& emitter, float x, float y) {
    const float dx = x - emitter.areaX0 + emitter.areaX1 / 2.0f;
    const float dy = y - emitter.areaY0 + emitter.areaY1 / 2.0f;
    emitter.areaX0 += dx;
    emitter.areaY0 += dy;
    if (emitter.areaX1 != 0.0f) emitter.areaX1 += dx;
    if (emitter.areaY1 != 0.0f) emitter.areaY1 += dy;
}

// ---- GG_EFFECT_BONUS -----------------------------------------------------------------

GG_EFFECT_BONUS::Settings& GG_EFFECT_BONUS::Shared() {
    static Settings settings;
    return settings;
}

// These sizes stand when the effects file has no "particles_follow" element.
GG_EFFECT_BONUS::GG_EFFECT_BONUS() {
    particles.system.startSize = 4.0f;
    particles.system.endSize = 20.0f;
}

// Launch makes its flights through this constructor, so a field added to the class must be copied
// here too or flights will start with its default.
GG_EFFECT_BONUS::GG_EFFECT_BONUS(const GG_EFFECT_BONUS& other)
    : style(other.style),
      animation(other.animation),
      particles(other.particles),
      textMode(other.textMode),
      text(other.text),
      m_template(other.m_template),
      m_emissionDuration(other.m_emissionDuration) {
    transform.CopyFrom(other.transform);
}

void GG_EFFECT_BONUS::Load(const pugi::xml_node& element, const KEL::G_ANIMATION* money, const KCFontRegistry* fonts,
                           const KCStringTable* strings) {
    if (money) animation = *money;
    Settings& shared = Shared();
    if (const pugi::xml_attribute a = element.attribute("speed")) shared.speed = StringToFloat(a.as_string());
    if (const pugi::xml_attribute a = element.attribute("deflection"))
        shared.deflection = TruncateToInt(StringToFloat(a.as_string()));
    if (const pugi::xml_attribute a = element.attribute("endpos")) shared.endPosition.Parse(a.as_string());

    if (const pugi::xml_node font = element.child("font")) {
        style.Load(font, fonts ? &fonts->fonts : nullptr);
        const pugi::xml_node motion = element.child("motion");
        // Once a "font" element exists, the motion time, start and end offset are all overwritten,
        // even without a "motion" element; speed, deflection and end position change only when
        // their attribute is present.
        shared.motionTime = StringToFloat(motion.attribute("time").as_string());
        const KEL::KS_VECTOR2 start = ReadPair(motion, "start");
        transform.position.x = start.x;
        transform.position.y = start.y;
        shared.endOffset = ReadPair(motion, "endoffset");
        if (const pugi::xml_node t = element.child("text")) {
            const std::string key = t.attribute("value").as_string();
            m_template = strings ? strings->GetText(key) : Utf8ToWide(key);
            text = m_template;
        }
    }
    if (const pugi::xml_node follow = element.child("particles_follow")) {
        particles.LoadXml(follow);
        // Kept apart from the emitter because FollowAndEmit writes it back before emitting.
        m_emissionDuration = particles.system.emissionTime;
    }
    Follow(kParkX, kParkY);
}

// The template stays untouched and only the text is rebuilt, so "+%i" with 25 gives "+25" and can
// be filled again.
void GG_EFFECT_BONUS::SetValue(int32_t amount) {
    // The template comes from data: it is filled with a typed argument only.
    text = FormatWideString(kMaxText, m_template.c_str(), amount);
    textMode = true;
}

void GG_EFFECT_BONUS::Follow(float x, float y) { gcFollowPoint(particles.system, x, y); }

void GG_EFFECT_BONUS::FollowAndEmit() {
    if (const KEL::KS_TRANSFORM3* t = animation.Transform()) Follow(t->position.x, t->position.y);
    particles.system.emitting = true;
    particles.system.emissionTime = m_emissionDuration;
    particles.system.Emit();
}

// Text mode replaces both trail and animation. The text is drawn at 0, 0 because its place comes
// from the transform hung on the font, and the font's former parent is put back afterwards. Colour
// is handed over at each draw since the fade changes it in this bonus's own style.
void GG_EFFECT_BONUS::Render() {
    if (textMode) {
        KCBitmapFont* font = style.font;
        if (!font) return;
        font->color = style.color;
        font->hotSpot = style.hotSpot;
        KEL::KS_TRANSFORM3* former = font->parentTransform;
        font->parentTransform = &transform;
        font->DrawText(0.0f, 0.0f, text);
        font->parentTransform = former;
        return;
    }
    if (const KEL::KS_TRANSFORM3* t = animation.Transform()) Follow(t->position.x, t->position.y);
    particles.system.Draw();
    if (animation.mesh.vertexCount < 4) return;  // an empty prototype has nothing to show
    if (!animation.HasTexture() && !animation.mesh.texture) animation.SetTexture(KEL::GfxDefaultTexture());
    if (const KEL::KS_TRANSFORM3* t = animation.Transform()) {
        // The position is meant as world coordinates, so a copy without a parent is drawn; the
        // animation's own transform, which the flight task moves, stays as it is.
        KEL::KS_TRANSFORM3 local;
        local.CopyFrom(*t);
        local.parent = nullptr;
        animation.mesh.DrawWorld(&local);
    }
}

// ---- gcBonusFlights ------------------------------------------------------------------

gcBonusFlights::~gcBonusFlights() { Clear(); }

gcBonusFlights::Entry* gcBonusFlights::Find(const GG_EFFECT_BONUS* bonus) {
    for (Entry& e : m_flights)
        if (e.bonus.get() == bonus) return &e;
    return nullptr;
}

// The other overload appends its entry, so back() is the flight just launched. Only flights marked
// here can be found by Withdraw.
void gcBonusFlights::Launch(const gcElement& cell, int32_t amount) {
    Launch(cell.transform.position.x, cell.transform.position.y, amount);
    Entry& entry = m_flights.back();
    entry.fromCell = true;
    entry.cell = cell.Point();
}

// Setting paid makes OnArrived skip the coin. A coin of 50 still under way answers 50, and a
// second call passes over it and answers 0. The entry is not erased here because the effect's
// tasks still point into its bonus; OnFaded removes it.
int32_t gcBonusFlights::Withdraw(const gcElement& cell) {
    const KEL::KS_POINT place = cell.Point();
    for (Entry& e : m_flights) {
        if (!e.fromCell || e.withdrawn || e.cell.x != place.x || e.cell.y != place.y) continue;
        e.withdrawn = true;
        if (e.paid) return 0;
        e.paid = true;
        return e.amount;
    }
    return 0;
}

void gcBonusFlights::Launch(float x, float y, int32_t amount) {
    const GG_EFFECT_BONUS::Settings& shared = GG_EFFECT_BONUS::Shared();
    auto* effect = new KEL::G_EFFECT_T<GG_EFFECT_BONUS*>();
    m_effects.Add(effect);
    Entry entry;
    entry.bonus = std::make_unique<GG_EFFECT_BONUS>(m_prototype);
    entry.amount = amount;
    // The bonus lives on the heap, so this pointer stays good when the vector grows or moves its
    // entries.
    GG_EFFECT_BONUS* bonus = entry.bonus.get();
    m_flights.push_back(std::move(entry));

    bonus->particles.LoadResources();
    bonus->animation.LoadResources();
    if (KEL::KS_TRANSFORM3* t = bonus->animation.Transform()) t->position = KEL::KS_VECTOR3(x, y, 0.0f);
    StartAnimation(bonus->animation);
    using Step = KEL::G_EFFECT_T<GG_EFFECT_BONUS*>::Callback;
    const auto onCell = KCBindMember<Step, &gcBonusFlights::OnOnCell>(this);
    const auto arrived = KCBindMember<Step, &gcBonusFlights::OnArrived>(this);
    const auto faded = KCBindMember<Step, &gcBonusFlights::OnFaded>(this);

    // On the cell: one play-through of the animation.
    effect->AddStep(bonus, onCell.first, onCell.second);
    effect->AddTask(new KEL::KC_BOT_SLEEP(PlayTimeOf(bonus->animation)));

    // The flight to the counter, as long as its straight distance takes at
    // the shared speed.
    effect->AddStep(bonus, arrived.first, arrived.second);
    // The control point lies straight above or below the start: from (100, 400) with a deflection
    // of -150 it is (100, 250). The task moves the animation's transform; the text has a separate
    // one.
    effect->AddTask(new KEL::KC_BOT_MOVE_QUADBEZIER(
        bonus->AnimationTransform(), KEL::KS_VECTOR3(x, y + static_cast<float>(shared.deflection), 0.0f),
        KEL::KS_VECTOR3(shared.endPosition.x, shared.endPosition.y, 0.0f), 0.0f, shared.speed));

    // The arrival text drifts and fades. Without a motion time the drift is
    // made at once on arrival (a move of no duration would take a second).
    effect->AddStep(bonus, faded.first, faded.second);
    if (shared.motionTime > 0.0f)
        effect->AddTask(new KEL::KC_BOT_MOVE_ON(shared.motionTime, 0.0f, &bonus->transform, shared.endOffset.x,
                                                shared.endOffset.y));
    // Added even without a motion time, with a negative time raised to 0.
    effect->AddTask(new KEL::KC_BOT_COLOR_JS(std::max(shared.motionTime, 0.0f), &bonus->style.color, kFadedColor));
}

void gcBonusFlights::OnOnCell(GG_EFFECT_BONUS* bonus) {
    if (bonus) bonus->FollowAndEmit();
}

// A withdrawn coin is already marked paid and stops here, without text or payment. The text is set
// even when there is no counter.
void gcBonusFlights::OnArrived(GG_EFFECT_BONUS* bonus) {
    Entry* entry = Find(bonus);
    if (!entry || entry->paid) return;
    entry->paid = true;
    bonus->SetValue(entry->amount);
    const GG_EFFECT_BONUS::Settings& shared = GG_EFFECT_BONUS::Shared();
    if (!(shared.motionTime > 0.0f)) {
        bonus->transform.position.x += shared.endOffset.x;
        bonus->transform.position.y += shared.endOffset.y;
    }
    if (m_counter) m_counter->value += entry->amount;
}

// Destroys the bonus itself, so its pointer must not be used after this call.
void gcBonusFlights::OnFaded(GG_EFFECT_BONUS* bonus) {
    auto& list = m_flights;
    list.erase(std::remove_if(list.begin(), list.end(), [bonus](const Entry& e) { return e.bonus.get() == bonus; }),
               list.end());
}

void gcBonusFlights::Update() {
    // Callbacks run by the effects can erase flights, so this has to finish before the loop walks
    // the vector.
    m_effects.Update();
    for (Entry& e : m_flights) {
        e.bonus->particles.system.Update();
        e.bonus->animation.Advance();
    }
}

void gcBonusFlights::Render() {
    // A coin taken back is no longer seen; its effect runs out unseen.
    for (Entry& e : m_flights)
        if (!e.withdrawn) e.bonus->Render();
}

void gcBonusFlights::Clear() {
    // The effects go first: their tasks point into the flights.
    m_effects.Clear();
    m_flights.clear();
}

// Covers the flights under way only; Launch loads the resources of each new copy itself.
void gcBonusFlights::LoadResources() {
    for (Entry& e : m_flights) {
        e.bonus->particles.LoadResources();
        e.bonus->animation.LoadResources();
    }
}

// The flights and their effects stay in place, so LoadResources can equip the same flights again.
void gcBonusFlights::ReleaseResources() {
    for (Entry& e : m_flights) {
        e.bonus->particles.ReleaseResources();
        e.bonus->animation.ReleaseResources();
    }
}
