#include "tests/driver/GameDriver.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Callback.h"
#include "engine/engine/Engine.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"
#include "engine/gui/Label.h"
#include "engine/platform/Clock.h"
#include "engine/platform/CloseSignals.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/GameHooks.h"
#if __has_include("game/app/Game.h")
#include "game/app/Game.h"
#include "game/screens/AppEntry.h"
#include "game/gameplay/Element.h"
#define VANTOR_DRIVER_HAS_GAME 1
#endif

struct KCGameDriver::Shared {
    std::mutex lock;
    std::condition_variable changed;
    // The step the script waits for, how many frames it may take and the
    // real time before which it is not given up.
    Step step;
    int framesLeft = 0;
    std::chrono::steady_clock::time_point notBefore;
    bool stepDone = false;
    bool stepOk = false;
    bool programEnded = false;
    bool systemClock = false;
    // With the driver's clock the game runs in lock-step with the script:
    // between two script calls no frame passes, so what a script sees never
    // depends on how soon the machine schedules its thread. Off once the
    // script has returned, and with the system clock (a benchmark lets the
    // game run on while it measures).
    bool lockStep = false;
    std::atomic<int> frames{0};
    std::vector<float> steps;
    KCCallback* gameRender = nullptr;
    KCCallback* driverRender = nullptr;
    KCCallback* loopStart = nullptr;
    KCCallback* previousLoopStart = nullptr;

    // Main thread: once per frame, after the game drew.
    void OnFrame() {
        std::unique_lock<std::mutex> hold(lock);
        steps.push_back(g_EngineHooks.frameStep.load());
        if (lockStep) changed.wait(hold, [this] { return step || !lockStep; });
        // Counted once it may go on: a frame parked for the next script call
        // is not yet counted, so a count read right after a call returns is
        // the same however soon the frame loop runs on.
        frames.fetch_add(1);
        if (!step) return;
        Step current = step;
        hold.unlock();
        const bool done = current();  // may read and touch the game: no lock held
        hold.lock();
        --framesLeft;
        if (done || (framesLeft <= 0 && std::chrono::steady_clock::now() >= notBefore)) {
            step = nullptr;
            stepDone = true;
            stepOk = done;
            changed.notify_all();
        }
    }
};

namespace {

KCGameDriver::Shared* g_shared = nullptr;

// The working folder the game left at the end of the last run; empty before
// the first. The game enters its Resources folder once per process (its
// paths are kept for the process), so a later run does not enter it again.
std::filesystem::path g_gameFolder;

// Time moves only by the engine's own sleeps; a sleep of 0 ms (a limiter
// short of less than a millisecond) moves it by one, so no wait spins.
class DriverClock : public KCClock {
public:
    uint32_t Milliseconds() override { return m_now.load(); }
    void Sleep(uint32_t ms) override { m_now.fetch_add(ms > 0 ? ms : 1); }

private:
    std::atomic<uint32_t> m_now{1000};
};

// Every test of a run shares one X server, so another test's window mapped
// over this one (under the server's pointer) would take the focus away, and
// the game would pause its level in the middle of a script; a window
// unmapped above this one sends it the server's pointer position, which
// can turn a click into a swipe. The driver is the only player: presses,
// keys, pointer motion and focus changes it did not push are dropped.
thread_local bool t_injecting = false;

void Inject(SDL_Event& ev) {
    t_injecting = true;
    SDL_PushEvent(&ev);
    t_injecting = false;
}

bool IsPlayerEvent(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING:
        return true;
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: case SDL_WINDOWEVENT_FOCUS_LOST:
            return true;
        default: return false;
        }
    default: return false;
    }
}

int DropOthersInput(void*, SDL_Event* ev) { return t_injecting || !IsPlayerEvent(*ev) ? 1 : 0; }

int32_t DriverRender(std::intptr_t argument) {
    int32_t result = 1;
    if (g_shared && g_shared->gameRender) result = KCCallback::Invoke(g_shared->gameRender, argument);
    if (g_shared) g_shared->OnFrame();
    return result;
}

