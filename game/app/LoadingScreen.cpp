/*
 * Shows a background, a logo, an animation and a chain of splashes while a loader thread runs the
 * setup and prepare steps. GameLoadThread publishes its state through the atomics progress and
 * ended; Update and Draw advance the splashes meanwhile. CheckFinished waits for full progress and
 * the last splash, then opens a transition window whose onShown handler sets transitionDone. The
 * job queue lets other threads hand work to the main one, which has to call gcRunMainThreadJobs
 * for it to run.
 */
#include "game/app/LoadingScreen.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include <pugixml.hpp>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/platform/Render.h"
#include "engine/resources/ResourceManager.h"
#include "engine/tasks/Tweens.h"
#include "engine/windows/WindowManager.h"

namespace {

// Guards g_jobs, which other threads fill while the main thread empties it.
std::mutex g_jobLock;
std::deque<std::function<void()>> g_jobs;
// The thread that runs the hooks; no thread's id until a run says it.
std::atomic<std::thread::id> g_mainThread{std::thread::id()};

float CanvasWidth() { return g_pAppSettings ? static_cast<float>(g_pAppSettings->width) : 1024.0f; }
float CanvasHeight() { return g_pAppSettings ? static_cast<float>(g_pAppSettings->height) : 768.0f; }

}  // namespace

void gcSetMainThread() {
    g_mainThread.store(std::this_thread::get_id());
}

// Until gcSetMainThread has been called this is true on every thread, and jobs then run at once
// wherever they are posted. The main thread must therefore be set before a loader thread posts
// work meant for it.
bool gcOnMainThread() {
    const std::thread::id main = g_mainThread.load();
    return main == std::thread::id() || std::this_thread::get_id() == main;
}

void gcRunOnMainThread(std::function<void()> job) {
    if (!job) return;
    if (gcOnMainThread()) {
        job();
        return;
    }
    // The caller gets control back before the job has run, so whatever the job refers to must
    // still exist when the main thread reaches it.
    std::lock_guard<std::mutex> hold(g_jobLock);
    g_jobs.push_back(std::move(job));
}

// Runs jobs in the order they were posted until the queue is empty, including those added while it
// works. The lock covers only taking a job out, so other threads can post while one runs.
void gcRunMainThreadJobs() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> hold(g_jobLock);
            if (g_jobs.empty()) return;
            job = std::move(g_jobs.front());
            g_jobs.pop_front();
        }
        job();
    }
}

gcLoaderScreen::gcLoaderScreen(KCWindowManager* windows, Step setup, Step prepareScreens)
    : m_windows(windows), m_setup(std::move(setup)), m_prepareScreens(std::move(prepareScreens)) {
    threadFunction = &GameLoadThread;
    ReadFile();
}

void gcLoaderScreen::ReadFile() {
    KCDocumentRef doc = ResourceDocument(kFile);
    if (!doc) return;
    const pugi::xml_node root = doc->document_element();
    if (pugi::xml_node n = root.child("background")) background.LoadXml(n);
    if (pugi::xml_node n = root.child("logo")) logo.LoadXml(n);
    if (pugi::xml_node n = root.child("animation")) animation.LoadXml(n);

    const pugi::xml_node list = root.child("splashes");
    // Each setting changes only when its attribute is present; without a "splashes" element the
    // node is null, and both the attributes and the loop below come up empty.
    if (pugi::xml_attribute a = list.attribute("time_per_splash")) timePerSplash = a.as_float();
    if (pugi::xml_attribute a = list.attribute("time_fade")) fadeTime = a.as_float();
    if (pugi::xml_attribute a = list.attribute("back_color")) {
        KEL::KS_COLOR colour(0xFFFFFFFFu);
        colour.Parse(a.value());
        // A tiny texture is enough: it holds a single colour and the sprite is stretched to the
        // canvas.
        if (g_pRender) m_backTexture = g_pRender->CreateTexture(2, 2);
        if (m_backTexture) {
            m_backTexture->Fill(colour.ToARGB());
            backSprite.SetTexture(m_backTexture);
            backSprite.SetSize(CanvasWidth(), CanvasHeight());
            backSprite.ApplyHotSpot();
            if (KEL::KS_TRANSFORM3* t = backSprite.Transform())
                t->position = KEL::KS_VECTOR3(CanvasWidth() / 2, CanvasHeight() / 2, 0.0f);
        }
    }
    for (pugi::xml_node child : list.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string file = child.child("FILE").text().get();
        if (file.empty()) continue;
        // A resource name: the manager resolves it inside the Resources
        // folder, so no name from data becomes a path of its own. A splash
        // that is not there is passed over without a word.
        if (!g_pResourceManager || !g_pResourceManager->Get(file)) continue;
        KCTextureRef texture = ResourceTexture(file);
        if (!texture) continue;
        Splash splash;
        splash.quad = std::make_unique<KCQuad>();
        splash.quad->SetTexture(texture.get(), nullptr);
        // The quad was given only a raw pointer, so the splash keeps the reference that holds the
        // texture for as long as the quad draws it.
        splash.texture = std::move(texture);
        if (pugi::xml_node pos = child.child("POS")) {
            KEL::KS_VECTOR2 p;
            p.Parse(pos.text().get());
            splash.quad->transform->position = KEL::KS_VECTOR3(p.x, p.y, 0.0f);
        }
        // The element's presence alone decides; its content is not read.
        if (child.child("HOT_SPOT")) splash.quad->SetHotSpot(0.0f, 0.0f, 4);
        splashes.push_back(std::move(splash));
    }
}

