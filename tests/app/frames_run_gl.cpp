// What the real game presents, under the driver: a screen at rest is not
// drawn or presented again, and whatever changes it (the pointer, a texture
// written, the window exposed, an animation) is. The canvas and the pointer
// follow the window the system really gives: full screen asked where no
// window manager grants it, and a window of another size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine/Engine.h"
#include "engine/core/Globals.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/FrameCache.h"
#include "engine/platform/render/Image.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#include "tests/driver/ReferenceImage.h"

// Last: SDL_syswm.h and Xlib define macros (None, Bool, Status) that clash with other headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

class FramesRun : public KCGameFixture {
protected:
    // Frames the window has been presented so far (main thread).
    static long long Presented() {
        auto* cache = g_pRender ? dynamic_cast<KCFrameCache*>(g_pRender->Device()) : nullptr;
        return cache ? cache->PresentedFrames() : -1;
    }
    static long long Presents(KCGameDriver& d) {
        long long n = -1;
        d.OnMain([&n] { n = Presented(); });
        return n;
    }
    // The X window's own size, as the server has it.
    static bool RealSize(int& width, int& height) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        XWindowAttributes attributes{};
        auto* window = static_cast<SDL_Window*>(g_pMainWindow->GetHandle());
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
            !XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
            return false;
        width = attributes.width;
        height = attributes.height;
        return true;
    }
    static void PushWindowEvent(uint8_t event) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = g_pMainWindow->GetWindowId();
        ev.window.event = event;
        SDL_PushEvent(&ev);
    }
    // Clicks the title's options button at its canvas point moved by dx and
    // waits for the options screen; then closes it again.
    static bool OptionsOpenFrom(KCGameDriver& d, float dx) {
        float x = 0, y = 0;
        bool found = false;
        d.OnMain([&] { found = KCGameDriver::WidgetCentre(gcWindowName::Title, 2, x, y); });
        if (!found) return false;
        d.PointAndClick(x + dx, y);
        const bool shown = d.WaitShown(gcWindowName::Options);
        d.OnMain([] {
            if (KCWindow* w = KCGameDriver::FindShown(gcWindowName::Options)) w->Hide(KCShowMode::Immediate);
        });
        d.WaitHidden(gcWindowName::Options);
        return shown;
    }
};

}  // namespace

TEST_F(FramesRun, AScreenAtRestIsNotPresentedAgainAndEveryChangeIs) {
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToTitle(d));
        d.Frames(60);
        const long long rest = Presents(d);
        ASSERT_GE(rest, 1);
        d.Frames(120);
        EXPECT_EQ(Presents(d), rest) << "frames of a screen at rest were presented again";

        const struct Change {
            const char* what;
            std::function<void()> make;
        } changes[] = {
            {"the pointer moved (the game's cursor)", [&] { d.MoveTo(300, 300); }},
            {"the cursor's picture was written", [&] {
                 d.OnMain([] {
                     KEL::G_SPRITE* cursor = gcTheGame()->Cursor().Sprite();
                     KCTexture* t = cursor ? cursor->mesh.texture : nullptr;
                     if (t) t->SetPixel(t->width / 2, t->height / 2, ~t->GetPixel(t->width / 2, t->height / 2));
                 });
             }},
            {"the window was exposed", [&] { d.OnMain([] { PushWindowEvent(SDL_WINDOWEVENT_EXPOSED); }); }},
        };
        for (const Change& c : changes) {
            const long long before = Presents(d);
            c.make();
            d.Frames(2);
            const long long after = Presents(d);
            EXPECT_GE(after - before, 1) << c.what << " and was not drawn";
            d.Frames(30);
            EXPECT_EQ(Presents(d), after) << "after " << c.what << " the screen came to rest again";
        }

        // An animation: a window opening is drawn step by step.
        const long long before = Presents(d);
        const int first = d.FrameCount();
        d.OnMain([] { KCGameDriver::Windows()->Open(gcWindowName::Options); });
        ASSERT_TRUE(d.WaitShown(gcWindowName::Options));
        const int frames = d.FrameCount() - first;
        EXPECT_GE(frames, 5);
        EXPECT_GE(Presents(d) - before, frames - 2) << "steps of the opening were not drawn";
    });
    EXPECT_EQ(result, 100500);
}

