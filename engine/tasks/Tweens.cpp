/*
 * Runs the tasks that change a colour, a position, a transform or a plain variable over time.
 * KCTweenBase counts down the delay, has CaptureStart record the starting state, then hands each
 * frame step to the subclass's Run. While time is left Run writes an in-between value; after that
 * it calls FinishNow, which settles the end state and fires the callback through Complete, and
 * answers kTaskDone so that the list lets go of the task. kTaskFinish enters FinishNow directly.
 * KC_BOT_MOVE_ON stands apart, with its own handler and no delay. Targets are plain pointers, so
 * they must stay valid while a tween can still write to them.
 */
#include "engine/tasks/Tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Hooks.h"
#include "engine/graphics/Mesh.h"

namespace KEL {

namespace {

// Clamps t, so a step past the end cannot overshoot, and returns a or b itself at the ends, free
// of rounding.
float Lerp(float a, float b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

float Distance(const KS_VECTOR3& a, const KS_VECTOR3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The duration rule of the position tweens: a duration gives the speed, a
// speed gives the duration, neither means 1 s.
void ApplyDurationRule(float distance, float& duration, float& speed) {
    // A duration wins when both are given, and the speed is overwritten. Over a distance of 300,
    // speed 150 alone gives 2 s; a distance of 0 gives 0 s, which the tweens treat as finished at
    // once.
    if (duration != 0.0f) {
        speed = distance / duration;
    } else if (speed != 0.0f) {
        duration = distance / speed;
    } else {
        duration = 1.0f;
    }
}

// Adds the difference a - b to v, leaving whatever else has been added to v in place.
void AddTo(KS_VECTOR3& v, const KS_VECTOR3& a, const KS_VECTOR3& b) {
    v.x += a.x - b.x;
    v.y += a.y - b.y;
    v.z += a.z - b.z;
}

}  // namespace

float TaskFrameStep() { return g_EngineHooks.frameStep.load(); }

void KCTaskCallback::CopyFrom(const KCCallback& record) {
    userValue = record.userValue;
    name = record.name;
    function = record.function;
}

// ---- KCTweenBase --------------------------------------------------------------------

KCTweenBase::KCTweenBase(const char* taskName, float delay) : m_delay(delay) {
    name = taskName;
    // Once sorted, a list ticks tweens ahead of tasks with ordinary priorities. Draw group 0 keeps
    // them out of a list's draw pass under its default filter, since 0 >= 1 fails.
    priority = kTweenPriority;
    drawGroup = 0;
}

void KCTweenBase::Complete() {
    if (m_completed) return;
    // Set before the callback fires, so a callback that sends kTaskFinish back to this tween, or
    // the tick that follows a forced finish, cannot fire it a second time.
    m_completed = true;
    completion.Fire();
}

int32_t KCTweenBase::OnMessage(int32_t message, const KSTaskValue&, std::intptr_t param) {
    if (message == kTaskSetCallback) {
        if (param) completion.CopyFrom(*reinterpret_cast<const KCCallback*>(param));
        return 0;
    }
    if (message == kTaskFinish) {
        // The end state now; the task stays in its list until its next tick.
        m_delay = 0.0f;
        // This may come while the delay is still running, so FinishNow cannot count on
        // CaptureStart having run. It must also leave a state in which the next Run answers
        // kTaskDone.
        FinishNow();
        return 0;
    }
    if (message != kTaskTick) return 0;
    const float dt = TaskFrameStep();
    if (m_delay > 0.0f) {
        m_delay -= dt;
        // The start is read only now, so changes made to the target during the delay count. The
        // tick that ends the delay does not run the tween, and its surplus time is dropped: with a
        // delay of 0.05 and steps of 0.02, the third tick captures and the fourth is the first to
        // call Run.
        if (m_delay <= 0.0f) CaptureStart();
        return 0;
    }
    return Run(dt);
}

// ---- colour ramps -----------------------------------------------------------------

namespace {
const int kChannelShift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
}

KC_BOT_COLOR::KC_BOT_COLOR(float duration, uint32_t endColor, float delay)
    : KCTweenBase("bot_color", delay), m_end(endColor), m_duration(duration), m_timeLeft(duration) {}

KC_BOT_COLOR::KC_BOT_COLOR(float duration, KC_MESH* target, uint32_t endColor, float delay)
    : KC_BOT_COLOR(duration, endColor, delay) {
    m_mesh = target;
    // The tick handler calls CaptureStart only when a delay runs out, so a tween without one
    // depends on this call. It comes last because the capture reads the mesh.
    StartUnlessDelayed();
}

uint32_t KC_BOT_COLOR::ReadColor() const {
    // With no vertex to read, the end colour serves as the start, which makes all channel
    // differences 0. Otherwise vertex 0 speaks for the whole mesh, and the first write gives all
    // vertices one colour.
    if (!m_mesh || !m_mesh->vertices || m_mesh->vertexCount <= 0) return m_end;
    return m_mesh->vertices[0].color;
}

void KC_BOT_COLOR::WriteColor(uint32_t argb) {
    if (!m_mesh || !m_mesh->vertices) return;
    for (int32_t i = 0; i < m_mesh->vertexCount; ++i) m_mesh->vertices[i].color = argb;
}

void KC_BOT_COLOR::CaptureStart() {
    m_start = ReadColor();
    for (int c = 0; c < 4; ++c) {
        // Both sides are made signed before subtracting, because a falling channel needs a
        // negative difference: 200 to 100 gives -100.
        m_diff[c] = static_cast<int32_t>((m_end >> kChannelShift[c]) & 0xFFu) -
                    static_cast<int32_t>((m_start >> kChannelShift[c]) & 0xFFu);
    }
}

void KC_BOT_COLOR::FinishNow() {
    m_timeLeft = 0.0f;
    WriteColor(m_end);
    Complete();
}

int32_t KC_BOT_COLOR::Run(float dt) {
    // Time left is only ever above 0 with a positive duration.
    if (m_timeLeft <= 0.0f) {
        FinishNow();
        return kTaskDone;
    }
    uint32_t argb = 0;
    for (int c = 0; c < 4; ++c) {
        const float startChannel = static_cast<float>((m_start >> kChannelShift[c]) & 0xFFu);
        // The value is written before the time advances, so the first run shows the start colour.
        // For a channel going from 200 to 100, halfway through gives -50 + 200 = 150; fractions
        // are cut off. The clamp below keeps a channel from spilling into its neighbour's bits.
        const int v = static_cast<int>(static_cast<float>(m_diff[c]) * m_elapsed / m_duration + startChannel);
        argb |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << kChannelShift[c];
    }
    WriteColor(argb);
    m_elapsed += dt;
    m_timeLeft -= dt;
    return 0;
}

KC_BOT_COLOR_JS::KC_BOT_COLOR_JS(float duration, uint32_t* target, uint32_t endColor, float delay)
    : KC_BOT_COLOR(duration, endColor, delay), m_variable(target) {
    // Called here and not in the base constructor, where virtual calls would not yet reach this
    // class's ReadColor. That is why the base constructor used above does not start the tween.
    StartUnlessDelayed();
}

uint32_t KC_BOT_COLOR_JS::ReadColor() const { return m_variable ? *m_variable : EndColor(); }

void KC_BOT_COLOR_JS::WriteColor(uint32_t argb) {
    if (m_variable) *m_variable = argb;
}

// ---- KC_BOT_MOVE --------------------------------------------------------------------

KC_BOT_MOVE::KC_BOT_MOVE(float duration, float speed, KS_TRANSFORM3* target, float endX, float endY, float endZ,
                         float delay)
    : KCTweenBase("bot_move", delay), m_target(target), m_end(endX, endY, endZ), m_duration(duration), m_speed(speed) {
    StartUnlessDelayed();
}

void KC_BOT_MOVE::CaptureStart() {
    // Without a target the distance becomes 0, and Run finishes on its first call.
    m_start = m_target ? m_target->position : m_end;
    ApplyDurationRule(Distance(m_start, m_end), m_duration, m_speed);
    m_invDuration = m_duration > 0.0f ? 1.0f / m_duration : 0.0f;
}

void KC_BOT_MOVE::FinishNow() {
    m_elapsed = m_duration + 1.0f;
    if (m_target) {
        m_target->position = m_end;
        // Dropped before the callback fires, so the callback may free the target. The null pointer
        // also makes the next Run end the task, even if CaptureStart never set a duration.
        m_target = nullptr;
    }
    Complete();
}

int32_t KC_BOT_MOVE::Run(float dt) {
    // No time to run (0 or less, or no distance to cover at the given
    // speed): the end at once.
    if (m_duration <= 0.0f || m_elapsed > m_duration || !m_target) {
        FinishNow();
        return kTaskDone;
    }
    const float t = m_elapsed * m_invDuration;
    m_target->position.x = Lerp(m_start.x, m_end.x, t);
    m_target->position.y = Lerp(m_start.y, m_end.y, t);
    m_target->position.z = Lerp(m_start.z, m_end.z, t);
    m_elapsed += dt;
    return 0;
}

// ---- KC_BOT_MOVE_ON -----------------------------------------------------------------

KC_BOT_MOVE_ON::KC_BOT_MOVE_ON(float duration, float speed, KS_TRANSFORM3* target, float dx, float dy,
                               std::intptr_t kept)
    : m_target(target), m_dx(dx), m_dy(dy), m_kept(kept) {
    const float length = std::sqrt(dx * dx + dy * dy);
    // Unlike ApplyDurationRule, this keeps both values when both are given; the movement then
    // follows the duration alone.
    if (duration == 0.0f && speed == 0.0f) {
        duration = 1.0f;
        speed = length;
    } else if (duration == 0.0f) {
        duration = length / speed;
    } else if (speed == 0.0f) {
        speed = length / duration;
    }
    m_speed = speed;
    m_timeLeft = duration;
    m_total = duration;
}

int32_t KC_BOT_MOVE_ON::OnMessage(int32_t message, const KSTaskValue&, std::intptr_t param) {
    if (message == kTaskSetCallback) {
        if (param) completion.CopyFrom(*reinterpret_cast<const KCCallback*>(param));
        return 0;
    }
    if (message != kTaskTick) return 0;
    if (m_completed) return kTaskDone;
    if (!(m_total > 0.0f)) {
        // Nothing to spread the offset over: it is applied whole, at once.
        if (m_target) {
            m_target->position.x += m_dx;
            m_target->position.y += m_dy;
        }
        m_completed = true;
        completion.Fire();
        return kTaskDone;
    }
    const float dt = TaskFrameStep();
    m_timeLeft -= dt;
    // Exactly 0 still counts as time left: with a total of 1 and steps of 0.25, four ticks each
    // add a quarter of the offset and the fifth ends the task.
    if (m_timeLeft < 0.0f) {
        m_completed = true;
        completion.Fire();
        return kTaskDone;
    }
    if (m_target) {
        m_target->position.x += m_dx / m_total * dt;
        m_target->position.y += m_dy / m_total * dt;
    }
    return 0;
}

// ---- Bezier moves -------------------------------------------------------------------

KCBezierMoveBase::KCBezierMoveBase(const char* taskName, KS_TRANSFORM3* target, const KS_VECTOR3& p1,
                                   const KS_VECTOR3& p2, const KS_VECTOR3& p3, float duration, float speed,
                                   float delay)
    : KCTweenBase(taskName, delay), m_target(target), m_p1(p1), m_p2(p2), m_p3(p3), m_duration(duration),
      m_speed(speed) {}

void KCBezierMoveBase::CaptureStart() {
    m_p0 = m_target ? m_target->position : m_endPoint;
    // The distance is the straight line from start to end, not the length of the curve, so a
    // strongly bent path is travelled faster than the given speed.
    ApplyDurationRule(Distance(m_p0, m_endPoint), m_duration, m_speed);
    m_timeLeft = m_duration;
    m_t = 0.0f;
}

void KCBezierMoveBase::StepAlong(float dt) {
    // Only called while time is left, so the duration is positive.
    const float step = dt / m_duration;
    // Only the change along the curve is added, so movement applied to the target by others during
    // the tween is kept.
    if (m_target) AddTo(m_target->position, Curve(m_t + step), Curve(m_t));
    m_t += step;
}

KC_BOT_MOVE_QUADBEZIER::KC_BOT_MOVE_QUADBEZIER(KS_TRANSFORM3* target, const KS_VECTOR3& control,
                                               const KS_VECTOR3& end, float duration, float speed, float delay)
    : KCBezierMoveBase("bot_move_quadbezier", target, control, end, end, duration, speed, delay) {
    // Must precede the start below, since CaptureStart measures the distance to m_endPoint. The
    // end is passed twice above because a quadratic curve has one control point; Curve reads it
    // from m_p2.
    m_endPoint = end;
    StartUnlessDelayed();
}

KS_VECTOR3 KC_BOT_MOVE_QUADBEZIER::Curve(float s) const {
    if (s <= 0.0f) return m_p0;
    if (s >= 1.0f) return m_p2;
    // The weights add up to 1; at s = 0.5 they are 0.25, 0.5 and 0.25.
    const float a = (1.0f - s) * (1.0f - s), b = 2.0f * s * (1.0f - s), c = s * s;
    return KS_VECTOR3(a * m_p0.x + b * m_p1.x + c * m_p2.x, a * m_p0.y + b * m_p1.y + c * m_p2.y,
                      a * m_p0.z + b * m_p1.z + c * m_p2.z);
}

void KC_BOT_MOVE_QUADBEZIER::FinishNow() {
    m_timeLeft = 0.0f;
    if (m_target) m_target->position = m_p2;
    Complete();
}

int32_t KC_BOT_MOVE_QUADBEZIER::Run(float dt) {
    // Time is taken off before the test, so the last step is replaced by the jump to the end point
    // in FinishNow. With duration 1 and steps of 0.25, the fourth run finishes.
    if (m_timeLeft > 0.0f) m_timeLeft -= dt;
    if (m_timeLeft <= 0.0f) {
        FinishNow();
        return kTaskDone;
    }
    StepAlong(dt);
    return 0;
}

KC_BOT_MOVE_CUBEBEZIER::KC_BOT_MOVE_CUBEBEZIER(KS_TRANSFORM3* target, const KS_VECTOR3& control1,
                                               const KS_VECTOR3& control2, const KS_VECTOR3& end, float duration,
                                               float speed, float delay)
    : KCBezierMoveBase("bot_move_cubebezier", target, control1, control2, end, duration, speed, delay) {
    m_endPoint = end;
    StartUnlessDelayed();
}

KS_VECTOR3 KC_BOT_MOVE_CUBEBEZIER::Curve(float s) const { return EvalCubicBezier(m_p0, m_p1, m_p2, m_p3, s); }

void KC_BOT_MOVE_CUBEBEZIER::FinishNow() {
    // A curve that never ran (no duration) is put on its end point; one that
    // ran stays where its last step took it.
    if (m_target && m_t == 0.0f && !(m_duration > 0.0f)) m_target->position = m_p3;
    m_timeLeft = 0.0f;
    Complete();
}

int32_t KC_BOT_MOVE_CUBEBEZIER::Run(float dt) {
    // Tested before time is taken off, unlike the quadratic move: with duration 1 and steps of
    // 0.25, four runs move the target and the fifth finishes.
    if (m_timeLeft <= 0.0f) {
        FinishNow();
        return kTaskDone;
    }
    StepAlong(dt);
    m_timeLeft -= dt;
    return 0;
}

// ---- KC_BOT_SLEEP -------------------------------------------------------------------

KC_BOT_SLEEP::KC_BOT_SLEEP(float duration, void*, const KCCallback* callback, int32_t writeValue)
    : KCTweenBase("bot_sleep", 0.0f), value(writeValue), m_timeLeft(duration) {
    // The unnamed pointer parameter is ignored, and this body does not set target.
    if (callback) completion.CopyFrom(*callback);
}

void KC_BOT_SLEEP::FinishNow() {
    m_timeLeft = 0.0f;
    // Written before Complete, so the callback already sees the new value.
    if (target) *target = value;
    Complete();
}

int32_t KC_BOT_SLEEP::Run(float dt) {
    m_timeLeft -= dt;
    if (m_timeLeft > 0.0f) return 0;
    FinishNow();
    return kTaskDone;
}

// ---- KC_BOT_TRANSFORM ---------------------------------------------------------------

KC_BOT_TRANSFORM::KC_BOT_TRANSFORM(float duration, KS_TRANSFORM3* target, const KS_TRANSFORM3& end, float delay)
    : KCTweenBase("bot_transform", delay), m_target(target), m_end(end.World()), m_duration(duration) {
    StartUnlessDelayed();
}

void KC_BOT_TRANSFORM::CaptureStart() {
    if (m_target) m_start = *m_target;
    startCallback.Fire();
}

void KC_BOT_TRANSFORM::FinishNow() {
    if (!m_target) return;
    m_target->pivot = m_end.pivot;
    m_target->position = m_end.position;
    m_target->rotation = m_end.rotation;
    m_target->scale = m_end.scale;
    // Null marks the tween as finished: a second FinishNow returns at once and the next Run
    // answers kTaskDone. It is cleared before the callback, which may therefore free the target.
    m_target = nullptr;
    Complete();
    m_elapsed = m_duration + 1.0f;
}

int32_t KC_BOT_TRANSFORM::Run(float dt) {
    if (!m_target) return kTaskDone;
    m_elapsed += dt;
    if (!(m_duration > 0.0f) || m_elapsed > m_duration) {
        FinishNow();
        return kTaskDone;
    }
    const float t = m_elapsed / m_duration;
    // The three arrays must list the vectors in the same order. Rotation is blended per component
    // with no shortest-way handling, so going from 350 to 10 passes through 180.
    KS_VECTOR3* const out[4] = {&m_target->position, &m_target->scale, &m_target->rotation, &m_target->pivot};
    const KS_VECTOR3* const from[4] = {&m_start.position, &m_start.scale, &m_start.rotation, &m_start.pivot};
    const KS_VECTOR3* const to[4] = {&m_end.position, &m_end.scale, &m_end.rotation, &m_end.pivot};
    for (int i = 0; i < 4; ++i) {
        out[i]->x = Lerp(from[i]->x, to[i]->x, t);
        out[i]->y = Lerp(from[i]->y, to[i]->y, t);
        out[i]->z = Lerp(from[i]->z, to[i]->z, t);
    }
    return 0;
}

// ---- helpers ------------------------------------------------------------------------

KC_BOT_COLOR* NewColorBot(KC_MESH* target, float duration, float delay, uint32_t endColor) {
    // The caller owns the new task until it hands it to a list or queue. Note that the argument
    // order differs from the constructor's.
    return new KC_BOT_COLOR(duration, target, endColor, delay);
}

KT_BOT_SLEEP<KS_TRANSFORM3_AUTO>* NewTransformSleepBot(KS_TRANSFORM3_AUTO* target, float delay,
                                                       const KS_TRANSFORM3_AUTO& value) {
    return new KT_BOT_SLEEP<KS_TRANSFORM3_AUTO>(target, delay, value);
}

}  // namespace KEL
