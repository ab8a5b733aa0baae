#pragma once
// An X server of a test's own and questions about the windows on it, for
// tests that run the built game as a program and look at what it shows.
// Only test code includes Xlib; the game sees it only in engine/platform.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/app/program_support.h"

extern char** environ;

// Xvfb on a display it picks (1024 x 768), never resetting, so that the
// test's own look-ups coming and going cannot drop the game; name is empty
// when it did not start. It takes clients before the constructor returns
// (a game that cannot connect fails its start).
struct PrivateDisplay {
    pid_t pid = -1;
    std::string name;
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> env;
        for (char** v = environ; *v; ++v) env.push_back(*v);
        pid = SpawnProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                            "tcp", "-noreset"},
                           env);
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        for (int tries = 0; tries < 1000; ++tries) {
            if (Display* probe = XOpenDisplay((":" + number).c_str())) {
                XCloseDisplay(probe);
                name = ":" + number;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { Stop(); }
    // The server ends, as at the end of a session.
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// Asks found(display, window) of each top-level window of the display in
// turn until one answers true; false when none does or there is no
// display. The connection closes before the answer, so the server may go
// at any time after.
template <class Found>
bool AnyTopWindow(const std::string& displayName, Found found) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    // A window the game makes for a moment may be gone before it is asked
    // about: Xlib's default answer to that error ends the test.
    const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    bool any = false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !any; ++i) any = found(display, children[i]);
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    XSetErrorHandler(before);
    return any;
}

// The window's name as SDL sets it (UTF-8, which XFetchName does not
// take); empty when it has none.
inline std::string WindowName(Display* display, Window window) {
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value) return {};
    std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return text;
}

// A top-level window of that name is on the display.
inline bool WindowNamed(const std::string& displayName, const std::string& wanted) {
    return AnyTopWindow(displayName, [&](Display* display, Window window) { return WindowName(display, window) == wanted; });
}
