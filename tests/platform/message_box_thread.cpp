// Message boxes asked for on a work thread are shown by the thread that pumps
// the window's events; when that thread does not pump in time, the asking
// thread shows the box itself (without a parent) instead of waiting forever.
//
// SDL shows a box in a process it forks from the thread that asks for the
// box. That child must die with the game (it holds the game's X connection,
// so the frozen window would stay on screen), whichever thread shows the
// box; every other fork of the game, even one made while a box is up on
// another thread, is left as it is; it starts with the game's signal
// settings undone. A box the player did not close says so to its caller.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/CloseSignals.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Pump.h"

namespace {

struct Shown {
    std::string caption;
    std::thread::id thread;
};
std::mutex g_lock;
std::vector<Shown> g_shown;

bool Record(const std::string& caption, const std::string&, void*) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_shown.push_back({caption, std::this_thread::get_id()});
    return true;
}

// Forks a child that answers the signal it gets when its parent dies (0:
// none); -1 when the child could not be made or did not answer.
int ForkedChildsDeathSignal() {
    const pid_t child = fork();
    if (child == 0) {
        int signal = 0;
        prctl(PR_GET_PDEATHSIG, &signal);
        _exit(signal & 0x7f);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int g_inBox = -1;     // the death signal of a child forked by the box's thread
int g_besideBox = -1;  // the same for a child another thread forked meanwhile

bool ForkInTheBox(const std::string&, const std::string&, void*) {
    g_inBox = ForkedChildsDeathSignal();
    return true;
}

bool ForkBesideTheBox(const std::string&, const std::string&, void*) {
    std::thread other([] { g_besideBox = ForkedChildsDeathSignal(); });
    other.join();
    return true;
}

class MessageBoxThread : public ::testing::Test {
protected:
    void SetUp() override {
        // Boxes reach the presenter only outside headless runs.
        unsetenv("VANTOR_HEADLESS");
        setenv("DISPLAY", ":99", 0);
        SetMessageBoxPresenter(&Record);
        g_shown.clear();
    }
    void TearDown() override {
        SetMessageBoxPresenter(nullptr);
        SetMessageBoxHandOverTime(3000);
        setenv("VANTOR_HEADLESS", "1", 1);
    }
};

TEST_F(MessageBoxThread, AWorkThreadsBoxIsShownByThePumpingThread) {
    RunHandedOverMessageBoxes();  // this thread pumps the window's events
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> answer{0};
    std::thread work([&] { answer = ShowMessageBox("from work", "text"); });
    // The pump shows it; the work thread waits for the answer meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        PumpMessages();
        std::this_thread::yield();
    }
    work.join();
    EXPECT_EQ(answer.load(), kMessageBoxOk);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].caption, "from work");
    EXPECT_EQ(g_shown[0].thread, main);

    // The pumping thread's own boxes are shown at once, on it.
    EXPECT_EQ(ShowMessageBox("from main", "text"), kMessageBoxOk);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1].thread, main);
}

TEST_F(MessageBoxThread, ABlockedMainThreadLetsTheWorkThreadShowItsBox) {
    RunHandedOverMessageBoxes();
    SetMessageBoxHandOverTime(50);
    std::thread::id workId;
    int answer = 0;
    // The main thread joins without pumping: the box must not wait for it.
    std::thread work([&] {
        workId = std::this_thread::get_id();
        answer = ShowMessageBox("blocked", "text");
    });
    work.join();
    EXPECT_EQ(answer, kMessageBoxOk);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].thread, workId);
    // Nothing is left queued for a later pump.
    RunHandedOverMessageBoxes();
    EXPECT_EQ(g_shown.size(), 1u);
}

TEST_F(MessageBoxThread, TheBoxsChildDiesWithTheGameOnWhicheverThreadItIsShown) {
    RunHandedOverMessageBoxes();  // this thread pumps the window's events
    SetMessageBoxPresenter(&ForkInTheBox);
    struct Case {
        const char* name;
        bool workThread;  // asked for on a work thread the main thread never serves
    };
    for (const Case c : {Case{"main thread", false}, Case{"work thread", true}}) {
        SCOPED_TRACE(c.name);
        g_inBox = -1;
        if (c.workThread) {
            SetMessageBoxHandOverTime(50);
            std::thread work([] { ShowMessageBox("work", "text"); });
            work.join();
        } else {
            ShowMessageBox("main", "text");
        }
        EXPECT_EQ(g_inBox, SIGKILL);
    }
    // Once the box is answered, the thread's forks are its own again.
    EXPECT_EQ(ForkedChildsDeathSignal(), 0);
}

