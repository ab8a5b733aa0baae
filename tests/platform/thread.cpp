// Thread records: exit codes, the global list, cooperative stop.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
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

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTOR_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(VANTOR_TEST_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

int Nothing(void*) { return 0; }

// Limits the address space to what is in use plus room for small
// allocations but none for a thread's stack, then starts a thread: 0 when
// its record reads as ended with -1 and can be stopped.
int StartWithoutRoom() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20);
    const rlimit rl{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0) return 3;
    KCThread* t = KCThread::Start(&Nothing, nullptr);
    const bool ok = t->HasFinished() && t->ExitCode() == -1 && t->Stop(-113) && t->ExitCode() == -1;
    return ok ? 0 : 1;
}

}  // namespace

// First in the file: before any thread has ended, so that no cached stack
// of an ended thread can serve the new one.
TEST(Thread, AThreadThatCannotBeMadeReadsAsEndedWithMinusOne) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for an address-space limit";
    EXPECT_EXIT(std::_Exit(StartWithoutRoom()), ::testing::ExitedWithCode(0), "");
}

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
