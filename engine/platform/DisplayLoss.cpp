#include "engine/platform/DisplayLoss.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/core/TextUtils.h"
#include "engine/platform/MessageBox.h"

#include <SDL.h>
// Last: Xlib's macros (None, True, Bool, ...).
#include <X11/Xlib.h>

namespace {

std::atomic<KCCallback::Function> g_handler{nullptr};
std::atomic<bool> g_lost{false};
std::atomic<unsigned long> g_window{0};
// The window the program destroys itself: SDL's requests on it fail when
// another client destroyed it first, which is no longer a loss.
std::atomic<unsigned long> g_letGo{0};
// Written on the main thread before the handlers can run, read by them.
std::thread::id g_mainThread;
pid_t g_owner = 0;
XIOErrorHandler g_before = nullptr;     // null: Xlib's default was in place
XErrorHandler g_beforeError = nullptr;  // null: Xlib's default was in place
XErrorHandler g_xlibError = nullptr;    // Xlib's default error handler
int g_watches = 0;

// Saves through the program's function (on the main thread only), says
// what was lost and ends the process with the function's code. The I/O
// error handler set before runs after the save.
[[noreturn]] void EndForTheLoss(Display* display, KCDisplayLoss what) {
    if (g_lost.exchange(true)) {
        // Another thread is saving and will end the process.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    CloseMessageBoxesForExit();
    const KCCallback::Function handler = g_handler.load();
    const bool mainThread = std::this_thread::get_id() == g_mainThread;
    int code = 1;
    if (handler && mainThread) {
        code = handler(static_cast<std::intptr_t>(what));
    } else {
        ErrorLine("display: %s%s; nothing was saved",
                  what == KCDisplayLoss::kWindow ? "the window was destroyed by another program"
                                                 : "the connection to the X server was lost",
                  mainThread ? "" : " on a thread other than the main one");
    }
    if (what == KCDisplayLoss::kConnection && g_before) g_before(display);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

[[noreturn]] int OnIoError(Display* display) {
    // A forked helper's own connection: end it as Xlib would, but without
    // the destructors of the parent's objects it carries a copy of.
    if (getpid() != g_owner) _exit(1);
    EndForTheLoss(display, KCDisplayLoss::kConnection);
}

// Registered just before Xlib's default error handler runs: its exit()
// ends the process at once, with the code it was given.
void EndAtOnce(int code, void*) {
    std::fflush(stderr);
    std::_Exit(code);
}

int OnError(Display* display, XErrorEvent* error) {
    // Only another client can make the window go while the program runs
    // (the program forgets it before destroying it itself).
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (getpid() == g_owner && gone && error->resourceid != 0) {
        if (error->resourceid == g_window.load()) EndForTheLoss(display, KCDisplayLoss::kWindow);
        if (error->resourceid == g_letGo.load()) return 0;
    }
    if (g_beforeError) return g_beforeError(display, error);
    // Xlib's default reports the error and calls exit(), whose static
    // destructors would free the run's objects under the threads still
    // using them (and, in a forked helper, the copies of the parent's).
    on_exit(&EndAtOnce, nullptr);
    return g_xlibError(display, error);
}

}  // namespace

void SetDisplayLostHandler(KCCallback::Function handler) { g_handler.store(handler); }

void WatchDisplayConnection() {
    if (g_watches++ > 0) return;
    g_mainThread = std::this_thread::get_id();
    g_owner = getpid();
    // Setting null puts Xlib's default in place and answers what was there:
    // the default itself when nobody had set one.
    const XIOErrorHandler current = XSetIOErrorHandler(nullptr);
    const XIOErrorHandler byDefault = XSetIOErrorHandler(&OnIoError);
    g_before = current == byDefault ? nullptr : current;
    const XErrorHandler currentError = XSetErrorHandler(nullptr);
    g_xlibError = XSetErrorHandler(&OnError);
    g_beforeError = currentError == g_xlibError ? nullptr : currentError;
}

void WatchDisplayWindow(unsigned long window) {
    const unsigned long before = g_window.exchange(window);
    if (before != 0 && before != window) g_letGo.store(before);
}

bool SdlVideoRunsOnX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

void StopWatchingDisplayConnection() {
    if (g_watches == 0 || --g_watches > 0) return;
    XSetIOErrorHandler(g_before);
    XSetErrorHandler(g_beforeError);
    g_before = nullptr;
    g_beforeError = nullptr;
    g_window.store(0);
    g_letGo.store(0);
}