bool CannotShow(const std::string&, const std::string&, void*) { return false; }

// The program closes while the box is up (a signal's watcher or the
// display's loss ends the boxes from another thread); the box's own answer
// is that it was closed.
bool ClosedForExitWhileUp(const std::string& caption, const std::string& text, void* parent) {
    std::thread([] { CloseMessageBoxesForExit(); }).join();
    return Record(caption, text, parent);
}

// The answer as the exit code: 1 (kMessageBoxOk) or 255 (kMessageBoxNotClosed).
void AnswerAfterClosingForExit(bool whileUp) {
    RunHandedOverMessageBoxes();
    SetMessageBoxPresenter(whileUp ? &ClosedForExitWhileUp : &Record);
    if (!whileUp) CloseMessageBoxesForExit();
    const int answer = ShowMessageBox("main", "the words");
    std::_Exit(answer & 0xff);
}

// A box the player did not close says so: one that could not be shown, and
// one the program's close ended (or never showed), each with its words on
// standard error. One the player closed answers OK.
TEST_F(MessageBoxThread, ABoxThePlayerDidNotCloseSaysSo) {
    RunHandedOverMessageBoxes();
    EXPECT_EQ(ShowMessageBox("main", "text"), kMessageBoxOk);
    SetMessageBoxPresenter(&CannotShow);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("not shown", "the words"), kMessageBoxNotClosed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "not shown: the words\n");

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int notClosed = kMessageBoxNotClosed & 0xff;
    EXPECT_EXIT(AnswerAfterClosingForExit(true), testing::ExitedWithCode(notClosed), "main: the words\n");
    EXPECT_EXIT(AnswerAfterClosingForExit(false), testing::ExitedWithCode(notClosed), "main: the words\n");
}

// Forks a child that answers which of the game's signal settings it still
// has: 1 and 2 for each write signal ignored, 4 and 8 for SIGTERM and
// SIGINT blocked (0: none, as a program started from a shell); -1 when
// the child could not be made or did not answer.
int ForkedChildsSignals() {
    const pid_t child = fork();
    if (child == 0) {
        int kept = 0;
        for (int i = 0; i < 2; ++i) {
            struct sigaction now {};
            sigaction(kWriteSignals[i], nullptr, &now);
            if (now.sa_handler == SIG_IGN) kept |= 1 << i;
        }
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        if (sigismember(&mask, SIGTERM)) kept |= 4;
        if (sigismember(&mask, SIGINT)) kept |= 8;
        _exit(kept);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int g_boxChildSignals = -1;
bool ForkAndReadSignals(const std::string&, const std::string&, void*) {
    g_boxChildSignals = ForkedChildsSignals();
    return true;
}

// The game ignores the write signals and blocks the close signals; the
// box's child (which may exec a dialog tool) gets neither, as the opener
// does not. Other forks keep what the game set.
TEST_F(MessageBoxThread, TheBoxsChildStartsWithTheSignalsAtTheirDefaults) {
    RunHandedOverMessageBoxes();
    IgnoreWriteSignals();
    sigset_t close, before;
    sigemptyset(&close);
    sigaddset(&close, SIGTERM);
    sigaddset(&close, SIGINT);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &close, &before), 0);
    SetMessageBoxPresenter(&ForkAndReadSignals);
    ShowMessageBox("main", "text");
    const int outside = ForkedChildsSignals();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(g_boxChildSignals, 0);
    EXPECT_EQ(outside, 15);
}

TEST_F(MessageBoxThread, AnotherThreadsForkWhileABoxIsUpIsLeftAlone) {
    RunHandedOverMessageBoxes();
    SetMessageBoxPresenter(&ForkBesideTheBox);
    ShowMessageBox("main", "text");
    EXPECT_EQ(g_besideBox, 0);
}

}  // namespace
