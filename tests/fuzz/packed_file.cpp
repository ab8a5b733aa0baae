// Fuzzes the packed-file reader on real files, as the game opens them: the
// header, the size checks and the LZO1X unpacking must never read or write
// out of bounds. The reader takes only regular files (it asks the
// descriptor), so each image is written to an in-memory file (memfd) and
// handed over as a stream on its descriptor. Each input is read as a file,
// and once more as the data of a packed file whose announced size comes from
// its first two bytes, so that the LZO1X decoder sees damaged streams of
// every shape.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "engine/resources/PackedFile.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

[[noreturn]] void SetUpFailed(const char* what) {
    std::perror(what);
    std::abort();
}

// A regular file holding exactly the image, open for reading at its start.
// One in-memory file serves every input (making one per input costs more
// than the read); the reader takes over and closes a stream on a duplicate
// of its descriptor.
std::FILE* FileOf(const std::vector<uint8_t>& image) {
    static const int fd = memfd_create("packed_file", MFD_CLOEXEC);
    if (fd < 0) SetUpFailed("fuzz set-up: memfd_create");
    if (ftruncate(fd, 0) != 0) SetUpFailed("fuzz set-up: ftruncate");
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = pwrite(fd, image.data() + done, image.size() - done, off_t(done));
        if (n <= 0) SetUpFailed("fuzz set-up: write");
        done += std::size_t(n);
    }
    const int copy = dup(fd);
    std::FILE* stream = copy < 0 ? nullptr : fdopen(copy, "rb");
    if (!stream || std::fseek(stream, 0, SEEK_SET) != 0) SetUpFailed("fuzz set-up: fdopen");
    return stream;
}

// True when the image opened and its content read in full.
bool ReadImage(const std::vector<uint8_t>& image, const uint8_t* plain, std::size_t plainSize) {
    KCPackedFile file;
    if (!file.Attach(FileOf(image))) return false;
    // Exactly Size() bytes, so that the sanitizer sees any write beyond it.
    std::vector<uint8_t> out(file.Size());
    static uint8_t none;
    const bool ok = file.Read(out.empty() ? &none : out.data());
    // An empty file has no bytes to compare (and memcmp takes no null pointer).
    if (ok && !file.IsPacked() && plain &&
        (out.size() != plainSize || (plainSize > 0 && std::memcmp(out.data(), plain, plainSize) != 0)))
        __builtin_trap();
    return ok;
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    const bool accepted = ReadImage(std::vector<uint8_t>(data, data + size), data, size);
    if (size >= 2) {
        std::vector<uint8_t> image(KCPackedFile::kTag, KCPackedFile::kTag + 6);
        uint32_t announced = uint32_t(data[0]) | uint32_t(data[1]) << 8;
        for (int i = 0; i < 4; ++i) image.push_back(uint8_t(announced >> (8 * i)));
        image.insert(image.end(), data + 2, data + size);
        ReadImage(image, nullptr, 0);
    }
    return accepted;
}
