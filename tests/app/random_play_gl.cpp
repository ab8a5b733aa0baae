// Random play: the whole game under the driver, played with random but valid
// input (clicks on the widgets and grid tiles of the windows that can take
// input, drags on the board, keys, focus losses) from a fixed seed. It fails
// on a crash or a sanitizer report (both end the process), on a locked game,
// on a stuck one (inputs that should act change nothing), and on a players
// file that does not parse afterwards. The choice is weighted towards what
// leads on (tiles, the play and start buttons) and, while a level runs,
// towards the board, with moves that match their cells now and then, so runs
// leave the menus and levels are won as well as lost.
//
// A game that ends itself (the player confirmed the exit) is started again
// with the same user folder, so the saved files are read back in the run.
//
// Environment: VANTOR_SOAK_MINUTES plays for that long instead of the
// short fixed number of frames; VANTOR_SOAK_SEED picks another seed;
// VANTOR_SOAK_VERBOSE prints every input and, every 600 frames, the state.
#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Results.h"
#include "engine/core/Globals.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"
#include "engine/gui/LineBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Slider.h"
#include "engine/platform/MainWindow.h"
#include "engine/windows/Pages.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "game/gameplay/Element.h"
#include "game/screens/Levels.h"
#include "game/screens/Options.h"
#include "game/screens/Packs.h"
#include "game/screens/Title.h"
#include "tests/driver/GameDriver.h"

namespace fs = std::filesystem;

