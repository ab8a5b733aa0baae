#include "engine/engine/Engine.h"

#include <cstdlib>
#include <memory>

#include "engine/core/Property.h"
#include "engine/core/Results.h"
#include "engine/platform/CloseSignals.h"
#include "engine/platform/Heap.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Pump.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RenderDevice.h"
#include "engine/platform/Sound.h"
#include "engine/platform/Thread.h"
#include "engine/resources/ResourceManager.h"

namespace {

KCCallback::Function& RegisteredAppEntry() {
    static KCCallback::Function entry = nullptr;
    return entry;
}

const bool s_staticHooksRegistered = (RegisterStaticHooks(), true);

// The one owner of the engine singletons; the global pointers are views of
// these. Members are declared in the order of creation, so the engine goes
// in reverse: the resource manager first, freeing what is loaded while the
// sound system and the renderer those resources belong to still exist.
struct KCEngineObjects {
    std::unique_ptr<KCInput> input;
    std::unique_ptr<KCMainWindow> mainWindow;
    std::unique_ptr<KCRender> render;
    std::unique_ptr<KCFrameTimer> frameTimer;
    std::unique_ptr<KCSoundSystem> soundSystem;
    std::unique_ptr<KCResourceManager> resourceManager;
    // Each object clears its own global view when it goes; the frame timer,
    // a plain clock, cannot, so its view goes here. So at the process's exit
    // too, when the run never shut down, the statics destroyed after this
    // one (made before the engine) find no engine rather than a freed one.
    ~KCEngineObjects() {
        if (g_pFrameTimer == frameTimer.get()) g_pFrameTimer = nullptr;
    }
};

std::unique_ptr<KCEngineObjects>& EngineOwner() {
    static std::unique_ptr<KCEngineObjects> engine;
    return engine;
}

KCEngineObjects& Engine() {
    if (!EngineOwner()) EngineOwner() = std::make_unique<KCEngineObjects>();
    return *EngineOwner();
}

std::unique_ptr<KCPropertyMap>& CommandLine() {
    static std::unique_ptr<KCPropertyMap> commandLine;
    return commandLine;
}

// A singleton made outside engine creation (a test making its own renderer)
// is taken over, so that it goes at its place in the order.
template <class T>
void Adopt(std::unique_ptr<T>& owner, T* published) {
    if (!published || published == owner.get()) return;
    owner.reset();
    owner.reset(published);
}


int FailStartup(const std::string& text) {
    ShowMessageBox("Error", text);
    return KEL::kStartFailed;
}

KCAppSettings* Settings() { return g_pAppSettings ? g_pAppSettings : EngineInitSettings(); }

}  // namespace

namespace {
// The static records live until the process ends. They are kept here as
// well as in their slots, so a game that registers its own close handler
// over the default one replaces it without losing it.
KCCallback*& StaticRecord(KCHookId id) {
    static KCCallback* records[kHookSlotCount + 1] = {};
    return records[static_cast<int>(id)];
}
}  // namespace

void RegisterStaticHooks() {
    if (!g_EngineHooks.Get(KCHookId::Close))
        StaticRecord(KCHookId::Close) = g_EngineHooks.Register(KCHookId::Close, KCBindFunction<&DefaultCloseHandler>());
    if (RegisteredAppEntry() && !g_EngineHooks.Get(KCHookId::AppEntry))
        StaticRecord(KCHookId::AppEntry) = g_EngineHooks.Register(KCHookId::AppEntry, RegisteredAppEntry());
}

void RegisterAppEntry(KCCallback::Function entry) {
    RegisteredAppEntry() = entry;
    StaticRecord(KCHookId::AppEntry) = g_EngineHooks.Register(KCHookId::AppEntry, entry);
}

void DefaultCloseHandler() { std::_Exit(KEL::kStartFailed); }

void CollectCommandLine(int argc, char** argv) {
    CommandLine() = std::make_unique<KCPropertyMap>();
    g_pCommandLine = CommandLine().get();
    std::string pending;
    bool hasPending = false;
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '-') {
            if (hasPending) g_pCommandLine->SetBool(pending, true);
            pending = arg.substr(1);
            hasPending = true;
        } else if (hasPending) {
            g_pCommandLine->SetString(pending, arg);
            hasPending = false;
        }
    }
}

void FreeCommandLine() {
    Adopt(CommandLine(), g_pCommandLine);
    CommandLine().reset();
    g_pCommandLine = nullptr;
}

int EngineMain(int argc, char** argv) {
    SetHeapPolicy();
    // Before any thread starts, so that every thread leaves the close
    // signals to their watcher.
    IgnoreWriteSignals();
    InstallCloseSignals();
    CollectCommandLine(argc, argv);
    return g_EngineHooks.FireForResult(KCHookId::AppEntry);
}

