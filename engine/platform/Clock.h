#pragma once
// The engine's millisecond clock and sleep, behind one interface so that
// tests can drive time by hand.
//
// Milliseconds() is a 32-bit count that wraps around (about every 49.7
// days); callers take differences as unsigned 32-bit subtractions, which stay
// right across the wrap.
#include <atomic>
#include <cstdint>

class KCClock {
public:
    virtual ~KCClock() = default;
    virtual uint32_t Milliseconds() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

// The real clock: std::chrono::steady_clock truncated to 32 bits, and a real sleep.
class KCSystemClock : public KCClock {
public:
    uint32_t Milliseconds() override;
    void Sleep(uint32_t ms) override;
};

// A clock for tests: time moves only when told to, and Sleep advances it by
// the asked time at once (recording the sleeps). Safe to read from any thread.
class KCManualClock : public KCClock {
public:
    explicit KCManualClock(uint32_t start = 0) : m_now(start) {}
    uint32_t Milliseconds() override { return m_now.load(); }
    void Sleep(uint32_t ms) override;

    void Set(uint32_t ms) { m_now.store(ms); }
    void Advance(uint32_t ms) { m_now.fetch_add(ms); }

    // Number of Sleep calls, the latest asked time and the sum of all.
    int SleepCount() const { return m_sleeps.load(); }
    uint32_t LastSleep() const { return m_lastSleep.load(); }
    uint32_t TotalSlept() const { return m_totalSlept.load(); }
    void ResetSleeps();

private:
    std::atomic<uint32_t> m_now;
    std::atomic<int> m_sleeps{0};
    std::atomic<uint32_t> m_lastSleep{0};
    std::atomic<uint32_t> m_totalSlept{0};
};

// The clock the engine uses. SetClock(nullptr) goes back to the system clock.
// The clock given stays owned by the caller and must outlive its use.
KCClock* GetClock();
void SetClock(KCClock* clock);
// True while the engine runs on the system clock (no test clock set).
bool UsingSystemClock();

// Shorthands for GetClock()->Milliseconds() and GetClock()->Sleep(ms).
uint32_t TimeMilliseconds();
void SleepMilliseconds(uint32_t ms);
