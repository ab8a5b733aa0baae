// Fuzzes the packed-file reader on in-memory streams: the header, the size
// checks and the LZO1X unpacking must never read or write out of bounds.
// Each input is read as a file, and once more as the data of a packed file
// whose announced size comes from its first two bytes, so that the LZO1X
// decoder sees damaged streams of every shape.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/resources/PackedFile.h"

namespace {

void ReadImage(std::vector<uint8_t> image, const uint8_t* plain, std::size_t plainSize) {
    std::FILE* stream = image.empty() ? std::tmpfile() : fmemopen(image.data(), image.size(), "rb");
    if (!stream) return;
    KCPackedFile file;
    if (!file.Attach(stream)) return;
    // Exactly Size() bytes, so that the sanitizer sees any write beyond it.
    std::vector<uint8_t> out(file.Size());
    static uint8_t none;
    bool ok = file.Read(out.empty() ? &none : out.data());
    // An empty file has no bytes to compare (and memcmp takes no null pointer).
    if (ok && !file.IsPacked() && plain &&
        (out.size() != plainSize || (plainSize > 0 && std::memcmp(out.data(), plain, plainSize) != 0)))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadImage(std::vector<uint8_t>(data, data + size), data, size);
    if (size >= 2) {
        std::vector<uint8_t> image(KCPackedFile::kTag, KCPackedFile::kTag + 6);
        uint32_t announced = uint32_t(data[0]) | uint32_t(data[1]) << 8;
        for (int i = 0; i < 4; ++i) image.push_back(uint8_t(announced >> (8 * i)));
        image.insert(image.end(), data + 2, data + size);
        ReadImage(image, nullptr, 0);
    }
    return 0;
}
