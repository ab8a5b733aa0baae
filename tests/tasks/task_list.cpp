#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/tasks/probe.h"

using namespace KEL;

namespace {

std::vector<float> Priorities(const KCBotList& list) {
    std::vector<float> out;
    for (std::size_t i = 0; i < list.SlotCount(); ++i) out.push_back(list.At(i)->priority);
    return out;
}

int32_t Done(Probe&) { return kTaskDone; }

}  // namespace

TEST(TaskBase, DefaultsAndCopy) {
    ProbeLog log;
    Probe p(&log, "nonamed");
    EXPECT_EQ(p.lastName, "nolastname");
    uint32_t noid;
    std::memcpy(&noid, "noid", 4);
    EXPECT_EQ(p.id, noid);
    EXPECT_EQ(p.tickGroup, 1);
    EXPECT_EQ(p.drawGroup, 1);
    uint32_t bits;
    std::memcpy(&bits, &kTweenPriority, 4);
    EXPECT_EQ(bits, 0x7f7fc99eu);
}

TEST(TaskList, FinishedTasksAreDeletedAndAppendedOnesTickedInTheSamePass) {
    ProbeLog log;
    KCBotList list;
    auto* a = new Probe(&log, "a");
    auto* b = new Probe(&log, "b");
    auto* c = new Probe(&log, "c");
    a->onTick = Done;
    b->onTick = Done;  // two finished neighbours in one pass
    c->onTick = [&](Probe& self) {
        if (self.userInt++ == 0) list.Add(new Probe(&log, "d"));
        return 0;
    };
    list.Add(a);
    list.Add(b);
    list.Add(c);
    list.Tick();
    EXPECT_EQ(log.Joined(), "a b c d ~a ~b");
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.At(0), c);
    log.events.clear();
    list.Tick();
    EXPECT_EQ(log.Joined(), "c d");
}

TEST(TaskList, SortsByPriorityAfterACompletePass) {
    ProbeLog log;
    KCBotList list;
    for (float p : {1.0f, 5.0f, 3.0f}) list.Add(new Probe(&log, "p", p));
    EXPECT_EQ(Priorities(list), (std::vector<float>{1, 5, 3}));
    list.Tick();
    EXPECT_EQ(Priorities(list), (std::vector<float>{5, 3, 1}));
}

TEST(TaskList, StopEndsThePassAndTheOrderCountCarriesOver) {
    ProbeLog log;
    KCBotList list;
    auto* low = new Probe(&log, "low", 1);
    auto* stopper = new Probe(&log, "stop", 5);
    auto* last = new Probe(&log, "last", 3);
    stopper->onTick = [](Probe& self) { return self.userInt++ == 0 ? kTaskStop : 0; };
    list.Add(low);
    list.Add(stopper);
    list.Add(last);
    EXPECT_EQ(list.Tick(), kTaskStop);
    EXPECT_EQ(log.Joined(), "low stop");  // "last" not ticked this frame
    EXPECT_EQ(Priorities(list), (std::vector<float>{1, 5, 3}));  // no sort
    EXPECT_EQ(list.OutOfOrderCount(), 1);
    EXPECT_EQ(list.Tick(), 0);
    EXPECT_EQ(Priorities(list), (std::vector<float>{5, 3, 1}));
}

TEST(TaskList, TheTaskAfterADeletionStartsTheOrderCheckAfresh) {
    // 1, 0 (finishes), 5: the 5 is compared with itself, not with the 1, so
    // the pass sees no pair out of order; the next complete pass sorts.
    ProbeLog log;
    KCBotList list;
    list.Add(new Probe(&log, "a", 1));
    auto* gone = new Probe(&log, "gone", 0);
    gone->onTick = Done;
    list.Add(gone);
    list.Add(new Probe(&log, "b", 5));
    list.Tick();
    EXPECT_EQ(Priorities(list), (std::vector<float>{1, 5}));
    list.Tick();
    EXPECT_EQ(Priorities(list), (std::vector<float>{5, 1}));
}

TEST(TaskList, OutOfOrderCountDoesNotWrap) {
    // 257 rising priorities are 256 violations: an 8-bit count that wrapped
    // to 0 would leave the list unsorted.
    ProbeLog log;
    KCBotList list;
    for (int i = 0; i <= 256; ++i) list.Add(new Probe(&log, "p", static_cast<float>(i)));
    list.Tick();
    EXPECT_EQ(list.At(0)->priority, 256.0f);
    EXPECT_EQ(list.At(256)->priority, 0.0f);
}

