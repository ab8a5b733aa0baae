#pragma once
// The engine's self-contained tween tasks: each changes one target over time
// (a mesh colour, a colour variable, a position along a line or a Bezier
// curve, a whole transform) or simply waits, then fires its completion
// callback and answers -113 so that its list deletes it. They read the
// elapsed time from the global frame step.
//
// Targets are not owned and not checked: owners finish or delete their
// tweens before the targets go. The completion callback fires exactly once,
// whether the tween ends by itself or is finished early with message 45.
// A duration of 0 or less (or a move of zero distance given by a speed) ends
// the tween at its final value in its first running tick.
#include <cstdint>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Values.h"
#include "engine/tasks/Task.h"

namespace KEL {

class KC_MESH;

// The global frame step in seconds.
float TaskFrameStep();

// A copy of a KCCallback record kept by a task; firing calls function(user value).
struct KCTaskCallback {
    std::intptr_t userValue = 0;
    std::string name;
    KCCallback::Function function = nullptr;

    KCTaskCallback() = default;
    KCTaskCallback(std::intptr_t user, KCCallback::Function fn) : userValue(user), function(fn) {}
    void CopyFrom(const KCCallback& record);
    void Fire() const {
        if (function) function(userValue);
    }
};

// The common part of the tweens: tween name, priority and groups, message 38,
// the start delay, message 45 and the once-only completion. A subclass takes
// its start in CaptureStart (at once without a delay, else in the tick in
// which the delay runs out), runs one tick in Run and jumps to its end state
// in FinishNow.
class KCTweenBase : public KC_BASE {
public:
    KCTaskCallback completion;

    int32_t OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) final;

    // Whether the completion callback has fired.
    bool Completed() const { return m_completed; }

protected:
    // The engine tweens' defaults: priority 3.4e38, draw group 0.
    KCTweenBase(const char* taskName, float delay);
    // Subclasses whose start needs their own fields call this at the end of
    // their constructor.
    void StartUnlessDelayed() {
        if (m_delay <= 0.0f) CaptureStart();
    }
    virtual void CaptureStart() {}
    // One running tick: 0 or -113.
    virtual int32_t Run(float dt) = 0;
    // Message 45: the end state at once (the next tick answers -113).
    virtual void FinishNow() = 0;
    // Fires the completion callback unless it already fired.
    void Complete();

private:
    float m_delay = 0.0f;
    bool m_completed = false;
};

// Mesh colour ramp to an end colour.
class KC_BOT_COLOR : public KCTweenBase {
public:
    KC_BOT_COLOR(float duration, KC_MESH* target, uint32_t endColor, float delay = 0.0f);

    uint32_t EndColor() const { return m_end; }

protected:
    // For targets of subclasses: takes no start (the subclass does).
    KC_BOT_COLOR(float duration, uint32_t endColor, float delay);
    // Reads and writes the target colour.
    virtual uint32_t ReadColor() const;
    virtual void WriteColor(uint32_t argb);
    void CaptureStart() override;
    int32_t Run(float dt) override;
    void FinishNow() override;

private:
    KC_MESH* m_mesh = nullptr;
    uint32_t m_end = 0;
    int32_t m_diff[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint32_t m_start = 0;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    float m_timeLeft = 0.0f;
};

// The same ramp on a 32-bit colour variable.
class KC_BOT_COLOR_JS : public KC_BOT_COLOR {
public:
    KC_BOT_COLOR_JS(float duration, uint32_t* target, uint32_t endColor, float delay = 0.0f);

protected:
    uint32_t ReadColor() const override;
    void WriteColor(uint32_t argb) override;

private:
    uint32_t* m_variable = nullptr;
};

// Moves a transform's position along a straight line to an end point. Give
// either a duration or a speed (pixels per second); with neither it runs 1 s.
class KC_BOT_MOVE : public KCTweenBase {
public:
    KC_BOT_MOVE(float duration, float speed, KS_TRANSFORM3* target, float endX, float endY, float endZ,
                float delay = 0.0f);

    float Duration() const { return m_duration; }
    float Speed() const { return m_speed; }

protected:
    void CaptureStart() override;
    int32_t Run(float dt) override;
    void FinishNow() override;

private:
    KS_TRANSFORM3* m_target = nullptr;
    KS_VECTOR3 m_start;
    KS_VECTOR3 m_end;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    float m_speed = 0.0f;
    float m_invDuration = 0.0f;
};

// Moves a transform by an offset over a time, adding to whatever else moves
// it; no final correction. Answers no message 45.
class KC_BOT_MOVE_ON : public KC_BASE {
public:
    KCTaskCallback completion;

    KC_BOT_MOVE_ON(float duration, float speed, KS_TRANSFORM3* target, float dx, float dy, std::intptr_t kept = 0);
    int32_t OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) override;

    float TotalDuration() const { return m_total; }
    std::intptr_t KeptValue() const { return m_kept; }

private:
    KS_TRANSFORM3* m_target = nullptr;
    float m_dx = 0.0f;
    float m_dy = 0.0f;
    float m_timeLeft = 0.0f;
    float m_speed = 0.0f;
    std::intptr_t m_kept = 0;
    float m_total = 0.0f;
    bool m_completed = false;
};

