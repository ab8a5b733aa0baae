#include "engine/platform/DisplayLoss.h"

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
// Written on the main thread before the handler can run, read by it.
std::thread::id g_mainThread;
pid_t g_owner = 0;
XIOErrorHandler g_before = nullptr;  // null: Xlib's default was in place
int g_watches = 0;

[[noreturn]] int OnIoError(Display* display) {
    // A forked helper's own connection: end it as Xlib would, but without
    // the destructors of the parent's objects it carries a copy of.
    if (getpid() != g_owner) _exit(1);
    if (g_lost.exchange(true)) {
        // Another thread is saving and will end the process.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    CloseMessageBoxesForExit();
    const KCCallback::Function handler = g_handler.load();
    const bool mainThread = std::this_thread::get_id() == g_mainThread;
    int code = 1;
    if (handler && mainThread) {
        code = handler(0);
    } else {
        ErrorLine("display: the connection to the X server was lost%s; nothing was saved",
                  mainThread ? "" : " on a thread other than the main one");
    }
    if (g_before) g_before(display);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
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
}

bool SdlVideoRunsOnX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

void StopWatchingDisplayConnection() {
    if (g_watches == 0 || --g_watches > 0) return;
    XSetIOErrorHandler(g_before);
    g_before = nullptr;
}
