// The program entry, hook firing rules, the update and render limiters on
// the manual clock, the frame timer and engine creation and shutdown.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/dummy_video.h"

#include "engine/runtime/AppSettings.h"
#include "engine/core/Callback.h"
#include "engine/engine/Engine.h"
#include "engine/runtime/FrameTimer.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/Property.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/platform/Thread.h"

namespace {

std::vector<int> g_events;  // hook ids in firing order
int g_stopAfterUpdates = 0;
KCManualClock* g_manual = nullptr;

int32_t Record(int id) {
    g_events.push_back(id);
    return 1;
}
int32_t OnLoopStart(std::intptr_t) { return Record(4); }
int32_t OnLoopEnd(std::intptr_t) { return Record(7); }
int32_t OnRender(std::intptr_t) { return Record(8); }
int32_t OnUpdate(std::intptr_t) {
    Record(6);
    if (g_manual) g_manual->Advance(17);
    if (--g_stopAfterUpdates <= 0) g_pAppSettings->running = false;
    return 1;
}
int32_t OnInit(std::intptr_t) { return 42; }
int32_t AppEntry(std::intptr_t) { return 100500; }
int32_t Echo(std::intptr_t v) { return static_cast<int32_t>(v); }

// Like the sound thread: no end of its own, takes the sound lock in each pass.
std::atomic<int> g_passes{0};
int EndlessStreamer(void*) {
    while (!KCThread::StopRequestedForCurrent()) {
        {
            std::lock_guard<KCSoundLock> lock(g_SoundLock);
            g_passes.fetch_add(1);
        }
        KCThread::WaitForStopCurrent(10);
    }
    return 0;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock);
        g_manual = &clock;
        g_events.clear();
        EngineInitSettings();
        g_pAppSettings->headless = true;  // the dummy video driver has no windows
        for (int id : {4, 6, 7, 8, 9}) saved.push_back(g_EngineHooks.Set(static_cast<KCHookId>(id), nullptr));
    }
    void TearDown() override {
        EngineShutdown();
        int i = 0;
        for (int id : {4, 6, 7, 8, 9}) delete g_EngineHooks.Set(static_cast<KCHookId>(id), saved[i++]);
        g_manual = nullptr;
        SetClock(nullptr);
    }
    // The renderer's own place in engine creation may still be empty; a
    // recording-device renderer stands in then.
    void EnsureRenderer() {
        if (!g_pRender) {
            new KCRender;
            g_pRender->Init(nullptr, 0.1f, 0.0f);
        }
    }
    KCManualClock clock{1000};
    std::vector<KCCallback*> saved;
};

}  // namespace