TEST_F(FramesRun, TheCanvasAndThePointerFollowTheWindowTheSystemGives) {
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToTitle(d));
        d.Frames(30);
        ASSERT_TRUE(Shot(d, "windowed"));

        // Full screen asked; no window manager grants it here, so the window
        // keeps its size: the picture must fill it as it is, not be laid
        // out for the desktop and squeezed into it.
        int realW = 0, realH = 0, backW = 0, backH = 0;
        KCLetterbox box;
        d.OnMain([] { EngineSetFullscreen(true); });
        d.Frames(10);
        d.OnMain([&] {
            ASSERT_TRUE(RealSize(realW, realH));
            backW = g_pRender->BackBufferWidth();
            backH = g_pRender->BackBufferHeight();
            box = g_pMainWindow->Letterbox();
        });
        EXPECT_EQ(backW, realW);
        EXPECT_EQ(backH, realH);
        const KCLetterbox expected = KCLetterbox::Compute(realW, realH, 1024, 768);
        EXPECT_FLOAT_EQ(box.scale, expected.scale);
        EXPECT_FLOAT_EQ(box.offsetX, expected.offsetX);
        ASSERT_TRUE(Shot(d, "fullscreen_refused"));
        if (realW == 1024 && realH == 768) {
            EXPECT_LT(kcref::DifferingShare((shots / "fullscreen_refused.png").string(),
                                            (shots / "windowed.png").string(), 2),
                      0.001);
            EXPECT_TRUE(OptionsOpenFrom(d, 0)) << "a click on the options button did not land on it";
        }

        // A window wider than the canvas: the canvas in the middle, bars
        // beside it, the pointer mapped back onto it.
        d.OnMain([] {
            EngineSetFullscreen(false);
            SDL_SetWindowSize(static_cast<SDL_Window*>(g_pMainWindow->GetHandle()), 1280, 768);
        });
        ASSERT_TRUE(d.WaitFor([] { return g_pRender->BackBufferWidth() == 1280; }));
        d.Frames(5);
        d.OnMain([&] {
            ASSERT_TRUE(RealSize(realW, realH));
            box = g_pMainWindow->Letterbox();
        });
        ASSERT_EQ(realW, 1280);
        // The pointer where it was for the windowed picture.
        d.MoveTo(100 + 128, 100);
        d.Frames(30);
        EXPECT_FLOAT_EQ(box.scale, 1.0f);
        EXPECT_FLOAT_EQ(box.offsetX, 128.0f);
        ASSERT_TRUE(Shot(d, "wide"));
        KCImage wide, windowed;
        ASSERT_TRUE(DecodeImageFile((shots / "wide.png").string(), wide));
        ASSERT_TRUE(DecodeImageFile((shots / "windowed.png").string(), windowed));
        ASSERT_EQ(wide.width, 1280);
        ASSERT_EQ(wide.height, 768);
        int differing = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int a = wide.rgba[(static_cast<size_t>(y) * 1280 + 128 + x) * 4 + c];
                    const int b = windowed.rgba[(static_cast<size_t>(y) * 1024 + x) * 4 + c];
                    if (a - b > 2 || b - a > 2) {
                        ++differing;
                        break;
                    }
                }
        EXPECT_LT(differing, 1024 * 768 / 1000) << "the canvas is not drawn 1:1 in the middle of the window";
        // The bars beside the canvas show no canvas.
        const uint8_t* left = &wide.rgba[(384u * 1280u + 10u) * 4u];
        const uint8_t* right = &wide.rgba[(384u * 1280u + 1270u) * 4u];
        EXPECT_EQ(std::string(left, left + 3), std::string(right, right + 3));
        EXPECT_TRUE(OptionsOpenFrom(d, 128)) << "a click beside the bar did not land on the options button";
    });
    EXPECT_EQ(result, 100500);
}
