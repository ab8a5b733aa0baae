// Thread records: exit codes, the global list, cooperative stop.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/platform/Thread.h"

namespace {

std::atomic<bool> g_go{false};

int ReturnArgument(void* arg) {
    while (!g_go.load()) std::this_thread::yield();
    return static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
}

// A loop without an end of its own, like the sound thread: it stops only
// when asked, between passes, never while holding the sound lock.
int Streamer(void* arg) {
    auto* passes = static_cast<std::atomic<int>*>(arg);
    while (!KCThread::StopRequestedForCurrent()) {
        {
            std::lock_guard<KCSoundLock> lock(g_SoundLock);
            passes->fetch_add(1);
        }
        KCThread::WaitForStopCurrent(10);
    }
    return 7;
}

}  // namespace

TEST(Thread, ExitCodeIsStillActiveUntilTheFunctionReturns) {
    g_go = false;
    KCThread* a = KCThread::Start(&ReturnArgument, reinterpret_cast<void*>(static_cast<std::intptr_t>(-112)));
    KCThread* b = KCThread::Start(&ReturnArgument, reinterpret_cast<void*>(static_cast<std::intptr_t>(5)));
    EXPECT_EQ(KCThread::List(), (std::vector<KCThread*>{a, b}));  // start order
    EXPECT_EQ(a->ExitCode(), KCThread::kStillActive);
    g_go = true;
    EXPECT_TRUE(a->Join());
    EXPECT_FALSE(a->Join());  // already joined
    EXPECT_TRUE(b->Join());
    EXPECT_EQ(a->ExitCode(), -112);
    EXPECT_EQ(b->ExitCode(), 5);
    KCThread::Remove(a);
    EXPECT_EQ(KCThread::List(), (std::vector<KCThread*>{b}));
    KCThread::Remove(b);
    EXPECT_TRUE(KCThread::List().empty());
}

TEST(Thread, StopAsksAndJoinsAndRecordsTheStopCode) {
    std::atomic<int> passes{0};
    KCThread* t = KCThread::Start(&Streamer, &passes);
    while (passes.load() < 2) std::this_thread::yield();
    EXPECT_FALSE(KCThread::StopRequestedForCurrent());  // the main thread has no record
    {
        // While the main thread holds the lock the streamer cannot be inside it;
        // the stop request itself needs no lock.
        std::lock_guard<KCSoundLock> lock(g_SoundLock);
        t->RequestStop();
    }
    EXPECT_TRUE(t->Stop(-113));
    EXPECT_EQ(t->ExitCode(), -113);
    EXPECT_TRUE(t->HasFinished());
    // The lock is free again: the thread did not stop inside it.
    EXPECT_TRUE(g_SoundLock.try_lock());
    g_SoundLock.unlock();
    KCThread::Remove(t);
}

TEST(Thread, StopOfAFinishedThreadKeepsItsResult) {
    g_go = true;
    KCThread* t = KCThread::Start(&ReturnArgument, reinterpret_cast<void*>(static_cast<std::intptr_t>(3)));
    while (!t->HasFinished()) std::this_thread::yield();
    EXPECT_TRUE(t->Stop(-113));
    EXPECT_EQ(t->ExitCode(), 3);
    KCThread::Remove(t);
}

TEST(Thread, RemoveTakesOutExactlyThatRecordEvenWhenThreadIdsAreReused) {
    g_go = true;
    // Ended threads' ids are free for reuse: a later thread often gets the same one.
    KCThread* first = KCThread::Start(&ReturnArgument, nullptr);
    first->Join();
    KCThread* second = KCThread::Start(&ReturnArgument, nullptr);
    second->Join();
    KCThread::Remove(second);
    EXPECT_EQ(KCThread::List(), (std::vector<KCThread*>{first}));
    KCThread::Remove(first);
    EXPECT_TRUE(KCThread::List().empty());
}
