// The real program path under Xvfb: the program entry runs a test
// application entry (registered statically, as the game's is), engine
// creation opens the main window, synthetic input travels through the
// message pump into the hooks (key presses also through the X server, so
// that SDL itself looks up their text), the window manager's close message
// fires KCHookId::Close once and ends the loop, and the program answers the entry's
// result.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/runtime/AppSettings.h"
#include "engine/engine/Engine.h"
#include "engine/core/Hooks.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "tests/platform/hook_events.h"

// Last: SDL_syswm.h and Xlib define macros (None, Bool, Status) that clash with other headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Boxes go to standard error (set before the engine starts).
const bool s_headless = [] {
    setenv("VANTOR_HEADLESS", "1", 1);
    return true;
}();

const char* const kTitle = "Vantor — тест";

using hooktest::Fired;

struct Observed {
    int width = 0, height = 0;
    int x = -1, y = -1;
    uint32_t flags = 0;
    std::string title;
    std::string wmClass, wmName;
    bool fullscreenFlag = false;
    KCLetterbox letterbox;
    int realWidth = 0, realHeight = 0;  // the X window's own size in full screen
    int renders = 0;
    int loopEnds = 0;
    std::vector<Fired> fired;
} g_seen;

KCRender* g_ownRender = nullptr;
int g_updates = 0;

void Push(const SDL_Event& ev) { SDL_PushEvent(const_cast<SDL_Event*>(&ev)); }

void PushKey(uint32_t type, SDL_Scancode scancode, uint16_t mod, const char* text = nullptr) {
    hooktest::PushKey(type, scancode, mod, text, g_pMainWindow->GetWindowId());
}

void PushButton(uint32_t type, uint8_t button) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.windowID = g_pMainWindow->GetWindowId();
    ev.button.button = button;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    Push(ev);
}

void PushMotion(int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = g_pMainWindow->GetWindowId();
    ev.motion.x = x;
    ev.motion.y = y;
    Push(ev);
}

// Events sent through the X server, so that they take SDL's own X11 path
// (key text looked up by SDL, the window manager's close message).
bool X11Target(Display*& display, Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(g_pMainWindow->GetHandle()), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}

void SendXKey(KeySym keysym, bool press, unsigned state) {
    Display* display = nullptr;
    Window window = 0;
    if (!X11Target(display, window)) return;
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = display;
    ev.xkey.window = window;
    ev.xkey.root = DefaultRootWindow(display);
    ev.xkey.time = CurrentTime;
    ev.xkey.same_screen = True;
    ev.xkey.state = state;
    ev.xkey.keycode = XKeysymToKeycode(display, keysym);
    XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &ev);
    XFlush(display);
}

// What the window manager sends when the window's close button is pressed.
void SendXClose() {
    Display* display = nullptr;
    Window window = 0;
    if (!X11Target(display, window)) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &ev);
    XFlush(display);
}

void ReadWindow() {
    SDL_Window* window = static_cast<SDL_Window*>(g_pMainWindow->GetHandle());
    if (!window) return;
    SDL_GetWindowSize(window, &g_seen.width, &g_seen.height);
    SDL_GetWindowPosition(window, &g_seen.x, &g_seen.y);
    g_seen.flags = SDL_GetWindowFlags(window);
    g_seen.title = SDL_GetWindowTitle(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XClassHint hint;
        if (XGetClassHint(info.info.x11.display, info.info.x11.window, &hint)) {
            g_seen.wmClass = hint.res_class ? hint.res_class : "";
            g_seen.wmName = hint.res_name ? hint.res_name : "";
            if (hint.res_class) XFree(hint.res_class);
            if (hint.res_name) XFree(hint.res_name);
        }
    }
}

template <KCHookId Id>
int32_t Note(std::intptr_t arg) {
    Fired f{Id, arg, 0, 0, 0};
    if (Id == KCHookId::KeyDown) f.typed = g_pInput->typed[0];
    if (Id == KCHookId::MouseMove) {
        f.x = g_pInput->pointer.x;
        f.y = g_pInput->pointer.y;
    }
    g_seen.fired.push_back(f);
    if (Id == KCHookId::Close) g_pAppSettings->running = false;
    return 1;
}

