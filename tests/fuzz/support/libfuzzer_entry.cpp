// libFuzzer's entry: every input goes to the target's one body. Whether the
// input was accepted steers nothing here; coverage does that.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztarget::FuzzOneInput(data, size);
    return 0;
}
