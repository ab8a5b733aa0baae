// The loading screen: its file, the splash schedule and the press that
// skips one, the back colour, the loader thread's two steps and result,
// work handed to the main thread, and the hand-over through
// "Fade_Transition".
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Hooks.h"
#include "engine/platform/render/Texture.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/LoadingScreen.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace {

std::string ScreenFile(const std::string& splashes, const std::string& attributes) {
    return "<loading><background TEXTURE=\"bg.png\"/><splashes " + attributes + ">" + splashes + "</splashes></loading>";
}

std::string Splash(const std::string& file, bool centred = true) {
    return "<splash><FILE>" + file + "</FILE><POS>512 384</POS>" + (centred ? "<HOT_SPOT/>" : "") + "</splash>";
}

class LoadingScreenTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        gfxtest::WritePngResource("bg.png", 8, 8, 0xFFFFFFFFu);
        gfxtest::WritePngResource("pics/one.png", 64, 32, 0xFFFF0000u);
        gfxtest::WritePngResource("pics/two.png", 64, 32, 0xFF00FF00u);
        gfxtest::WritePngResource("pics/three.png", 64, 32, 0xFF0000FFu);
        gfxtest::WritePngResource("outside.png", 4, 4, 0xFF000000u);
        g_EngineHooks.frameStep.store(0.125f);  // exact in binary: 16 frames are 2 s
        gcSetMainThread();
    }
    void TearDown() override {
        g_EngineHooks.frameStep.store(0.0f);
        GraphicsTest::TearDown();
    }
    void WriteScreen(const std::string& xml) {
        gfxtest::WriteResource("data/share/main/other/screen_loading.xml", xml);
        KCResourceManager::Mount("data/share/main/other");
        KCResourceManager::Mount("pics");
        MountMain();
    }
    KEL::KCLoaderPtr<gcLoaderScreen> Make(KCWindowManager* windows = nullptr, gcLoaderScreen::Step setup = nullptr,
                                          gcLoaderScreen::Step prepare = nullptr) {
        return KEL::KCMakeLoader<gcLoaderScreen>(windows, std::move(setup), std::move(prepare));
    }
};

TEST_F(LoadingScreenTest, SplashesFadeOnScheduleAndAPressSkipsOne) {
    WriteScreen(ScreenFile(Splash("pics one.png") + Splash("pics two.png") + Splash("pics three.png"),
                           "time_per_splash=\"2.0\" time_fade=\"0.2\""));
    auto screen = Make();
    ASSERT_EQ(screen->SplashCount(), 3u);
    // Each splash starts fading 2 s after the previous switch.
    std::vector<int> switches;
    for (int frame = 1; frame <= 60 && switches.size() < 3; ++frame) {
        const int32_t before = screen->splashIndex;
        screen->Update();
        if (screen->splashIndex != before) switches.push_back(frame);
    }
    EXPECT_EQ(switches, (std::vector<int>{16, 32, 48}));
    EXPECT_EQ(screen->fadeTasks.Size(), 1u);  // the last fade is still running (0.2 s)
    for (int i = 0; i < 2; ++i) screen->Update();
    EXPECT_EQ(screen->splashes[0].quad->vertices[0].color >> 24, 0u);  // faded out

    // A press during the first splash fades it at once; the second counts from 0.
    auto again = Make();
    for (int i = 0; i < 5; ++i) again->Update();
    again->SkipSplash();
    EXPECT_EQ(again->splashIndex, 1);
    EXPECT_EQ(again->splashTimer, 0.0f);
    for (int i = 0; i < 15; ++i) again->Update();
    EXPECT_EQ(again->splashIndex, 1);
    again->Update();
    EXPECT_EQ(again->splashIndex, 2);
    // Presses after the last splash change nothing.
    again->SkipSplash();
    again->SkipSplash();
    EXPECT_EQ(again->splashIndex, 3);
}

TEST_F(LoadingScreenTest, ReadsPicturesAsResourcesAndTheBackColour) {
    struct Case {
        const char* backColour;
        uint32_t expected;
    } cases[] = {
        {"255 52 64 96", 0xFF344060u},
        {"52 64 96", 0xFFFFFFFFu},  // fewer than four numbers: opaque white
    };
    for (const Case& c : cases) {
        WriteScreen(ScreenFile(Splash("pics one.png") + Splash("pics missing.png") + Splash("../outside.png") +
                                   Splash("/etc/hostname") + Splash("pics two.png", false),
                               std::string("back_color=\"") + c.backColour + "\""));
        auto screen = Make();
        // Only names the resource manager resolves become splashes.
        ASSERT_EQ(screen->SplashCount(), 2u) << c.backColour;
        ASSERT_NE(screen->backSprite.Texture(), nullptr);
        const std::vector<uint8_t>& px = screen->backSprite.Texture()->Pixels();
        ASSERT_GE(px.size(), 4u);
        const uint32_t argb = uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
        EXPECT_EQ(argb, c.expected) << c.backColour;
        EXPECT_EQ(screen->backSprite.mesh.Width(), 1024.0f);
        // Centred splashes sit on their position; the other keeps the quad's own hot spot.
        const KEL::KS_TRANSFORM3& centred = *screen->splashes[0].quad->transform;
        EXPECT_EQ(centred.pivot.x, 32.0f);
        EXPECT_EQ(centred.position.x, 512.0f);
        EXPECT_EQ(screen->splashes[1].quad->transform->pivot.x, 0.0f);
        // Drawing: the back colour follows the splash's alpha.
        screen->Draw();
        EXPECT_FALSE(TakeDraws().empty());
        screen.reset();
        g_pResourceManager->CollectGarbage();
    }
    // A missing file leaves an empty screen that still finishes.
    gfxtest::WriteResource("data/share/main/other/screen_loading.xml", "<broken");
    auto empty = Make();
    EXPECT_EQ(empty->SplashCount(), 0u);
    empty->Start();
    empty->WaitForWork();
    EXPECT_TRUE(empty->CheckFinished());  // no splashes and no "Fade_Transition"
}