int32_t OnInit(std::intptr_t) {
    g_pAppSettings->renderCap = 0;
    if (!g_pRender) {
        // Until engine creation makes the renderer itself.
        g_ownRender = new KCRender;
        g_ownRender->Init(g_pMainWindow->GetHandle(), 0.1f, 0.0f);
        g_ownRender->SetMode(g_pAppSettings->width, g_pAppSettings->height, false, false);
    }
    return 1;
}

int32_t OnUpdate(std::intptr_t) {
    ++g_updates;
    if (g_updates == 1) {
        ReadWindow();
        PushMotion(301, 203);
        PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
        PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
        PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
        PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
        PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
        PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE);
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_H, KMOD_LSHIFT, "H");
        PushKey(SDL_KEYUP, SDL_SCANCODE_H, KMOD_LSHIFT);
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_I, KMOD_NONE, "i");
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, KMOD_NONE, "ж");
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, KMOD_NONE, " ");
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE);
    } else if (g_updates == 2) {
        // A shifted letter typed on the keyboard: SDL's own key and text events.
        SendXKey(XK_Shift_L, true, 0);
        SendXKey(XK_k, true, ShiftMask);
        SendXKey(XK_k, false, ShiftMask);
        SendXKey(XK_Shift_L, false, ShiftMask);
    } else if (g_updates == 3) {
        // Full screen fitted to the desktop: moves are mapped by the window the system gives.
        EngineSetFullscreen(true);
        SDL_Window* window = static_cast<SDL_Window*>(g_pMainWindow->GetHandle());
        g_seen.fullscreenFlag =
            (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        g_seen.letterbox = g_pMainWindow->Letterbox();
        Display* display = nullptr;
        Window x11 = 0;
        XWindowAttributes attributes{};
        if (X11Target(display, x11) && XGetWindowAttributes(display, x11, &attributes)) {
            g_seen.realWidth = attributes.width;
            g_seen.realHeight = attributes.height;
        }
        PushMotion(1200, 540);
        // The close button: one close request, so KCHookId::Close exactly once.
        SendXClose();
    } else if (g_updates == 600) {
        // The X server never delivered it: end the loop anyway (the check below fails).
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = g_pMainWindow->GetWindowId();
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        Push(close);
    }
    return 1;
}

int32_t OnRender(std::intptr_t) {
    ++g_seen.renders;
    return 1;
}

int32_t OnLoopEnd(std::intptr_t) {
    ++g_seen.loopEnds;
    if (g_ownRender) {
        delete g_ownRender;  // before the window it draws on
        g_ownRender = nullptr;
        g_pRender = nullptr;
    }
    return EngineShutdown();
}

int32_t TestAppEntry() {
    EngineInitSettings();
    const std::pair<KCHookId, KCCallback::Function> hooks[] = {
        {KCHookId::Update, &OnUpdate},
        {KCHookId::Render, &OnRender},
        {KCHookId::Init, &OnInit},
        {KCHookId::KeyDown, &Note<KCHookId::KeyDown>},
        {KCHookId::KeyUp, &Note<KCHookId::KeyUp>},
        {KCHookId::MouseMove, &Note<KCHookId::MouseMove>},
        {KCHookId::LoopEnd, &OnLoopEnd},
        {KCHookId::Close, &Note<KCHookId::Close>},
        {KCHookId::Deactivate, &Note<KCHookId::Deactivate>},
        {KCHookId::Activate, &Note<KCHookId::Activate>},
    };
    std::vector<KCCallback*> records;
    for (const auto& [id, fn] : hooks) records.push_back(g_EngineHooks.Register(id, fn));
    int result = 100500;
    if (EngineCreate(kTitle) < 0) {
        result = -100500;
    } else {
        EngineRun();
    }
    for (const auto& [id, fn] : hooks) g_EngineHooks.Set(id, nullptr);
    for (KCCallback* r : records) delete r;
    return result;
}

VANTOR_REGISTER_APP_ENTRY(&TestAppEntry);

}  // namespace

