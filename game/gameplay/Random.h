#pragma once
// The game's two random sources.
//
// The game generator is the 32-bit linear congruential generator
// seed * 1664525 + 1013904223; the seed starts at 0 and the level start
// screen reseeds it from the clock. The hint cell and the start screen's tip
// draw from it.
//
// The default generator serves the shuffles (bonus cells, random board
// effects). It is never seeded by the game, so every run draws the same
// sequence, on every machine.
#include <cstddef>
#include <cstdint>

uint32_t GameRandomNext();
void GameRandomSeed(uint32_t seed);
uint32_t GameRandomSeedValue();

uint32_t DefaultRandomNext();
// Back to the start of the fixed sequence (tests).
void DefaultRandomReset();

// Uniform shuffle as the shuffles of the board use it: for i = 1 .. n-1,
// element i changes places with element r mod (i + 1), r from the default
// generator.
template <typename T>
void DefaultShuffle(T& items) {
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::size_t j = DefaultRandomNext() % (i + 1);
        auto tmp = items[i];
        items[i] = items[j];
        items[j] = tmp;
    }
}
