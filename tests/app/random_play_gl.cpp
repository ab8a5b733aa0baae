// Random play: the whole game under the driver, played with random but valid
// input (clicks on the widgets of the windows that can take input, drags on
// the board, keys, focus losses) from a fixed seed. It fails on a crash or a
// sanitizer report (both end the process), on a locked game, and on a
// players file that does not parse afterwards.
//
// A game that ends itself (the player confirmed the exit) is started again
// with the same user folder, so the saved files are read back in the run.
//
// Environment: VANTOR_SOAK_MINUTES plays for that long instead of the
// short fixed number of frames; VANTOR_SOAK_SEED picks another seed.
#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Globals.h"
#include "engine/gui/GuiObject.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/app/GameHooks.h"
#include "tests/driver/GameDriver.h"

namespace fs = std::filesystem;

namespace {

constexpr int kShortRunFrames = 900;  // 15 seconds of game time
constexpr int kFramesPerSecond = 60;
// Locked: this long with no window animating, no change in the state and
// nothing that could take a click or a drag.
constexpr int kLockFrames = 20 * kFramesPerSecond;
// Stuck: this long with no animation and no change in the state although
// the input went to widgets that should take it.
constexpr int kStuckFrames = 120 * kFramesPerSecond;
constexpr float kCanvasWidth = 1024.0f, kCanvasHeight = 768.0f;

struct Target {
    std::string window;
    int32_t id = 0;
    bool control = false;  // a kind made to take input (not an image or a bare object)
};

// What the random player sees at a frame boundary (built on the main thread).
struct View {
    bool loading = false;
    bool animating = false;
    bool board = false;  // a level is running and not paused
    int32_t columns = 0, rows = 0;
    std::vector<Target> targets;
};

bool IsControl(int32_t kind) {
    using K = KEL::KCGuiKind;
    switch (static_cast<K>(kind)) {
    case K::Button5:
    case K::Checkbox5:
    case K::LineBox:
    case K::Slider13:
    case K::ListBox:
    case K::CheckboxIos: return true;
    default: return false;
    }
}

bool IsClickable(int32_t kind) {
    using K = KEL::KCGuiKind;
    switch (static_cast<K>(kind)) {
    case K::Label:
    case K::ProgressBar:
    case K::Panel:
    case K::Panel9: return false;
    default: return true;
    }
}

void CollectTargets(const std::string& window, KEL::KC_GUI_OBJECT* widget, std::vector<Target>& out) {
    if (!widget || !widget->visible || !widget->enabled) return;
    if (widget->event.id != 0 && IsClickable(widget->kind)) {
        float x = 0, y = 0;
        // Only widgets whose centre lies on the canvas can be clicked.
        if (KCGameDriver::WidgetCentre(window, widget->event.id, x, y) && x >= 0 && y >= 0 && x < kCanvasWidth &&
            y < kCanvasHeight)
            out.push_back({window, widget->event.id, IsControl(widget->kind)});
    }
    for (KEL::KC_GUI_OBJECT* child : widget->children) CollectTargets(window, child, out);
}

View Look() {
    View v;
    v.loading = GameState() != gcGameState::Running;
    if (KCWindowManager* windows = KCGameDriver::Windows()) {
        // Input goes from the top of the stack down; a modal window keeps
        // it from the windows below.
        for (KCWindow* w : windows->stack) {
            if (w->animating) v.animating = true;
            if (w->shown && !w->animating) CollectTargets(w->name, w->gui.root.get(), v.targets);
            if (w->modal && w->shown) break;
        }
        for (KCWindow* w : windows->stack)
            if (w->animating) v.animating = true;
    }
    if (gcGame* game = gcTheGame()) {
        gcGameplay& play = game->Gameplay();
        v.columns = play.Board().Columns();
        v.rows = play.Board().Rows();
        v.board = play.Running() && !play.Paused() && !play.Finished() && v.columns > 0 && v.rows > 0;
    }
    return v;
}

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

class RandomPlay : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all("Resources");
        fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", "Resources", fs::copy_options::recursive);
        user = fs::absolute("user");
        fs::remove_all(user);
        setenv("XDG_DATA_HOME", user.c_str(), 1);
    }

    // The players file, when the game wrote one, parses.
    void ExpectPlayersFileParses(const std::string& when) {
        const fs::path players = user / "Torvane" / "Lattix" / "players.xml";
        if (!fs::exists(players)) return;
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_file(players.c_str());
        EXPECT_TRUE(parsed) << when << ": " << players << ": " << parsed.description() << " at " << parsed.offset;
    }

    fs::path user;
};

