#pragma once
// gcLoaderScreen: what the player sees while the game builds itself. The
// main thread draws a background, a logo, a looping animation and splash
// pictures that fade one after another over a solid back colour; a second
// thread meanwhile runs the game's two loading steps (set-up, then screen
// preparation). When the work is done and every splash has been shown, the
// screen opens "Fade_Transition", waits until it is fully shown, starts
// hiding it and reports itself finished.
//
// Threads. The loader thread only parses, decodes and builds (documents,
// texture records, windows it creates but never opens). Anything that needs
// SDL, OpenGL, the cursor, the display mode or a message box is handed to
// the main thread with gcRunOnMainThread and runs at the main thread's next
// frame. The progress and the "ended" flag are atomics. The thread is joined
// before the screen goes: own the screen through KCLoaderPtr (KCMakeLoader).
//
// The screen's pictures are resources of the Resources folder (names the
// resource manager resolves), never paths from data.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/runtime/Loader.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Sprite.h"
#include "engine/resources/ResourceRef.h"
#include "engine/tasks/Task.h"
#include "game/gameplay/WindowNames.h"

class KCTexture;
class KCWindowManager;

class gcLoaderScreen : public KEL::KC_LOADER {
public:
    static constexpr const char* kFile = "data/share/main/other screen_loading.xml";
    static constexpr const char* kTransition = gcWindowName::FadeTransition;

    // One loading step of the game; false = loading failed.
    using Step = std::function<bool()>;

    KEL::G_SPRITE background;
    KEL::G_SPRITE logo;
    KEL::G_ANIMATION animation;
    float fadeTime = 0.2f;
    float timePerSplash = 2.0f;
    KEL::G_SPRITE backSprite;  // canvas-sized, textured with the back colour when the file gives one
    struct Splash {
        std::unique_ptr<KCQuad> quad;
        KCTextureRef texture;  // dropped with the screen
    };
    std::vector<Splash> splashes;
    bool transitionDone = false;
    int32_t splashIndex = 0;
    float splashTimer = 0.0f;
    KEL::KCBotList fadeTasks;
    // Set by the loader thread after its last step (and after progress 100).
    std::atomic<bool> ended{false};

    // Reads the loading-screen file (missing or broken: an empty screen).
    // windows: the manager that holds "Fade_Transition" (may be null);
    // setup and prepareScreens run on the loader thread, in that order.
    gcLoaderScreen(KCWindowManager* windows, Step setup, Step prepareScreens);
    ~gcLoaderScreen() override;

    // Starts the loader thread and the animation.
    void Start() override;
    // The work and the splashes are over and the transition has been fully
    // shown. Opens the transition when it is due (main thread), so it is not
    // a pure query; the const form only reads.
    bool CheckFinished();
    bool IsFinished() const override { return transitionDone || m_noTransition; }
    void Draw() override;
    void Update() override;

    // The three sprites' textures (main thread, before Start and after the end).
    void LoadResources();
    void ReleaseResources();

    // Starts the fade of the current splash; false when there is none.
    bool FadeOutSplash();
    // A press while loading: the current splash fades at once, the next one
    // starts counting from 0.
    void SkipSplash();
    void OnTransitionShown();

    std::size_t SplashCount() const { return splashes.size(); }
    bool AllSplashesShown() const { return splashIndex >= static_cast<int32_t>(splashes.size()); }
    KCWindowManager* Windows() const { return m_windows; }

private:
    friend int32_t GameLoadThread(KEL::KC_LOADER* loader);
    void ReadFile();

    KCWindowManager* m_windows = nullptr;
    Step m_setup;
    Step m_prepareScreens;
    KCTexture* m_backTexture = nullptr;  // made here, destroyed with the screen
    bool m_noTransition = false;
};

// The loader thread's work: progress 10, set-up, progress 40, screen
// preparation, progress 100 whatever happened. 1, or -112 when a step failed.
int32_t GameLoadThread(KEL::KC_LOADER* loader);

// Work for the main thread. Called on the main thread (or before one was
// named) the job runs at once; on another thread it waits in a queue that
// the main thread empties at its next frame, in the order given.
void gcRunOnMainThread(std::function<void()> job);
// Main thread: runs the queued jobs (also those queued while running).
void gcRunMainThreadJobs();

// Names the calling thread as the main thread.
void gcSetMainThread();
bool gcOnMainThread();
