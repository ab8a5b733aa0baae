// The loader base: progress, the work thread and its exit code.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Loader.h"
#include "engine/platform/Thread.h"

namespace {

// Checks that a loader counts as finished at progress 100 and that the exit code follows its work
// thread from before the start to after the end. Two atomic flags hold the worker between its
// entry and its return, so the running state can be examined without a race. The flags outlive
// each loader, so the test that starts work clears both first.
std::atomic<bool> g_release{false};
std::atomic<bool> g_entered{false};

class TestLoader : public KEL::KC_LOADER {
public:
    TestLoader() { threadFunction = &Work; }
    // Work writes through self, so the object has to stay alive until the thread has returned.
    ~TestLoader() override { WaitForWork(); }
    void Draw() override {}
    void Update() override {}

    static int32_t Work(KEL::KC_LOADER* self) {
        g_entered = true;
        self->progress = 40;
        while (!g_release.load()) std::this_thread::yield();
        self->progress = 100;
        return -112;
    }
};

}  // namespace

TEST(Loader, FinishedAtOneHundred) {
    TestLoader loader;
    EXPECT_FALSE(loader.IsFinished());
    loader.progress = 99;
    EXPECT_FALSE(loader.IsFinished());
    loader.progress = 100;
    EXPECT_TRUE(loader.IsFinished());
}

TEST(Loader, ExitCodeBeforeDuringAndAfterTheWork) {
    EXPECT_EQ(GetLoaderExitCode(), 0);  // no loader
    g_release = false;
    g_entered = false;
    {
        TestLoader loader;
        KEL::g_pCurrentLoader = &loader;
        EXPECT_EQ(GetLoaderExitCode(), 0);  // not started
        loader.Start();
        ASSERT_NE(loader.threadRecord, nullptr);
        while (!g_entered.load()) std::this_thread::yield();
        // The worker is held by g_release here, so this is the still-running code and not yet
        // Work's return value.
        EXPECT_EQ(GetLoaderExitCode(), 259);
        EXPECT_FALSE(loader.WorkEnded());
        g_release = true;
        loader.WaitForWork();
        EXPECT_TRUE(loader.WorkEnded());
        EXPECT_TRUE(loader.IsFinished());
        EXPECT_EQ(GetLoaderExitCode(), -112);
    }
    // The loader took itself out of the current pointer and the thread list.
    EXPECT_EQ(KEL::g_pCurrentLoader, nullptr);
    EXPECT_TRUE(KCThread::List().empty());
}