// Before the first turn the game's hooks are in place: the driver's frame
// work goes behind the game's render hook.
int32_t DriverLoopStart(std::intptr_t argument) {
    if (!g_shared) return 1;
    SDL_SetEventFilter(&DropOthersInput, nullptr);
    if (g_shared->previousLoopStart) KCCallback::Invoke(g_shared->previousLoopStart, argument);
    g_shared->gameRender = g_EngineHooks.Get(KCHookId::Render);
    g_shared->driverRender = new KCCallback(&DriverRender);
    g_EngineHooks.Set(KCHookId::Render, g_shared->driverRender);
    return 1;
}

uint32_t WindowId() {
    auto* window = g_pMainWindow ? static_cast<SDL_Window*>(g_pMainWindow->GetHandle()) : nullptr;
    return window ? SDL_GetWindowID(window) : 0;
}

uint8_t SdlButton(int button) {
    switch (button) {
    case 2: return SDL_BUTTON_RIGHT;
    case 4: return SDL_BUTTON_MIDDLE;
    default: return SDL_BUTTON_LEFT;
    }
}

void PushMotion(float x, float y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = WindowId();
    ev.motion.x = static_cast<int>(x);
    ev.motion.y = static_cast<int>(y);
    Inject(ev);
}

void PushButton(bool down, float x, float y, int button) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = WindowId();
    ev.button.button = SdlButton(button);
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = static_cast<int>(x);
    ev.button.y = static_cast<int>(y);
    Inject(ev);
}

void PushWindowEvent(uint8_t event) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = WindowId();
    ev.window.event = event;
    Inject(ev);
}

void PushKey(bool down, int scancode) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = WindowId();
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    Inject(ev);
}

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

const char* JsonBool(bool b) { return b ? "true" : "false"; }

void CollectLabels(KEL::KC_GUI_OBJECT* widget, std::ostringstream& out, bool& first) {
    if (!widget) return;
    if (widget->kind == static_cast<int32_t>(KEL::KCGuiKind::Label)) {
        auto* label = static_cast<KEL::KC_GUI_WLABEL*>(widget);
        out << (first ? "" : ",") << JsonText(std::to_string(label->event.id)) << ":" << JsonText(WideToUtf8(label->text));
        first = false;
    }
    for (KEL::KC_GUI_OBJECT* child : widget->children) CollectLabels(child, out, first);
}

}  // namespace

KCGameDriver::KCGameDriver() : m_shared(new Shared) {}

KCGameDriver::~KCGameDriver() { delete m_shared; }

int32_t KCGameDriver::Run(const std::function<void(KCGameDriver&)>& script, const std::vector<std::string>& args) {
    DriverClock clock;
    if (!m_shared->systemClock) SetClock(&clock);
    g_shared = m_shared;
    m_shared->previousLoopStart = g_EngineHooks.Get(KCHookId::LoopStart);
    m_shared->loopStart = new KCCallback(&DriverLoopStart);
    g_EngineHooks.Set(KCHookId::LoopStart, m_shared->loopStart);

    // As the program entry does, before the script's thread starts: a
    // SIGTERM or SIGINT to the test process then reaches the game's watcher.
    IgnoreWriteSignals();
    InstallCloseSignals();
    // While the game and the script run, the working folder is the game's,
    // as the last run left it; afterwards it is the caller's again. Without
    // that every test after the first in a process would lay out its data
    // and user folder inside the first one's Resources copy, which the game
    // goes on reading instead.
    std::error_code ec;
    const std::filesystem::path callerFolder = std::filesystem::current_path(ec);
    if (!g_gameFolder.empty()) std::filesystem::current_path(g_gameFolder, ec);
    m_shared->lockStep = !m_shared->systemClock;
    std::thread scriptThread([this, &script] {
        // The script starts with the first frame.
        if (Until([] { return true; }, 1 << 30)) {
            script(*this);
            bool ended = false;
            {
                std::lock_guard<std::mutex> hold(m_shared->lock);
                ended = m_shared->programEnded;
            }
            if (!ended) Close();
        }
        // The game runs on by itself to its end.
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_shared->lockStep = false;
        m_shared->changed.notify_all();
    });

    std::vector<std::string> argvText = {"nonogram"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int32_t result = EngineMain(static_cast<int>(argvText.size()), argv.data());
    g_gameFolder = std::filesystem::current_path(ec);
    SDL_SetEventFilter(nullptr, nullptr);

    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_shared->programEnded = true;
        if (m_shared->step) {
            m_shared->step = nullptr;
            m_shared->stepDone = true;
            m_shared->stepOk = false;
        }
        m_shared->changed.notify_all();
    }
    scriptThread.join();
    if (!callerFolder.empty()) std::filesystem::current_path(callerFolder, ec);
    if (g_EngineHooks.Get(KCHookId::LoopStart) == m_shared->loopStart)
        g_EngineHooks.Set(KCHookId::LoopStart, m_shared->previousLoopStart);
    if (g_EngineHooks.Get(KCHookId::Render) == m_shared->driverRender) g_EngineHooks.Set(KCHookId::Render, nullptr);
    delete m_shared->loopStart;
    delete m_shared->driverRender;
    m_shared->loopStart = m_shared->driverRender = nullptr;
    g_shared = nullptr;
    SetClock(nullptr);
    return result;
}

