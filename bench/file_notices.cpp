// What the notices' file costs a start: none, one of 50 MB of one word, and
// one of 50 MB of short notices (both larger than any the game writes, so
// set aside unread), against a start without one; and wrapping the largest
// text such a file may hold, as one word and as many.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/TextUtils.h"
#include "game/app/FileNotices.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::current_path() / "bench_notices";

std::string ShortNotices(std::size_t size) {
    std::string bytes = "<notices>";
    while (bytes.size() < size) bytes += "<notice>n" + std::to_string(bytes.size()) + "</notice>";
    return bytes + "</notices>";
}

// One start's read of the folder's notices; the file (when there is one)
// is put back between starts, outside the timing.
void Start(benchmark::State& state, const std::string& bytes) {
    fs::remove_all(kFolder);
    fs::create_directories(kFolder);
    const fs::path waiting = kFolder / gcFileNotices::kWaitingFile;
    gcFileNotices& notices = gcFileNotices::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        if (!bytes.empty()) {
            for (const auto& e : fs::directory_iterator(kFolder))
                if (e.path() != waiting) fs::rename(e.path(), waiting);
            if (!fs::exists(waiting)) std::ofstream(waiting, std::ios::binary) << bytes;
        }
        notices.Reset();
        state.ResumeTiming();
        notices.KeepIn(kFolder.string() + "/");
    }
    notices.Reset();
    fs::remove_all(kFolder);
}

void BM_StartWithoutNotices(benchmark::State& state) { Start(state, ""); }
void BM_StartWith50MBOfOneWord(benchmark::State& state) { Start(state, std::string(50'000'000, 'x')); }
void BM_StartWith50MBOfShortNotices(benchmark::State& state) { Start(state, ShortNotices(50'000'000)); }

void BM_WrapOneWord(benchmark::State& state) {
    const std::string text(gcFileNotices::kMostBytes, 'w');
    for (auto _ : state) benchmark::DoNotOptimize(Utf8Wrapped(text, gcFileNotices::kBoxWidth));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_WrapShortWords(benchmark::State& state) {
    std::string text;
    while (text.size() < gcFileNotices::kMostBytes) text += "word ";
    for (auto _ : state) benchmark::DoNotOptimize(Utf8Wrapped(text, gcFileNotices::kBoxWidth));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_StartWithoutNotices);
BENCHMARK(BM_StartWith50MBOfOneWord);
BENCHMARK(BM_StartWith50MBOfShortNotices);
BENCHMARK(BM_WrapOneWord);
BENCHMARK(BM_WrapShortWords);
