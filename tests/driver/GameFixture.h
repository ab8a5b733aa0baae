#pragma once
// The set-up every whole-game test shares: the game's data copied into the
// test's own folder (the game reads ./Resources, so nothing a run does
// reaches the sources), a fresh user folder (XDG_DATA_HOME) for profiles and
// settings, a shots folder for screenshots, and the steps a script repeats.
// A test that needs more data calls KCGameFixture::SetUp() first in its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/windows/WindowManager.h"
#include "tests/driver/GameDriver.h"

class KCGameFixture : public ::testing::Test {
public:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::remove_all("Resources");
        fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", "Resources", fs::copy_options::recursive);
        user = fs::absolute("user");
        fs::remove_all(user);
        setenv("XDG_DATA_HOME", user.c_str(), 1);
        shots = fs::absolute("shots");
        fs::create_directories(shots);
    }

    // Where the game keeps the profiles ("players.xml") and the user's
    // settings ("game.xml").
    std::filesystem::path SaveFolder() const { return user / "Torvane" / "Lattix"; }
    // A saved file's text; empty when it is missing.
    std::string SavedText(const std::string& name) const {
        std::ifstream in(SaveFolder() / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The back buffer as shots/<name>.png.
    bool Shot(KCGameDriver& d, const std::string& name) { return d.Screenshot((shots / (name + ".png")).string()); }
    // Opens the window, waits until it is still and keeps a screenshot.
    bool Show(KCGameDriver& d, const char* window, const char* shot, int settleFrames = 60) {
        d.OnMain([window] { KCGameDriver::Windows()->Open(window); });
        const bool shown = d.WaitShown(window);
        d.Frames(settleFrames);
        return shown && Shot(d, shot);
    }
    // Takes the window off the screen at once, without its animation.
    void HideNow(KCGameDriver& d, const char* window) {
        d.OnMain([window] {
            if (KCWindow* w = KCGameDriver::FindShown(window)) w->Hide(KCShowMode::Immediate);
        });
        d.Frames(5);
    }
    // A press and release on the widget, as the player clicks it.
    static bool Press(KCGameDriver& d, const char* window, int id) { return d.ClickWidget(window, id); }
    // Types lower-case letters and digits as key presses with their text.
    static void Type(KCGameDriver& d, const std::string& text) {
        for (char c : text) {
            int scancode = 0;
            if (c >= 'a' && c <= 'z') scancode = 4 + (c - 'a');     // SDL_SCANCODE_A..Z
            else if (c >= '1' && c <= '9') scancode = 30 + (c - '1');  // SDL_SCANCODE_1..9
            else if (c == '0') scancode = 39;
            d.Key(scancode, std::string(1, c));
        }
    }
    // After a win: the trophy pop-ups the win earned are closed, one by one,
    // until the finish window shows. Whether a pop-up comes (first, or after
    // another) is looked at for frames frames, at most most times; the
    // finish window must come once none is up, and is waited for. atFirst
    // runs while the first pop-up is up. Answers the pop-ups closed.
    static int CloseTrophiesUntilFinish(KCGameDriver& d, bool& finishShown, int most, int frames,
                                        const std::function<void()>& atFirst = nullptr) {
        int closed = 0;
        d.WaitFor([] { return KCGameDriver::FindShown("GP_Finish") || KCGameDriver::FindShown("Trophy_Get"); });
        while (closed < most && d.Until([] { return KCGameDriver::IsShown("Trophy_Get"); }, frames)) {
            if (closed == 0 && atFirst) atFirst();
            d.ClickWidget("Trophy_Get", 1);
            // The click closes it; the next one, if any, follows at once.
            d.WaitFor([] { return !KCGameDriver::IsShown("Trophy_Get"); });
            ++closed;
        }
        finishShown = d.WaitShown("GP_Finish");
        return closed;
    }
    // Past the loading screen (a press skips the studio splash) to the
    // first screen, once the fade has gone.
    static bool ToTitle(KCGameDriver& d) {
        d.Frames(30);
        d.Click(100, 100);
        const bool shown = d.WaitShown("Title");
        d.WaitHidden("Fade_Transition");
        return shown;
    }

    std::filesystem::path user, shots;
    KCGameDriver driver;
};
