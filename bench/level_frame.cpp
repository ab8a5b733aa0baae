// One frame of a 15 x 15 level in play with the game's own data: update and
// draw of the board (half of its filled cells open), the clue numbers, the
// board frame, the money counter and three coins in flight, on the
// recording device. Counter: device draws per frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/Property.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/Gameplay.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the game around the level. The property maps are real and keep what is written to
// them; the other answers are fixed, and requests to save, show a screen or leave do nothing, so
// no frame touches the disk or waits for a player.
class BenchHost : public gcGameplayHost {
public:
    KCPropertyMap items, statistics, level;
    BenchHost() {
        items.SetInt("error", 100);
        items.SetInt("hint_start", 0);
    }
    KCPropertyMap* PlayerItems() override { return &items; }
    KCPropertyMap* PlayerStatistics() override { return &statistics; }
    void AddPlayerStat(const std::string& key, int32_t n) override {
        statistics.SetInt(key, statistics.GetInt(key) + n);
    }
    void ResetPlayerStat(const std::string& key) override { statistics.SetInt(key, 0); }
    int32_t PlayerLives() const override { return 5; }
    float PlayerMusicVolume() const override { return 1.0f; }
    void SpendLife() override {}
    KCPropertyMap* CurrentLevel() override { return &level; }
    std::string PackBackground() const override { return "level_background.png"; }
    bool IsTutorialPack() const override { return false; }
    void RecordWin(int32_t, float) override {}
    void SetFinishResult(bool, float, int32_t, int32_t, int32_t) override {}
    void ShowFinish() override {}
    void UpdateLevelTrophies() override {}
    void UpdateHintTrophy(int32_t) override {}
    // Agrees at once, without showing anything.
    bool AskConfirm(const gcConfirmRequest&) override { return true; }
    void LeaveToLevels(bool) override {}
    bool SecondChanceAvailable() const override { return false; }
    std::u16string SecondChancePrice() const override { return std::u16string(); }
    void BuySecondChance() override {}
    void TutorialLevelClosed() override {}
    void TutorialRestarted() override {}
    void TutorialNextStep() override {}
    void SaveAll() override {}
    void SaveBeforeFatalError() override {}
};

