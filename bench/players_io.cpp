// Saving and loading the players file: ten profiles of forty level records
// each, the way the game keeps them, and a close after focus losses with a
// large file. Saving includes flushing the file and
// its folder to disk; the folder is below the working directory (run from a
// folder on the disk whose speed matters, scripts/bench does).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/resources/SafeFile.h"
#include "game/app/GamePlayer.h"
#include "game/app/PlayerManager.h"
#include "game/app/SaveQueue.h"

namespace {

void Fill(KCPlayerManager& manager, int profiles = 10) {
    manager.MarkLoaded();
    for (int i = 0; i < profiles; ++i) {
        auto p = std::make_unique<gcPlayer>();
        const std::string number = std::to_string(i);
        p->name = u"Игрок " + std::u16string(number.begin(), number.end());
        p->items["life"] = 5;
        p->items["error"] = 3;
        p->items["hint_start"] = 3;
        for (int level = 0; level < 40; ++level) {
            KCPropertyMap record;
            record.SetBool("is_open", true);
            record.SetUInt("stars", static_cast<unsigned>(level % 4));
            record.SetUInt("score", static_cast<unsigned>(level * 10));
            record.SetFloat("time", 30.5f + static_cast<float>(level));
            p->SetLevelRecord("pack0" + std::to_string(level / 10 + 1) + "." + std::to_string(level % 10 + 1), record);
        }
        KCPropertyMap pack;
        pack.SetBool("is_lock", false);
        for (int n = 1; n <= 4; ++n) p->SetPackRecord("pack0" + std::to_string(n), pack);
        p->health.count = 3;
        p->health.time_refill_heart = 1800;
        p->health.lostTimes = {1767261600LL, 1767263400LL};
        manager.players.push_back(std::move(p));
    }
    manager.SelectPlayer(manager.players.front().get());
}

std::string Folder() {
    const std::string folder = std::filesystem::current_path().string() + "/players-io-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_SaveTenProfiles(benchmark::State& state) {
    KCPlayerManager manager;
    Fill(manager);
    const std::string folder = Folder();
    for (auto _ : state)
        if (!manager.Save(folder)) state.SkipWithError("save failed");
    state.counters["bytes"] = static_cast<double>(manager.Serialise().size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveTenProfiles)->Unit(benchmark::kMillisecond);

// The same without the disk: building and writing the document only.
void BM_SerialiseTenProfiles(benchmark::State& state) {
    KCPlayerManager manager;
    Fill(manager);
    for (auto _ : state) benchmark::DoNotOptimize(manager.Serialise());
}
BENCHMARK(BM_SerialiseTenProfiles)->Unit(benchmark::kMillisecond);

void BM_LoadTenProfiles(benchmark::State& state) {
    const std::string folder = Folder();
    {
        KCPlayerManager manager;
        Fill(manager);
        manager.Save(folder);
    }
    for (auto _ : state) {
        KCPlayerManager manager;
        if (!manager.Load(folder) || manager.players.size() != 10) state.SkipWithError("load failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadTenProfiles)->Unit(benchmark::kMillisecond);

// One safe write of a file of the same size, to tell the disk's share.
void BM_SafeWriteSameSize(benchmark::State& state) {
    KCPlayerManager manager;
    Fill(manager);
    const std::string bytes = manager.Serialise();
    const std::string folder = Folder();
    for (auto _ : state)
        if (!KCSafeFile::Write(folder + "plain.bin", bytes)) state.SkipWithError("write failed");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SafeWriteSameSize)->Unit(benchmark::kMillisecond);

// The close after a burst of focus losses, with a large profile file
// (2,000 profiles of forty levels, about 13 MB): the sixteen requests wait
// as one and the close's save takes them, so a close costs one save, not
// seventeen. writes_per_close says how many writes each close made.
void BM_CloseAfterSixteenFocusLosses(benchmark::State& state) {
    KCPlayerManager manager;
    Fill(manager, 2000);
    const std::string folder = Folder();
    gcSaveQueue saves;
    int64_t writes = 0;
    saves.Add(KCPlayerManager::kFileName, [&] {
        ++writes;
        return manager.Save(folder);
    });
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) saves.Request(KCPlayerManager::kFileName);
        if (saves.SaveAllNow().empty()) state.SkipWithError("save failed");
    }
    state.counters["writes_per_close"] = static_cast<double>(writes) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(manager.Serialise().size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CloseAfterSixteenFocusLosses)->Unit(benchmark::kMillisecond);

// One save of the same large file, to compare with.
void BM_SaveTwoThousandProfiles(benchmark::State& state) {
    KCPlayerManager manager;
    Fill(manager, 2000);
    const std::string folder = Folder();
    for (auto _ : state)
        if (!manager.Save(folder)) state.SkipWithError("save failed");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveTwoThousandProfiles)->Unit(benchmark::kMillisecond);

}  // namespace
