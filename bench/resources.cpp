// Resource lookup by name, and unpacking a packed file against a bare
// LZO1X call on the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <lzo/lzo1x.h>

#include "engine/resources/PackedFile.h"
#include "engine/resources/Repository.h"
#include "engine/resources/ResourceManager.h"

namespace {

// Measures lookups in a filled resource manager and the unpacking of 1 MiB of generated text. Each
// lookup benchmark builds its own Catalogue before timing and cycles through 1000 prepared names.
// The unpacking benchmarks share one PackedMiB through Data(): the reader opens its temporary
// file, while the bare call takes the same packed bytes from memory, past the header. They all
// write into the same output buffer.
constexpr int kEntries = 10000;

// The multiplier 7919 shares no factor with 100000, so indexes below 100000 give distinct names in
// scattered order: 13 gives 102947 % 100000, so level_2947.xml. Distinct names keep one entry from
// replacing another in the repository.
std::string EntryName(int i) { return "level_" + std::to_string(i * 7919 % 100000) + ".xml"; }

// A manager whose one mounted repository holds kEntries records.
struct Catalogue {
    KCResourceManager manager;
    Catalogue() {
        auto* repo = new KCRepository("data/levels", "");
        for (int i = 0; i < kEntries; ++i) {
            KCResourceFile* file = NewResourceFile(EntryName(i));
            file->repositoryName = repo->name;
            repo->entries[file->name] = file;
        }
        manager.repositories.push_back(repo);
        manager.mainRepository["game.xml"] = NewResourceFile("game.xml");
    }
};

void BM_LookupPlain(benchmark::State& state) {
    Catalogue c;
    std::vector<std::string> names;
    // Takes every tenth entry, 0 to 9990, so the lookups spread over the catalogue.
    for (int i = 0; i < 1000; ++i) names.push_back(EntryName(i * 10 % kEntries));
    std::size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.manager.Get(names[n++ % names.size()]));
}
BENCHMARK(BM_LookupPlain);

void BM_LookupInRepository(benchmark::State& state) {
    Catalogue c;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) names.push_back("data/levels " + EntryName(i * 10 % kEntries));
    std::size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.manager.Get(names[n++ % names.size()]));
}
BENCHMARK(BM_LookupInRepository);

// 1 MiB of text-like data, packed once into a temporary file.
struct PackedMiB {
    static constexpr std::size_t kSize = 1 << 20;
    std::string path;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> out;
    PackedMiB() : out(kSize + 1) {
        static const char* words[] = {"<cell x=\"", "\" y=\"", "\" fill=\"1\"/>\n", "<row>", "</row>\n", "square", "cross"};
        // The fixed seed gives the same text, and so the same work, on every run.
        std::mt19937 rng(11);
        std::string text;
        while (text.size() < kSize) {
            text += words[rng() % 7];
            text += std::to_string(rng() % 64);
        }
        // The loop can overshoot by part of a word or number; cutting back makes the size exactly
        // kSize, which the decompressed length is checked against.
        text.resize(kSize);
        KCPackedFile::Pack(text.data(), text.size(), packed);
        char name[] = "/tmp/vantor_bench_XXXXXX";
        int fd = mkstemp(name);
        // mkstemp replaces the X characters in place, so the path is copied only after the call.
        path = name;
        if (fd >= 0) {
            if (write(fd, packed.data(), packed.size()) != ssize_t(packed.size())) path.clear();
            close(fd);
        }
    }
    ~PackedMiB() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

// Built on first use and kept until exit, so the packing happens once, before the timed loops, and
// the destructor then removes the file.
PackedMiB& Data() {
    static PackedMiB data;
    return data;
}

void BM_PackedFileRead(benchmark::State& state) {
    PackedMiB& d = Data();
    for (auto _ : state) {
        KCPackedFile file;
        if (!file.Open(d.path) || !file.Read(d.out.data())) state.SkipWithError("read failed");
        file.Close();
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PackedMiB::kSize));
    state.counters["packed_bytes"] = double(d.packed.size());
}
BENCHMARK(BM_PackedFileRead);

void BM_BareLzoDecompress(benchmark::State& state) {
    PackedMiB& d = Data();
    lzo_init();
    for (auto _ : state) {
        // Holds the buffer's capacity on entry and the unpacked length on return, so it is set
        // again for every call.
        lzo_uint outLen = PackedMiB::kSize;
        int rc = lzo1x_decompress_safe(d.packed.data() + KCPackedFile::kHeaderSize,
                                       d.packed.size() - KCPackedFile::kHeaderSize, d.out.data(), &outLen, nullptr);
        if (rc != LZO_E_OK || outLen != PackedMiB::kSize) state.SkipWithError("decompress failed");
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PackedMiB::kSize));
}
BENCHMARK(BM_BareLzoDecompress);

// Both of the above in turn within each iteration, so that the load of a
// shared machine weighs on them alike; "reader_vs_bare" is the reader's
// throughput as a share of the bare call's (1.0 = as fast).
void BM_PackedFileReadPaired(benchmark::State& state) {
    PackedMiB& d = Data();
    lzo_init();
    std::vector<double> reader, bare;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        KCPackedFile file;
        if (!file.Open(d.path) || !file.Read(d.out.data())) state.SkipWithError("read failed");
        file.Close();
        benchmark::DoNotOptimize(d.out.data());
        auto t1 = std::chrono::steady_clock::now();
        lzo_uint outLen = PackedMiB::kSize;
        lzo1x_decompress_safe(d.packed.data() + KCPackedFile::kHeaderSize, d.packed.size() - KCPackedFile::kHeaderSize,
                              d.out.data(), &outLen, nullptr);
        benchmark::DoNotOptimize(d.out.data());
        auto t2 = std::chrono::steady_clock::now();
        reader.push_back(std::chrono::duration<double>(t1 - t0).count());
        bare.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    // Medians, so that a turn disturbed by another process does not count.
    auto median = [](std::vector<double>& v) {
        // Reorders the vector in place and needs at least one value. An even count gives the upper
        // middle: with 4 times, the third smallest.
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    // Times are inverse to throughput, so the bare time goes on top: 2 ms bare against 2.5 ms
    // through the reader gives 0.8.
    if (!reader.empty()) state.counters["reader_vs_bare"] = median(bare) / median(reader);
}
BENCHMARK(BM_PackedFileReadPaired);

}  // namespace
