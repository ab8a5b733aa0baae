#pragma once
// KCGameDriver: plays the real game as a player would, for tests only.
//
// Run starts the real program path (EngineMain, the game's application
// entry, engine creation with the window and the OpenGL device, the frame
// loop) on the calling thread, and the script on a thread of its own. Every
// script call is carried out by the frame loop at a frame boundary on the
// main thread (the render hook, after the game has drawn), and the script
// waits for it: input is pushed into SDL's own queue, so it takes the path
// real events take (pump, hooks, game); state is read where the game lives.
//
// Time: the engine's clock is a manual clock during the run, advanced only
// by the frame limiter's own sleeps, so each frame's step is the limiter's
// slot (1/60 s) whatever the machine's speed. The game also runs in
// lock-step with the script: a frame passes only while a script call waits
// for it, so a busy machine that is slow to schedule the script's thread
// cannot let the game run on between two calls. A benchmark that measures
// the game in real time asks for the system clock before Run (the game then
// runs freely).
//
// Canvas points are window pixels here: the window is 1024 x 768 and not
// full screen, so the two agree.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Values.h"

class KCWindow;
class KCWindowManager;
namespace KEL {
class KC_GUI_OBJECT;
}

class KCGameDriver {
public:
    // A script step that runs on the main thread once per frame until it
    // answers true.
    using Step = std::function<bool()>;

    KCGameDriver();
    ~KCGameDriver();
    KCGameDriver(const KCGameDriver&) = delete;
    KCGameDriver& operator=(const KCGameDriver&) = delete;

    // Runs the program with the arguments (after the program name) and the
    // script; when the script returns while the program still runs, the
    // driver asks the window to close. Answers the program's result. The
    // caller's working folder is the same afterwards (the game enters its
    // Resources folder), so each test of one process lays out its data where
    // the game reads it.
    int32_t Run(const std::function<void(KCGameDriver&)>& script, const std::vector<std::string>& args = {});
    // Before Run: the engine keeps its real clock, so frames come at the
    // limiter's pace in wall time.
    void UseSystemClock();

    // ---- script calls (script thread) ----
    // Waits. Frames are the game's time here, and a frame-driven state comes
    // after the same frames on any machine; what other threads do (the
    // start-up's loading) takes real time while the frames run on. So a
    // wait for a state the script needs gives up only once both bounds have
    // passed, and returns as soon as the state holds: several times what an
    // idle machine needs, so a loaded one meets them too.
    static constexpr int kWaitFrames = 1200;              // 20 s of the game's time
    static constexpr std::chrono::seconds kWaitTime{20};  // of real time

    // Runs the step once per frame until it answers true, giving up after
    // at least minFrames frames and kWaitTime; false when it gave up or the
    // program ended.
    bool WaitFor(const Step& state, int minFrames = kWaitFrames);
    // The window is shown and still (IsShown) / is off the stack, waited for
    // as WaitFor does.
    bool WaitShown(const std::string& window, int minFrames = kWaitFrames);
    bool WaitHidden(const std::string& window, int minFrames = kWaitFrames);
    // Runs the step once per frame until it answers true or maxFrames
    // frames have passed, whatever the real time; false when it timed out
    // or the program ended. For what may rightly not come (a look whether a
    // window shows up) and for what must not happen within a game time.
    bool Until(const Step& step, int maxFrames);
    // The program has ended; every script call answers false from then on.
    bool Ended();
    // Runs f once on the main thread at the next frame boundary.
    void OnMain(const std::function<void()>& f);
    void Frames(int count);

    // Pointer and keys (button 1 left, 2 right, 4 middle as the hooks count).
    void MoveTo(float x, float y);
    void Press(float x, float y, int button = 1);
    void Release(float x, float y, int button = 1);
    void Click(float x, float y, int button = 1);
    // Moves there, lets a frame pass, then clicks.
    void PointAndClick(float x, float y, int button = 1);
    // A click (PointAndClick) on the centre of widget id of the named
    // window, resolved from the live widget tree; false when there is no
    // such widget.
    bool ClickWidget(const std::string& window, int id, int button = 1);
    // A click on the centre of the widget find answers on the main thread
    // (a tile's or an in-level control's); false when it answers null.
    bool ClickObject(const std::function<KEL::KC_GUI_OBJECT*()>& find, int button = 1);
    // Press, a few moves on the straight line, release.
    void Drag(float x0, float y0, float x1, float y1, int button = 1);
    // The board's cells by column and row: press on one, move over the
    // cells between in steps, release on the other.
    bool DragCells(const KEL::KS_POINT& from, const KEL::KS_POINT& to, int button = 1);
    // A key press and release by SDL scancode, with the text it types.
    void Key(int scancode, const std::string& text = "");
    // Focus lost times over, all handled in one turn of the event pump.
    void FocusLost(int times = 1);
    void FocusGained();
    // The window's close button.
    void Close();

    // The state as JSON (see StateJson in the source for the fields).
    std::string StateJson();
    // The back buffer as PNG, taken right after the game drew a frame.
    bool Screenshot(const std::string& path);

    // ---- main thread helpers for steps ----
    static KCWindowManager* Windows();
    static KCWindow* FindShown(const std::string& window);
    // The window is on the stack, shown and not animating, and the game runs.
    static bool IsShown(const std::string& window);
    // Canvas centre of a widget / of a board cell; false when missing.
    static bool WidgetCentre(const std::string& window, int id, float& x, float& y);
    // Where the widget's own hit test takes a click: the centre of its
    // picture or hot spot; false for null.
    static bool ObjectCentre(KEL::KC_GUI_OBJECT* widget, float& x, float& y);
    static bool CellCentre(const KEL::KS_POINT& cell, float& x, float& y);
    // The state as JSON, built on the main thread.
    static std::string BuildStateJson();

    int FrameCount() const;
    // The frame steps the game saw (seconds), in order.
    std::vector<float> FrameSteps() const;

    // The state the frame loop and the script share (defined in the source).
    struct Shared;

private:
    // Gives up once frames frames and the real time have both passed.
    bool Wait(const Step& step, int frames, std::chrono::steady_clock::duration time);

    Shared* m_shared;
};