gcLoaderScreen::~gcLoaderScreen() {
    // The work reads this screen's members: it must be over before they go.
    Finish();
    if (m_backTexture && g_pRender) {
        // The sprite is moved to the default texture first, so it does not point at the one
        // destroyed next.
        backSprite.SetTexture(g_pRender->GetDefaultTexture());
        g_pRender->DestroyTexture(m_backTexture);
    }
    for (Splash& splash : splashes) {
        // The quad goes before the texture it points to.
        splash.quad.reset();
        splash.texture.Reset();
    }
    splashes.clear();
    fadeTasks.Clear();
}

void gcLoaderScreen::LoadResources() {
    background.LoadResources();
    logo.LoadResources();
    animation.LoadResources();
}

void gcLoaderScreen::ReleaseResources() {
    background.ReleaseResources();
    logo.ReleaseResources();
    animation.ReleaseResources();
    // What only this screen drew (its logo, its spinner) goes now: nothing
    // else would collect it before some window closes, and a level played
    // meanwhile would hold it on top of its own pictures.
    if (g_pResourceManager) g_pResourceManager->CollectGarbage();
}

void gcLoaderScreen::Start() {
    KC_LOADER::Start();
    animation.playing = true;
    animation.step = 1;
    animation.startDelay = 0.0f;
    // With 12 frames this picks frame 11, or frame 0 when reverese is set.
    animation.frame = animation.reverese ? 0 : animation.frameCount - 1;
    animation.SetFrame(animation.frame);
}

int32_t GameLoadThread(KEL::KC_LOADER* loader) {
    auto* screen = static_cast<gcLoaderScreen*>(loader);
    screen->progress.store(10);
    // A step that was not given counts as done, and a failed setup skips the screens. Progress
    // still reaches 100 and ended is still set after a failure, so waiting on them does not hang;
    // only the return value tells the two outcomes apart.
    bool ok = !screen->m_setup || screen->m_setup();
    if (ok) {
        screen->progress.store(40);
        ok = !screen->m_prepareScreens || screen->m_prepareScreens();
    }
    screen->progress.store(100);
    screen->ended.store(true);
    return ok ? 1 : KEL::kResultLoadFailed;
}

void gcLoaderScreen::Update() {
    animation.Advance();
    fadeTasks.Tick();
    if (!AllSplashesShown()) {
        splashTimer += g_EngineHooks.frameStep.load();
        // With timePerSplash at 2 and frames of 0.5 s, the fourth Update moves on. The fade must
        // start before the index grows, since FadeOutSplash works on the current splash. Time
        // beyond the limit is dropped, not carried over to the next splash.
        if (splashTimer >= timePerSplash) {
            splashTimer = 0.0f;
            FadeOutSplash();
            ++splashIndex;
        }
    } else if (m_windows) {
        m_windows->Update();
    }
}

bool gcLoaderScreen::FadeOutSplash() {
    if (splashIndex < 0 || splashIndex >= static_cast<int32_t>(splashes.size())) return false;
    // The target colour has alpha 0, the value at which Draw skips the splash. The task keeps the
    // quad's address, which stays valid when the vector moves its splashes because each quad is
    // allocated on its own.
    fadeTasks.Add(new KEL::KC_BOT_COLOR(fadeTime, splashes[splashIndex].quad.get(), 0x00FFFFFFu));
    return true;
}

void gcLoaderScreen::SkipSplash() {
    splashTimer = 0.0f;
    FadeOutSplash();
    // The index stops once all splashes are shown, so further skips change nothing but the timer.
    if (!AllSplashesShown()) ++splashIndex;
}

void gcLoaderScreen::Draw() {
    // The windows are drawn first, so the loading picture and a last splash still fading lie over
    // them.
    if (AllSplashesShown() && m_windows) m_windows->Render();
    background.Draw();
    logo.Draw();
    animation.Draw();
    // Drawn from last to first, so an earlier splash covers the later ones and uncovers the next
    // as it fades.
    for (auto it = splashes.rbegin(); it != splashes.rend(); ++it) {
        KCQuad& quad = *it->quad;
        if (quad.vertexCount <= 0) continue;
        const uint32_t alpha = quad.vertices[0].color & 0xFF000000u;
        // A splash that has faded out (and its back colour with it) shows
        // nothing: drawing two canvas-sized transparent quads would only
        // cost fill time while the loader thread needs the processor.
        if (alpha == 0) continue;
        if (m_backTexture && backSprite.mesh.vertexCount > 0) {
            // The back sprite takes the splash's alpha but keeps its own colour: alpha 0x80 over a
            // colour of 0x102030 gives 0x80102030, so both fade together.
            const uint32_t rgb = backSprite.mesh.vertices[0].color & 0x00FFFFFFu;
            backSprite.SetColor(alpha | rgb);
            backSprite.Draw();
        }
        quad.Draw();
    }
}

bool gcLoaderScreen::CheckFinished() {
    if (progress.load() > 99 && AllSplashesShown() && !transitionDone && !m_noTransition) {
        KCWindow* fade = m_windows ? m_windows->Open(kTransition, KCShowMode::Animated) : nullptr;
        if (!fade) {
            // A transition that cannot be opened is not tried again: loading counts as finished
            // now, and later calls go straight to IsFinished.
            m_noTransition = true;
            return true;
        }
        fade->onShown.Bind<&gcLoaderScreen::OnTransitionShown>(this);
    }
    return IsFinished();
}

void gcLoaderScreen::OnTransitionShown() {
    // Set even when the window is no longer found, so that CheckFinished stops opening it.
    transitionDone = true;
    KCWindow* fade = m_windows ? m_windows->FindShown(kTransition) : nullptr;
    if (fade) {
        fade->Hide(KCShowMode::Animated);
        // Unbound so that showing this window again later does not call back into this screen.
        fade->onShown.Reset();
    }
}