// The common part of the two Bezier moves: the captured start P0, the
// control and end points, the duration rule and the curve parameter.
class KCBezierMoveBase : public KCTweenBase {
public:
    float Duration() const { return m_duration; }

protected:
    KCBezierMoveBase(const char* taskName, KS_TRANSFORM3* target, const KS_VECTOR3& p1, const KS_VECTOR3& p2,
                     const KS_VECTOR3& p3, float duration, float speed, float delay);
    // P0 := the target's position; duration rule on the distance to the end.
    void CaptureStart() override;
    // Moves the target by curve(t + dt / duration) - curve(t) and advances t.
    void StepAlong(float dt);
    virtual KS_VECTOR3 Curve(float s) const = 0;

    KS_TRANSFORM3* m_target = nullptr;
    KS_VECTOR3 m_p0, m_p1, m_p2, m_p3;  // the quadratic curve uses P0, P1, P2
    KS_VECTOR3 m_endPoint;
    float m_duration = 0.0f;
    float m_speed = 0.0f;
    float m_t = 0.0f;
    float m_timeLeft = 0.0f;
};

// Quadratic Bezier from the captured start through a control point to an end
// point; moves by relative steps and ends exactly on the end point.
class KC_BOT_MOVE_QUADBEZIER : public KCBezierMoveBase {
public:
    KC_BOT_MOVE_QUADBEZIER(KS_TRANSFORM3* target, const KS_VECTOR3& control, const KS_VECTOR3& end, float duration,
                           float speed = 0.0f, float delay = 0.0f);

protected:
    KS_VECTOR3 Curve(float s) const override;
    int32_t Run(float dt) override;
    void FinishNow() override;
};

// Cubic Bezier by relative steps; ends where its last step took it.
class KC_BOT_MOVE_CUBEBEZIER : public KCBezierMoveBase {
public:
    KC_BOT_MOVE_CUBEBEZIER(KS_TRANSFORM3* target, const KS_VECTOR3& control1, const KS_VECTOR3& control2,
                           const KS_VECTOR3& end, float duration, float speed = 0.0f, float delay = 0.0f);

protected:
    KS_VECTOR3 Curve(float s) const override;
    int32_t Run(float dt) override;
    void FinishNow() override;
};

// Waits, then (optionally) writes a value into a variable and completes.
class KC_BOT_SLEEP : public KCTweenBase {
public:
    int32_t* target = nullptr;  // none in the engine
    int32_t value = 0;

    KC_BOT_SLEEP(float duration, void* unused = nullptr, const KCCallback* callback = nullptr, int32_t value = 0);

    float TimeLeft() const { return m_timeLeft; }

protected:
    int32_t Run(float dt) override;
    void FinishNow() override;

private:
    float m_timeLeft = 0.0f;
};

// Interpolates a whole transform (position, scale, rotation, pivot) to an
// end transform given in world form.
class KC_BOT_TRANSFORM : public KCTweenBase {
public:
    // Fired when the start is taken (at once without a delay).
    KCTaskCallback startCallback;

    KC_BOT_TRANSFORM(float duration, KS_TRANSFORM3* target, const KS_TRANSFORM3& end, float delay = 0.0f);

    const KS_TRANSFORM3& EndTransform() const { return m_end; }

protected:
    void CaptureStart() override;
    int32_t Run(float dt) override;
    void FinishNow() override;

private:
    KS_TRANSFORM3* m_target = nullptr;
    KS_TRANSFORM3 m_start;
    KS_TRANSFORM3 m_end;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
};

// Waits, then copies a stored value into the target and completes. Answers
// no message 45.
template <class T>
class KT_BOT_SLEEP : public KC_BASE {
public:
    KCTaskCallback completion;

    KT_BOT_SLEEP(T* target, float delay, const T& value) : m_target(target), m_value(value), m_timeLeft(delay) {
        name = "bot_sleep_template";
        priority = kTweenPriority;
        drawGroup = 0;
    }

    int32_t OnMessage(int32_t message, const KSTaskValue&, std::intptr_t param) override {
        if (message == kTaskSetCallback) {
            if (param) completion.CopyFrom(*reinterpret_cast<const KCCallback*>(param));
            return 0;
        }
        if (message != kTaskTick) return 0;
        m_timeLeft -= TaskFrameStep();
        if (m_timeLeft > 0.0f) return 0;
        if (m_target) *m_target = m_value;
        if (!m_completed) {
            m_completed = true;
            completion.Fire();
        }
        return kTaskDone;
    }

    const T& Value() const { return m_value; }

private:
    T* m_target = nullptr;
    T m_value;
    float m_timeLeft = 0.0f;
    bool m_completed = false;
};

// Creation helpers used by the window show and hide animations.
KC_BOT_COLOR* NewColorBot(KC_MESH* target, float duration, float delay, uint32_t endColor);
KT_BOT_SLEEP<KS_TRANSFORM3_AUTO>* NewTransformSleepBot(KS_TRANSFORM3_AUTO* target, float delay,
                                                       const KS_TRANSFORM3_AUTO& value);

}  // namespace KEL
