/*
 * Keeps two separate file-level states; each draw advances its own and returns the new value.
 */
#include "game/gameplay/Random.h"

namespace {
uint32_t g_gameSeed = 0;

// xorshift32 from a fixed non-zero start.
constexpr uint32_t kDefaultStart = 0x2545F491u;
uint32_t g_defaultState = kDefaultStart;
}  // namespace

uint32_t GameRandomNext() {
    g_gameSeed = g_gameSeed * 1664525u + 1013904223u;
    return g_gameSeed;
}

void GameRandomSeed(uint32_t seed) { g_gameSeed = seed; }
uint32_t GameRandomSeedValue() { return g_gameSeed; }

uint32_t DefaultRandomNext() {
    uint32_t x = g_defaultState;
    // Each shift-and-xor step can be undone, so a non-zero state never turns into 0, where the
    // sequence would stick.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_defaultState = x;
    return x;
}

void DefaultRandomReset() { g_defaultState = kDefaultStart; }
