#pragma once
// The flying bonus: when a bonus cell is opened right, an animation plays on
// the cell, flies along a curve to the money counter trailing particles and
// on arrival turns into a short text (the amount earned) that drifts and
// fades. GG_EFFECT_BONUS is the object that flies; gcBonusFlights keeps the
// prototype read from the effects file, the flights under way and the
// effects that drive them, and pays each coin into the counter on arrival.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Values.h"
#include "engine/graphics/Animation.h"
#include "engine/tasks/Effects.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/graphics/Particles.h"

class gcAmbientMoneyCounter;
class gcElement;
class KCStringTable;

// Moves an emitter's area onto a point: the position (x0, y0) by
// d = p - (x0, y0) + (x1, y1) / 2, and x1, y1 by the same amounts when they
// are not 0 (a circle is centred on the point).
void gcFollowPoint(KEL::KC_PARTICLE_SYSTEM& emitter, float x, float y);

class GG_EFFECT_BONUS {
public:
    // Shared by every bonus of the program; written by Load.
    struct Settings {
        float speed = 1.0f;  // pixels per second of the flight
        int32_t deflection = 0;  // vertical offset of the curve's control point
        KEL::KS_VECTOR2 endPosition;
        float motionTime = 1.0f;  // drift and fade of the arrival text
        KEL::KS_VECTOR2 endOffset;
    };
    static Settings& Shared();

    // Characters the arrival text may have.
    static constexpr std::size_t kMaxText = 500;
    // Where the trail waits while nothing flies.
    static constexpr float kParkX = -500.0f;
    static constexpr float kParkY = -500.0f;

    KCTextStyle style;
    KEL::G_ANIMATION animation;
    KEL::G_PARTICLES particles;
    bool textMode = false;
    std::u16string text;
    KEL::KS_TRANSFORM3 transform;

    GG_EFFECT_BONUS();
    GG_EFFECT_BONUS(const GG_EFFECT_BONUS& other);
    GG_EFFECT_BONUS& operator=(const GG_EFFECT_BONUS&) = delete;

    // Reads the effects file's "bonus_effect" element with the effects'
    // "money" animation (null: the animation stays empty). Texts from the
    // string table (null: the key itself).
    void Load(const pugi::xml_node& element, const KEL::G_ANIMATION* money, const KCFontRegistry* fonts,
              const KCStringTable* strings);
    // The text becomes the template filled with the amount; text mode on.
    void SetValue(int32_t amount);
    // Puts the trail on the animation and starts emitting.
    void FollowAndEmit();
    void Render();
    // Moves the emitter (and its area) onto the point.
    void Follow(float x, float y);
    KEL::KS_TRANSFORM3* AnimationTransform() { return animation.Transform(); }

private:
    std::u16string m_template;
    float m_emissionDuration = 0.0f;  // of the trail, as read
};

class gcBonusFlights {
public:
    // The counter that each arriving coin pays into (may be null).
    explicit gcBonusFlights(gcAmbientMoneyCounter* counter = nullptr) : m_counter(counter) {}
    gcBonusFlights(const gcBonusFlights&) = delete;
    gcBonusFlights& operator=(const gcBonusFlights&) = delete;
    ~gcBonusFlights();

    void SetCounter(gcAmbientMoneyCounter* counter) { m_counter = counter; }
    GG_EFFECT_BONUS& Prototype() { return m_prototype; }
    // Reads the prototype (the effects file's "bonus_effect").
    void LoadPrototype(const pugi::xml_node& element, const KEL::G_ANIMATION* money, const KCFontRegistry* fonts,
                       const KCStringTable* strings) {
        m_prototype.Load(element, money, fonts, strings);
    }

    // A new flight from the cell's position; the amount reaches the counter
    // once, when the coin arrives.
    void Launch(const gcElement& cell, int32_t amount);
    void Launch(float x, float y, int32_t amount);
    // The cell's coin is taken back (its move was): it is no longer drawn,
    // and one still on its way pays nothing. Answers what it would still
    // have paid (0 once it has arrived, or when the cell has none).
    int32_t Withdraw(const gcElement& cell);
    // The effects, then every flight's particles and animation.
    void Update();
    void Render();
    // Removes every flight in flight with its effect and particles; nothing
    // of them reaches the counter afterwards.
    void Clear();
    void LoadResources();
    void ReleaseResources();

    std::size_t Count() const { return m_flights.size(); }
    GG_EFFECT_BONUS* At(std::size_t index) const {
        return index < m_flights.size() ? m_flights[index].bonus.get() : nullptr;
    }
    std::size_t EffectCount() const { return m_effects.Size(); }

private:
    struct Entry {
        std::unique_ptr<GG_EFFECT_BONUS> bonus;
        int32_t amount = 0;
        bool paid = false;
        bool withdrawn = false;
        bool fromCell = false;
        KEL::KS_POINT cell;  // the grid place it rose from
    };
    Entry* Find(const GG_EFFECT_BONUS* bonus);
    void OnOnCell(GG_EFFECT_BONUS* bonus);
    void OnArrived(GG_EFFECT_BONUS* bonus);
    void OnFaded(GG_EFFECT_BONUS* bonus);

    gcAmbientMoneyCounter* m_counter;
    GG_EFFECT_BONUS m_prototype;
    KEL::KCEffectList m_effects;
    std::vector<Entry> m_flights;
};
