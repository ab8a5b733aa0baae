// Whole frames of the game object over the game's own Resources folder, on
// the recording device: update, then drawing of the level in play and of the
// shown windows from the bottom of the stack up, as the render hook runs them.
//   BM_LevelScreen      the level list of the 15 x 15 pack ("Levels") with
//                       its title, the sidebar and the lives and money bars
//   BM_LevelPlay15x15   a level of that pack being played with the clue
//                       numbers and the controls, a filled cell clicked
//                       through the game's input path every few frames, and
//                       the two bars opened over it (the game hides them when
//                       a level starts: with them this is the heavier frame)
//   BM_LevelWindow/*    the level's start, pause, finish and shop windows
//                       over that level (paused) and its bars
//   BM_LoadAndShowLevel20x20
//                       a 20 x 20 level loaded and its first frame drawn
// Counters: the main thread's processor time per frame (thread CPU clock) and
// the device draws per frame (mean and most).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine/GameContext.h"
#include "engine/core/Hooks.h"
#include "engine/platform/Input.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundBank.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/screens/AppEntry.h"
#include "game/app/LoadingScreen.h"
#include "game/gameplay/Element.h"
#include "game/screens/ScreenHost.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPack = "pack03";
constexpr const char* kLevel = "pack03.01";
constexpr int kFramesPerClick = 6;

double ThreadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// The game as the loader thread leaves it, with one player selected, made
// once per process (the application object is the process's own) and torn
// down at exit. The data is the source tree's Resources folder, read only;
// the per-user folder is a scratch folder.
struct Game {
    std::string userFolder;
    std::unique_ptr<KCRender> render;
    KCRecordingDevice* device = nullptr;
    std::unique_ptr<KCInput> input;
    gcApplication* app = nullptr;
    std::unique_ptr<gcGameRoot> root;
    gcGame* game = nullptr;

    static Game* Get() {
        static Game* made = [] {
            auto* g = new Game;
            if (!g->Start()) {
                delete g;
                return static_cast<Game*>(nullptr);
            }
            std::atexit([] { delete Get(); });
            return g;
        }();
        return made;
    }

    bool Start() {
        char name[] = "/tmp/screens_frame.XXXXXX";
        if (!mkdtemp(name)) return false;
        userFolder = name;
        setenv("XDG_DATA_HOME", name, 1);
        if (chdir(VANTOR_SOURCE_DIR) != 0) return false;
        KCPaths::Instance();
        render = std::make_unique<KCRender>();
        auto dev = std::make_unique<KCRecordingDevice>(false);
        device = dev.get();
        render->UseDevice(std::move(dev));
        if (render->Init(nullptr, 0.1f, 0.0f) != 1) return false;
        g_pResourceManager = new KCResourceManager;
        input = std::make_unique<KCInput>();
        g_EngineHooks.frameStep.store(1.0f / 60.0f);
        app = &gcApplication::Instance();
        root = std::make_unique<gcGameRoot>(*app);
        if (!app->Start() || !root->Create(*app->Context()) || !(game = root->Game())) return false;
        if (!game->Setup() || !game->PrepareScreens()) return false;
        gcRunMainThreadJobs();
        gcPlayer* player = game->AddPlayer(u"Bench");
        return player && game->Players().SelectPlayer(player);
    }
    ~Game() {
        game = nullptr;
        if (root) root->Teardown();
        if (app) app->Shutdown();
        input.reset();
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
        render.reset();
        std::error_code ec;
        if (!userFolder.empty()) fs::remove_all(userFolder, ec);
    }