int EngineCreate(const std::string& title) {
    KCAppSettings* s = Settings();
    s->title = title;
    KCEngineObjects& engine = Engine();
    const bool headless = s->headless || (g_pCommandLine && g_pCommandLine->GetBool("headless"));

    engine.input = std::make_unique<KCInput>();  // publishes g_pInput

    // publishes g_pMainWindow
    engine.mainWindow = std::make_unique<KCMainWindow>(s->width, s->height, s->windowClass);
    KCMainWindow* window = engine.mainWindow.get();
    // Without a window the game would run unseen: say so and stop.
    if (!headless && !window->Create(title))
        return FailStartup("The game window could not be created (" + window->LastError() +
                           "). A display with OpenGL 3.3 is needed.");
    s->desktopWidth = g_DesktopWidth;
    s->desktopHeight = g_DesktopHeight;

    // renderer: OpenGL on the window, the recording device when headless
    engine.render = std::make_unique<KCRender>();  // publishes g_pRender
    if (g_pRender->Init(headless ? nullptr : window->GetHandle(), 0.1f, 0.0f) != 1 && !headless)
        return FailStartup("The OpenGL 3.3 device could not be created on the game window.");
    g_pRender->SetMode(s->width, s->height, s->fullscreen, s->fitToDesktop);
    if (s->firstColor != 0 && g_pRender->Device()) g_pRender->Device()->PresentSolid(s->firstColor);

    engine.frameTimer = std::make_unique<KCFrameTimer>(&g_EngineHooks.frameStep);
    g_pFrameTimer = engine.frameTimer.get();
    g_pFrameTimer->Start();

    // sound system
    engine.soundSystem = std::make_unique<KCSoundSystem>();  // publishes g_pSoundSystem
    int soundResult = g_pSoundSystem->Init();
    if (soundResult != 1) {
        ShowMessageBox("Warning", "No sound device has been detected. The game will continue without audio.");
    }

    // resource manager
    engine.resourceManager = std::make_unique<KCResourceManager>();
    g_pResourceManager = engine.resourceManager.get();

    g_EngineHooks.Register(KCHookId::ReleaseResource, KCBindFunction<&ReleaseResourceHook>());
    g_EngineHooks.Register(KCHookId::Step, KCBindFunction<&EngineStep>());

    return g_EngineHooks.FireForResult(KCHookId::Init);
}

void EngineRun() {
    if (!g_pInput || !g_pRender) return;
    KCAppSettings* s = Settings();

    // sound thread
    // The thread takes its sound system with it rather than reading the global.
    if (!s->soundThread) s->soundThread = KCThread::Start(SoundThreadProc, g_pSoundSystem);

    s->running = true;
    g_EngineHooks.Fire(KCHookId::LoopStart);
    while (s->running) {
        EngineUpdateStep();
        if (!s->running) break;
        EngineRenderStep();
    }
    g_EngineHooks.Fire(KCHookId::LoopEnd);
}

int32_t EngineStep() {
    KCAppSettings* s = Settings();
    if (!s->running) return KEL::kResultStop;
    EngineUpdateStep();
    if (!s->running) return KEL::kResultStop;
    EngineRenderStep();
    return 1;
}

void EngineUpdateStep() {
    KCAppSettings* s = Settings();
    if (!s->LimitUpdate()) return;
    ++s->updateCount;
    if (s->updateAccumulator >= 1.0f) {
        s->updateRate = s->updateCount;
        s->updateAccumulator = 0.0f;
        s->updateCount = 0;
    }
    if (g_pFrameTimer) g_pFrameTimer->Step();
    g_EngineHooks.Fire(KCHookId::Update);
    if (g_pInput) g_pInput->AgeKeys();
    PumpMessages();
}

void EngineRenderStep() {
    KCAppSettings* s = Settings();
    s->renderAccumulator += g_EngineHooks.frameStep.load();
    if (s->renderCap != 0 &&
        static_cast<float>(s->renderCount + 1) * (1.0f / static_cast<float>(s->renderCap)) > s->renderAccumulator)
        return;
    if (!g_pRender || g_pRender->BeginFrame() != 1) return;
    ++s->renderCount;
    if (s->renderAccumulator >= 1.0f) {
        s->renderRate = s->renderCount;
        s->renderAccumulator = 0.0f;
        s->renderCount = 0;
    }
    g_EngineHooks.Fire(KCHookId::Render);
    g_pRender->EndFrame();
}

void EngineSetFullscreen(bool fullscreen) {
    KCAppSettings* s = Settings();
    if (s->width == 1024 && s->height == 768 && s->fullscreen == fullscreen && s->fitToDesktop) return;
    s->width = 1024;
    s->height = 768;
    s->fullscreen = fullscreen;
    s->fitToDesktop = true;
    if (g_pMainWindow) g_pMainWindow->SetMode(1024, 768, fullscreen, true);
    if (g_pRender) g_pRender->SetMode(1024, 768, fullscreen, true);
}

int EngineShutdown() {
    KCAppSettings* s = g_pAppSettings;
    // The sound thread only stops between its passes, never inside the lock.
    if (s && s->soundThread) {
        if (s->soundThread->Stop(KEL::kResultFinished)) {
            KCThread::Remove(s->soundThread);
            s->soundThread = nullptr;
        }
    }
    KCEngineObjects& engine = Engine();
    Adopt(engine.input, g_pInput);
    Adopt(engine.mainWindow, g_pMainWindow);
    Adopt(engine.render, g_pRender);
    Adopt(engine.frameTimer, g_pFrameTimer);
    Adopt(engine.soundSystem, g_pSoundSystem);
    Adopt(engine.resourceManager, g_pResourceManager);
    // The sound system stays when its thread could not be stopped: the
    // thread may still use it.
    if (s && s->soundThread) (void)engine.soundSystem.release();

    // Reverse order of creation: resources, sound, frame timer, renderer,
    // window, input. Each destructor clears its own global view.
    EngineOwner().reset();
    g_pResourceManager = nullptr;
    g_pFrameTimer = nullptr;

    FreeCommandLine();

    g_EngineHooks.Release(KCHookId::ReleaseResource);
    g_EngineHooks.Release(KCHookId::Step);
    return 1;
}

int32_t ReleaseResourceHook(void* data) {
    // resource manager
    return ReleaseResourceData(data);
}
