// When the game's files are saved: requests merge into the save that waits,
// a file's save runs once at a time with at most one more after it, and each
// save writes the state it finds when it starts. The writes are counted
// through the queue's save functions; nothing here is timed.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "game/app/SaveQueue.h"

namespace {

using Names = std::vector<std::string>;

// One file's state and the states its saves wrote.
struct File {
    int state = 0;
    std::vector<int> written;
};

// However a save is asked for while one of the same file runs, the asks
// make one more write, of the latest state, and only when the queue runs
// again; another file's save is its own.
TEST(SaveQueue, RequestsWhileASaveRunsAreOneMoreWriteOfTheLatestState) {
    struct Way {
        const char* what;
        std::function<void(gcSaveQueue&)> ask;
    };
    const Way ways[] = {
        {"a request", [](gcSaveQueue& q) { q.Request("a"); }},
        {"a request of every file", [](gcSaveQueue& q) { q.RequestAll(); }},
        {"a save now", [](gcSaveQueue& q) { EXPECT_FALSE(q.SaveNow("a")); }},
        {"a save of every file now", [](gcSaveQueue& q) { EXPECT_EQ(q.SaveAllNow(), Names {"b"}); }},
        {"a run of the waiting", [](gcSaveQueue& q) {
             q.Request("a");
             EXPECT_EQ(q.RunWaiting(), Names {});
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        gcSaveQueue queue;
        File a, b;
        queue.Add("a", [&] {
            a.written.push_back(a.state);
            if (a.written.size() == 1) {
                for (a.state = 1; a.state <= 100; ++a.state) way.ask(queue);
                EXPECT_TRUE(queue.Waiting("a"));
            }
            return true;
        });
        queue.Add("b", [&] {
            b.written.push_back(b.state);
            return true;
        });
        EXPECT_TRUE(queue.SaveNow("a"));
        EXPECT_EQ(a.written, std::vector<int> {0});
        EXPECT_TRUE(queue.Waiting("a"));
        queue.RunWaiting();
        EXPECT_EQ(a.written, (std::vector<int> {0, 101}));
        EXPECT_FALSE(queue.Waiting("a"));
        EXPECT_FALSE(queue.Waiting("b"));
        EXPECT_LE(b.written.size(), 100u);
        const std::size_t bWrites = b.written.size();
        EXPECT_EQ(queue.RunWaiting(), Names {});
        EXPECT_EQ(a.written.size(), 2u);
        EXPECT_EQ(b.written.size(), bWrites);
    }
}

// Requests made while nothing runs wait for the next run, as one; a save of
// every file now takes them with it; a failed save is tried again only
// when asked again.
TEST(SaveQueue, WaitingRequestsAreOneSave) {
    gcSaveQueue queue;
    File a, b;
    bool fails = false;
    queue.Add("a", [&] {
        a.written.push_back(a.state);
        return !fails;
    });
    queue.Add("b", [&] {
        b.written.push_back(b.state);
        return true;
    });
    for (a.state = 1; a.state <= 16; ++a.state) queue.Request("a");
    EXPECT_TRUE(queue.Waiting("a"));
    EXPECT_FALSE(queue.Waiting("b"));
    EXPECT_EQ(queue.RunWaiting(), Names {"a"});
    EXPECT_EQ(a.written, std::vector<int> {17});
    EXPECT_TRUE(b.written.empty());

    for (int i = 0; i < 16; ++i) queue.RequestAll();
    a.state = 20;
    EXPECT_EQ(queue.SaveAllNow(), (Names {"a", "b"}));
    EXPECT_EQ(queue.RunWaiting(), Names {});
    EXPECT_EQ(a.written, (std::vector<int> {17, 20}));
    EXPECT_EQ(b.written.size(), 1u);

    fails = true;
    queue.Request("a");
    EXPECT_EQ(queue.RunWaiting(), Names {});
    EXPECT_EQ(a.written.size(), 3u);
    EXPECT_FALSE(queue.Waiting("a"));
    fails = false;
    EXPECT_TRUE(queue.SaveNow("a"));
    EXPECT_EQ(a.written.size(), 4u);
    EXPECT_FALSE(queue.SaveNow("unknown"));
}

// Another thread's save of the file: a frame's run does not wait for it
// (the request stays), and a save wanted now waits for it, then writes
// once, the state as it is then; never two saves of one file at once.
TEST(SaveQueue, ASaveWantedWhileAnotherThreadRunsOneWaitsForIt) {
    gcSaveQueue queue;
    std::atomic<int> state {1};
    std::vector<int> written;
    std::atomic<int> inside {0};
    std::promise<void> started[2], release[2];
    queue.Add("a", [&] {
        EXPECT_EQ(++inside, 1);
        written.push_back(state);
        const std::size_t n = written.size();
        // The first and the third save wait for the test to let them end.
        if (n == 1 || n == 3) {
            started[n / 2].set_value();
            release[n / 2].get_future().wait();
        }
        --inside;
        return true;
    });

    std::thread first([&] { EXPECT_TRUE(queue.SaveNow("a")); });
    started[0].get_future().wait();
    state = 2;
    queue.Request("a");
    EXPECT_EQ(queue.RunWaiting(), Names {});
    EXPECT_TRUE(queue.Waiting("a"));
    release[0].set_value();
    first.join();
    EXPECT_EQ(queue.RunWaiting(), Names {"a"});
    EXPECT_EQ(written, (std::vector<int> {1, 2}));

    state = 3;
    std::thread third([&] { EXPECT_TRUE(queue.SaveNow("a")); });
    started[1].get_future().wait();
    // Lets the third save end once this thread waits for it.
    std::thread letGo([&] {
        while (!queue.Waiting("a")) std::this_thread::yield();
        state = 4;
        release[1].set_value();
    });
    EXPECT_TRUE(queue.SaveNow("a"));
    letGo.join();
    third.join();
    EXPECT_EQ(written, (std::vector<int> {1, 2, 3, 4}));
    EXPECT_FALSE(queue.Waiting("a"));
}

// Files added while a walk of the files runs (here from inside a save,
// enough of them that the list moves its blocks): every walk ends, each
// file there before is saved once, and the added ones wait for their own
// requests.
TEST(SaveQueue, FilesAddedWhileSavesRunWaitForTheirRequests) {
    struct Walk {
        const char* what;
        std::function<Names(gcSaveQueue&)> run;
    };
    const Walk walks[] = {
        {"a run of the waiting", [](gcSaveQueue& q) {
             q.RequestAll();
             return q.RunWaiting();
         }},
        {"a save of every file now", [](gcSaveQueue& q) { return q.SaveAllNow(); }},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.what);
        gcSaveQueue queue;
        int added = 0, addedWritten = 0;
        queue.Add("a", [&] {
            for (int i = 0; i < 1000; ++i)
                queue.Add("added " + std::to_string(added++), [&] { return ++addedWritten > 0; });
            return true;
        });
        // Enough after it that the walk goes on past the list's first block.
        Names before {"a"};
        std::vector<int> written(16);
        for (std::size_t i = 0; i < written.size(); ++i) {
            before.push_back("file " + std::to_string(i));
            queue.Add(before.back(), [&written, i] { return ++written[i] > 0; });
        }
        EXPECT_EQ(walk.run(queue), before);
        EXPECT_EQ(written, std::vector<int>(16, 1));
        EXPECT_EQ(addedWritten, 0);
        EXPECT_FALSE(queue.Waiting("added 0"));
        EXPECT_TRUE(queue.SaveNow("added 999"));
        EXPECT_EQ(addedWritten, 1);
    }
}

}  // namespace
