// A lost X connection is answered once, by the program's own function on the
// thread that installed the watch, which gives the exit code; elsewhere
// nothing is saved and the code is Xlib's 1. A process forked from the
// program ends quietly. The connection is the test's own, on the display
// the tests run on; shutting its socket down is what the server's death
// looks like to Xlib. The program's window destroyed by another client is
// answered the same way; any other X error gets Xlib's own report and code,
// and no static destructor runs. A message box that is up when the program
// ends, by a lost display or by a close signal, has its words on standard
// error once.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/platform/CloseSignals.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/MessageBox.h"

// Last: Xlib's macros (None, True, Bool, ...).
#include <X11/Xlib.h>

namespace {

int32_t SaveAndAnswer() {
    std::fprintf(stderr, "the program saved\n");
    return 42;
}

int32_t SaveAndAnswerWhat(KCDisplayLoss what) {
    std::fprintf(stderr, "the program saved, %s lost\n", what == KCDisplayLoss::kWindow ? "the window" : "the connection");
    return 42;
}

int OtherErrorHandler(Display*, XErrorEvent* error) {
    std::fprintf(stderr, "the earlier error handler ran, error %d\n", error->error_code);
    return 0;
}

// A static of the program's, made before the loss: its destructor must not
// run when the process ends for it.
struct ProgramStatic {
    ~ProgramStatic() { std::fprintf(stderr, "a static destructor ran\n"); }
};

// The program's own window, watched; another client (a connection of its
// own, as xdotool or a desktop tool would be) destroys it, or another
// window of the program's, or the window once the program let go of it
// (as it does before destroying it itself). Then the program's next
// request on that window fails.
enum class Request { kMap, kDraw };
enum class Gone { kWatched, kOther, kLetGo };
void RequestOnADestroyedWindow(Request request, Gone which, XErrorHandler before) {
    static ProgramStatic made;
    (void)made;
    Display* display = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    if (!display || !other) {
        std::fprintf(stderr, "no display\n");
        std::_Exit(99);
    }
    XSetErrorHandler(before);
    WatchDisplayConnection();
    SetDisplayLostHandler(KCBindFunction<&SaveAndAnswerWhat>());
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 64, 64, 0, 0, 0);
    const Window unwatched = XCreateSimpleWindow(display, root, 0, 0, 64, 64, 0, 0, 0);
    XSync(display, False);
    WatchDisplayWindow(window);
    if (which == Gone::kLetGo) WatchDisplayWindow(0);
    const Window gone = which == Gone::kOther ? unwatched : window;
    XDestroyWindow(other, gone);
    XSync(other, False);
    if (request == Request::kMap) {
        XMapWindow(display, gone);
    } else {
        XFillRectangle(display, gone, DefaultGC(display, DefaultScreen(display)), 0, 0, 8, 8);
    }
    XSync(display, False);
    std::fprintf(stderr, "the program went on\n");
    std::_Exit(7);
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

TEST(DisplayLoss, TheWindowDestroyedByAnotherClientIsALostDisplay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using testing::AllOf;
    using testing::HasSubstr;
    using testing::Not;
    for (const Request request : {Request::kMap, Request::kDraw}) {
        SCOPED_TRACE(request == Request::kMap ? "BadWindow" : "BadDrawable");
        EXPECT_EXIT(RequestOnADestroyedWindow(request, Gone::kWatched, nullptr), testing::ExitedWithCode(42),
                    AllOf(HasSubstr("the program saved, the window lost\n"), Not(HasSubstr("X Error")),
                          Not(HasSubstr("a static destructor ran")), Not(HasSubstr("went on"))));
        // Not the program's window: Xlib's report and its code, without the
        // destructors (which would free the run's objects under its threads).
        EXPECT_EXIT(RequestOnADestroyedWindow(request, Gone::kOther, nullptr), testing::ExitedWithCode(1),
                    AllOf(HasSubstr("X Error of failed request"), Not(HasSubstr("the program saved")),
                          Not(HasSubstr("a static destructor ran")), Not(HasSubstr("went on"))));
        // An error handler set before the watch gets what is not the loss.
        EXPECT_EXIT(RequestOnADestroyedWindow(request, Gone::kOther, &OtherErrorHandler), testing::ExitedWithCode(7),
                    AllOf(HasSubstr("the earlier error handler ran, error " +
                                    std::to_string(request == Request::kMap ? BadWindow : BadDrawable)),
                          HasSubstr("the program went on"), Not(HasSubstr("the program saved"))));
        // The window the program destroys itself, gone already: no loss,
        // and nothing to report.
        EXPECT_EXIT(RequestOnADestroyedWindow(request, Gone::kLetGo, &OtherErrorHandler), testing::ExitedWithCode(7),
                    AllOf(HasSubstr("the program went on"), Not(HasSubstr("error handler ran")),
                          Not(HasSubstr("the program saved"))));
    }
}

// ---- a box that is up when the program ends ----

constexpr const char* kBoxCaption = "Saved files";
constexpr const char* kBoxText = "The words of the box,\nin two lines.";
// As standard error shows them.
constexpr const char* kBoxTold = "Saved files: The words of the box,\nin two lines.\n";

// How the program ends while its box is up.
enum class End { kConnectionLost, kWindowDestroyed, kSignal };
End g_end = End::kConnectionLost;

// The box of a program that ends while it is up. The ending comes from
// inside the box's call, as a lost display does in SDL's own box (its loop
// runs on the program's connection); then the box is drawn as SDL's is, by
// a child process of the thread showing it, which it waits for and which
// only the close ends.
bool EndTheProgramInTheBox(const std::string&, const std::string&, void*) {
    switch (g_end) {
        case End::kConnectionLost: XSync(LostConnection(), False); break;
        case End::kWindowDestroyed: RequestOnADestroyedWindow(Request::kMap, Gone::kWatched, nullptr); break;
        case End::kSignal: kill(getpid(), SIGTERM); break;
    }
    const pid_t child = fork();
    if (child == 0)
        for (;;) pause();
    int status = 0;
    waitpid(child, &status, 0);
    return false;
}

// Asks for the box on the main thread, which shows boxes, or on a work
// thread that hands it over; ends with the box's answer when the program
// goes on after it.
void EndWhileABoxIsUp(End end, bool handedOver) {
    unsetenv("VANTOR_HEADLESS");  // boxes reach the presenter
    g_end = end;
    if (end == End::kSignal) InstallCloseSignals();
    // The destroyed window's own steps make its watch, once the box is up.
    if (end != End::kWindowDestroyed) {
        WatchDisplayConnection();
        SetDisplayLostHandler(KCBindFunction<&SaveAndAnswer>());
    }
    SetMessageBoxPresenter(&EndTheProgramInTheBox);
    RunHandedOverMessageBoxes();  // this thread shows the boxes
    std::atomic<int> answer {0};
    if (handedOver) {
        std::thread work([&] { answer = ShowMessageBox(kBoxCaption, kBoxText); });
        while (answer.load() == 0) {
            RunHandedOverMessageBoxes();
            std::this_thread::yield();
        }
        work.join();
    } else {
        answer = ShowMessageBox(kBoxCaption, kBoxText);
    }
    std::fprintf(stderr, "the program went on\n");
    std::_Exit(answer.load() & 0xff);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// However the program ends while a box is up (its display lost, its window
// destroyed by another client, SIGTERM), the box's words reach standard
// error once, whichever thread asked for it: a lost display ends the
// process from inside the box's call, after the program's save; a signal
// ends the box, whose caller hears it was not closed.
TEST(DisplayLoss, ABoxUpWhenTheProgramEndsHasItsWordsOnStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using testing::AllOf;
    using testing::HasSubstr;
    struct Case {
        const char* what;
        End end;
        bool handedOver;
        int code;
        const char* said;
    };
    const int notClosed = kMessageBoxNotClosed & 0xff;
    const Case cases[] = {
        {"the connection lost", End::kConnectionLost, false, 42, "the program saved\n"},
        {"the connection lost, a work thread's box", End::kConnectionLost, true, 42, "the program saved\n"},
        {"the window destroyed", End::kWindowDestroyed, false, 42, "the program saved, the window lost\n"},
        {"SIGTERM", End::kSignal, false, notClosed, "the program went on\n"},
        {"SIGTERM, a work thread's box", End::kSignal, true, notClosed, "the program went on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(EndWhileABoxIsUp(c.end, c.handedOver), testing::ExitedWithCode(c.code),
                    AllOf(HasSubstr(c.said),
                          testing::Truly([](const std::string& err) { return Count(err, kBoxTold) == 1; })));
    }
}

// The watch puts back the handler that was there before it.
TEST(DisplayLoss, StoppingTheWatchPutsTheEarlierHandlerBack) {
    // Xlib answers the handler only by replacing it.
    auto current = [] {
        const XIOErrorHandler now = XSetIOErrorHandler(nullptr);
        XSetIOErrorHandler(now);
        return now;
    };
    auto currentError = [] {
        const XErrorHandler now = XSetErrorHandler(nullptr);
        XSetErrorHandler(now);
        return now;
    };
    XSetIOErrorHandler(&OtherHandler);
    XSetErrorHandler(&OtherErrorHandler);
    WatchDisplayConnection();
    EXPECT_NE(current(), &OtherHandler);
    EXPECT_NE(currentError(), &OtherErrorHandler);
    StopWatchingDisplayConnection();
    EXPECT_EQ(current(), &OtherHandler);
    EXPECT_EQ(currentError(), &OtherErrorHandler);
    XSetIOErrorHandler(nullptr);
    XSetErrorHandler(nullptr);
}

}  // namespace
