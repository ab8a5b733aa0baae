#pragma once
// KCFrameTimer: a step clock over the engine's wrapping millisecond clock
// (engine/platform/Clock.h). Each Step measures the time since the previous
// one, clamps it to the largest step and optionally publishes it.
#include <atomic>
#include <cstdint>

class KCFrameTimer {
public:
    // Where Step writes its result (the global frame step); null = nowhere.
    std::atomic<float>* outputTarget = nullptr;
    // Clock time of the latest step, in milliseconds. Other code reads the
    // global timer's value as "now".
    uint32_t lastTime = 0;
    // Sum of all steps, seconds.
    float total = 0.0f;
    // The latest step, seconds.
    float step = 0.0f;
    // 0 = no limit.
    float largestStep = 0.0f;

    KCFrameTimer() = default;
    explicit KCFrameTimer(std::atomic<float>* target) : outputTarget(target) {}

    // Times := now; total, step and largest step := 0.
    void Start();
    // Seconds since the previous step (unsigned 32-bit difference, so the
    // clock's wrap-around is harmless), clamped to the largest step; written
    // to the output target and added to the total.
    float Step();
};
