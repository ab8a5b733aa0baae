#include "game/app/GameHooks.h"

#include <cstdio>

#include <pugixml.hpp>

#include "engine/runtime/AppSettings.h"
#include "engine/engine/Engine.h"
#include "engine/runtime/FrameTimer.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/platform/ShellOpen.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundBank.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/FileNotices.h"
#include "game/app/LoadingScreen.h"

namespace {

gcGameState g_state = gcGameState::Loading;
bool g_loadFailed = false;
KEL::KCLoaderPtr<gcLoaderScreen> g_loadingScreen;
std::unique_ptr<KEL::G_SPRITE> g_barTile;
std::unique_ptr<KEL::G_SPRITE> g_barLine;

// The ten hooks in the order they are registered.
struct HookEntry {
    KCHookId id;
    KCCallback::Function fn;
};
const HookEntry kHooks[] = {
    {KCHookId::Update, &GameOnUpdate},       {KCHookId::Render, &GameOnRender},
    {KCHookId::Init, &GameOnInit},           {KCHookId::KeyDown, &GameOnKeyDown},
    {KCHookId::KeyUp, &GameOnKeyUp},         {KCHookId::MouseMove, &GameOnMouseMove},
    {KCHookId::LoopEnd, &GameOnShutdown},    {KCHookId::Close, &GameOnClose},
    {KCHookId::Deactivate, &GameOnDeactivate}, {KCHookId::Activate, &GameOnActivate},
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
KCSoundGroup* Group(const char* name) {
    KCGameContext* context = Context();
    return context && context->soundBank ? context->soundBank->FindGroup(name) : nullptr;
}
bool GameExists() { return GameCalls().exists && GameCalls().exists(); }

// The game's own window types come with its screens; until a factory for
// them is set, the scenes' engine window types (fades, simple screens) are
// made and the rest is skipped.
class NoGameWindows : public KIWindowFactory {
public:
    KCWindow* CreateWindow(const pugi::xml_document&) override { return nullptr; }
};
NoGameWindows g_noGameWindows;

// Showing raises the cursor-display counter to at least 1; hiding lowers it below -1.
void SetSystemCursorVisible(bool show) {
    if (g_pMainWindow) g_pMainWindow->systemCursor = show;
    if (show) {
        while (ShowSystemCursor(true) < 1) {}
    } else {
        while (ShowSystemCursor(false) >= -1) {}
    }
}

void SetGain(const char* group, float gain) {
    if (KCSoundGroup* g = Group(group)) g->SetGain(gain);
}

// The bar sprites' sizes follow the desktop; quads are resized from their
// first vertex with the hot spot re-applied.
void SizeBar(KEL::G_SPRITE& sprite, float w, float h) {
    sprite.SetSize(w, h);
    sprite.TileTexel();
}

float TextureWidth(const KEL::G_SPRITE& sprite) {
    return sprite.Texture() ? static_cast<float>(sprite.Texture()->width) : 0.0f;
}
float TextureHeight(const KEL::G_SPRITE& sprite) {
    return sprite.Texture() ? static_cast<float>(sprite.Texture()->height) : 0.0f;
}

void DrawWithHotSpot(KEL::G_SPRITE& sprite, int code, float x, float y) {
    sprite.SetHotSpot(0.0f, 0.0f, code);
    sprite.mesh.DrawAt(x, y, 0.0f, 1.0f);
}

}  // namespace

gcGameCalls& GameCalls() {
    static gcGameCalls calls;
    return calls;
}

gcGameState GameState() { return g_state; }
gcLoaderScreen* CurrentLoadingScreen() { return g_loadingScreen.get(); }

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

int32_t GameAppEntry(std::intptr_t) {
    // The window shows the loading screen's paper at once, while the sound
    // and the game's settings start.
    EngineInitSettings()->firstColor = kFirstColour;
    gcSetMainThread();
    g_state = gcGameState::Loading;
    g_loadFailed = false;
    RegisterGameHooks();
    if (EngineCreate("") < 0) {
        // Nothing ran the teardown: let go of what the start made.
        g_loadingScreen.reset();
        ReleaseGameHooks();
        EngineShutdown();
        return KEL::kStartFailed;
    }
    if (g_pRender) g_pRender->SetClearColor(0xFF444444u);
    EngineRun();
    return g_loadFailed ? KEL::kResultLoadFailed : KEL::kRunEnded;
}

int32_t GameOnInit(std::intptr_t) {
    if (g_pAppSettings) {
        g_pAppSettings->updateCap = 60;
        g_pAppSettings->renderCap = 60;
    }
    if (g_pFrameTimer) g_pFrameTimer->largestStep = 1.0f / 30.0f;
    gcApplication& app = gcApplication::Instance();
    if (!app.loadBars) app.loadBars = &LoadBars;
    if (!app.Start()) return KEL::kResultLoadFailed;
    if (KCWindowManager* windows = Windows(); windows && !windows->WindowFactory())
        windows->SetWindowFactory(&g_noGameWindows);

    gcGameCalls& calls = GameCalls();
    g_loadingScreen = KEL::KCMakeLoader<gcLoaderScreen>(Windows(), calls.setup, calls.prepareScreens);
    KEL::g_pCurrentLoader = g_loadingScreen.get();
    g_loadingScreen->LoadResources();
    g_loadingScreen->Start();
    return 1;
}

int32_t GameOnUpdate(std::intptr_t) { return 1; }

int32_t GameOnRender(std::intptr_t) {
    // Work the loader thread handed over (cursor, display mode, boxes).
    gcRunMainThreadJobs();
    gcGameCalls& calls = GameCalls();
    if (g_state == gcGameState::Loading) {
        if (g_loadingScreen) g_loadingScreen->Update();
    } else {
        if (calls.update) calls.update();
        if (KCGameContext* context = Context(); context && context->soundBank) context->soundBank->Update();
    }

    if (g_state == gcGameState::Loading) {
        if (g_loadingScreen) {
            g_loadingScreen->Draw();
            if (g_loadingScreen->CheckFinished() && g_loadingScreen->WorkEnded()) {
                gcRunMainThreadJobs();
                if (GetLoaderExitCode() < 0) {
                    g_loadFailed = true;
                    if (g_pAppSettings) g_pAppSettings->running = false;
                }
                EnterGame();
                g_state = gcGameState::Running;
                g_loadingScreen->ReleaseResources();
                g_loadingScreen.reset();
            }
        }
    } else if (calls.render) {
        calls.render();
    }
    DrawBars();
    return 1;
}

void EnterGame() {
    gcGameCalls& calls = GameCalls();
    bool gameCursor = false;
    if (calls.currentPlayerCursor && calls.currentPlayerCursor(gameCursor)) {
        SetSystemCursorVisible(!gameCursor);
    } else {
        SetSystemCursorVisible(false);
    }
    KCWindowManager* windows = Windows();
    if (windows) {
        for (auto& window : windows->windows) window->Refresh();
    }
    if (gcApplication::Instance().IsMobilePlatform()) {
        if (calls.showPacks) calls.showPacks();
    } else if (windows) {
        windows->Open("Title", KCShowMode::Animated);
    }
    // Saved files that could not be read were set aside while loading: the
    // player hears of it now, over the first screen.
    gcFileNotices::Instance().ShowReadNotices();
    if (KCGameContext* context = Context(); context && context->soundBank) {
        KCSoundBank& bank = *context->soundBank;
        bank.musicTickEnabled = true;
        bank.checkPeriod = 2.5f;
        bank.accumulatedTime = 0.0f;
        if (KCSoundGroup* music = bank.FindGroup("music")) music->PlayFirst();
    }
    if (KCGameContext* context = Context(); context && context->stringTable && g_pMainWindow)
        g_pMainWindow->SetTitle(context->stringTable->GetText("windowname_txt_premium"));
}

int32_t GameOnKeyDown(std::intptr_t code) {
    if (g_state == gcGameState::Loading) {
        if (g_loadingScreen) g_loadingScreen->SkipSplash();
    } else if (GameCalls().pointerDown) {
        GameCalls().pointerDown(static_cast<int32_t>(code));
    }
    return 1;
}

int32_t GameOnKeyUp(std::intptr_t code) {
    if (g_state == gcGameState::Running && GameCalls().pointerUp) GameCalls().pointerUp(static_cast<int32_t>(code));
    return 1;
}

int32_t GameOnMouseMove(std::intptr_t) {
    if (g_state == gcGameState::Running && GameCalls().pointerMove) GameCalls().pointerMove();
    return 1;
}

int32_t GameOnClose(std::intptr_t) {
    if (g_pAppSettings) g_pAppSettings->running = false;
    return 1;
}

int32_t GameOnDeactivate(std::intptr_t) {
    if (!GameExists()) return 0;
    if (g_state == gcGameState::Loading) return 1;
    gcGameCalls& calls = GameCalls();
    if (calls.levelPausable && calls.levelPausable()) {
        if (calls.command) calls.command("gameplay::pause");
        if (KCWindowManager* windows = Windows()) windows->Open("GP_Menu", KCShowMode::Animated);
    }
    if (calls.saveAll) calls.saveAll();
    SetGain("music", 0.0f);
    SetGain("sounds", 0.0f);
    return 0;
}

int32_t GameOnActivate(std::intptr_t) {
    if (!GameExists()) return 0;
    if (g_state == gcGameState::Loading) return 1;
    gcGameCalls& calls = GameCalls();
    float music = 0.8f, sounds = 0.8f;
    const bool player = calls.currentPlayerVolumes && calls.currentPlayerVolumes(music, sounds);
    SetGain("music", music);
    SetGain("sounds", sounds);
    if (player && calls.catchUpLives) calls.catchUpLives();
    return 0;
}

int32_t GameOnShutdown(std::intptr_t) {
    if (g_loadingScreen) {
        // Closed while loading: whatever the loader thread builds must be
        // whole before the game is torn down.
        g_loadingScreen->WaitForWork();
        gcRunMainThreadJobs();
        g_loadingScreen->ReleaseResources();
        g_loadingScreen.reset();
    }
    gcApplication& app = gcApplication::Instance();
    const std::string urlFile = app.editionSettings.GetString("url_file");
    const std::string exeFile = app.editionSettings.GetString("exe_file");
    FreeBars();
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

void OpenEditionFiles(const std::string& urlFile, const std::string& exeFile) {
    if (!urlFile.empty()) {
        const KCShellOpenResult result = ShellOpenResourceFile(KCPaths::Instance().resources, urlFile);
        if (result == KCShellOpenResult::Refused)
            std::fprintf(stderr, "url_file \"%s\" is not a file inside the Resources folder; not opened\n",
                         urlFile.c_str());
    }
    if (!exeFile.empty())
        std::fprintf(stderr, "exe_file \"%s\" is ignored: the game starts no programs\n", exeFile.c_str());
}

bool LoadBars() {
    if (!g_pResourceManager) return false;
    pugi::xml_document* doc = g_pResourceManager->AcquireDocument("data data.xml");
    if (!doc) return false;
    const pugi::xml_node ear = doc->document_element().child("ear");
    g_barTile = std::make_unique<KEL::G_SPRITE>();
    g_barLine = std::make_unique<KEL::G_SPRITE>();
    if (pugi::xml_node n = ear.child("ear_tile")) g_barTile->LoadXml(n);
    if (pugi::xml_node n = ear.child("ear_line")) g_barLine->LoadXml(n);
    for (KEL::G_SPRITE* bar : {g_barTile.get(), g_barLine.get()}) {
        bar->mesh.renderState |= KEL::kStateAddressMask;
        bar->LoadResources();
    }
    g_pResourceManager->ReleaseDocument(doc);
    return true;
}

void FreeBars() {
    for (auto* bar : {&g_barTile, &g_barLine}) {
        if (*bar) (*bar)->ReleaseResources();
        bar->reset();
    }
}

void DrawBars() {
    gcApplication& app = gcApplication::Instance();
    if (!g_barTile || !g_barLine) return;
    if (!app.gameSettings.GetBool("fullscreen") && !app.IsMobilePlatform()) return;
    const float W = g_pAppSettings ? static_cast<float>(g_pAppSettings->width) : 1024.0f;
    const float H = g_pAppSettings ? static_cast<float>(g_pAppSettings->height) : 768.0f;
    const float DW = static_cast<float>(g_DesktopWidth);
    const float DH = static_cast<float>(g_DesktopHeight);
    if (DW <= 0.0f || DH <= 0.0f) return;
    if (app.BarFlags() & gcApplication::BarsSide) {
        const int wide = static_cast<int>(DW / DH * H);
        SizeBar(*g_barTile, static_cast<float>((wide - static_cast<int>(W)) / 2 * 3), H);
        SizeBar(*g_barLine, TextureWidth(*g_barLine), H);
        DrawWithHotSpot(*g_barTile, 0, W, 0.0f);
        DrawWithHotSpot(*g_barTile, 2, 0.0f, 0.0f);
        DrawWithHotSpot(*g_barLine, 0, W, 0.0f);
        DrawWithHotSpot(*g_barLine, 2, 0.0f, 0.0f);
    } else {
        SizeBar(*g_barTile, W, static_cast<float>((static_cast<int>(DH) - static_cast<int>(H)) / 2));
        SizeBar(*g_barLine, DW, TextureHeight(*g_barLine));
        DrawWithHotSpot(*g_barTile, 0, 0.0f, H);
        DrawWithHotSpot(*g_barTile, 6, 0.0f, 0.0f);
        DrawWithHotSpot(*g_barLine, 0, 0.0f, H);
        DrawWithHotSpot(*g_barLine, 6, 0.0f, 0.0f);
    }
}