TEST(CommandLine, PairsOfNameAndValue) {
    struct Case {
        std::vector<const char*> args;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        {{"prog", "-a", "5", "-b", "7"}, {{"a", "5"}, {"b", "7"}}},
        {{"prog", "-a", "-b", "7"}, {{"a", "1"}, {"b", "7"}}},
        {{"prog", "x", "-a"}, {}},
        {{"prog", "-a", "5", "6"}, {{"a", "5"}}},
        {{"prog", "-a", "5", "-a", "9"}, {{"a", "9"}}},
        {{"-p", "v"}, {{"p", "v"}}},  // the program path takes part like any argument
        {{"prog"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        CollectCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_NE(g_pCommandLine, nullptr);
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        EXPECT_EQ(g_pCommandLine->size(), c.expected.size()) << shown;
        for (const auto& [key, value] : c.expected) EXPECT_EQ(g_pCommandLine->GetString(key), value) << shown;
    }
    FreeCommandLine();
}

TEST(Callback, InvokeRules) {
    EXPECT_EQ(KCCallback::Invoke(nullptr, 5), -108);
    KCCallback empty;
    EXPECT_EQ(KCCallback::Invoke(&empty, 5), 0);
    KCCallback* echo = KCCallback::Create(&Echo);
    EXPECT_EQ(echo->userValue, 0);
    EXPECT_TRUE(echo->name.empty());
    echo->userValue = 77;
    EXPECT_EQ(KCCallback::Invoke(echo, 5), 5);
    EXPECT_EQ(KCCallback::Invoke(echo, 0), 77);  // no argument: the user value
    delete echo;
}

// A member of a second base: the bound user value must be the base's own
// address, and the extra arguments and the result must pass through.
struct CallbackPad {
    virtual ~CallbackPad() = default;
    int32_t pad = 0;
};
struct CallbackCounter {
    int32_t total = 0;
    void Add(const int32_t& amount) { total += amount; }
    int32_t Total() const { return total; }
};
struct CallbackOwner : CallbackPad, CallbackCounter {};

TEST(Callback, BoundMemberTakesArgumentsAndAnswers) {
    CallbackOwner owner;
    const auto add = KCBindMember<void (*)(std::intptr_t, const int32_t&), &CallbackCounter::Add>(&owner);
    EXPECT_EQ(add.first, reinterpret_cast<std::intptr_t>(static_cast<CallbackCounter*>(&owner)));
    add.second(add.first, 4);
    add.second(add.first, 3);
    EXPECT_EQ(owner.total, 7);
    KCCallback record;
    std::tie(record.userValue, record.function) = KCBindMember<KCCallback::Function, &CallbackCounter::Total>(&owner);
    EXPECT_EQ(KCCallback::Invoke(&record), 7);
}

// A member answering nothing bound into a record answers 0; a plain
// function takes nothing or the argument as its own type.
int32_t g_boundCalls = 0;
int32_t CountCall() { return ++g_boundCalls; }
void AddTo(int32_t* target) { *target += 5; }
int32_t Negate(int32_t value) { return -value; }

TEST(Callback, BoundRecordsPassTypedValuesAndAnswerZeroForVoid) {
    CallbackOwner owner;
    KCCallback record;
    record.Bind<&CallbackCounter::Total>(&owner);
    owner.total = 3;
    EXPECT_EQ(KCCallback::Invoke(&record), 3);
    struct Stopper {
        int32_t stops = 0;
        void Stop() { ++stops; }
    } stopper;
    record.Bind<&Stopper::Stop>(&stopper);
    EXPECT_EQ(KCCallback::Invoke(&record), 0);
    EXPECT_EQ(stopper.stops, 1);

    KCCallback plain(KCBindFunction<&CountCall>());
    EXPECT_EQ(KCCallback::Invoke(&plain, 99), 1);  // the argument is dropped
    int32_t target = 1;
    KCCallback pointer(KCBindFunction<&AddTo>());
    EXPECT_EQ(KCCallback::Invoke(&pointer, reinterpret_cast<std::intptr_t>(&target)), 0);
    EXPECT_EQ(target, 6);
    KCCallback value(KCBindFunction<&Negate>());
    EXPECT_EQ(KCCallback::Invoke(&value, 12), -12);
}

TEST(ProgramEntry, AnswersTheApplicationEntrysResult) {
    KCCallback* registered = g_EngineHooks.Set(KCHookId::AppEntry, nullptr);
    char prog[] = "prog";
    char* argv[] = {prog};
    EXPECT_EQ(EngineMain(1, argv), -108);  // no application entry
    KCCallback noFunction;
    g_EngineHooks.Set(KCHookId::AppEntry, &noFunction);
    EXPECT_EQ(EngineMain(1, argv), 0);
    KCCallback entry(&AppEntry);
    g_EngineHooks.Set(KCHookId::AppEntry, &entry);
    EXPECT_EQ(EngineMain(1, argv), 100500);
    g_EngineHooks.Set(KCHookId::AppEntry, registered);
    FreeCommandLine();
}

// The built game executable itself: its application entry runs (the game's
// own start-up), whatever the arguments. These tests run on SDL's dummy
// video driver, where no OpenGL window can be made: engine creation fails
// and the entry answers the start-up failure code -100500; the shell sees
// its low 8 bits. Whole runs are played by the game driver's tests.
TEST(GameExecutable, RunsTheGamesEntryAndEndsWithTheStartUpFailureWithoutAWindow) {
    const std::string program = std::string(VANTOR_BINARY_DIR) + "/nonogram";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " is not built";
    std::string args[] = {program, "-level", "3", "-windowed"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<uint8_t>(-100500));
}

TEST(StaticHooks, DefaultCloseHandlerIsRegisteredBeforeMain) {
    const KCCallback* close = g_EngineHooks.Get(KCHookId::Close);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->function, KCBindFunction<&DefaultCloseHandler>());
    EXPECT_EXIT(KCCallback::Invoke(close, 0), ::testing::ExitedWithCode(static_cast<uint8_t>(-100500)), "");
}

TEST(UpdateLimiter, SleepsForTheRestOfTheSlot) {
    struct Case {
        int cap;
        int updateCount;
        uint32_t elapsedMs;
        bool runs;
        int sleeps;
        uint32_t sleptMs;
    };
    const Case cases[] = {
        {0, 0, 0, true, 0, 0},     // no cap: always runs, never sleeps
        {0, 500, 1, true, 0, 0},
        {60, 0, 10, false, 1, 6},  // 1/60 s not reached after 10 ms: sleep 6 ms, skip
        {60, 0, 17, true, 0, 0},
        {60, 1, 17, false, 1, 16},  // the second update waits for 2/60 s
        {30, 0, 0, false, 1, 33},
    };
    for (const Case& c : cases) {
        KCManualClock manual(5000);
        SetClock(&manual);
        KCAppSettings s;
        s.Reset();
        s.updateCap = c.cap;
        s.updateCount = c.updateCount;
        manual.Advance(c.elapsedMs);
        EXPECT_EQ(s.LimitUpdate(), c.runs) << c.cap << " " << c.elapsedMs;
        EXPECT_EQ(manual.SleepCount(), c.sleeps) << c.cap << " " << c.elapsedMs;
        EXPECT_EQ(manual.TotalSlept(), c.sleptMs) << c.cap << " " << c.elapsedMs;
        SetClock(nullptr);
    }
}

TEST(UpdateLimiter, SkippedTurnRunsAfterItsSleep) {
    KCManualClock manual(0);
    SetClock(&manual);
    KCAppSettings s;
    s.Reset();
    s.updateCap = 60;
    manual.Advance(10);
    EXPECT_FALSE(s.LimitUpdate());  // sleeps 6 ms: the clock is now at 16 ms
    manual.Advance(1);
    EXPECT_TRUE(s.LimitUpdate());
    EXPECT_NEAR(s.updateAccumulator, 0.017f, 1e-6f);
    SetClock(nullptr);
}

TEST(FrameTimer, ClampWrapAndOutput) {
    struct Case {
        uint32_t start;
        uint32_t now;
        float largest;
        float expected;
    };
    const Case cases[] = {
        {1000, 1200, 1.0f / 30.0f, 1.0f / 30.0f},  // a 200 ms pause is clamped
        {1000, 1200, 0.0f, 0.2f},                  // no limit
        {0xFFFFFFFFu - 5u, 10, 0.0f, 0.016f},      // the clock wrapped
        {1000, 1010, 1.0f / 30.0f, 0.01f},
    };
    for (const Case& c : cases) {
        KCManualClock manual(c.start);
        SetClock(&manual);
        std::atomic<float> out{-1.0f};
        KCFrameTimer timer(&out);
        timer.Start();
        timer.largestStep = c.largest;
        manual.Set(c.now);
        EXPECT_FLOAT_EQ(timer.Step(), c.expected) << c.start << " -> " << c.now;
        EXPECT_FLOAT_EQ(out.load(), c.expected);
        EXPECT_EQ(timer.lastTime, c.now);
        EXPECT_FLOAT_EQ(timer.total, c.expected);
        SetClock(nullptr);
    }
}

TEST_F(EngineTest, CreationWithoutInitFunctionAnswersZeroAndTheLoopRuns) {
    KCCallback noFunction;
    g_EngineHooks.Set(KCHookId::Init, &noFunction);
    EXPECT_EQ(EngineCreate("title"), 0);
    g_EngineHooks.Set(KCHookId::Init, nullptr);
    EXPECT_EQ(g_pAppSettings->title, "title");
    EXPECT_NE(g_pInput, nullptr);
    EXPECT_NE(g_pMainWindow, nullptr);
    ASSERT_NE(g_pFrameTimer, nullptr);
    EXPECT_EQ(g_pFrameTimer->outputTarget, &g_EngineHooks.frameStep);
    EXPECT_EQ(g_pAppSettings->desktopWidth, g_DesktopWidth);
    ASSERT_NE(g_EngineHooks.Get(KCHookId::Step), nullptr);
    ASSERT_NE(g_EngineHooks.Get(KCHookId::ReleaseResource), nullptr);

    EnsureRenderer();
    g_pAppSettings->renderCap = 0;
    g_stopAfterUpdates = 3;
    KCCallback start(&OnLoopStart), update(&OnUpdate), render(&OnRender), end(&OnLoopEnd);
    g_EngineHooks.Set(KCHookId::LoopStart, &start);
    g_EngineHooks.Set(KCHookId::Update, &update);
    g_EngineHooks.Set(KCHookId::Render, &render);
    g_EngineHooks.Set(KCHookId::LoopEnd, &end);
    EngineRun();
    // The turn whose update clears the running flag draws nothing.
    EXPECT_EQ(g_events, (std::vector<int>{4, 6, 8, 6, 8, 6, 7}));
    EXPECT_FLOAT_EQ(g_EngineHooks.frameStep.load(), 0.017f);
    for (int id : {4, 6, 7, 8}) g_EngineHooks.Set(static_cast<KCHookId>(id), nullptr);

    EXPECT_EQ(EngineShutdown(), 1);
    EXPECT_EQ(g_pInput, nullptr);
    EXPECT_EQ(g_pMainWindow, nullptr);
    EXPECT_EQ(g_pFrameTimer, nullptr);
    EXPECT_EQ(g_EngineHooks.Get(KCHookId::Step), nullptr);
    EXPECT_EQ(g_EngineHooks.Get(KCHookId::ReleaseResource), nullptr);
}

TEST_F(EngineTest, CreationAnswersTheInitHooksResult) {
    EXPECT_EQ(EngineCreate(""), -108);  // empty slot 9
    EngineShutdown();
    KCCallback init(&OnInit);
    g_EngineHooks.Set(KCHookId::Init, &init);
    EXPECT_EQ(EngineCreate(""), 42);
    g_EngineHooks.Set(KCHookId::Init, nullptr);
}

// The window shows the first colour as soon as its device exists: before the
// game's start-up hook runs. Without one nothing is presented that early.
TEST_F(EngineTest, TheFirstColourIsPresentedBeforeTheInitHook) {
    static int presentsAtInit = -1;
    static uint32_t colourAtInit = 0;
    KCCallback init([](std::intptr_t) -> int32_t {
        auto* device = dynamic_cast<KCRecordingDevice*>(g_pRender->Device());
        presentsAtInit = device ? device->presentCount : -1;
        colourAtInit = device ? device->lastClearColor : 0;
        return 1;
    });
    g_EngineHooks.Set(KCHookId::Init, &init);
    g_pAppSettings->firstColor = 0xFFF6F0DEu;
    EXPECT_EQ(EngineCreate(""), 1);
    EXPECT_EQ(presentsAtInit, 1);
    EXPECT_EQ(colourAtInit, 0xFFF6F0DEu);
    EngineShutdown();

    EngineInitSettings();
    g_pAppSettings->headless = true;
    EXPECT_EQ(EngineCreate(""), 1);
    EXPECT_EQ(presentsAtInit, 0);
    g_EngineHooks.Set(KCHookId::Init, nullptr);
}

TEST_F(EngineTest, RunReturnsAtOnceWithoutInputOrRenderer) {
    KCCallback start(&OnLoopStart);
    g_EngineHooks.Set(KCHookId::LoopStart, &start);
    EngineRun();  // nothing exists
    new KCInput;
    EngineRun();  // no renderer
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(g_pAppSettings->running);
    g_EngineHooks.Set(KCHookId::LoopStart, nullptr);
}

TEST_F(EngineTest, RenderCapSkipsTurnsUntilTheSlotIsReached) {
    new KCInput;
    EnsureRenderer();
    g_pFrameTimer = new KCFrameTimer(&g_EngineHooks.frameStep);
    g_pFrameTimer->Start();
    g_pAppSettings->renderCap = 30;  // a frame every 33.3 ms; each turn lasts 17 ms
    g_stopAfterUpdates = 7;
    KCCallback update(&OnUpdate), render(&OnRender);
    g_EngineHooks.Set(KCHookId::Update, &update);
    g_EngineHooks.Set(KCHookId::Render, &render);
    g_pAppSettings->running = true;
    while (g_pAppSettings->running) EngineStep();
    g_EngineHooks.Set(KCHookId::Update, nullptr);
    g_EngineHooks.Set(KCHookId::Render, nullptr);
    // Steps: the first measures 0 s (timer just started), then 17 ms each.
    // Accumulated 0, .017, .034 (frame 1), .051, .068 (frame 2), .085; the last turn stops.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), 8), 2);
    EXPECT_EQ(g_pAppSettings->renderCount, 2);
    EXPECT_EQ(EngineStep(), -109);  // not running
}

TEST_F(EngineTest, TurnWhoseUpdateIsSkippedStillDrawsWithThePreviousStep) {
    new KCInput;
    EnsureRenderer();
    g_pFrameTimer = new KCFrameTimer(&g_EngineHooks.frameStep);
    g_pFrameTimer->Start();
    g_pAppSettings->updateCap = 60;  // the first update waits for 1/60 s
    g_pAppSettings->renderCap = 0;
    g_EngineHooks.frameStep.store(0.25f);  // the previous turn's step
    g_pInput->keys['Q'] = 1;
    KCCallback update(&OnUpdate), render(&OnRender);
    g_EngineHooks.Set(KCHookId::Update, &update);
    g_EngineHooks.Set(KCHookId::Render, &render);
    g_pAppSettings->running = true;
    EXPECT_EQ(EngineStep(), 1);
    g_EngineHooks.Set(KCHookId::Update, nullptr);
    g_EngineHooks.Set(KCHookId::Render, nullptr);
    // No KCHookId::Update, no new step, no key ageing; the render step still counts the old step.
    EXPECT_EQ(g_events, (std::vector<int>{8}));
    EXPECT_EQ(clock.LastSleep(), 16u);
    EXPECT_FLOAT_EQ(g_EngineHooks.frameStep.load(), 0.25f);
    EXPECT_FLOAT_EQ(g_pAppSettings->renderAccumulator, 0.25f);
    EXPECT_EQ(g_pAppSettings->updateCount, 0);
    EXPECT_EQ(g_pAppSettings->renderCount, 1);
    EXPECT_EQ(g_pInput->Key('Q'), 1);
}

TEST_F(EngineTest, MeasuringPeriodsCloseOnceASecondHasPassed) {
    new KCInput;
    EnsureRenderer();
    g_pFrameTimer = new KCFrameTimer(&g_EngineHooks.frameStep);
    g_pFrameTimer->Start();
    g_pAppSettings->updateCap = 0;
    g_pAppSettings->renderCap = 0;
    g_stopAfterUpdates = 1000;
    KCCallback update(&OnUpdate);  // each turn lasts 17 ms
    g_EngineHooks.Set(KCHookId::Update, &update);
    g_pAppSettings->running = true;
    // The first turn measures 0 s; after 59 turns 0.986 s, after 60 1.003 s.
    for (int turn = 1; turn <= 59; ++turn) EngineStep();
    EXPECT_EQ(g_pAppSettings->updateRate, 0);
    EXPECT_EQ(g_pAppSettings->renderRate, 0);
    EXPECT_EQ(g_pAppSettings->updateCount, 59);
    EngineStep();
    g_EngineHooks.Set(KCHookId::Update, nullptr);
    EXPECT_EQ(g_pAppSettings->updateRate, 60);
    EXPECT_EQ(g_pAppSettings->renderRate, 60);
    EXPECT_EQ(g_pAppSettings->updateCount, 0);
    EXPECT_EQ(g_pAppSettings->renderCount, 0);
    EXPECT_FLOAT_EQ(g_pAppSettings->updateAccumulator, 0.0f);
    EXPECT_FLOAT_EQ(g_pAppSettings->renderAccumulator, 0.0f);
}

TEST_F(EngineTest, RenderStepDrawsOnlyWhenTheFrameBegins) {
    EnsureRenderer();
    auto* device = dynamic_cast<KCRecordingDevice*>(g_pRender->Device());
    ASSERT_NE(device, nullptr);
    g_pAppSettings->renderCap = 0;
    g_EngineHooks.frameStep.store(0.02f);
    KCCallback render(&OnRender);
    g_EngineHooks.Set(KCHookId::Render, &render);
    struct Case {
        KCDeviceStatus status;
        bool failBeginScene;
        bool draws;
    };
    const Case cases[] = {
        {KCDeviceStatus::Ok, false, true},
        {KCDeviceStatus::Lost, false, false},
        {KCDeviceStatus::NotReset, false, false},  // reset now, drawn next turn
        {KCDeviceStatus::Ok, true, false},         // the scene could not begin
        {KCDeviceStatus::Ok, false, true},
    };
    float accumulated = 0.0f;
    int drawn = 0;
    for (const Case& c : cases) {
        device->status = c.status;
        device->failBeginScene = c.failBeginScene;
        g_events.clear();
        EngineRenderStep();
        accumulated += 0.02f;
        if (c.draws) ++drawn;
        EXPECT_EQ(g_events.size(), c.draws ? 1u : 0u) << static_cast<int>(c.status) << c.failBeginScene;
        EXPECT_EQ(g_pAppSettings->renderCount, drawn);
        // The step counts in every turn, drawn or not.
        EXPECT_FLOAT_EQ(g_pAppSettings->renderAccumulator, accumulated);
    }
    g_EngineHooks.Set(KCHookId::Render, nullptr);
}

TEST_F(EngineTest, SetFullscreenTwiceChangesTheModeOnce) {
    KCMainWindow* window = new KCMainWindow;  // no system window: the mode is only stored
    EnsureRenderer();
    const int before = window->ModeChanges();
    EngineSetFullscreen(true);
    EngineSetFullscreen(true);
    EXPECT_EQ(window->ModeChanges(), before + 1);
    EXPECT_TRUE(window->Fullscreen());
    EXPECT_TRUE(window->FitToDesktop());
    EXPECT_TRUE(g_pRender->Fullscreen());
    EXPECT_TRUE(g_pAppSettings->fullscreen);
    EXPECT_TRUE(g_pAppSettings->fitToDesktop);
    EngineSetFullscreen(false);
    EXPECT_EQ(window->ModeChanges(), before + 2);
    EXPECT_FALSE(g_pRender->Fullscreen());
}

TEST_F(EngineTest, ShutdownSkipsWhatWasNeverCreated) {
    EXPECT_EQ(EngineShutdown(), 1);
    new KCInput;
    EXPECT_EQ(EngineShutdown(), 1);
    EXPECT_EQ(g_pInput, nullptr);
}

TEST_F(EngineTest, ShutdownStopsTheSoundThreadByAskingAndJoining) {
    g_passes = 0;
    KCThread* sound = KCThread::Start(&EndlessStreamer, nullptr);
    g_pAppSettings->soundThread = sound;
    while (g_passes.load() == 0) std::this_thread::yield();
    EXPECT_EQ(EngineShutdown(), 1);
    EXPECT_EQ(g_pAppSettings->soundThread, nullptr);
    EXPECT_TRUE(KCThread::List().empty());  // stopped, joined and removed
    EXPECT_TRUE(g_SoundLock.try_lock());    // not left holding the lock
    g_SoundLock.unlock();
}

namespace {

int32_t ExitFromInit(std::intptr_t) { std::_Exit(5); }

// Engine creation in a process with no display at all; answers 3 when the
// creation ended as `expectFailure` says, with KCHookId::Init run only on success.
[[noreturn]] void CreateWithoutDisplay(bool headlessSetting, bool headlessSwitch, bool expectFailure) {
    setenv("SDL_VIDEODRIVER", "absent", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EngineInitSettings();
    g_pAppSettings->headless = headlessSetting;
    const char* args[] = {"nonogram", "-headless", "1"};
    CollectCommandLine(headlessSwitch ? 3 : 1, const_cast<char**>(args));
    KCCallback init(&ExitFromInit);
    if (expectFailure) g_EngineHooks.Set(KCHookId::Init, &init);
    const int result = EngineCreate("title");
    if (expectFailure) std::_Exit(result == -100500 ? 3 : 4);
    // Headless: no window, a recording renderer, and the rest of the engine.
    const bool made = g_pRender && g_pMainWindow && !g_pMainWindow->GetHandle() && g_pSoundSystem &&
                      g_pResourceManager && g_pFrameTimer && result == -108;
    EngineShutdown();
    std::_Exit(made && !g_pRender ? 3 : 4);
}

}  // namespace

TEST(EngineStartupDeathTest, WithoutADisplayCreationFailsAndSaysWhatIsMissing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CreateWithoutDisplay(false, false, true), testing::ExitedWithCode(3),
                "Error: The game window could not be created \\(.+\\)\\. A display with OpenGL 3\\.3 is needed");
}

TEST(EngineStartupDeathTest, HeadlessRunsWithoutADisplayOnlyWhenAskedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CreateWithoutDisplay(true, false, false), testing::ExitedWithCode(3), "");
    EXPECT_EXIT(CreateWithoutDisplay(false, true, false), testing::ExitedWithCode(3), "");
}
