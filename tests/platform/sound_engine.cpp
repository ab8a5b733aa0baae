// The sound system inside engine creation, the frame loop and shutdown:
// without a device the warning is reported and the engine runs on; with the
// null device the loop's sound thread streams a chunked sound to its end.
#include "tests/platform/dummy_video.h"

#include "engine/runtime/AppSettings.h"
#include "engine/core/Callback.h"
#include "engine/engine/Engine.h"
#include "engine/core/Hooks.h"
#include "engine/platform/Render.h"
#include "engine/platform/Thread.h"
#include "tests/platform/sound_support.h"

namespace {

int g_updates = 0;
KCSound* g_watched = nullptr;
bool g_threadSeen = false;

// Ends the loop once the watched sound has ended (or after about 3 s).
int32_t OnUpdate(std::intptr_t) {
    ++g_updates;
    KCThread* thread = g_pAppSettings->soundThread;
    g_threadSeen = g_threadSeen || (thread && thread->IsRunning());
    const bool ended = !g_watched || !g_watched->IsMarkedPlaying();
    if ((ended && g_updates >= 5) || g_updates > 300) g_pAppSettings->running = false;
    return 1;
}

class SoundEngine : public ::testing::Test {
protected:
    void Run(std::vector<unsigned char>& image, const char* driver, const std::string& expectedWarning) {
        UseSoundDriver(driver);
        EngineInitSettings();
        g_pAppSettings->headless = true;  // no window: the dummy video driver has none
        g_pAppSettings->renderCap = 0;
        g_pAppSettings->updateCap = 100;
        testing::internal::CaptureStderr();
        EngineCreate("");
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(expectedWarning.empty(), errors.find("No sound device") == std::string::npos) << errors;
        if (!expectedWarning.empty()) {
            EXPECT_NE(std::string::npos, errors.find(expectedWarning)) << errors;
        }
        ASSERT_NE(nullptr, g_pSoundSystem);
        if (!g_pRender) {
            new KCRender;
            g_pRender->Init(nullptr, 0.1f, 0.0f);
        }

        g_watched = g_pSoundSystem->CreateSound(image.data(), static_cast<int>(image.size()), 1, false);
        ASSERT_NE(nullptr, g_watched);
        g_watched->Play();
        KCCallback update(&OnUpdate);
        KCCallback* saved = g_EngineHooks.Set(KCHookId::Update, &update);
        EngineRun();
        g_EngineHooks.Set(KCHookId::Update, saved);
        EXPECT_TRUE(g_threadSeen);
        EXPECT_FALSE(g_watched->HasSource());
        g_watched = nullptr;

        EXPECT_EQ(1, EngineShutdown());
        EXPECT_EQ(nullptr, g_pSoundSystem);
        EXPECT_EQ(nullptr, g_pAppSettings->soundThread);
        EXPECT_TRUE(KCThread::List().empty());
        delete g_pRender;
        g_pRender = nullptr;
    }
};

TEST_F(SoundEngine, WithoutADeviceTheWarningShowsAndTheGameRunsSilent) {
    std::vector<unsigned char> image = EncodeTone(Tone(1, 22050, 4000));
    Run(image, "none",
        "Warning: No sound device has been detected. The game will continue without audio.");
    EXPECT_GE(g_updates, 5);
}

TEST_F(SoundEngine, TheLoopsSoundThreadStreamsToTheEnd) {
    // Three chunks of stereo: the thread refills and then ends the sound.
    std::vector<unsigned char> image = EncodeTone(Tone(2, 44100, 30000));
    Run(image, "null", "");
    EXPECT_LT(g_updates, 300) << "the sound did not end while the loop ran";
}

}  // namespace