namespace {

// The short run of the suite: 20 seconds of game time, and on until a level
// has run for 5 s (at most three times as long): where the random road
// goes depends a little on the machine (a few screens wait on the clock).
// The suite's whole-game runs draw in real time, so this stays short.
constexpr int kShortRunFrames = 1200;
constexpr int kShortRunLevelFrames = 300;
constexpr int kShortRunMostFrames = 3 * kShortRunFrames;
constexpr int kFramesPerSecond = 60;
// Locked: this long with no window animating, no change in the state and
// nothing that could take a click or a drag.
constexpr int kLockFrames = 20 * kFramesPerSecond;
// Stuck: this many inputs in a row on widgets, tiles or the board that
// should take them, and none changed anything nor started an animation.
// Counted in inputs rather than time, so a short run is judged as soundly
// as a long one whatever the machine's frame rate.
constexpr int kStuckInputs = 40;
constexpr float kCanvasWidth = 1024.0f, kCanvasHeight = 768.0f;
constexpr uint32_t kDefaultSeed = 20261219;

enum class Kind {
    Other,    // clickable, but made for no input (an image, a bare object)
    Control,  // a check box, slider, line box, list box
    Button,
    Tile,     // a pack or level tile of a paged grid
};

struct Target {
    std::string window;
    int32_t id = 0;  // the widget's id; the item's index for a tile
    Kind kind = Kind::Other;
    float x = 0, y = 0;  // canvas point to click
    bool open = false;   // a tile that opens (an open, unlocked pack or level)
};

// What the random player sees at a frame boundary (built on the main thread).
struct View {
    bool loading = false;
    bool animating = false;
    bool board = false;  // a level is running and not paused
    int32_t columns = 0, rows = 0;
    // The cells not yet open, each with the button whose tool matches it.
    std::vector<std::pair<KEL::KS_POINT, int>> closed;
    std::vector<Target> targets;
};

Kind KindOf(int32_t kind) {
    using K = KEL::KCGuiKind;
    switch (static_cast<K>(kind)) {
    case K::Button5: return Kind::Button;
    case K::Checkbox5:
    case K::LineBox:
    case K::Slider13:
    case K::ListBox:
    case K::CheckboxIos: return Kind::Control;
    default: return Kind::Other;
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

bool OnCanvas(float x, float y) { return x >= 0 && y >= 0 && x < kCanvasWidth && y < kCanvasHeight; }

// A canvas point as the window pixel the game maps back onto it. The
// driver speaks window pixels, which are canvas pixels only while the
// window is not full screen; the options screen can switch full screen on,
// and then every point goes through the letterbox (the pixel's centre, so
// the game's truncation lands on the same canvas pixel).
void CanvasToWindow(float cx, float cy, float& wx, float& wy) {
    wx = cx;
    wy = cy;
    if (!g_pMainWindow || !g_pMainWindow->Fullscreen() || !g_pMainWindow->FitToDesktop()) return;
    const KCLetterbox& box = g_pMainWindow->Letterbox();
    if (box.scale <= 0.0f) return;
    wx = std::floor(box.offsetX + (std::floor(cx) + 0.5f) * box.scale);
    wy = std::floor(box.offsetY + (std::floor(cy) + 0.5f) * box.scale);
}

void CollectTargets(const std::string& window, KEL::KC_GUI_OBJECT* widget, std::vector<Target>& out) {
    if (!widget || !widget->visible || !widget->enabled) return;
    if (widget->event.id != 0 && IsClickable(widget->kind)) {
        float x = 0, y = 0;
        // Only widgets whose centre lies on the canvas can be clicked.
        if (KCGameDriver::WidgetCentre(window, widget->event.id, x, y) && OnCanvas(x, y))
            out.push_back({window, widget->event.id, KindOf(widget->kind), x, y});
    }
    for (KEL::KC_GUI_OBJECT* child : widget->children) CollectTargets(window, child, out);
}

// The tiles of a paged grid's current page: they are the pages' items, not
// widgets of the window's tree, and a click on an item's rectangle picks it.
void CollectTiles(const std::string& window, const KCPages* pages, std::vector<Target>& out) {
    if (!pages || pages->itemsPerPage <= 0 || pages->currentPage < 0) return;
    const std::size_t per = static_cast<std::size_t>(pages->itemsPerPage);
    const std::size_t first = static_cast<std::size_t>(pages->currentPage) * per;
    for (std::size_t i = first; i < first + per && i < pages->ItemCount(); ++i) {
        KCPagesItem* item = pages->ItemAt(i);
        const KEL::KS_TRANSFORM3 world = item->transform.World();
        const bool open = item->properties.GetBool("is_open") && !item->properties.GetBool("is_lock");
        if (OnCanvas(world.position.x, world.position.y))
            out.push_back({window, static_cast<int32_t>(i), Kind::Tile, world.position.x, world.position.y, open});
    }
}

const KCPages* PagesOf(KCWindow* w) {
    if (auto* packs = dynamic_cast<gcWindow_PackList*>(w)) return &packs->pages;
    if (auto* levels = dynamic_cast<gcWindow_Level*>(w)) return levels->pages;
    return nullptr;
}

View Look() {
    View v;
    v.loading = GameState() != gcGameState::Running;
    if (KCWindowManager* windows = KCGameDriver::Windows()) {
        // Input goes from the top of the stack down; a modal window keeps
        // it from the windows below.
        for (KCWindow* w : windows->stack) {
            if (w->shown && !w->animating) {
                CollectTargets(w->name, w->gui.root.get(), v.targets);
                CollectTiles(w->name, PagesOf(w), v.targets);
            }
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
        if (v.board) {
            const int32_t fillButton = play.ToolForButton(1) == GEElement::Square ? 1 : 2;
            for (int32_t r = 0; r < v.rows; ++r)
                for (int32_t c = 0; c < v.columns; ++c)
                    if (gcElement* cell = play.Board().CellAt({c, r}); cell && !cell->opened && !cell->IsPending())
                        v.closed.push_back({{c, r}, cell->IsFilled() ? fillButton : 3 - fillButton});
        }
    }
    return v;
}

// The values of the shown windows' widgets that the driver's state leaves
// out (check boxes, sliders, line boxes, list boxes, the grids' pages) and
// the display mode: moving a slider is a change of state too.
void WidgetValues(const KEL::KC_GUI_OBJECT* widget, std::ostringstream& out) {
    if (!widget) return;
    auto* object = const_cast<KEL::KC_GUI_OBJECT*>(widget);
    if (auto* box = dynamic_cast<KEL::KC_GUI_CHECKBOX_INTERFACE*>(object)) out << " c" << box->IsChecked();
    else if (auto* simple = dynamic_cast<const KEL::KC_GUI_SIMPLE_SLIDER*>(widget)) out << " s" << simple->value;
    else if (auto* slider = dynamic_cast<const KEL::KC_BASESLIDER*>(widget)) out << " s" << slider->value;
    else if (auto* line = dynamic_cast<const KEL::KC_GUI_LINEBOX*>(widget)) out << " t" << line->text.size();
    else if (auto* list = dynamic_cast<const KEL::KC_GUI_LISTBOX*>(widget)) out << " l" << list->selection;
    for (const KEL::KC_GUI_OBJECT* child : widget->children) WidgetValues(child, out);
}

std::string Fingerprint() {
    std::ostringstream out;
    out << KCGameDriver::BuildStateJson();
    if (g_pMainWindow) out << " full" << g_pMainWindow->Fullscreen();
    if (KCWindowManager* windows = KCGameDriver::Windows()) {
        for (KCWindow* w : windows->stack) {
            if (!w->shown) continue;
            out << " [" << w->name;
            WidgetValues(w->gui.root.get(), out);
            if (const KCPages* pages = PagesOf(w)) out << " p" << pages->currentPage;
            out << "]";
        }
    }
    return out.str();
}

// Clicks and drags at canvas points, whatever the display mode.
void ClickCanvas(KCGameDriver& d, float x, float y, int button) {
    float wx = 0, wy = 0;
    d.OnMain([&] { CanvasToWindow(x, y, wx, wy); });
    d.Click(wx, wy, button);
}

// Presses the widget as the player would; false when it is not there.
bool ClickWidgetAnyMode(KCGameDriver& d, const std::string& window, int id, int button = 1) {
    float x = 0, y = 0, wx = 0, wy = 0;
    bool found = false;
    d.OnMain([&] {
        found = KCGameDriver::WidgetCentre(window, id, x, y);
        CanvasToWindow(x, y, wx, wy);
    });
    if (!found) return false;
    // The pointer arrives first, as a player's does: the widget it leaves
    // takes that move, the next one lights up the widget under it.
    d.PointAndClick(wx, wy, button);
    return true;
}

bool DragCellsAnyMode(KCGameDriver& d, const KEL::KS_POINT& from, const KEL::KS_POINT& to, int button) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool found = false;
    d.OnMain([&] {
        found = KCGameDriver::CellCentre(from, x0, y0) && KCGameDriver::CellCentre(to, x1, y1);
        CanvasToWindow(x0, y0, x0, y0);
        CanvasToWindow(x1, y1, x1, y1);
    });
    if (!found) return false;
    d.Press(x0, y0, button);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) d.MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    d.Release(x1, y1, button);
    return true;
}

// The targets that lead on towards a level: the title's play button, the
// level start screen's start button and the tiles that open.
bool LeadsOn(const Target& t) {
    if (t.kind == Kind::Tile) return t.open;
    return (t.window == gcWindowName::Title && t.id == gcWindow_Title::kPlay) ||
           (t.window == gcWindowName::GameStart && t.id == 1);
}

// The weight of a target in the random choice: what leads on weighs most,
// so that runs leave the menus and play levels; everything else still
// comes up often enough to be worked.
int Weight(const Target& t) {
    if (LeadsOn(t)) return 12;
    return t.kind == Kind::Other ? 1 : 2;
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

// The options screen closes by OK and by cancel, also once its full-screen
// box has put the window into full screen (where canvas points and window
// pixels differ); cancel puts the window mode back.
TEST_F(RandomPlay, OptionsClosesByOkAndCancelInEitherDisplayMode) {
    bool titleShown = false, okClosed = false, cancelClosed = false, fullOkClosed = false, fullCancelClosed = false;
    bool fullAfterBox = false, fullAfterOk = false, fullAfterCancel = false;
    const int32_t result = KCGameDriver().Run([&](KCGameDriver& d) {
        d.Frames(30);
        d.Click(100, 100);
        titleShown = d.WaitShown(gcWindowName::Title);
        d.WaitHidden("Fade_Transition");
        auto open = [&] {
            return ClickWidgetAnyMode(d, gcWindowName::Title, gcWindow_Title::kOptions) &&
                   d.WaitShown(gcWindowName::Options);
        };
        auto fullscreen = [&] {
            bool full = false;
            d.OnMain([&] { full = g_pMainWindow && g_pMainWindow->Fullscreen(); });
            return full;
        };
        auto closedBy = [&](int id) {
            return ClickWidgetAnyMode(d, gcWindowName::Options, id) && d.WaitHidden(gcWindowName::Options);
        };
        okClosed = open() && closedBy(gcWindow_Options::kOk);
        cancelClosed = open() && closedBy(gcWindow_Options::kCancel);
        if (open() && ClickWidgetAnyMode(d, gcWindowName::Options, gcWindow_Options::kFullscreen)) {
            d.Frames(5);
            fullAfterBox = fullscreen();
            fullOkClosed = closedBy(gcWindow_Options::kOk);
            fullAfterOk = fullscreen();
        }
        if (open() && ClickWidgetAnyMode(d, gcWindowName::Options, gcWindow_Options::kFullscreen)) {
            d.Frames(5);
            fullCancelClosed = closedBy(gcWindow_Options::kCancel);
            fullAfterCancel = fullscreen();
        }
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    ASSERT_TRUE(titleShown);
    EXPECT_TRUE(okClosed);
    EXPECT_TRUE(cancelClosed);
    EXPECT_TRUE(fullAfterBox);
    EXPECT_TRUE(fullOkClosed);
    EXPECT_TRUE(fullAfterOk);
    EXPECT_TRUE(fullCancelClosed);
    EXPECT_TRUE(fullAfterCancel);
}

// What random play does after a confirmed exit: the game that ended itself
// starts again in the same process on the same user folder.
TEST_F(RandomPlay, AGameEndedByItsExitQuestionStartsAgain) {
    for (int session = 1; session <= 2; ++session) {
        bool asked = false, ended = false;
        const int32_t result = KCGameDriver().Run([&](KCGameDriver& d) {
            d.Frames(30);
            d.Click(100, 100);
            ASSERT_TRUE(d.WaitShown(gcWindowName::Title));
            d.WaitHidden("Fade_Transition");
            asked = ClickWidgetAnyMode(d, gcWindowName::Title, gcWindow_Title::kExit) && d.WaitShown("Confirm_Exit");
            // The game ends: the driver's calls answer false from then on.
            ended = asked && ClickWidgetAnyMode(d, "Confirm_Exit", 3) && !d.WaitFor([] { return false; }) && d.Ended();
        });
        EXPECT_EQ(result, KEL::kRunEnded) << "session " << session;
        EXPECT_TRUE(asked) << "session " << session;
        EXPECT_TRUE(ended) << "session " << session;
        ExpectPlayersFileParses("after session " + std::to_string(session));
    }
}

TEST_F(RandomPlay, RandomValidInputNeverCrashesLocksOrBreaksThePlayersFile) {
    const uint32_t seed = static_cast<uint32_t>(EnvInt("VANTOR_SOAK_SEED", static_cast<int>(kDefaultSeed)));
    const int minutes = EnvInt("VANTOR_SOAK_MINUTES", 0);
    const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    // The loading screen takes as many frames as the loader thread needs,
    // which depends on the machine's load: it draws from a generator of its
    // own, so the play after it is the same for a seed on any machine.
    std::mt19937 playRng(seed), loadingRng(seed + 1);
    std::mt19937* rng = &playRng;
    auto chance = [&rng](int percent) { return static_cast<int>((*rng)() % 100) < percent; };
    auto pick = [&rng](int n) { return n > 0 ? static_cast<int>((*rng)() % static_cast<uint32_t>(n)) : 0; };

    int totalFrames = 0, sessions = 0, actions = 0, clicks = 0, drags = 0, levelsSeen = 0, levelFrames = 0;
    bool failed = false;
    std::string failure;
    std::deque<std::string> recent;  // the last actions, for the failure report
    const bool verbose = std::getenv("VANTOR_SOAK_VERBOSE") != nullptr;
    auto log = [&](const std::string& what) {
        if (verbose) std::fprintf(stderr, "%d: %s\n", totalFrames, what.c_str());
        recent.push_back(std::to_string(totalFrames) + ": " + what);
        if (recent.size() > 40) recent.pop_front();
    };
    auto more = [&] {
        if (failed) return false;
        if (minutes > 0) return std::chrono::steady_clock::now() < wallEnd;
        return totalFrames < kShortRunFrames ||
               (levelFrames < kShortRunLevelFrames && totalFrames < kShortRunMostFrames);
    };

    static const int kKeys[] = {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE,
                                SDL_SCANCODE_SPACE,  SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
                                SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,   SDL_SCANCODE_TAB};

    while (more()) {
        ++sessions;
        const int32_t result = KCGameDriver().Run([&](KCGameDriver& d) {
            int quietFrames = 0, idleInputs = 0, loadingFrames = 0;
            auto loadingSince = std::chrono::steady_clock::now();
            bool wasBoard = false;
            std::string lastState;
            d.OnMain([&] { lastState = Fingerprint(); });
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
                rng = v.loading ? &loadingRng : &playRng;
                if (v.board && !wasBoard) ++levelsSeen;
                wasBoard = v.board;
                ++actions;
                // Aimed: a click on a target or a drag on the board, which
                // should change something.
                bool aimed = false;
                const int roll = pick(100);
                // While a level runs the board takes most of the input.
                const int clickShare = v.board ? 20 : 65, dragShare = v.board ? 60 : 0;
                if (v.loading) {
                    // The splashes skip on a press now and then.
                    if (chance(10)) d.Click(static_cast<float>(pick(1024)), static_cast<float>(pick(768)));
                    else d.Frames(1 + pick(10));
                } else if (roll < clickShare && !v.targets.empty()) {
                    int total = 0;
                    for (const Target& t : v.targets) total += Weight(t);
                    int at = pick(total);
                    std::size_t i = 0;
                    while (at >= Weight(v.targets[i])) at -= Weight(v.targets[i++]);
                    const Target& t = v.targets[i];
                    const int button = chance(90) ? 1 : 2;
                    log((t.kind == Kind::Tile ? "click tile " : "click ") + t.window + "." + std::to_string(t.id) +
                        " button " + std::to_string(button));
                    ClickCanvas(d, t.x, t.y, button);
                    aimed = t.kind != Kind::Other;
                    ++clicks;
                } else if (roll < clickShare + dragShare && v.board) {
                    KEL::KS_POINT from{pick(v.columns), pick(v.rows)};
                    KEL::KS_POINT to = from;
                    int button = chance(75) ? 1 : 2;
                    if (!v.closed.empty() && chance(60)) {
                        // A move that matches its cell, so that levels are
                        // also won, not only lost on their error limit.
                        const auto& [cell, right] = v.closed[static_cast<std::size_t>(pick(static_cast<int>(v.closed.size())))];
                        from = to = cell;
                        button = right;
                    } else if (chance(50)) {
                        to.x = pick(v.columns);
                    } else {
                        to.y = pick(v.rows);
                    }
                    std::ostringstream what;
                    what << "drag " << from.x << "," << from.y << " -> " << to.x << "," << to.y << " button " << button;
                    log(what.str());
                    aimed = DragCellsAnyMode(d, from, to, button);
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
                    ClickCanvas(d, x, y, chance(90) ? 1 : 2);
                } else {
                    d.Frames(1 + pick(40));
                }
                d.Frames(1 + pick(8));

                std::string state;
                d.OnMain([&] { state = Fingerprint(); });
                const int now = d.FrameCount();
                const int elapsed = now - lastFrame;
                totalFrames += elapsed;
                if (v.board) levelFrames += elapsed;
                lastFrame = now;
                const bool changed = state != lastState;
                lastState = state;
                if (totalFrames / 600 != (totalFrames - elapsed) / 600 && verbose)
                    d.OnMain([&] {
                        std::fprintf(stderr, "frame %d: %s\ntargets:", totalFrames, state.c_str());
                        for (const Target& t : Look().targets)
                            std::fprintf(stderr, " %s.%d@%.0f,%.0f", t.window.c_str(), t.id, t.x, t.y);
                        std::fprintf(stderr, "\n");
                    });
                if (v.loading) {
                    // The loader thread works in real time while the frames
                    // run on: the loading has gone on too long only past
                    // both bounds.
                    loadingFrames += elapsed;
                    if (loadingFrames > 60 * kFramesPerSecond &&
                        std::chrono::steady_clock::now() - loadingSince > KCGameDriver::kWaitTime) {
                        failure = "the loading screen never handed over to the game";
                        failed = true;
                    }
                    continue;
                }
                loadingFrames = 0;
                loadingSince = std::chrono::steady_clock::now();
                const bool reachable = v.board || std::any_of(v.targets.begin(), v.targets.end(),
                                                              [](const Target& t) { return t.kind != Kind::Other; });
                if (v.animating || changed) {
                    quietFrames = idleInputs = 0;
                } else {
                    if (aimed) ++idleInputs;
                    quietFrames = reachable ? 0 : quietFrames + elapsed;
                }
                if (quietFrames > kLockFrames) {
                    failure = "locked: nothing animates, nothing changes and nothing can take a click";
                    failed = true;
                } else if (idleInputs >= kStuckInputs) {
                    failure = "stuck: nothing animates and no input on a widget, tile or the board changed anything";
                    failed = true;
                }
                if (failed) failure += "\nstate: " + state;
            }
        });
        if (!failed) {
            EXPECT_EQ(result, KEL::kRunEnded) << "session " << sessions;
            if (result != KEL::kRunEnded) failed = true;
        }
        ExpectPlayersFileParses("after session " + std::to_string(sessions));
        if (::testing::Test::HasFailure()) failed = true;
    }
    std::printf(
        "random play: seed %u, %d frames, %d sessions, %d actions, %d widget clicks, %d drags, %d levels, %d frames "
        "in a running level\n",
        seed, totalFrames, sessions, actions, clicks, drags, levelsSeen, levelFrames);
    if (failed) {
        std::ostringstream last;
        for (const std::string& line : recent) last << "  " << line << "\n";
        ADD_FAILURE() << "seed " << seed << ": " << failure << "\nlast actions:\n" << last.str();
    }
    // The choice reaches the whole game: the default seed's short run plays
    // a level, not only the menus.
    if (minutes == 0 && seed == kDefaultSeed) {
        EXPECT_GT(levelFrames, 0) << "no level was played";
    }
}

}  // namespace