TEST(TaskList, GroupFilterModes) {
    struct Case {
        uint32_t mode;
        uint8_t value;
        const char* ticked;  // which of the groups 0, 1, 2 pass
    } cases[] = {
        {kFilterAtMost, 1, "g0 g1"},   {kFilterEqual, 1, "g1"},   {kFilterAlways, 1, "g0 g1 g2"},
        {kFilterAtLeast, 1, "g1 g2"},  {kFilterNotEqual, 1, "g0 g2"}, {99, 1, "g0 g1 g2"},
    };
    for (const Case& c : cases) {
        ProbeLog log;
        KCBotList list;
        list.filterMode = c.mode;
        list.tickFilter = c.value;
        list.drawFilter = c.value;
        for (uint8_t g = 0; g < 3; ++g) {
            auto* p = new Probe(&log, "g" + std::to_string(g));
            p->tickGroup = g;
            p->drawGroup = static_cast<uint8_t>(2 - g);  // the draw pass uses the draw group
            list.Add(p);
        }
        list.Tick();
        EXPECT_EQ(log.Joined(), c.ticked) << "mode " << c.mode;
        log.events.clear();
        list.Draw();
        // Drawn last to first; g(2-k) has draw group k.
        std::string expected;
        for (int i = 2; i >= 0; --i) {
            const std::string drawGroup = "g" + std::to_string(2 - i);
            if (std::string(c.ticked).find(drawGroup) != std::string::npos)
                expected += (expected.empty() ? "" : " ") + std::string("d:g") + std::to_string(i);
        }
        EXPECT_EQ(log.Joined(), expected) << "mode " << c.mode;
    }
}

TEST(TaskList, PausedListIsDrawnButNotTicked) {
    ProbeLog log;
    KCBotList list;
    list.Add(new Probe(&log, "a", 2));
    list.Add(new Probe(&log, "b", 1));
    list.paused = true;
    list.Tick();
    list.Draw();
    EXPECT_EQ(log.Joined(), "d:b d:a");  // lowest priority first, highest on top
}

TEST(TaskList, BroadcastReachesEveryTaskOrOnlyTheId) {
    ProbeLog log;
    KCBotList list;
    auto* a = new Probe(&log, "a");
    auto* b = new Probe(&log, "b");
    b->tickGroup = 0;  // skipped by the tick filter, reached by a broadcast
    b->id = 7;
    b->onOther = [](Probe&, int32_t) { return 42; };
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(list.Broadcast(56, KSTaskValue{}, 0), 42);
    EXPECT_EQ(log.Joined(), "m56:a m56:b");
    log.events.clear();
    EXPECT_EQ(list.Broadcast(50, KSTaskValue{}, 0, 7), 42);
    EXPECT_EQ(log.Joined(), "m50:b");
    EXPECT_EQ(list.Broadcast(50, KSTaskValue{}, 0, 8), 0);
}

TEST(TaskList, RemoveAndOwnership) {
    ProbeLog log;
    // A task held but not owned (a window's page grid) outlives the list.
    std::unique_ptr<Probe> grid(new Probe(&log, "grid"));
    {
        KCBotList list;
        auto* kept = new Probe(&log, "kept");
        grid->onTick = Done;
        list.Add(kept);
        list.Add(grid.get(), KCOwnership::NotOwned);
        list.Add(kept);  // already there: not added twice
        EXPECT_EQ(list.Size(), 2u);
        list.Tick();  // the grid finishes: let go of, not deleted
        EXPECT_EQ(log.deleted, 0);
        EXPECT_FALSE(list.Contains(grid.get()));
        EXPECT_TRUE(list.Remove(kept));
        EXPECT_EQ(kept->link, nullptr);
        EXPECT_FALSE(list.Remove(kept));
        EXPECT_EQ(log.deleted, 0);
        list.Add(kept);
        list.Add(grid.get(), KCOwnership::NotOwned);
        list.Clear();  // deletes what it owns, and only that
        EXPECT_EQ(log.Joined(), "kept grid ~kept");
        list.Add(new Probe(&log, "last"));
        list.Add(grid.get(), KCOwnership::NotOwned);
    }
    // Destroying the list deleted its own task.
    EXPECT_EQ(log.deleted, 2);
    EXPECT_EQ(log.events.back(), "~last");
}

TEST(TaskList, MovingKeepsTheTasksAndTheirLink) {
    ProbeLog log;
    KCBotList a;
    auto* p = new Probe(&log, "p");
    a.Add(p);
    KCBotList b(std::move(a));
    EXPECT_EQ(p->link, &b);
    EXPECT_EQ(b.Size(), 1u);
    EXPECT_EQ(a.Size(), 0u);  // NOLINT: moved-from lists are empty
    b.Clear();
    EXPECT_EQ(log.deleted, 1);
}

// ---- changes made to a list from inside its own pass ---------------------------------

