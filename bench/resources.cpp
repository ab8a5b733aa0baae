// Resource lookup by name, and unpacking a packed file against a bare
// LZO1X call on the same data.
#include <benchmark/benchmark.h>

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

constexpr int kEntries = 10000;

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
        std::mt19937 rng(11);
        std::string text;
        while (text.size() < kSize) {
            text += words[rng() % 7];
            text += std::to_string(rng() % 64);
        }
        text.resize(kSize);
        KCPackedFile::Pack(text.data(), text.size(), packed);
        char name[] = "/tmp/vantor_bench_XXXXXX";
        int fd = mkstemp(name);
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
        lzo_uint outLen = PackedMiB::kSize;
        int rc = lzo1x_decompress_safe(d.packed.data() + KCPackedFile::kHeaderSize,
                                       d.packed.size() - KCPackedFile::kHeaderSize, d.out.data(), &outLen, nullptr);
        if (rc != LZO_E_OK || outLen != PackedMiB::kSize) state.SkipWithError("decompress failed");
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PackedMiB::kSize));
}
BENCHMARK(BM_BareLzoDecompress);

}  // namespace
