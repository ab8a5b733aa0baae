// A lost X connection is answered once, by the program's own function on the
// thread that installed the watch, which gives the exit code; elsewhere
// nothing is saved and the code is Xlib's 1. A process forked from the
// program ends quietly. The connection is the test's own, on the display
// the tests run on; shutting its socket down is what the server's death
// looks like to Xlib.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/platform/DisplayLoss.h"

// Last: Xlib's macros (None, True, Bool, ...).
#include <X11/Xlib.h>

namespace {

int32_t SaveAndAnswer() {
    std::fprintf(stderr, "the program saved\n");
    return 42;
}

int OtherHandler(Display*) {
    std::fprintf(stderr, "the earlier handler ran\n");
    return 0;
}

// A connection of its own, lost; the next call that reaches the server
// finds it so.
Display* LostConnection() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        std::_Exit(99);
    }
    shutdown(ConnectionNumber(display), SHUT_RDWR);
    return display;
}

void LoseOnTheMainThread(bool handler) {
    XSetIOErrorHandler(&OtherHandler);
    WatchDisplayConnection();
    SetDisplayLostHandler(handler ? KCBindFunction<&SaveAndAnswer>() : nullptr);
    XSync(LostConnection(), False);
}

void LoseOnAnotherThread() {
    WatchDisplayConnection();
    SetDisplayLostHandler(KCBindFunction<&SaveAndAnswer>());
    Display* display = LostConnection();
    std::thread([display] { XSync(display, False); }).join();
}

// A forked copy loses its connection; the program goes on: 7 when the copy
// ended with 1.
void LoseInAForkedCopy() {
    WatchDisplayConnection();
    SetDisplayLostHandler(KCBindFunction<&SaveAndAnswer>());
    const pid_t copy = fork();
    if (copy == 0) {
        XSync(LostConnection(), False);
        _exit(3);  // the loss went unnoticed
    }
    int status = 0;
    waitpid(copy, &status, 0);
    std::_Exit(WIFEXITED(status) && WEXITSTATUS(status) == 1 ? 7 : 8);
}

TEST(DisplayLoss, TheProgramsAnswerRunsOnceOnTheMainThreadAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using testing::AllOf;
    using testing::HasSubstr;
    using testing::Not;
    EXPECT_EXIT(LoseOnTheMainThread(true), testing::ExitedWithCode(42),
                AllOf(HasSubstr("the program saved\nthe earlier handler ran\n"), Not(HasSubstr("XIO"))));
    EXPECT_EXIT(LoseOnTheMainThread(false), testing::ExitedWithCode(1),
                HasSubstr("display: the connection to the X server was lost; nothing was saved\n"));
    EXPECT_EXIT(LoseOnAnotherThread(), testing::ExitedWithCode(1),
                AllOf(HasSubstr("lost on a thread other than the main one; nothing was saved"),
                      Not(HasSubstr("the program saved"))));
    EXPECT_EXIT(LoseInAForkedCopy(), testing::ExitedWithCode(7),
                AllOf(Not(HasSubstr("the program saved")), Not(HasSubstr("lost")), Not(HasSubstr("XIO"))));
}

// The watch puts back the handler that was there before it.
TEST(DisplayLoss, StoppingTheWatchPutsTheEarlierHandlerBack) {
    // Xlib answers the handler only by replacing it.
    auto current = [] {
        const XIOErrorHandler now = XSetIOErrorHandler(nullptr);
        XSetIOErrorHandler(now);
        return now;
    };
    XSetIOErrorHandler(&OtherHandler);
    WatchDisplayConnection();
    EXPECT_NE(current(), &OtherHandler);
    StopWatchingDisplayConnection();
    EXPECT_EQ(current(), &OtherHandler);
    XSetIOErrorHandler(nullptr);
}

}  // namespace