void KCGameDriver::UseSystemClock() { m_shared->systemClock = true; }

bool KCGameDriver::Until(const Step& step, int maxFrames) { return Wait(step, maxFrames, {}); }

bool KCGameDriver::WaitFor(const Step& state, int minFrames) { return Wait(state, minFrames, kWaitTime); }

bool KCGameDriver::Wait(const Step& step, int frames, std::chrono::steady_clock::duration time) {
    std::unique_lock<std::mutex> hold(m_shared->lock);
    if (m_shared->programEnded) return false;
    m_shared->step = step;
    m_shared->framesLeft = frames;
    m_shared->notBefore = std::chrono::steady_clock::now() + time;
    m_shared->stepDone = false;
    m_shared->changed.notify_all();  // the frame loop waits for it in lock-step
    m_shared->changed.wait(hold, [this] { return m_shared->stepDone; });
    return m_shared->stepOk;
}

bool KCGameDriver::Ended() {
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->programEnded;
}

void KCGameDriver::OnMain(const std::function<void()>& f) {
    Until([&f] {
        f();
        return true;
    }, 1);
}

void KCGameDriver::Frames(int count) {
    int left = count;
    Until([&left] { return --left <= 0; }, count + 1);
}

KCWindowManager* KCGameDriver::Windows() {
    KCGameContext* context = gcApplication::Instance().Context();
    return context ? context->windowManager.get() : nullptr;
}

KCWindow* KCGameDriver::FindShown(const std::string& window) {
    KCWindowManager* windows = Windows();
    return windows ? windows->FindShown(window) : nullptr;
}

bool KCGameDriver::IsShown(const std::string& window) {
    KCWindow* w = FindShown(window);
    return w && w->shown && !w->animating && GameState() == gcGameState::Running;
}

bool KCGameDriver::WaitShown(const std::string& window, int minFrames) {
    return WaitFor([window] { return IsShown(window); }, minFrames);
}

bool KCGameDriver::WaitHidden(const std::string& window, int minFrames) {
    return WaitFor([window] { return FindShown(window) == nullptr; }, minFrames);
}

void KCGameDriver::MoveTo(float x, float y) {
    OnMain([x, y] { PushMotion(x, y); });
    Frames(1);
}

void KCGameDriver::Press(float x, float y, int button) {
    OnMain([=] {
        PushMotion(x, y);
        PushButton(true, x, y, button);
    });
    Frames(1);
}

void KCGameDriver::Release(float x, float y, int button) {
    OnMain([=] {
        PushMotion(x, y);
        PushButton(false, x, y, button);
    });
    Frames(1);
}

void KCGameDriver::Click(float x, float y, int button) {
    Press(x, y, button);
    Release(x, y, button);
}

