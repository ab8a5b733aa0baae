#include "engine/core/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void WriteToStderr(const char* condition, const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, what);
    std::fflush(stderr);
}

std::atomic<KCAssertHook> g_assertHook{&WriteToStderr};

}  // namespace

KCAssertHook KCSetAssertHook(KCAssertHook hook) {
    KCAssertHook previous = g_assertHook.exchange(hook ? hook : &WriteToStderr);
    return previous == &WriteToStderr ? nullptr : previous;
}

void KCAssertFailed(const char* condition, const char* what, const char* file, int line) {
    g_assertHook.load()(condition, what ? what : "", file, line);
#ifndef NDEBUG
    std::abort();
#endif
}
