/*
 * Builds the engine's global objects, drives them through update and render steps, and takes them
 * down again. EngineMain gathers the command line, then hands control to the AppEntry hook.
 * EngineCreate sets up window, renderer, timer and sound before it fires Init. EngineRun repeats
 * the two steps until the settings' running flag drops, while EngineStep does a single pass and
 * also serves as the Step hook.
 */
#include "engine/core/Engine.h"

#include <cstdlib>

#include "engine/core/Property.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Pump.h"
#include "engine/platform/Render.h"
#include "engine/platform/Sound.h"
#include "engine/platform/Thread.h"
#include "engine/resources/ResourceManager.h"

namespace {

// The entry is null before any dynamic initialiser runs, so it can be read or set during static
// initialisation in either order.
KCCallback::Function& RegisteredAppEntry() {
    static KCCallback::Function entry = nullptr;
    return entry;
}

// The comma expression exists for its side effect: the hooks are registered during static
// initialisation.
const bool s_staticHooksRegistered = (RegisterStaticHooks(), true);

KCAppSettings* Settings() { return g_pAppSettings ? g_pAppSettings : EngineInitSettings(); }

}  // namespace

void RegisterStaticHooks() {
    // A handler that already holds the slot is kept.
    if (!g_EngineHooks.Get(KCHookId::Close)) g_EngineHooks.Register(KCHookId::Close, &DefaultCloseHandler);
    if (RegisteredAppEntry() && !g_EngineHooks.Get(KCHookId::AppEntry))
        g_EngineHooks.Register(KCHookId::AppEntry, RegisteredAppEntry());
}

void RegisterAppEntry(KCCallback::Function entry) {
    RegisteredAppEntry() = entry;
    // The static records live until the process ends.
    g_EngineHooks.Register(KCHookId::AppEntry, entry);
}

// _Exit skips atexit handlers and static destructors; on POSIX the parent sees only the status's
// low eight bits, 108.
int32_t DefaultCloseHandler(std::intptr_t) { std::_Exit(-100500); }

// An option waits in pending until the next word decides its kind: "-a -b x" stores a as true and
// b as "x". A value starting with '-' therefore counts as a new option, and a word with no option
// pending, such as the program name, is ignored.
void CollectCommandLine(int argc, char** argv) {
    delete g_pCommandLine;
    g_pCommandLine = new KCPropertyMap;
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

int EngineMain(int argc, char** argv) {
    CollectCommandLine(argc, argv);
    return g_EngineHooks.FireForResult(KCHookId::AppEntry);
}

int EngineCreate(const std::string& title) {
    KCAppSettings* s = Settings();
    s->title = title;

    new KCInput;  // publishes g_pInput

    KCMainWindow* window = new KCMainWindow(s->width, s->height);  // publishes g_pMainWindow
    window->Create(title);
    s->desktopWidth = g_DesktopWidth;
    s->desktopHeight = g_DesktopHeight;

    // renderer
    new KCRender;  // publishes g_pRender
    g_pRender->Init(window->GetHandle(), 0.1f, 0.0f);
    g_pRender->SetMode(s->width, s->height, s->fullscreen, s->fitToDesktop);

    // The timer is given the address of frameStep, the value EngineRenderStep adds up.
    g_pFrameTimer = new KCFrameTimer(&g_EngineHooks.frameStep);
    g_pFrameTimer->Start();

    // sound system
    new KCSoundSystem;  // publishes g_pSoundSystem
    int soundResult = g_pSoundSystem->Init();
    if (soundResult != 1) {
        ShowMessageBox("Warning", "No sound device has been detected. The game will continue without audio.");
    }

    // resource manager
    g_pResourceManager = new KCResourceManager;

    // Both hooks are in place before Init fires, so its handler can already use them.
    g_EngineHooks.Register(KCHookId::ReleaseResource, &ReleaseResourceHook);
    g_EngineHooks.Register(KCHookId::Step, &EngineStep);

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
        // The update may have ended the run, in which case nothing more is drawn.
        if (!s->running) break;
        EngineRenderStep();
    }
    g_EngineHooks.Fire(KCHookId::LoopEnd);
}

// Answers 1 after a full pass and -109 when the engine is not running or stopped during the
// update.
int32_t EngineStep(std::intptr_t) {
    KCAppSettings* s = Settings();
    if (!s->running) return -109;
    EngineUpdateStep();
    if (!s->running) return -109;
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
    // Keys age after Update has seen them but before the pump, so what the pump brings in reaches
    // the next Update unaged.
    if (g_pInput) g_pInput->AgeKeys();
    PumpMessages();
}

void EngineRenderStep() {
    KCAppSettings* s = Settings();
    s->renderAccumulator += g_EngineHooks.frameStep.load();
    // A frame is due once its share of the second has passed: with a cap of 60 and 30 frames
    // counted, the next waits until 31/60, about 0.517 s. A cap of 0 means no limit.
    if (s->renderCap != 0 &&
        static_cast<float>(s->renderCount + 1) * (1.0f / static_cast<float>(s->renderCap)) > s->renderAccumulator)
        return;
    // A frame that cannot begin is not counted and gets neither Render nor EndFrame.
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
    // Read directly, since Settings() would call EngineInitSettings when there are none.
    KCAppSettings* s = g_pAppSettings;
    // The sound thread only stops between its passes, never inside the lock.
    if (s && s->soundThread) {
        // If Stop fails, soundThread stays set, and that is what spares the sound system further
        // down.
        if (s->soundThread->Stop(-113)) {
            KCThread::Remove(s->soundThread);
            s->soundThread = nullptr;
        }
    }
    delete g_pInput;  // clears g_pInput
    g_pInput = nullptr;

    // renderer
    delete g_pRender;  // clears g_pRender
    g_pRender = nullptr;

    delete g_pMainWindow;  // clears g_pMainWindow
    g_pMainWindow = nullptr;

    delete g_pFrameTimer;
    g_pFrameTimer = nullptr;

    // sound system (kept when its thread could not be stopped: it may still use it)
    if (!s || !s->soundThread) {
        delete g_pSoundSystem;  // clears g_pSoundSystem
        g_pSoundSystem = nullptr;
    }

    // resource manager
    delete g_pResourceManager;
    g_pResourceManager = nullptr;

    delete g_pCommandLine;
    g_pCommandLine = nullptr;

    g_EngineHooks.Release(KCHookId::ReleaseResource);
    g_EngineHooks.Release(KCHookId::Step);
    return 1;
}

int32_t ReleaseResourceHook(std::intptr_t data) {
    // resource manager
    return ReleaseResourceData(reinterpret_cast<void*>(data));
}
