// Message boxes asked for on a work thread are shown by the thread that pumps
// the window's events; when that thread does not pump in time, the asking
// thread shows the box itself (without a parent) instead of waiting forever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
