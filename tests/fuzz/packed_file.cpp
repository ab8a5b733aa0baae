// Fuzzes the packed-file reader on an in-memory stream: the header, the
// size checks and the LZO1X unpacking must never read or write out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/resources/PackedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    std::FILE* stream = size ? fmemopen(copy.data(), size, "rb") : std::tmpfile();
    if (!stream) return 0;
    KCPackedFile file;
    if (!file.Attach(stream)) return 0;
    // Exactly Size() bytes, so that the sanitizer sees any write beyond it.
    std::vector<uint8_t> out(file.Size());
    static uint8_t none;
    if (file.Read(out.empty() ? &none : out.data()) && !file.IsPacked() && size)
        if (std::memcmp(out.data(), data, size) != 0) __builtin_trap();
    return 0;
}
