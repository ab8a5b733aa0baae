// The loader base: progress, the work thread and its exit code.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/runtime/Loader.h"
#include "engine/platform/Thread.h"

namespace {

std::atomic<bool> g_release{false};
std::atomic<bool> g_entered{false};

class TestLoader : public KEL::KC_LOADER {
public:
    TestLoader() { threadFunction = &Work; }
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

namespace {

// A subclass that does nothing about its work thread: the work keeps using
// one of its members until released, and the member notes whether the work
// was still running when it went.
struct WorkWitness {
    std::atomic<bool> workRunning{false};
    std::atomic<bool>* destroyedDuringWork = nullptr;
    ~WorkWitness() { destroyedDuringWork->store(workRunning.load()); }
};

std::atomic<bool> g_witnessRelease{false};
std::atomic<bool> g_witnessEntered{false};

class CarelessLoader : public KEL::KC_LOADER {
public:
    explicit CarelessLoader(std::atomic<bool>* destroyedDuringWork) {
        threadFunction = &Work;
        witness.destroyedDuringWork = destroyedDuringWork;
    }
    void Draw() override {}
    void Update() override {}
    WorkWitness witness;

    static int32_t Work(KEL::KC_LOADER* base) {
        auto* self = static_cast<CarelessLoader*>(base);
        self->witness.workRunning = true;
        g_witnessEntered = true;
        while (!g_witnessRelease.load()) std::this_thread::yield();
        self->witness.workRunning = false;
        return 1;
    }
};

}  // namespace

TEST(Loader, OwnerEndsTheWorkBeforeTheSubclassGoes) {
    std::atomic<bool> destroyedDuringWork{true};
    g_witnessRelease = false;
    g_witnessEntered = false;
    {
        KEL::KCLoaderPtr<CarelessLoader> loader = KEL::KCMakeLoader<CarelessLoader>(&destroyedDuringWork);
        KEL::g_pCurrentLoader = loader.get();
        loader->Start();
        while (!g_witnessEntered.load()) std::this_thread::yield();
        // The owner lets go while the work still runs; the work is released
        // only from another thread, so the deleter has to wait for it.
        std::thread releaser([] { g_witnessRelease = true; });
        loader.reset();
        releaser.join();
    }
    EXPECT_FALSE(destroyedDuringWork.load());
    EXPECT_EQ(KEL::g_pCurrentLoader, nullptr);
    EXPECT_TRUE(KCThread::List().empty());

    // An owner that never started its loader, and an empty owner.
    KEL::KCLoaderPtr<CarelessLoader> idle = KEL::KCMakeLoader<CarelessLoader>(&destroyedDuringWork);
    idle.reset();
    EXPECT_FALSE(destroyedDuringWork.load());
    KEL::KCLoaderPtr<CarelessLoader> none;
}