// The shipped screen: once it lets go, the pictures only it drew are freed
// at once, while the paper the first screen also holds stays loaded.
TEST_F(LoadingScreenTest, ReleasingFreesWhatOnlyTheScreenDrew) {
    const std::string shipped = VANTOR_SOURCE_DIR "/Resources/data/share/main/";
    std::filesystem::create_directories(gfxtest::ResourcesDir() + "data/share/main/loading");
    for (const char* f : {"loading/loading_background.png", "loading/loading_logo.png", "loading/loading_spinner.png"})
        std::filesystem::copy_file(shipped + f, gfxtest::ResourcesDir() + "data/share/main/" + f,
                                   std::filesystem::copy_options::overwrite_existing);
    KCResourceManager::Mount("data/share/main/loading");
    std::ifstream file(shipped + "other/screen_loading.xml");
    WriteScreen(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    auto screen = Make();
    screen->LoadResources();
    KCTexture* paper = g_pResourceManager->AcquireTexture("loading_background.png");
    ASSERT_NE(paper, nullptr);
    for (const char* f : {"loading_background.png", "loading_logo.png", "loading_spinner.png"}) {
        ASSERT_NE(Record(f), nullptr) << f;
        EXPECT_TRUE(Record(f)->loaded) << f;
    }
    screen->ReleaseResources();
    EXPECT_TRUE(Record("loading_background.png")->loaded);
    EXPECT_FALSE(Record("loading_logo.png")->loaded);
    EXPECT_FALSE(Record("loading_spinner.png")->loaded);
    g_pResourceManager->ReleaseTexture(paper);
}

TEST_F(LoadingScreenTest, TheLoaderThreadRunsBothStepsAndHandsWorkToTheMainThread) {
    WriteScreen(ScreenFile("", ""));
    struct Case {
        bool setupOk;
        bool prepareOk;
        int32_t exitCode;
        int prepares;
    } cases[] = {{true, true, 1, 1}, {false, true, -112, 0}, {true, false, -112, 1}};
    for (const Case& c : cases) {
        std::atomic<int> prepares{0};
        std::atomic<bool> onLoader{false};
        std::atomic<int> progressAtPrepare{0};
        bool ranOnMain = false;
        gcLoaderScreen* raw = nullptr;
        auto screen = Make(
            nullptr,
            [&] {
                onLoader = !gcOnMainThread();
                // Something SDL must do (the cursor, a message box) waits for the main thread.
                gcRunOnMainThread([&] { ranOnMain = gcOnMainThread(); });
                return c.setupOk;
            },
            [&] {
                ++prepares;
                progressAtPrepare = raw->progress.load();
                return c.prepareOk;
            });
        raw = screen.get();
        screen->Start();
        screen->WaitForWork();
        EXPECT_TRUE(onLoader);
        EXPECT_TRUE(screen->ended.load());
        EXPECT_EQ(screen->progress.load(), 100);
        EXPECT_EQ(screen->ExitCode(), c.exitCode);
        EXPECT_EQ(prepares.load(), c.prepares);
        if (c.prepares) {
            EXPECT_EQ(progressAtPrepare.load(), 40);
        }
        EXPECT_FALSE(ranOnMain);  // not before the main thread's frame
        gcRunMainThreadJobs();
        EXPECT_TRUE(ranOnMain);
    }
}

TEST_F(LoadingScreenTest, HandsOverWhenTheTransitionHasBeenFullyShown) {
    WriteScreen(ScreenFile("", ""));
    const WindowCreatorMap types;
    KCWindowManager windows(nullptr, &types);
    pugi::xml_document fade;
    ASSERT_TRUE(fade.load_string("<window _type=\"G_WINDOW_SIMPLE\" _name=\"Fade_Transition\" _typeOpen=\"SH_FADE\" "
                                 "_typeClose=\"SH_FADE\" _timeShow=\"0.5\" _modal=\"1\" layer=\"100\"><GUI/></window>"));
    ASSERT_NE(windows.CreateFromDocument(fade, "fade.xml"), nullptr);
    auto screen = Make(&windows);
    EXPECT_FALSE(screen->CheckFinished());  // the work has not run
    screen->Start();
    screen->WaitForWork();
    EXPECT_FALSE(screen->CheckFinished());  // the transition opens now
    KCWindow* w = windows.FindShown("Fade_Transition");
    ASSERT_NE(w, nullptr);
    int frames = 0;
    while (!screen->CheckFinished() && frames < 100) {
        screen->Update();
        ++frames;
    }
    EXPECT_TRUE(screen->transitionDone);
    EXPECT_GE(frames, 4);  // 0.5 s of 0.125 s frames
    EXPECT_TRUE(w->Hiding());
    EXPECT_FALSE(w->onShown);
}

}  // namespace
