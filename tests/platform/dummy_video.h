#pragma once
// For tests that start SDL's video without wanting a GL window: the dummy
// video driver gives SDL's event queue and makes window creation fail (a test
// that creates the engine asks for KCAppSettings::headless); boxes go to
// standard error. Include in exactly one file of a test executable.
#include <cstdlib>

namespace vantor_test {
inline const bool kDummyVideo = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("VANTOR_HEADLESS", "1", 1);
    return true;
}();
}  // namespace vantor_test

// SDL's video start opens a D-Bus connection; libdbus keeps its global
// allocations until dbus_shutdown, which SDL deliberately never calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