namespace {

// The world point of a local point of the widget: the inverse of the
// widget's own hit test, which moves the pointer into the widget's frame by
// its placed position, its angle and its pivot (the scale plays no part).
void LocalToWorld(const KEL::KS_TRANSFORM3& t, float lx, float ly, float& x, float& y) {
    const KEL::KS_TRANSFORM3 world = t.World();
    const double dx = double(lx) - t.pivot.x, dy = double(ly) - t.pivot.y;
    const double angle = world.rotation.z;
    x = static_cast<float>(world.position.x + dx * std::cos(angle) - dy * std::sin(angle));
    y = static_cast<float>(world.position.y + dy * std::cos(angle) + dx * std::sin(angle));
}

}  // namespace

bool KCGameDriver::WidgetCentre(const std::string& window, int id, float& x, float& y) {
    KCWindowManager* windows = Windows();
    KCWindow* w = windows ? windows->Find(window) : nullptr;
    return ObjectCentre(w ? w->FindWidget(id) : nullptr, x, y);
}

bool KCGameDriver::ObjectCentre(KEL::KC_GUI_OBJECT* widget, float& x, float& y) {
    if (!widget) return false;
    const KEL::KS_TRANSFORM3& t = *widget->transform;
    float width = widget->GetWidth(), height = widget->GetHeight();
    // Buttons know no size of their own: theirs is their picture's, one
    // column of it, as their hit test measures it.
    auto* button = dynamic_cast<KEL::KC_GUI_BUTTON5*>(widget);
    if ((width <= 0.0f || height <= 0.0f) && button && button->mesh) {
        width = button->mesh->Width();
        height = button->mesh->Height();
    }
    // Check boxes hit inside their hot spot's rectangle, which lies towards
    // smaller coordinates from the pivot.
    KEL::KCHotSpot* spot = nullptr;
    if (auto* box = dynamic_cast<KEL::KC_GUI_CHECKBOX5*>(widget)) spot = box->hotSpot.get();
    if (auto* box = dynamic_cast<KEL::KC_GUI_CHECKBOX_IOS*>(widget)) spot = box->hotSpot.get();
    if ((width <= 0.0f || height <= 0.0f) && spot && spot->type == 2) {
        const KEL::KS_TRANSFORM3& st = spot->transform ? *spot->transform : t;
        LocalToWorld(st, 2 * st.pivot.x - spot->a / 2, 2 * st.pivot.y - spot->b / 2, x, y);
        return true;
    }
    if (width > 0.0f && height > 0.0f) {
        LocalToWorld(t, width / 2, height / 2, x, y);
        return true;
    }
    // Anything else (labels, plain objects) is placed by its centre.
    const KEL::KS_TRANSFORM3 world = t.World();
    x = world.position.x;
    y = world.position.y;
    return true;
}

bool KCGameDriver::ClickWidget(const std::string& window, int id, int button) {
    float x = 0, y = 0;
    bool found = false;
    OnMain([&] { found = WidgetCentre(window, id, x, y); });
    if (!found) return false;
    PointAndClick(x, y, button);
    return true;
}

bool KCGameDriver::CellCentre(const KEL::KS_POINT& cell, float& x, float& y) {
#ifdef VANTOR_DRIVER_HAS_GAME
    gcGame* game = gcTheGame();
    gcElement* element = game ? game->Gameplay().Board().CellAt(cell) : nullptr;
    if (!element) return false;
    const KEL::KS_TRANSFORM3 world = element->transform.World();
    x = world.position.x;
    y = world.position.y;
    return true;
#else
    (void)cell, (void)x, (void)y;
    return false;
#endif
}

bool KCGameDriver::ClickObject(const std::function<KEL::KC_GUI_OBJECT*()>& find, int button) {
    float x = 0, y = 0;
    bool found = false;
    OnMain([&] { found = ObjectCentre(find(), x, y); });
    if (!found) return false;
    PointAndClick(x, y, button);
    return true;
}

void KCGameDriver::PointAndClick(float x, float y, int button) {
    // The pointer arrives first, as a player's does: a button lights up
    // under it before it takes a press.
    MoveTo(x, y);
    Frames(1);
    Click(x, y, button);
}

void KCGameDriver::Drag(float x0, float y0, float x1, float y1, int button) {
    Press(x0, y0, button);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    Release(x1, y1, button);
}

