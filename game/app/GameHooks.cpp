#include "game/app/GameHooks.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/AppSettings.h"
#include "engine/engine/Engine.h"
#include "engine/runtime/FrameTimer.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundBank.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/EditionFiles.h"
#include "game/app/FileNotices.h"
#include "game/app/LetterboxBars.h"
#include "game/app/LoadingScreen.h"
#include "game/app/TextKeys.h"
#include "game/gameplay/WindowNames.h"

namespace {

// One run of the game under the hooks: GameAppEntry makes it for the
// length of the engine's run. The hooks reach it through g_run, the one
// pointer they share, since their records cannot carry it (the key hooks'
// argument takes the user value's place); null outside a run.
struct gcHookedRun {
    explicit gcHookedRun(gcHookedGame& g) : game(g) {}
    gcHookedGame& game;
    gcGameState state = gcGameState::Loading;
    bool loadFailed = false;
    KEL::KCLoaderPtr<gcLoaderScreen> loadingScreen;
    // The first screen that the saved-file notices wait for; null when
    // none wait.
    const char* noticeScreen = nullptr;
    int noticeFrames = 0;
    gcLetterboxBars bars;
    bool tornDown = false;  // the teardown ran (and saved)
};
gcHookedRun* g_run = nullptr;

// The ten hooks in the order they are registered.
struct HookEntry {
    KCHookId id;
    KCCallback::Function fn;
};
const HookEntry kHooks[] = {
    {KCHookId::Update, KCBindFunction<&GameOnUpdate>()},
    {KCHookId::Render, KCBindFunction<&GameOnRender>()},
    {KCHookId::Init, KCBindFunction<&GameOnInit>()},
    {KCHookId::KeyDown, KCBindFunction<&GameOnKeyDown>()},
    {KCHookId::KeyUp, KCBindFunction<&GameOnKeyUp>()},
    {KCHookId::MouseMove, KCBindFunction<&GameOnMouseMove>()},
    {KCHookId::LoopEnd, KCBindFunction<&GameOnShutdown>()},
    {KCHookId::Close, KCBindFunction<&GameOnClose>()},
    {KCHookId::Deactivate, KCBindFunction<&GameOnDeactivate>()},
    {KCHookId::Activate, KCBindFunction<&GameOnActivate>()},
};
constexpr int kHookCount = sizeof(kHooks) / sizeof(kHooks[0]);

// The loading screen's paper (the back colour of its file; a test keeps the
// two the same).
constexpr uint32_t kFirstColour = 0xFFF6F0DEu;
KCCallback* g_records[kHookCount] = {};

KCGameContext* Context() { return gcApplication::Instance().Context(); }
KCWindowManager* Windows() {
    KCGameContext* context = Context();
    return context ? context->windowManager.get() : nullptr;
}
}  // namespace

gcGameState GameState() { return g_run ? g_run->state : gcGameState::Loading; }
gcLoaderScreen* CurrentLoadingScreen() { return g_run ? g_run->loadingScreen.get() : nullptr; }

void RegisterGameHooks() {
    for (int i = 0; i < kHookCount; ++i) {
        if (g_records[i]) {
            // A second registration replaces our own earlier record.
            if (g_EngineHooks.Get(kHooks[i].id) == g_records[i]) g_EngineHooks.Set(kHooks[i].id, nullptr);
            delete g_records[i];
        }
        g_records[i] = g_EngineHooks.Register(kHooks[i].id, kHooks[i].fn);
    }
}

void ReleaseGameHooks() {
    for (int i = 0; i < kHookCount; ++i) {
        if (!g_records[i]) continue;
        // Empty the slot when it still holds our record (or nothing else
        // reached the torn-down game through it).
        g_EngineHooks.Set(kHooks[i].id, nullptr);
        delete g_records[i];
        g_records[i] = nullptr;
    }
}

uint32_t gcFirstColour() { return kFirstColour; }

