/*
 * Reports broken assertions through one process-wide hook, held in an atomic so that it can be
 * swapped while another thread reports.
 */
#include "engine/core/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/core/TextUtils.h"

namespace {

void WriteToStderr(const char* condition, const char* what, const char* file, int line) {
    ErrorLine("%s:%d: assertion failed: %s (%s)", file, line, condition, what);
}

std::atomic<KCAssertHook> g_assertHook{&WriteToStderr};

}  // namespace

KCAssertHook KCSetAssertHook(KCAssertHook hook) {
    KCAssertHook previous = g_assertHook.exchange(hook ? hook : &WriteToStderr);
    // The default comes out as null, which, passed back in, restores it.
    return previous == &WriteToStderr ? nullptr : previous;
}

void KCAssertFailed(const char* condition, const char* what, const char* file, int line) {
    g_assertHook.load()(condition, what ? what : "", file, line);
#ifndef NDEBUG
    std::abort();
#endif
}