TEST(TaskListReentry, CallbackClearsTheListDuringItsTick) {
    ProbeLog log;
    KCBotList list;
    auto* a = new Probe(&log, "a");
    auto* b = new Probe(&log, "b");
    a->onTick = [&](Probe&) {
        list.Clear();  // e.g. a completion callback resetting its owner
        return kTaskDone;  // and then reports finished: must not be deleted twice
    };
    list.Add(a);
    list.Add(b);
    list.Tick();
    EXPECT_EQ(log.Joined(), "a ~a ~b");  // b never ticked after the clear
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(log.deleted, 2);
    list.Tick();
    EXPECT_EQ(log.deleted, 2);
}

TEST(TaskListReentry, CallbackClearsAndRefillsTheList) {
    ProbeLog log;
    KCBotList list;
    auto* a = new Probe(&log, "a");
    list.Add(a);
    list.Add(new Probe(&log, "b"));
    a->onTick = [&](Probe&) {
        list.Clear();
        list.Add(new Probe(&log, "fresh"));  // a window re-opening itself
        return 0;
    };
    list.Tick();
    EXPECT_EQ(log.Joined(), "a fresh ~a ~b");
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.At(0)->name, "fresh");
}

TEST(TaskListReentry, RemovedTasksAreNotTickedAndNotDeleted) {
    ProbeLog log;
    KCBotList list;
    auto* a = new Probe(&log, "a");
    std::unique_ptr<Probe> later(new Probe(&log, "later"));
    auto* self = new Probe(&log, "self");
    std::unique_ptr<Probe> selfOwner;
    a->onTick = [&](Probe&) {
        EXPECT_TRUE(list.Remove(later.get()));
        return 0;
    };
    self->onTick = [&](Probe& me) {
        list.Remove(&me);
        selfOwner.reset(&me);  // taken over by the caller
        return kTaskDone;      // the list must not delete it any more
    };
    list.Add(a);
    list.Add(later.get());
    list.Add(self);
    list.Tick();
    EXPECT_EQ(log.Joined(), "a self");
    EXPECT_EQ(log.deleted, 0);
    EXPECT_EQ(list.Size(), 1u);
}

TEST(TaskListReentry, BroadcastWhoseHandlerClearsTheList) {
    ProbeLog log;
    KCBotList list;
    auto* a = new Probe(&log, "a");
    a->onOther = [&](Probe&, int32_t) {
        list.Clear();
        return 0;
    };
    list.Add(a);
    list.Add(new Probe(&log, "b"));
    list.Broadcast(kTaskFinish, KSTaskValue{}, 0);
    EXPECT_EQ(log.Joined(), "m45:a ~a ~b");
    EXPECT_TRUE(list.Empty());
}

TEST(TaskListReentry, NestedTickOfTheSameListDoesNothing) {
    ProbeLog log;
    KCBotList list;
    auto* a = new Probe(&log, "a");
    a->onTick = [&](Probe&) {
        EXPECT_EQ(list.Tick(), 0);
        list.Draw();  // drawing from inside a tick is allowed
        return 0;
    };
    list.Add(a);
    list.Tick();
    EXPECT_EQ(log.Joined(), "a d:a");
    EXPECT_FALSE(list.InPass());
}

// ---- KCBotQueue ---------------------------------------------------------------------

TEST(TaskQueue, TicksOnlyTheFrontAndChainsFinishedTasksInOneCall) {
    ProbeLog log;
    KCBotQueue queue;
    EXPECT_FALSE(queue.Tick());
    for (const char* n : {"a", "b", "c"}) {
        auto* p = new Probe(&log, n);
        p->onTick = Done;
        queue.Add(p);
    }
    EXPECT_TRUE(queue.Tick());
    EXPECT_EQ(log.Joined(), "a ~a b ~b c ~c");
    EXPECT_TRUE(queue.Empty());

    log.events.clear();
    queue.Add(new Probe(&log, "x"));
    queue.Add(new Probe(&log, "y"));
    queue.Add(new Probe(&log, "z"));
    EXPECT_TRUE(queue.Tick());
    EXPECT_EQ(log.Joined(), "x");
    queue.DeleteBack();
    EXPECT_EQ(log.events.back(), "~z");
    queue.Clear();
    EXPECT_EQ(log.Joined(), "x ~z ~x ~y");
}

TEST(TaskQueue, FrontClearingTheQueueDuringItsTick) {
    ProbeLog log;
    KCBotQueue queue;
    auto* a = new Probe(&log, "a");
    a->onTick = [&](Probe&) {
        queue.Clear();
        queue.Add(new Probe(&log, "next"));
        return kTaskDone;
    };
    queue.Add(a);
    queue.Add(new Probe(&log, "b"));
    EXPECT_TRUE(queue.Tick());
    // a is deleted once, after its tick; the new front runs in the same call.
    EXPECT_EQ(log.Joined(), "a ~b ~a next");
    EXPECT_EQ(queue.Size(), 1u);
}