int32_t GameAppEntry(gcHookedGame& game) {
    // The window shows the loading screen's paper at once, while the sound
    // and the game's settings start.
    KCAppSettings* settings = EngineInitSettings();
    settings->firstColor = kFirstColour;
    // The window has the game's name from its creation (the localised title
    // comes once the strings are read) and the game's class.
    settings->windowClass = gcApplication::kGameName;
    gcSetMainThread();
    gcHookedRun run(game);
    g_run = &run;
    RegisterGameHooks();
    SetDisplayLostHandler(KCBindFunction<&GameOnDisplayLost>());
    if (EngineCreate(gcApplication::kGameName) < 0) {
        // Nothing ran the teardown: let go of what the start made.
        run.loadingScreen.reset();
        run.bars.Free();
        ReleaseGameHooks();
        EngineShutdown();
        SetDisplayLostHandler(nullptr);
        g_run = nullptr;
        return KEL::kStartFailed;
    }
    if (g_pRender) g_pRender->SetClearColor(0xFF444444u);
    EngineRun();
    SetDisplayLostHandler(nullptr);
    g_run = nullptr;
    return run.loadFailed ? KEL::kResultLoadFailed : KEL::kRunEnded;
}

int32_t GameOnInit() {
    if (g_pAppSettings) {
        g_pAppSettings->updateCap = 60;
        g_pAppSettings->renderCap = 60;
    }
    if (g_pFrameTimer) g_pFrameTimer->largestStep = 1.0f / 30.0f;
    gcApplication& app = gcApplication::Instance();
    if (!g_run || !app.Start() || !g_run->bars.Load() || !g_run->game.Create(*app.Context())) return KEL::kResultLoadFailed;

    gcHookedGame* game = &g_run->game;
    g_run->loadingScreen = KEL::KCMakeLoader<gcLoaderScreen>(
        Windows(), [game] { return game->Setup(); }, [game] { return game->PrepareScreens(); });
    KEL::g_pCurrentLoader = g_run->loadingScreen.get();
    g_run->loadingScreen->LoadResources();
    g_run->loadingScreen->Start();
    return 1;
}

// Saved files that could not be read were set aside while loading: the
// player hears of it once the first screen stands, not while it is still
// fading in over the loading screen (at the latest after five seconds).
namespace {

void ShowFileNoticesOverTheFirstScreen(gcHookedRun& run) {
    if (!run.noticeScreen) return;
    if (KCWindowManager* windows = Windows(); windows && ++run.noticeFrames < 300) {
        KCWindow* screen = windows->FindShown(run.noticeScreen);
        if (!screen || screen->animating || windows->FindShown(gcWindowName::FadeTransition)) return;
    }
    run.noticeScreen = nullptr;
    run.noticeFrames = 0;
    gcFileNotices::Instance().ShowReadNotices();
}

}  // namespace

int32_t GameOnUpdate() { return 1; }

int32_t GameOnRender() {
    // Work the loader thread handed over (cursor, display mode, boxes).
    gcRunMainThreadJobs();
    if (gcHookedRun* run = g_run) {
        if (run->state == gcGameState::Loading) {
            if (run->loadingScreen) run->loadingScreen->Update();
        } else {
            run->game.Update();
            if (KCGameContext* context = Context(); context && context->soundBank) context->soundBank->Update();
        }

        if (run->state == gcGameState::Loading) {
            if (run->loadingScreen) {
                run->loadingScreen->Draw();
                if (run->loadingScreen->CheckFinished() && run->loadingScreen->WorkEnded()) {
                    gcRunMainThreadJobs();
                    if (GetLoaderExitCode() < 0) {
                        run->loadFailed = true;
                        if (g_pAppSettings) g_pAppSettings->running = false;
                    }
                    // In play before the first screen opens: the display
                    // may be lost while it does (setting the window's name
                    // waits on the X server), and the loss then saves what
                    // was loaded rather than calling the game still loading.
                    run->state = gcGameState::Running;
                    EnterGame();
                    run->loadingScreen->ReleaseResources();
                    run->loadingScreen.reset();
                }
            }
        } else {
            run->game.Render();
            ShowFileNoticesOverTheFirstScreen(*run);
        }
        run->bars.Draw();
    }
    return 1;
}

