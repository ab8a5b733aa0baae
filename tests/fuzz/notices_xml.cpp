// Reads the bytes as the waiting notices file ("notices.xml"), writes the
// notices back and reads the written form again: it must fit in the read
// bound, read, give the same notices in the same order and write the same
// bytes, so a notice waits unchanged however many runs pass before it is
// shown. The bytes are also taken as notices of their own (texts cut at
// zero bytes, as paths and the system's reasons may hold any other byte):
// what is written of them reads back as the notices a file keeps of them,
// none lost because another is long. The input is accepted when it reads
// as a notices file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/app/FileNotices.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// More texts than any bound on the number of notices is likely to be.
constexpr std::size_t kMostTexts = 512;

// Writes what was read and reads it back twice: same notices, same bytes.
void RoundTrip(const std::vector<std::string>& read) {
    if (gcFileNotices::Kept(read) != read) std::abort();
    const std::string written = gcFileNotices::SerialiseWaiting(read);
    if (written.size() > gcFileNotices::kMostBytes) std::abort();
    std::vector<std::string> again;
    if (!gcFileNotices::ParseWaiting(written, again)) std::abort();
    if (again != read) std::abort();
    if (gcFileNotices::SerialiseWaiting(again) != written) std::abort();
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> read;
    const bool parsed = gcFileNotices::ParseWaiting(bytes, read);
    if (parsed) RoundTrip(read);

    std::vector<std::string> texts;
    for (std::size_t start = 0; start <= bytes.size() && texts.size() < kMostTexts;) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        texts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> kept;
    if (!gcFileNotices::ParseWaiting(gcFileNotices::SerialiseWaiting(texts), kept)) std::abort();
    if (kept != gcFileNotices::Kept(texts)) std::abort();
    RoundTrip(kept);
    return parsed;
}