TEST(Program, RunsTheWindowAndDeliversInputUntilClosed) {
    const char* display = std::getenv("DISPLAY");
    // Not a skip: the test command provides the display (xvfb-run), so its
    // absence is a broken run.
    ASSERT_TRUE(display && *display) << "needs an X display: run under xvfb-run, see scripts/test";

    char prog[] = "nonogram";
    char name[] = "-level";
    char value[] = "3";
    char* argv[] = {prog, name, value};
    const int result = EngineMain(3, argv);
    EXPECT_EQ(result, 100500);

    EXPECT_EQ(g_seen.width, 1024);
    EXPECT_EQ(g_seen.height, 768);
    // Centred on the desktop (no window manager under Xvfb: no frame).
    EXPECT_EQ(g_seen.x, g_DesktopWidth / 2 - 512);
    EXPECT_EQ(g_seen.y, g_DesktopHeight / 2 - 384);
    EXPECT_TRUE(g_seen.flags & SDL_WINDOW_OPENGL);
    // The default style: a caption and frame, but no resizing.
    EXPECT_FALSE(g_seen.flags & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(g_seen.flags & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(g_seen.title, kTitle);
    EXPECT_EQ(g_seen.wmClass, "VANTOR");
    EXPECT_TRUE(g_seen.fullscreenFlag);
    EXPECT_GT(g_seen.renders, 0);
    EXPECT_EQ(g_seen.loopEnds, 1);

    // The X server may add focus changes and a move of its own when the
    // window appears; keep our codes and positions only.
    int mappedX = 0, mappedY = 0;
    g_seen.letterbox.ToCanvas(1200, 540, mappedX, mappedY);
    // The keys sent through the X server arrive in their own order,
    // after their update, among the pushed events.
    std::vector<Fired> ours, typed;
    for (const Fired& f : g_seen.fired) {
        if (f.hook == KCHookId::Deactivate || f.hook == KCHookId::Activate) continue;
        if (f.hook == KCHookId::MouseMove && !((f.x == 301 && f.y == 203) || (f.x == mappedX && f.y == mappedY)))
            continue;
        if ((f.hook == KCHookId::KeyDown || f.hook == KCHookId::KeyUp) && (f.arg == 16 || f.arg == 'K')) {
            typed.push_back(f);
            continue;
        }
        ours.push_back(f);
    }
    const std::vector<Fired> expectedTyped = {{KCHookId::KeyDown, 16, 0, 0, 0},
                                              {KCHookId::KeyDown, 'K', u'K', 0, 0},
                                              {KCHookId::KeyUp, 'K', 0, 0, 0},
                                              {KCHookId::KeyUp, 16, 0, 0, 0}};
    EXPECT_EQ(typed, expectedTyped);
    const std::vector<Fired> expected = {
        {KCHookId::MouseMove, 0, 0, 301, 203}, {KCHookId::KeyDown, 1, 0, 0, 0},
        {KCHookId::KeyUp, 1, 0, 0, 0},         {KCHookId::KeyDown, 2, 0, 0, 0},
        {KCHookId::KeyUp, 2, 0, 0, 0},         {KCHookId::KeyDown, 4, 0, 0, 0},
        {KCHookId::KeyUp, 4, 0, 0, 0},         {KCHookId::KeyDown, 'H', u'H', 0, 0},
        {KCHookId::KeyUp, 'H', 0, 0, 0},       {KCHookId::KeyDown, 'I', u'i', 0, 0},
        {KCHookId::KeyDown, 186, u'ж', 0, 0},  {KCHookId::KeyDown, 32, u' ', 0, 0},
        {KCHookId::KeyDown, 27, u' ', 0, 0},   {KCHookId::MouseMove, 0, 0, mappedX, mappedY},
        {KCHookId::Close, 0, 0, 0, 0},
    };
    EXPECT_EQ(ours, expected);
    // Moves are mapped by the window the system really gave, not by the
    // desktop: without a window manager Xvfb grants no full screen and the
    // window stays 1024 x 768, so nothing is mapped.
    ASSERT_GT(g_seen.realWidth, 0);
    int realX = 0, realY = 0;
    KCLetterbox::Compute(g_seen.realWidth, g_seen.realHeight, 1024, 768).ToCanvas(1200, 540, realX, realY);
    EXPECT_EQ(mappedX, realX);
    EXPECT_EQ(mappedY, realY);
    // Engine shutdown ran inside the loop-end hook.
    EXPECT_EQ(g_pInput, nullptr);
    EXPECT_EQ(g_pMainWindow, nullptr);
    EXPECT_EQ(g_pCommandLine, nullptr);
}