void EnterGame() {
    if (g_run) g_run->game.ApplyStartCursor();
    KCWindowManager* windows = Windows();
    if (windows) {
        for (auto& window : windows->windows) window->Refresh();
    }
    if (gcApplication::Instance().IsMobilePlatform()) {
        if (g_run) g_run->game.ShowPacks();
    } else if (windows) {
        windows->Open(gcWindowName::Title, KCShowMode::Animated);
    }
    if (g_run) g_run->noticeScreen = gcApplication::Instance().IsMobilePlatform() ? gcWindowName::Packs : gcWindowName::Title;
    if (KCGameContext* context = Context(); context && context->soundBank) {
        KCSoundBank& bank = *context->soundBank;
        bank.musicTickEnabled = true;
        bank.checkPeriod = 2.5f;
        bank.accumulatedTime = 0.0f;
        if (KCSoundGroup* music = bank.FindGroup("music")) music->PlayFirst();
    }
    if (KCGameContext* context = Context(); context && context->stringTable && g_pMainWindow)
        g_pMainWindow->SetTitle(context->stringTable->GetText(gcTextKey::WindowTitle));
}

int32_t GameOnKeyDown(int32_t code) {
    if (!g_run) return 1;
    if (g_run->state == gcGameState::Loading) {
        if (g_run->loadingScreen) g_run->loadingScreen->SkipSplash();
    } else {
        g_run->game.OnPointerDown(code);
    }
    return 1;
}

int32_t GameOnKeyUp(int32_t code) {
    if (g_run && g_run->state == gcGameState::Running) g_run->game.OnPointerUp(code);
    return 1;
}

int32_t GameOnMouseMove() {
    if (g_run && g_run->state == gcGameState::Running) g_run->game.OnPointerMove();
    return 1;
}

int32_t GameOnClose() {
    if (g_pAppSettings) g_pAppSettings->running = false;
    return 1;
}

// Before the start made the game the focus changes reach nothing; while
// loading they are left alone.
int32_t GameOnDeactivate() {
    if (!g_run) return 0;
    if (g_run->state == gcGameState::Loading) return 1;
    g_run->game.OnFocusLost();
    return 0;
}

int32_t GameOnActivate() {
    if (!g_run) return 0;
    if (g_run->state == gcGameState::Loading) return 1;
    g_run->game.OnFocusGained();
    return 0;
}

int32_t GameOnDisplayLost(KCDisplayLoss lost) {
    gcHookedRun* run = g_run;
    std::string what = "nothing was saved";
    if (run && run->tornDown) {
        what = "the game had saved and closed before";
    } else if (run && run->state == gcGameState::Loading) {
        what += " (it was still loading: nothing was played yet)";
    } else if (run) {
        const std::vector<std::string> files = run->game.SaveForExit();
        if (!files.empty()) {
            what = "saved";
            for (std::size_t i = 0; i < files.size(); ++i) what += (i == 0 ? " " : " and ") + files[i];
            what += " in " + EscapedForLine(gcApplication::Instance().UserFolder());
        }
    }
    ErrorLine("game: %s; %s",
              lost == KCDisplayLoss::kWindow ? "the window was destroyed by another program"
                                             : "the display connection was lost",
              what.c_str());
    return run && run->loadFailed ? KEL::kResultLoadFailed : KEL::kRunEnded;
}

int32_t GameOnShutdown() {
    if (g_run && g_run->loadingScreen) {
        // Closed while loading: whatever the loader thread builds must be
        // whole before the game is torn down.
        KEL::KCLoaderPtr<gcLoaderScreen>& loading = g_run->loadingScreen;
        loading->WaitForWork();
        gcRunMainThreadJobs();
        loading->ReleaseResources();
        loading.reset();
    }
    gcApplication& app = gcApplication::Instance();
    const std::string urlFile = app.editionSettings.GetString("url_file");
    const std::string exeFile = app.editionSettings.GetString("exe_file");
    if (g_run) g_run->bars.Free();
    // The game goes first, while the context it listens to still exists.
    if (g_run) {
        g_run->game.Teardown();
        g_run->tornDown = true;
    }
    app.Shutdown();
    gcRunMainThreadJobs();
    if (g_pResourceManager) {
        g_pResourceManager->CollectGarbage();
        for (const char* name : {"data/share/main/other", "data/share/image/gui", "data", ""})
            KCResourceManager::Unmount(name);
    }
    ReleaseGameHooks();
    OpenEditionFiles(urlFile, exeFile);
    EngineShutdown();
    return 1;
}
