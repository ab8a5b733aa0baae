/*
 * Runs delayed tasks that change transforms and play animations over frame time. A tick enters
 * through KCBot::OnMessage, which first ticks the bot's own list; the delay timer in that list
 * leads to OnStart, and Update takes over from the following tick. A bot ends by answering
 * kTaskDone from Update. The move loop does no moving itself: it puts one KCBot_Move per leg into
 * its own list and chains them through their completion functions.
 */
#include "engine/tasks/Bot.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/Callback.h"
#include "engine/graphics/Animation.h"
#include "engine/tasks/Tweens.h"

namespace KEL {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

// ---- KCTimer ------------------------------------------------------------------------

int32_t KCTimer::OnMessage(int32_t message, const KSTaskValue&, std::intptr_t) {
    if (message == kTaskFinish) {
        elapsed = duration;
        return 0;
    }
    if (message != kTaskTick || !active) return 0;
    elapsed += TaskFrameStep();
    if (duration > elapsed) return 0;
    active = false;
    elapsed = 0.0f;
    if (callback) callback(userValue);
    return kTaskDone;
}

// ---- KCBot --------------------------------------------------------------------------

KCBot::KCBot(float delay) : m_delay(delay) {
    // Even a delay of 0 costs one tick: the timer fires in the first, and Update runs from the
    // second.
    const auto elapsed = KCBindMember<KCBotFunction, &KCBot::OnDelayElapsed>(this);
    m_tasks.Add(new KCTimer(delay, elapsed.first, elapsed.second));
}

void KCBot::OnDelayElapsed() {
    // After SkipStart a delay timer still in the list may run out; this keeps it from calling
    // OnStart.
    if (m_started) return;
    m_started = true;
    OnStart();
}

int32_t KCBot::OnMessage(int32_t message, const KSTaskValue&, std::intptr_t) {
    if (message == kTaskFinish) {
        Finish();
        return 0;
    }
    if (message != kTaskTick) return 0;
    // The start (if it happens in this tick) runs inside the own list's
    // pass; Update only runs in ticks after the start.
    const bool wasStarted = m_started;
    m_tasks.Tick();
    if (!wasStarted) return 0;
    return Update(TaskFrameStep());
}

void KCBot::FireCompletion() {
    // The flag is set before the call, so a completion function that leads back here does not fire
    // again.
    if (m_completed) return;
    m_completed = true;
    if (completionFunction) completionFunction(completionUser);
}

void KCBot::SkipStart() { m_started = true; }

// ---- KCBot_Move ---------------------------------------------------------------------

KCBot_Move::KCBot_Move(KS_TRANSFORM3* target, const KS_VECTOR3& begin, const KS_VECTOR3& end, float time, float delay)
    : KCBot(delay), m_begin(begin), m_end(end), m_time(time), m_target(target) {
    if (m_target) {
        m_target->position.x = begin.x;
        m_target->position.y = begin.y;
    }
}

int32_t KCBot_Move::Update(float dt) {
    m_elapsed += dt;
    // A time of 0 or less puts the target on the end point at once.
    const float t = m_time > 0.0f ? std::clamp(m_elapsed / m_time, 0.0f, 1.0f) : 1.0f;
    if (m_target) {
        // The end point is assigned as it is, since begin + (end - begin) can miss it by rounding.
        // From 10 to 30 over 2 s, 0.5 s elapsed gives t = 0.25 and x = 15.
        m_target->position.x = t >= 1.0f ? m_end.x : m_begin.x + (m_end.x - m_begin.x) * t;
        m_target->position.y = t >= 1.0f ? m_end.y : m_begin.y + (m_end.y - m_begin.y) * t;
    }
    if (m_elapsed >= m_time) {
        FireCompletion();
        return kTaskDone;
    }
    return 0;
}

// Does not shorten the start delay: when sent before the start, the jump to the end point waits
// until the delay has run out.
void KCBot_Move::Finish() { m_elapsed = m_time; }

// ---- KCBot_MoveLoop -----------------------------------------------------------------

KCBot_MoveLoop::KCBot_MoveLoop(const KS_VECTOR3& begin, const KS_VECTOR3& end, float time, float stepDelay,
                               KS_TRANSFORM3* target, float delay)
    : KCBot(delay), m_begin(begin), m_end(end), m_time(time), m_stepDelay(stepDelay), m_legPoint(end),
      m_target(target) {}

void KCBot_MoveLoop::AddLeg(const KS_VECTOR3& from, float delay) {
    KCBot_Move* leg = new KCBot_Move(m_target, from, m_legPoint, m_time, delay);
    std::tie(leg->completionUser, leg->completionFunction) =
        KCBindMember<KCBotFunction, &KCBot_MoveLoop::OnLegDone>(this);
    OwnTasks().Add(leg);
}

void KCBot_MoveLoop::OnStart() {
    if (m_finished) return;
    m_legPoint = m_end;
    AddLeg(m_begin, 0.0f);
}

void KCBot_MoveLoop::OnLegDone() {
    if (m_finished) return;
    // m_legPoint still names the point just reached. After the first leg that is m_end, so the
    // next leg heads for m_begin, and the one after it for m_end again.
    const bool towardsEnd = m_legPoint == m_begin;
    m_legPoint = towardsEnd ? m_end : m_begin;
    // The move's constructor puts the target on its begin point at once, so starting from the
    // present position avoids a jump if something else has moved the target.
    KS_VECTOR3 from = m_target ? m_target->position : m_legPoint;
    // This runs inside the own list's pass, so the new leg is in the list before Update checks
    // whether it is empty.
    AddLeg(from, m_stepDelay);
    // Once per leg, by design: the loop itself never ends by itself.
    if (completionFunction) completionFunction(completionUser);
}

int32_t KCBot_MoveLoop::Update(float) { return OwnTasks().Empty() ? kTaskDone : 0; }

void KCBot_MoveLoop::Finish() {
    // Keeps OnStart and OnLegDone from adding further legs.
    m_finished = true;
    OwnTasks().Clear();
    // Clear also drops a delay timer that has not run out. Without this the bot would never count
    // as started, and Update would never get to report the end.
    SkipStart();
}

// ---- KCBot_Tick ---------------------------------------------------------------------

int32_t KCBot_Tick::Update(float dt) {
    m_elapsed += dt;
    if (m_elapsed < m_duration) return 0;
    FireCompletion();
    return kTaskDone;
}

// ---- KCBot_Blob ---------------------------------------------------------------------

KCBot_Blob::KCBot_Blob(float duration, float amplitude, KS_TRANSFORM3* target, float frequency, float decay,
                       float startScale, float endScale, float delay)
    : KCBot(delay), m_target(target), m_duration(duration), m_frequency(frequency), m_amplitude(amplitude),
      m_decay(decay), m_startScale(startScale), m_endScale(endScale) {
    name = "KCBot_Blob";
    SetScale(startScale);
}

void KCBot_Blob::SetScale(float s) {
    if (!m_target) return;
    m_target->scale = KS_VECTOR3(s, s, 1.0f);
}

int32_t KCBot_Blob::Update(float dt) {
    // Without a duration there is no curve to run (u would be 0 / 0).
    if (m_duration > 0.0f && m_elapsed <= m_duration) {
        const float u = m_elapsed / m_duration;
        // The swing is divided by this, so a positive decay shrinks it: with decay 1 at u = 0.5
        // the divisor is about 23.1, and an amplitude of 0.2 comes down to about 0.009.
        float d = std::exp(kTwoPi * m_decay * u);
        const float s = m_amplitude * std::sin(kTwoPi * m_frequency * u);
        if (std::fabs(d) < 0.001f) d = 0.0f;
        float scale;
        if (m_reached) {
            // A vanishing divisor leaves only the end scale.
            scale = d != 0.0f ? s / d + m_endScale : m_endScale;
        } else {
            // With a start of 0, an end of 1 and a frequency of 4 the end scale is reached at u =
            // 0.25, after one full sine period, so the swing sets in near zero.
            scale = (m_endScale - m_startScale) * u * m_frequency + m_startScale;
            if (scale >= m_endScale) m_reached = true;
        }
        SetScale(scale);
        // Time advances after the point is set, so the first update shows the curve at u = 0.
        m_elapsed += dt;
        return 0;
    }
    // A looping bot restarts here without firing its completion.
    if (looping) {
        m_reached = false;
        m_elapsed = 0.0f;
        SetScale(m_startScale);
        return 0;
    }
    // With a duration, the last curve point stays as it is and need not equal the end scale.
    if (!(m_duration > 0.0f)) SetScale(m_endScale);
    FireCompletion();
    return kTaskDone;
}

void KCBot_Blob::Finish() {
    if (looping) return;
    // The last point of the curve runs at the next update; the bot ends at
    // the update after it.
    m_elapsed = m_duration;
    if (m_target) {
        m_target->scale.x = m_endScale;
        m_target->scale.y = m_endScale;
    }
}

// ---- KCBot_Animation ----------------------------------------------------------------

void KCBot_Animation::OnStart() {
    if (!m_animation) return;
    m_animation->playing = true;
    m_animation->step = 1;
    m_animation->startDelay = 0.0f;
    m_animation->SetFrame(m_animation->reverese ? 0 : m_animation->frameCount - 1);
}

int32_t KCBot_Animation::Update(float dt) {
    if (!m_animation) return kTaskDone;
    m_animation->AdvanceBy(dt);
    // The animation's own flag decides the end, so whatever clears it completes the bot at this
    // check.
    if (m_animation->playing) return 0;
    FireCompletion();
    return kTaskDone;
}

}  // namespace KEL
