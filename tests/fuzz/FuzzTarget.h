#pragma once
// The one body of a fuzz target. Each tests/fuzz/<name>.cpp defines
// FuzzOneInput; the libFuzzer binary calls it for every input it makes, and
// the normal test run calls the same function for every seed of
// tests/fuzz/corpus/<name>/, so what is fuzzed and what is checked cannot
// drift apart.
#include <cstddef>
#include <cstdint>

namespace fuzztarget {

// Feeds the input to the code the target names, as the game feeds it, and
// checks what that code promises. True when the code accepted the input
// (it parsed, opened or decoded it and went on to use what it read), false
// when it refused it. A target whose code refuses every input fuzzes only
// its refusal: the seed check fails on that.
bool FuzzOneInput(const uint8_t* data, std::size_t size);

}  // namespace fuzztarget
