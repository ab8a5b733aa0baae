#pragma once
// Delayed bots: KCBot is a task with a start delay and a small task list of
// its own; subclasses implement a start hook, a per-frame update and a finish
// operation. The engine's bots move a transform once or back and forth, play
// an animation to its end, pulse a scale, interpolate a float through a
// callback, wait, or fade a widget tree in and out.
//
// Life of a bot: its own list first holds a timer of the delay; in the tick
// in which the timer runs out, OnStart runs; from the next tick on, Update
// runs after the own list has been ticked, and its answer is the bot's.
// Message 45 calls Finish; most bots then end at their next update.
#include <cstdint>

#include "engine/core/Values.h"
#include "engine/tasks/Task.h"

namespace KEL {

class G_ANIMATION;

// Called with the owner's user value.
using KCBotFunction = void (*)(std::intptr_t user);

// Counts the frame step up to a duration, then fires once and finishes.
class KCTimer : public KC_BASE {
public:
    std::intptr_t userValue = 0;
    KCBotFunction callback = nullptr;
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool active = true;

    KCTimer(float seconds, std::intptr_t user, KCBotFunction function)
        : userValue(user), callback(function), duration(seconds) {}
    // 1: count; 45: the next tick fires.
    int32_t OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) override;
};

class KCBot : public KC_BASE {
public:
    // Fired by the subclasses when they end; owners set both directly.
    std::intptr_t completionUser = 0;
    KCBotFunction completionFunction = nullptr;

    explicit KCBot(float delay = 0.0f);
    ~KCBot() override = default;

    // 1 runs the tick handler, 45 calls Finish; others answer 0.
    int32_t OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) override;
    virtual void OnStart() {}
    // 0 to keep running, -113 when finished.
    virtual int32_t Update(float dt) = 0;
    virtual void Reserved() {}
    // Jump to the end state.
    virtual void Finish() = 0;

    bool Started() const { return m_started; }
    float Delay() const { return m_delay; }
    KCBotList& OwnTasks() { return m_tasks; }

protected:
    // Fires the completion function; at most once per bot.
    void FireCompletion();
    // Skips what is left of the delay without OnStart (for a finish before
    // the start: the next tick then runs Update).
    void SkipStart();

private:
    void OnDelayElapsed();

    KCBotList m_tasks;
    float m_delay = 0.0f;
    bool m_started = false;
    bool m_completed = false;
};

// Interpolates a value from one end to the other over a time and hands each
// value to a function (user, pointer to the value).
template <class T>
class KCBot_LerpTick : public KCBot {
public:
    using ValueFunction = void (*)(std::intptr_t user, T* value);

    KCBot_LerpTick(float time, const T& from, const T& to, float delay, std::intptr_t valueUser,
                   ValueFunction valueFunction)
        : KCBot(delay), m_from(from), m_to(to), m_value(from), m_time(time), m_valueUser(valueUser),
          m_valueFunction(valueFunction) {}

    int32_t Update(float dt) override {
        m_elapsed += dt;
        // A time of 0 or less reaches the end at once (no division by it).
        if (m_elapsed >= m_time) {
            Finish();
            return kTaskDone;
        }
        const float t = m_elapsed / m_time;
        m_value = t <= 0.0f ? m_from : (t >= 1.0f ? m_to : static_cast<T>(m_from + (m_to - m_from) * t));
        if (m_valueFunction) m_valueFunction(m_valueUser, &m_value);
        return 0;
    }
    // The end value to the value function, then the completion.
    void Finish() override {
        m_elapsed = m_time;
        m_value = m_to;
        if (m_valueFunction) m_valueFunction(m_valueUser, &m_value);
        FireCompletion();
    }

    const T& Value() const { return m_value; }

private:
    T m_from;
    T m_to;
    T m_value;
    float m_time = 0.0f;
    float m_elapsed = 0.0f;
    std::intptr_t m_valueUser = 0;
    ValueFunction m_valueFunction = nullptr;
};

// Moves a transform's x and y from a begin to an end point over a time.
class KCBot_Move : public KCBot {
public:
    // Puts the target on the begin point at once (z untouched).
    KCBot_Move(KS_TRANSFORM3* target, const KS_VECTOR3& begin, const KS_VECTOR3& end, float time, float delay = 0.0f);
    int32_t Update(float dt) override;
    // The next update ends it.
    void Finish() override;

private:
    KS_VECTOR3 m_begin;
    KS_VECTOR3 m_end;
    float m_time = 0.0f;
    float m_elapsed = 0.0f;
    KS_TRANSFORM3* m_target = nullptr;
};

// Moves a transform back and forth between two points, waiting a step delay
// at each end; fires its completion once per leg and never ends by itself.
class KCBot_MoveLoop : public KCBot {
public:
    KCBot_MoveLoop(const KS_VECTOR3& begin, const KS_VECTOR3& end, float time, float stepDelay, KS_TRANSFORM3* target,
                   float delay = 0.0f);
    void OnStart() override;
    int32_t Update(float dt) override;
    // Deletes the running leg; the loop ends at its next update.
    void Finish() override;

    const KS_VECTOR3& CurrentLegPoint() const { return m_legPoint; }

private:
    void OnLegDone();
    void AddLeg(const KS_VECTOR3& from, float delay);

    KS_VECTOR3 m_begin;
    KS_VECTOR3 m_end;
    float m_time = 0.0f;
    float m_stepDelay = 0.0f;
    KS_VECTOR3 m_legPoint;
    KS_TRANSFORM3* m_target = nullptr;
    bool m_finished = false;
};

// Waits a duration, then completes.
class KCBot_Tick : public KCBot {
public:
    explicit KCBot_Tick(float duration, float delay = 0.0f) : KCBot(delay), m_duration(duration) {}
    int32_t Update(float dt) override;
    void Finish() override { m_elapsed = m_duration; }

private:
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
};

// Grows a scale linearly to an end scale, then swings about it with a
// decaying amplitude; optionally loops.
class KCBot_Blob : public KCBot {
public:
    bool looping = false;

    // Sets the target's scale to (start, start, 1) at once.
    KCBot_Blob(float duration, float amplitude, KS_TRANSFORM3* target, float frequency, float decay, float startScale,
               float endScale, float delay = 0.0f);
    int32_t Update(float dt) override;
    // Unless looping: the end scale at once and the curve at its end, so the
    // next update runs its last point and the one after ends the bot.
    void Finish() override;

    bool Reached() const { return m_reached; }

private:
    void SetScale(float s);

    KS_TRANSFORM3* m_target = nullptr;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    float m_frequency = 0.0f;
    float m_amplitude = 0.0f;
    float m_decay = 0.0f;
    float m_startScale = 1.0f;
    float m_endScale = 1.0f;
    bool m_reached = false;
};

// Plays an animation from its start frame until it stops by itself.
class KCBot_Animation : public KCBot {
public:
    explicit KCBot_Animation(G_ANIMATION* animation, float delay = 0.0f) : KCBot(delay), m_animation(animation) {}
    void OnStart() override;
    int32_t Update(float dt) override;
    void Finish() override {}

private:
    G_ANIMATION* m_animation = nullptr;
};

}  // namespace KEL
