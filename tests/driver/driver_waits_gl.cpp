// The driver's two kinds of wait on the real game: a wait for a state
// gives what other threads do real time as well as frames, so a loaded
// machine meets it; a wait bounded by frames alone ends after exactly its
// frames, whatever the machine's speed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/Results.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace {

using DriverWaits = KCGameFixture;

TEST_F(DriverWaits, AStateWaitOutlastsItsFramesAndAFrameWaitDoesNot) {
    struct Case {
        const char* what;
        int comesAfter;  // the frame the state holds on
        int bound;       // frames
        bool stateWait;
        bool met;
        int framesTaken;  // 0: not checked
    };
    const Case cases[] = {
        {"state within its frames", 5, 10, true, true, 5},
        {"state past its frames", 40, 10, true, true, 40},
        {"frames within the bound", 5, 10, false, true, 5},
        {"frames past the bound", 40, 10, false, false, 10},
    };
    std::vector<std::pair<bool, int>> got;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        for (const Case& c : cases) {
            int calls = 0;
            const int first = d.FrameCount();
            const KCGameDriver::Step step = [&calls, &c] { return ++calls >= c.comesAfter; };
            const bool met = c.stateWait ? d.WaitFor(step, c.bound) : d.Until(step, c.bound);
            got.emplace_back(met, d.FrameCount() - first);
        }
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(got[i].first, cases[i].met);
        EXPECT_EQ(got[i].second, cases[i].framesTaken);
    }
}

// What another thread makes in real time (as the start-up's loader does)
// is waited for however few frames it takes meanwhile, and the wait
// returns once it holds, long before its bound.
TEST_F(DriverWaits, AStateAnotherThreadMakesIsWaitedForInRealTime) {
    std::atomic<bool> made{false};
    bool met = false;
    std::chrono::steady_clock::duration took{};
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        const auto start = std::chrono::steady_clock::now();
        // The other thread's work, slow whatever the frames do (a stand-in
        // for work, not a wait).
        std::thread worker([&made] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            made = true;
        });
        met = d.WaitFor([&made] { return made.load(); }, 1);
        took = std::chrono::steady_clock::now() - start;
        worker.join();
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(met);
    EXPECT_LT(took, KCGameDriver::kWaitTime);
}

}  // namespace
