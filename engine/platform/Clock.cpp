/*
 * Sends the engine's time and sleep calls through one atomic pointer, so a clock set on one thread
 * serves later calls on all. SetClock turns null into the system clock, which keeps the pointer
 * usable without a check.
 */
#include "engine/platform/Clock.h"

#include <chrono>
#include <thread>

uint32_t KCSystemClock::Milliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Keeps the low 32 bits: 4294967301 ms comes out as 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void KCSystemClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void KCManualClock::Sleep(uint32_t ms) {
    m_sleeps.fetch_add(1);
    m_lastSleep.store(ms);
    m_totalSlept.fetch_add(ms);
    // Moved last, so a thread that sees the new time also finds the sleep recorded.
    m_now.fetch_add(ms);
}

void KCManualClock::ResetSleeps() {
    m_sleeps.store(0);
    m_lastSleep.store(0);
    m_totalSlept.store(0);
}

namespace {
KCSystemClock g_systemClock;
std::atomic<KCClock*> g_clock{&g_systemClock};
}  // namespace

KCClock* GetClock() { return g_clock.load(); }

void SetClock(KCClock* clock) { g_clock.store(clock ? clock : &g_systemClock); }

bool UsingSystemClock() { return g_clock.load() == &g_systemClock; }

uint32_t TimeMilliseconds() { return GetClock()->Milliseconds(); }

void SleepMilliseconds(uint32_t ms) { GetClock()->Sleep(ms); }