bool KCGameDriver::DragCells(const KEL::KS_POINT& from, const KEL::KS_POINT& to, int button) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool found = false;
    OnMain([&] { found = CellCentre(from, x0, y0) && CellCentre(to, x1, y1); });
    if (!found) return false;
    Drag(x0, y0, x1, y1, button);
    return true;
}

void KCGameDriver::Key(int scancode, const std::string& text) {
    OnMain([=] {
        PushKey(true, scancode);
        if (!text.empty()) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = WindowId();
            std::snprintf(t.text.text, sizeof t.text.text, "%s", text.c_str());
            Inject(t);
        }
    });
    Frames(1);
    OnMain([=] { PushKey(false, scancode); });
    Frames(1);
}

void KCGameDriver::FocusLost(int times) {
    OnMain([times] {
        for (int i = 0; i < times; ++i) PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    });
    Frames(1);
}

void KCGameDriver::FocusGained() {
    OnMain([] { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); });
    Frames(1);
}

void KCGameDriver::Close() {
    OnMain([] { PushWindowEvent(SDL_WINDOWEVENT_CLOSE); });
    // The loop ends within the next turn; the step then reports the end.
    Frames(3);
}

std::string KCGameDriver::BuildStateJson() {
    std::ostringstream out;
    out << "{\"state\":" << JsonText(GameState() == gcGameState::Loading ? "loading" : "running");
    out << ",\"windows\":[";
    bool firstWindow = true;
    if (KCWindowManager* windows = Windows()) {
        for (KCWindow* w : windows->stack) {
            out << (firstWindow ? "" : ",") << "{\"name\":" << JsonText(w->name) << ",\"shown\":" << JsonBool(w->shown)
                << ",\"animating\":" << JsonBool(w->animating) << ",\"modal\":" << JsonBool(w->modal)
                << ",\"layer\":" << w->layer << ",\"labels\":{";
            bool first = true;
            CollectLabels(w->gui.root.get(), out, first);
            out << "}}";
            firstWindow = false;
        }
    }
    out << "]";
#ifdef VANTOR_DRIVER_HAS_GAME
    if (gcGame* game = gcTheGame()) {
        out << ",\"player\":";
        if (gcPlayer* player = game->CurrentPlayer()) {
            out << "{\"name\":" << JsonText(WideToUtf8(player->name)) << ",\"money\":"
                << player->statistic.GetInt("money") << ",\"lives\":" << player->health.count << ",\"items\":{";
            bool first = true;
            for (const auto& [item, count] : player->items) {
                out << (first ? "" : ",") << JsonText(item) << ":" << count;
                first = false;
            }
            out << "}}";
        } else {
            out << "null";
        }
        out << ",\"level\":";
        if (KCPropertyMap* level = game->CurrentLevel()) {
            out << "{\"name\":" << JsonText(level->GetString("name")) << ",\"path\":" << JsonText(level->GetString("path"))
                << "}";
        } else {
            out << "null";
        }
        gcGameplay& play = game->Gameplay();
        out << ",\"play\":{\"running\":" << JsonBool(play.Running()) << ",\"paused\":" << JsonBool(play.Paused())
            << ",\"finished\":" << JsonBool(play.Finished()) << ",\"errors\":" << play.Errors()
            << ",\"money\":" << play.LevelMoney() << ",\"hints\":" << play.Hints()
            << ",\"progress\":" << play.Board().GetProgress() << "}";
    }
#endif
    out << "}";
    return out.str();
}

std::string KCGameDriver::StateJson() {
    std::string json;
    OnMain([&json] { json = BuildStateJson(); });
    return json;
}

bool KCGameDriver::Screenshot(const std::string& path) {
    bool ok = false;
    // Runs right after the game drew the frame, before it is presented.
    OnMain([&] {
        if (!g_pRender) return;
        g_pRender->Flush();
        ok = g_pRender->ReadBackPng(path);
    });
    return ok;
}

int KCGameDriver::FrameCount() const { return m_shared->frames.load(); }

std::vector<float> KCGameDriver::FrameSteps() const {
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->steps;
}