    void Frame() {
        render->BeginFrame();
        game->Update();
        app->Context()->soundBank->Update();
        game->Render();
        render->EndFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    bool Shown(const char* name) const { return game->Windows().FindShown(name) != nullptr; }
    void PointAt(float x, float y) {
        input->pointer = KEL::KS_POINT(int32_t(x), int32_t(y));
        game->OnPointerMove();
    }
    void Click(float x, float y) {
        PointAt(x, y);
        input->keys[1] = 1;
        game->OnPointerDown(1);
        input->keys[1] = 255;
        game->OnPointerUp(1);
        input->keys[1] = 0;
    }
};

// Thread CPU time and device draws over the frames of a run.
struct FrameCounters {
    double cpu = 0.0;
    long long draws = 0;
    long long mostDraws = 0;
    void Report(benchmark::State& state) const {
        const double frames = double(state.iterations());
        state.counters["thread_cpu_us_per_frame"] = benchmark::Counter(cpu / frames);
        state.counters["device_draws_per_frame"] = benchmark::Counter(double(draws) / frames);
        state.counters["device_draws_max"] = benchmark::Counter(double(mostDraws));
    }
};

// Runs one frame a benchmark iteration; beforeFrame runs ahead of each, as
// the input of that frame.
template <class Step>
void RunFrames(benchmark::State& state, Game& g, Step&& beforeFrame) {
    FrameCounters counters;
    for (auto _ : state) {
        beforeFrame();
        const long long draws = g.device->drawCount;
        const double cpu = ThreadCpuMicroseconds();
        g.Frame();
        counters.cpu += ThreadCpuMicroseconds() - cpu;
        const long long frameDraws = g.device->drawCount - draws;
        counters.draws += frameDraws;
        if (frameDraws > counters.mostDraws) counters.mostDraws = frameDraws;
    }
    counters.Report(state);
}

void BM_LevelScreen(benchmark::State& state) {
    Game* made = Game::Get();
    if (!made) return state.SkipWithError("set-up failed");
    Game& g = *made;
    gcScreenPacks* packs = gcGamePackCatalogue();
    if (!packs || !packs->FindPack(kPack)) return state.SkipWithError("no 15 x 15 pack");
    packs->SetCurrentPack(kPack);
    g.game->ShowLevels(1);
    g.Frames(120);
    for (const char* name : {"Levels", "Level_Title", "Heart", "Sumie"})
        if (!g.Shown(name)) return state.SkipWithError(std::string(name).append(" not shown").c_str());
    // The pointer rests over the first level tile.
    g.PointAt(200.0f, 250.0f);
    RunFrames(state, g, [] {});
}
BENCHMARK(BM_LevelScreen)->Unit(benchmark::kMicrosecond);

// As a click on a level tile: the menu screens go and the level starts; its
// start screen is dismissed and the two bars are shown over the level.
bool EnterLevel(Game& g) {
    g.game->HideMenuForLevel(Closure<>());
    if (!g.game->StartLevel(kLevel)) return false;
    g.Frames(60);
    if (KCWindow* start = g.game->Windows().FindShown("GP_Start")) start->Hide(KCShowMode::Immediate);
    g.game->Windows().Open("Heart", KCShowMode::Immediate);
    g.game->Windows().Open("Sumie", KCShowMode::Immediate);
    g.Frames(60);
    const gcGameplay& level = g.game->Gameplay();
    return level.Running() && !level.Paused() && g.Shown("Heart") && g.Shown("Sumie");
}

// The next filled cell not yet opened, in board order.
gcElement* NextFilledCell(gcGame& game) {
    for (gcElement* cell : game.Gameplay().Board().List(gcProcess::FilledCells))
        if (!cell->opened && !cell->IsPending()) return cell;
    return nullptr;
}

int ClosedFilledCells(gcGame& game) {
    int n = 0;
    for (gcElement* cell : game.Gameplay().Board().List(gcProcess::FilledCells)) n += cell->opened ? 0 : 1;
    return n;
}

void BM_LevelPlay15x15(benchmark::State& state) {
    Game* made = Game::Get();
    if (!made) return state.SkipWithError("set-up failed");
    Game& g = *made;
    if (!EnterLevel(g)) return state.SkipWithError("the level is not in play under its bars");
    int frame = 0;
    long long clicks = 0, restarts = 0;
    RunFrames(state, g, [&] {
        if (++frame % kFramesPerClick != 0) return;
        // Restarted (outside the timing) before its last cell would win it.
        if (ClosedFilledCells(*g.game) <= 2) {
            state.PauseTiming();
            g.game->OnCommand("gameplay::restart");
            g.Frames(2);
            ++restarts;
            state.ResumeTiming();
        }
        if (gcElement* cell = NextFilledCell(*g.game)) {
            g.Click(cell->transform.position.x, cell->transform.position.y);
            ++clicks;
        }
    });
    state.counters["clicks"] = benchmark::Counter(double(clicks));
    state.counters["restarts"] = benchmark::Counter(double(restarts));
    if (g.game->Gameplay().Errors() != 0) state.SkipWithError("a click opened a cell with the wrong tool");
}
BENCHMARK(BM_LevelPlay15x15)->Unit(benchmark::kMicrosecond);

// One of the level's own windows over the paused 15 x 15 level and its bars.
void BM_LevelWindow(benchmark::State& state, const char* window) {
    Game* made = Game::Get();
    if (!made) return state.SkipWithError("set-up failed");
    Game& g = *made;
    if (!EnterLevel(g)) return state.SkipWithError("the level is not in play under its bars");
    if (std::string(window) == "GP_Finish") g.game->SetFinishResult(false, 75.0f, 1, 1, 120);
    KCWindow* w = g.game->Windows().Open(window, KCShowMode::Immediate);
    g.Frames(120);
    if (!w || !g.Shown(window) || w->animating) return state.SkipWithError(std::string(window).append(" not shown").c_str());
    RunFrames(state, g, [] {});
    w->Hide(KCShowMode::Immediate);
    g.Frames(2);
}
// Loading a 20 x 20 level (pack04.01) and showing it: the level file, its
// board, clues, frame and controls, then its first frame drawn under its
// start screen. Closed again outside the timing.
void BM_LoadAndShowLevel20x20(benchmark::State& state) {
    Game* made = Game::Get();
    if (!made) return state.SkipWithError("set-up failed");
    Game& g = *made;
    g.game->HideMenuForLevel(Closure<>());
    g.Frames(30);
    for (auto _ : state) {
        if (!g.game->StartLevel("pack04.01")) return state.SkipWithError("pack04.01 did not start");
        g.Frame();
        state.PauseTiming();
        const bool shown = g.game->Gameplay().Running() && g.Shown("GP_Start");
        if (KCWindow* start = g.game->Windows().FindShown("GP_Start")) start->Hide(KCShowMode::Immediate);
        g.game->Gameplay().CloseLevel();
        g.Frames(2);
        state.ResumeTiming();
        if (!shown) return state.SkipWithError("the level was not shown under its start screen");
    }
}
BENCHMARK(BM_LoadAndShowLevel20x20)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_LevelWindow, start, "GP_Start")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LevelWindow, menu, "GP_Menu")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LevelWindow, finish, "GP_Finish")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LevelWindow, shop, "Shop")->Unit(benchmark::kMicrosecond);

}  // namespace
