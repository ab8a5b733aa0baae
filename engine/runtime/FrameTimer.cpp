/*
 * Turns millisecond clock readings into steps in seconds; a limit must be set after Start, which
 * clears it.
 */
#include "engine/runtime/FrameTimer.h"

#include "engine/platform/Clock.h"

void KCFrameTimer::Start() {
    lastTime = TimeMilliseconds();
    total = 0.0f;
    step = 0.0f;
    largestStep = 0.0f;
}

float KCFrameTimer::Step() {
    const uint32_t now = TimeMilliseconds();
    const uint32_t difference = now - lastTime;
    lastTime = now;
    step = static_cast<float>(difference) / 1000.0f;
    // A 500 ms gap with largestStep 0.1 publishes and adds 0.1.
    if (largestStep != 0.0f && step > largestStep) step = largestStep;
    if (outputTarget) outputTarget->store(step);
    total += step;
    return step;
}