TEST_F(RandomPlay, RandomValidInputNeverCrashesLocksOrBreaksThePlayersFile) {
    const uint32_t seed = static_cast<uint32_t>(EnvInt("VANTOR_SOAK_SEED", 20261219));
    const int minutes = EnvInt("VANTOR_SOAK_MINUTES", 0);
    const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    std::mt19937 rng(seed);
    auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
    auto pick = [&rng](int n) { return n > 0 ? static_cast<int>(rng() % static_cast<uint32_t>(n)) : 0; };

    int totalFrames = 0, sessions = 0, actions = 0, clicks = 0, drags = 0, levelsSeen = 0;
    bool failed = false;
    std::string failure;
    std::deque<std::string> recent;  // the last actions, for the failure report
    auto log = [&](const std::string& what) {
        recent.push_back(std::to_string(totalFrames) + ": " + what);
        if (recent.size() > 40) recent.pop_front();
    };
    auto more = [&] {
        if (failed) return false;
        if (minutes > 0) return std::chrono::steady_clock::now() < wallEnd;
        return totalFrames < kShortRunFrames;
    };

    static const int kKeys[] = {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE,
                                SDL_SCANCODE_SPACE,  SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
                                SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,   SDL_SCANCODE_TAB};

    while (more()) {
        ++sessions;
        const int32_t result = KCGameDriver().Run([&](KCGameDriver& d) {
            int quietFrames = 0, stuckFrames = 0, loadingFrames = 0;
            bool wasBoard = false;
            std::string lastState = d.StateJson();
            int lastFrame = d.FrameCount();
            while (more()) {
                View v;
                // False once the game ended itself (the exit was confirmed).
                if (!d.Until([&v] {
                        v = Look();
                        return true;
                    }, 2)) {
                    log("the game ended itself");
                    break;
                }
                if (v.board && !wasBoard) ++levelsSeen;
                wasBoard = v.board;
                ++actions;
                const int roll = pick(100);
                if (v.loading) {
                    // The splashes skip on a press now and then.
                    if (chance(10)) d.Click(static_cast<float>(pick(1024)), static_cast<float>(pick(768)));
                    else d.Frames(1 + pick(10));
                } else if (roll < 50 && !v.targets.empty()) {
                    const Target& t = v.targets[static_cast<std::size_t>(pick(static_cast<int>(v.targets.size())))];
                    const int button = chance(90) ? 1 : 2;
                    log("click " + t.window + "." + std::to_string(t.id) + " button " + std::to_string(button));
                    d.ClickWidget(t.window, t.id, button);
                    ++clicks;
                } else if (roll < 72 && v.board) {
                    KEL::KS_POINT from{pick(v.columns), pick(v.rows)};
                    KEL::KS_POINT to = from;
                    if (chance(50)) to.x = pick(v.columns);
                    else to.y = pick(v.rows);
                    const int button = chance(75) ? 1 : 2;
                    std::ostringstream what;
                    what << "drag " << from.x << "," << from.y << " -> " << to.x << "," << to.y << " button " << button;
                    log(what.str());
                    d.DragCells(from, to, button);
                    ++drags;
                } else if (roll < 80) {
                    const int key = kKeys[pick(static_cast<int>(sizeof kKeys / sizeof kKeys[0]))];
                    // Letters type text as well, for the name boxes.
                    if (chance(40)) {
                        const int letter = pick(26);
                        log("key letter " + std::to_string(letter));
                        d.Key(SDL_SCANCODE_A + letter, std::string(1, static_cast<char>('a' + letter)));
                    } else {
                        log("key " + std::to_string(key));
                        d.Key(key);
                    }
                } else if (roll < 82) {
                    const int away = 1 + pick(90);
                    log("focus lost for " + std::to_string(away) + " frames");
                    d.FocusLost();
                    d.Frames(away);
                    d.FocusGained();
                } else if (roll < 92) {
                    const float x = static_cast<float>(pick(1024)), y = static_cast<float>(pick(768));
                    log("click at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
                    d.Click(x, y, chance(90) ? 1 : 2);
                } else {
                    d.Frames(1 + pick(40));
                }
                d.Frames(1 + pick(8));

                const std::string state = d.StateJson();
                const int now = d.FrameCount();
                const int elapsed = now - lastFrame;
                totalFrames += elapsed;
                lastFrame = now;
                const bool changed = state != lastState;
                lastState = state;
                if (totalFrames / 600 != (totalFrames - elapsed) / 600 && std::getenv("VANTOR_SOAK_VERBOSE"))
                    d.OnMain([&] {
                        std::fprintf(stderr, "frame %d: %s\ntargets:", totalFrames, state.c_str());
                        for (const Target& t : Look().targets) {
                            float x = 0, y = 0;
                            KCGameDriver::WidgetCentre(t.window, t.id, x, y);
                            std::fprintf(stderr, " %s.%d@%.0f,%.0f", t.window.c_str(), t.id, x, y);
                        }
                        std::fprintf(stderr, "\n");
                    });
                if (v.loading) {
                    loadingFrames += elapsed;
                    if (loadingFrames > 60 * kFramesPerSecond) {
                        failure = "the loading screen never handed over to the game";
                        failed = true;
                    }
                    continue;
                }
                loadingFrames = 0;
                const bool reachable = v.board || std::any_of(v.targets.begin(), v.targets.end(),
                                                              [](const Target& t) { return t.control; });
                if (v.animating || changed) {
                    quietFrames = stuckFrames = 0;
                } else {
                    stuckFrames += elapsed;
                    quietFrames = reachable ? 0 : quietFrames + elapsed;
                }
                if (quietFrames > kLockFrames) {
                    failure = "locked: nothing animates, nothing changes and nothing can take a click";
                    failed = true;
                } else if (stuckFrames > kStuckFrames) {
                    failure = "stuck: nothing animates and no input changed anything";
                    failed = true;
                }
                if (failed) failure += "\nstate: " + state;
            }
        });
        if (!failed) {
            EXPECT_EQ(result, kGameNormalEnd) << "session " << sessions;
            if (result != kGameNormalEnd) failed = true;
        }
        ExpectPlayersFileParses("after session " + std::to_string(sessions));
        if (::testing::Test::HasFailure()) failed = true;
    }
    std::printf("random play: seed %u, %d frames, %d sessions, %d actions, %d widget clicks, %d drags, %d levels\n",
                seed, totalFrames, sessions, actions, clicks, drags, levelsSeen);
    if (failed) {
        std::ostringstream last;
        for (const std::string& line : recent) last << "  " << line << "\n";
        ADD_FAILURE() << "seed " << seed << ": " << failure << "\nlast actions:\n" << last.str();
    }
}

}  // namespace