// A scratch Resources folder with the game's data and a 15 x 15 level whose
// settings name the game's pictures; the process works in it (the paths
// record is made once per process) and removes it at exit.
struct Scratch {
    // Stays empty until the folder has been made, and the destructor removes nothing while it is
    // empty.
    std::string folder;
    ~Scratch() {
        // The error_code form of remove_all reports a failure through ec instead of throwing a
        // filesystem error out of the destructor.
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

bool MakeResources(std::string& folder);

// The benchmark library may call a benchmark function several times while it looks for an
// iteration count. The statics make the folder on the first call only, and a failure is remembered
// as well. Scratch is declared before ready because the initialiser of ready writes into it.
bool PrepareResources() {
    static Scratch scratch;
    static const bool ready = MakeResources(scratch.folder);
    return ready;
}

bool MakeResources(std::string& folder) {
    // A writable array, because mkdtemp puts the real name over the X characters in place.
    char scratch[] = "/tmp/level_frame.XXXXXX";
    if (!mkdtemp(scratch)) return false;
    // Recorded before the steps that may still fail, so a half-made folder is removed too.
    folder = scratch;
    const std::string source = std::string(VANTOR_SOURCE_DIR) + "/Resources/";
    const std::string target = std::string(scratch) + "/Resources/";
    std::error_code ec;
    fs::create_directories(target + "data/share", ec);
    for (const char* share : {"main", "level", "frame", "font"})
        fs::copy(source + "data/share/" + share, target + "data/share/" + share, fs::copy_options::recursive, ec);
    pugi::xml_document level;
    if (!level.load_file((std::string(VANTOR_SOURCE_DIR) + "/tests/gameplay/fixtures/cat_15x15.xml").c_str()))
        return false;
    pugi::xml_node settings = level.document_element().child("settings");
    // Only the copy in memory is changed. It is saved as cat.xml in the scratch folder, and the
    // fixture stays as it was.
    settings.child("block").attribute("TEXTURE").set_value("level_block.png");
    settings.child("selection_yes").child("FILE").text().set("level_selection_yes.png");
    settings.child("selection_no").child("FILE").text().set("level_selection_no.png");
    if (!level.save_file((target + "cat.xml").c_str())) return false;
    // The working folder has to change before the first use of KCPaths, as its record is made once
    // and serves the rest of the process.
    if (chdir(scratch) != 0) return false;
    KCPaths::Instance();
    return true;
}

// Holds everything the level needs. The gameplay object gets the addresses of the bus, files,
// fonts and host, so these must outlive it. Start() must return true before Frame() is timed.
struct Level {
    KCRender render;
    KCRecordingDevice* device = nullptr;
    KCEventBus bus;
    KCFontRegistry fonts;
    KCPropertyMap files;
    BenchHost host;
    std::unique_ptr<gcGameplay> gameplay;

    bool Start() {
        auto dev = std::make_unique<KCRecordingDevice>(false);
        device = dev.get();
        render.UseDevice(std::move(dev));
        if (render.Init(nullptr, 0.1f, 0.0f) != 1) return false;
        if (!PrepareResources()) return false;
        // Made only after PrepareResources() has moved the process into the scratch folder, from
        // which the relative names below are read.
        g_pResourceManager = new KCResourceManager;
        KCResourceManager::Mount("");
        for (const char* share : {"data/share/main/other", "data/share/level", "data/share/frame", "data/share/font"})
            KCResourceManager::Mount(share);
        pugi::xml_document* doc = g_pResourceManager->AcquireDocument("data/share/main/other gameplay.xml");
        if (!doc) return false;
        files.LoadXml(doc->document_element());
        // The document is borrowed from the manager and handed back once its contents have been
        // read into files.
        g_pResourceManager->ReleaseDocument(doc);
        if (!fonts.Load("data/share/font fonts.xml")) return false;

        gcGameplayServices services;
        services.bus = &bus;
        services.gameplayFiles = &files;
        services.fonts = &fonts;
        services.host = &host;
        gameplay = std::make_unique<gcGameplay>(services);
        gameplay->LoadSettings();
        gameplay->LoadEffects();
        if (!gameplay->LoadLevel("cat.xml")) return false;
        gameplay->LoadResources();
        // Half of the filled cells open, as in the middle of a game.
        const auto& filled = gameplay->Board().List(gcProcess::FilledCells);
        // Steps over every second filled cell, starting with the first: of 7 cells, indices 0, 2,
        // 4 and 6 would be opened.
        for (std::size_t i = 0; i < filled.size(); i += 2) gameplay->Board().OpenCellAt(filled[i]->Point());
        // 100 frames of 0.1 make 10 seconds of game time, letting what the openings started run on
        // before the measured step of 1/60 is set.
        g_EngineHooks.frameStep.store(0.1f);
        for (int i = 0; i < 100; ++i) Frame();
        g_EngineHooks.frameStep.store(1.0f / 60.0f);
        // A level that ended during the warm-up would no longer show a game in play, so it counts
        // as a failed set-up.
        return !gameplay->Finished();
    }
    void KeepThreeCoins() {
        // Starts from the number already in flight: with one coin left it launches two, at x = 340
        // and 380, and with three it does nothing.
        for (int i = int(gameplay->Bonuses().Count()); i < 3; ++i)
            gameplay->Bonuses().Launch(300.0f + 40.0f * float(i), 600.0f, 10);
    }
    void Frame() {
        gameplay->Update();
        // Flushed between update and drawing, so events queued by the update are delivered before
        // the picture is made.
        bus.Flush();
        gameplay->Render();
        render.Flush();
    }
    ~Level() {
        // The gameplay object goes first, while the resource manager it was loaded through still
        // exists. Members are destroyed only after this body, so without the explicit reset it
        // would outlive the manager.
        gameplay.reset();
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
        g_EngineHooks.frameStep.store(0.0f);
    }
};

void BM_LevelFrame15x15(benchmark::State& state) {
    Level level;
    if (!level.Start()) {
        state.SkipWithError("set-up failed");
        return;
    }
    long long draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.KeepThreeCoins();
        // Read on each pass after the coins are topped up, so the sum holds the draws of the timed
        // frames alone and none from the warm-up.
        const long long before = level.device->drawCount;
        state.ResumeTiming();

        level.Frame();

        state.PauseTiming();
        draws += level.device->drawCount - before;
        state.ResumeTiming();
    }
    state.counters["device_draws_per_frame"] =
        benchmark::Counter(static_cast<double>(draws) / static_cast<double>(state.iterations()));
}
// CPU time is taken for the whole process, so work done on other threads is included as well as
// that of the benchmark's own thread.
BENCHMARK(BM_LevelFrame15x15)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
