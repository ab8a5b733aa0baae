// The event bus: delivery order, the queue and its flush, listeners that
// join, leave or delete themselves while a post is being delivered, nested
// posts, and the payload posts with their signature rule.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/EventBus.h"
#include "engine/core/Property.h"

namespace {

// A listener with no-argument handlers for the ids 5, 6 and 7; each logs
// "name:id" and then runs the hook set for that id, if any.
class Probe : public KEL::gListener {
public:
    // All probes of a test write to one shared log, so its order is the order of deliveries across
    // listeners. The log is held by reference and must outlive the probe.
    Probe(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {
        RegisterHandler<&Probe::On<5>>(5, this);
        RegisterHandler<&Probe::On<6>>(6, this);
        RegisterHandler<&Probe::On<7>>(7, this);
    }

    // The entry is written before the hook runs, so posts made by the hook log after it. Once the
    // hook has run, no member may be touched, as the probe may be gone.
    template <int Id>
    void On() {
        m_log.push_back(m_name + ":" + std::to_string(Id));
        auto it = hooks.find(Id);
        if (it == hooks.end()) return;
        const std::function<void()> hook = it->second;  // the hook may delete this probe
        hook();
    }

    std::map<int, std::function<void()>> hooks;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// Members are destroyed in reverse order, so the probes go first, while the bus they may have
// joined and the log they write to still exist.
struct World {
    KCEventBus bus;
    std::vector<std::string> log;
    std::unique_ptr<Probe> a = std::make_unique<Probe>("a", log);
    std::unique_ptr<Probe> b = std::make_unique<Probe>("b", log);
    std::unique_ptr<Probe> c = std::make_unique<Probe>("c", log);

    // Joins in the order a, b, c, which the expected logs build on.
    void JoinAll() {
        bus.AddListener(a.get());
        bus.AddListener(b.get());
        bus.AddListener(c.get());
    }
    void Mark() { log.push_back("|"); }
    std::string Log() const {
        std::string out;
        for (const auto& s : log) out += (out.empty() ? "" : " ") + s;
        return out;
    }
};

// run drives a fresh World, expected is the whole log afterwards and listenersAfter the number
// still joined. A bar in expected is a Mark, which splits what came before a step from what came
// after.
struct BusCase {
    const char* name;
    std::function<void(World&)> run;
    const char* expected;
    std::size_t listenersAfter;
};

const BusCase kBusCases[] = {
    {"delivery follows the joining order",
     [](World& w) {
         w.bus.AddListener(w.c.get());
         w.bus.AddListener(w.a.get());
         w.bus.AddListener(w.b.get());
         w.bus.Post(5);
     },
     "c:5 a:5 b:5", 3},
    {"a listener never joins twice",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         w.bus.AddListener(w.a.get());
         // The repeated join is tried during a delivery as well, where joins are put off; it must
         // not add a second entry either.
         w.a->hooks[5] = [&w] { w.bus.AddListener(w.a.get()); };
         w.bus.Post(5);
         w.bus.Post(6);
     },
     "a:5 a:6", 1},
    {"deferred twice, delivered in order at the flush",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         w.bus.Post(5, true);
         w.bus.Post(6, true);
         // The same id queued twice is not merged: 5, 6, 5 goes out as three deliveries. The
         // second flush finds the queue empty.
         w.bus.Post(5, true);
         w.Mark();
         w.bus.Flush();
         w.Mark();
         w.bus.Flush();
     },
     "| a:5 a:6 a:5 |", 1},
    {"queued during the flush goes out in the same flush, after the earlier ids",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         // When 5 runs, 7 is already queued, so the new 6 goes behind it: 5, 7, 6.
         w.a->hooks[5] = [&w] { w.bus.Post(6, true); };
         w.bus.Post(5, true);
         w.bus.Post(7, true);
         w.bus.Flush();
         w.Mark();
         w.bus.Flush();
     },
     "a:5 a:7 a:6 |", 1},
    {"a flush inside a flush delivers nothing twice",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         // 6 is still queued when the inner flush starts; whichever flush sends it, it must be
         // logged once.
         w.a->hooks[5] = [&w] { w.bus.Flush(); };
         w.bus.Post(5, true);
         w.bus.Post(6, true);
         w.bus.Flush();
     },
     "a:5 a:6", 1},
    {"self-removal: the delivery completes, nothing later reaches it",
     [](World& w) {
         w.JoinAll();
         // Leaving must not shift the walk over the listeners: c comes after b and still gets this
         // 5.
         w.b->hooks[5] = [&w] { w.bus.RemoveListener(w.b.get()); };
         w.bus.Post(5);
         w.Mark();
         w.bus.Post(5);
     },
     "a:5 b:5 c:5 | a:5 c:5", 2},
    {"self-removal during a flush: no later id of the same flush",
     [](World& w) {
         w.JoinAll();
         w.b->hooks[5] = [&w] { w.bus.RemoveListener(w.b.get()); };
         w.bus.Post(5, true);
         w.bus.Post(6, true);
         w.bus.Flush();
     },
     "a:5 b:5 c:5 a:6 c:6", 2},
    {"a listener deleted by its own handler",
     [](World& w) {
         w.JoinAll();
         // The probe is destroyed while its own handler is still running. Its destruction takes it
         // off the bus, so the queued 6 finds a and c alone.
         w.b->hooks[5] = [&w] { w.b.reset(); };
         w.bus.Post(5, true);
         w.bus.Post(6, true);
         w.bus.Flush();
     },
     "a:5 b:5 c:5 a:6 c:6", 2},
    {"a listener removed by another one before its turn",
     [](World& w) {
         w.JoinAll();
         // c is destroyed before the delivery reaches it, so the bus must skip it rather than call
         // a dead object; b still gets its turn.
         w.a->hooks[5] = [&w] { w.c.reset(); };
         w.bus.Post(5);
     },
     "a:5 b:5", 2},
    {"added during a delivery: nothing of that delivery, the next post",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         w.bus.AddListener(w.b.get());
         w.a->hooks[5] = [&w] { w.bus.AddListener(w.c.get()); };
         w.bus.Post(5);
         w.Mark();
         w.bus.Post(6);
     },
     "a:5 b:5 | a:6 b:6 c:6", 3},
    {"added during a flush: nothing of that flush",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         // A flush counts as one delivery from start to end: c joins during 5 and misses 6 too,
         // though 6 is sent later.
         w.a->hooks[5] = [&w] { w.bus.AddListener(w.c.get()); };
         w.bus.Post(5, true);
         w.bus.Post(6, true);
         w.bus.Flush();
         w.Mark();
         w.bus.Post(7);
     },
     "a:5 a:6 | a:7 c:7", 2},
    {"added and removed within one delivery ends up not joined",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         // The later call wins: the pending join is taken back, so no join is left when the
         // delivery ends.
         w.a->hooks[5] = [&w] {
             w.bus.AddListener(w.c.get());
             w.bus.RemoveListener(w.c.get());
         };
         w.bus.Post(5);
         w.Mark();
         w.bus.Post(6);
     },
     "a:5 | a:6", 1},
    {"removed and joined again within one delivery moves to the end",
     [](World& w) {
         w.JoinAll();
         // Joining again does not restore the old place, so the next post goes b, c, a.
         w.a->hooks[5] = [&w] {
             w.bus.RemoveListener(w.a.get());
             w.bus.AddListener(w.a.get());
         };
         w.bus.Post(5);
         w.Mark();
         w.bus.Post(6);
     },
     "a:5 b:5 c:5 | b:6 c:6 a:6", 3},
    {"a nested post is delivered completely before the outer one goes on",
     [](World& w) {
         w.JoinAll();
         w.a->hooks[5] = [&w] { w.bus.Post(6); };
         w.bus.Post(5);
     },
     "a:5 a:6 b:6 c:6 b:5 c:5", 3},
    {"joins and leaves in a nested delivery wait for the outermost one",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         w.bus.AddListener(w.b.get());
         w.a->hooks[5] = [&w] { w.bus.Post(6); };
         // The outer 5 reaches a, whose nested 6 reaches a and b. Here b adds c and removes a, so
         // the 7 goes to b alone: removal counts at once, joining waits until the outer 5 ends.
         // Then b gets its own 5.
         w.b->hooks[6] = [&w] {
             w.bus.AddListener(w.c.get());
             w.bus.RemoveListener(w.a.get());
             w.bus.Post(7);  // nested twice: c not yet, a no more
         };
         w.bus.Post(5);
         w.Mark();
         w.bus.Post(5);
     },
     "a:5 a:6 b:6 b:7 b:5 | b:5 c:5", 2},
    {"listeners removed twice or never joined are ignored",
     [](World& w) {
         w.bus.AddListener(w.a.get());
         // b has not joined yet, so this removal does nothing and must not hinder its later join.
         w.bus.RemoveListener(w.b.get());
         w.bus.RemoveListener(w.a.get());
         w.bus.RemoveListener(w.a.get());
         w.bus.AddListener(w.b.get());
         w.bus.Post(5);
     },
     "b:5", 1},
    {"an id no listener handles does nothing",
     [](World& w) {
         w.JoinAll();
         w.bus.Post(99);
         w.bus.Post(99, true);
         w.bus.Flush();
     },
     "", 3},
};

}  // namespace

TEST(EventBusTest, DeliveryTable) {
    for (const auto& c : kBusCases) {
        SCOPED_TRACE(c.name);
        // A new World per row, so no hook, listener or queued id carries over.
        World w;
        c.run(w);
        EXPECT_EQ(w.Log(), c.expected);
        EXPECT_EQ(w.bus.ListenerCount(), c.listenersAfter);
        // Whatever a row did, the bus must be at rest afterwards, with an empty queue.
        EXPECT_FALSE(w.bus.IsDispatching());
        EXPECT_EQ(w.bus.QueuedCount(), 0u);
    }
}

namespace {

struct Cell {
    int column;
};
// The numbers are fixed because the handler logs them: Cross shows as 101.
enum class Tool : int32_t { Square = 100, Cross = 101 };
struct Trophy {
    const char* name;
};

// One handler of each payload signature, on separate ids, plus a cell
// handler on the id 5 that plain posts must not reach.
class PayloadProbe : public KEL::gListener {
public:
    explicit PayloadProbe(std::vector<std::string>& log) : m_log(log) {
        RegisterHandler<&PayloadProbe::OnText>(KCEventBus::kStringEvent, this);
        RegisterHandler<&PayloadProbe::OnProperty>(KCEventBus::kPropertyChangedEvent, this);
        RegisterHandler<&PayloadProbe::OnCell>(5, this);
        RegisterHandler<&PayloadProbe::OnCellTool>(12, this);
        RegisterHandler<&PayloadProbe::OnCells>(20, this);
        RegisterHandler<&PayloadProbe::OnTrophy>(-1, this);
        // A second handler for an id keeps the first.
        RegisterHandler<&PayloadProbe::OnOtherText>(KCEventBus::kStringEvent, this);
    }

    void OnText(std::string text) {
        m_log.push_back("text " + text);
        text += "!";  // a copy: the next handler sees the original
    }
    void OnOtherText(const std::string& text) { m_log.push_back("other " + text); }
    void OnProperty(const std::string& key, KCProperty* p) { m_log.push_back("prop " + key + "=" + p->text); }
    void OnCell(Cell* cell) { m_log.push_back("cell " + std::to_string(cell->column)); }
    void OnCellTool(Cell* cell, Tool tool) {
        m_log.push_back("tool " + std::to_string(cell->column) + " " + std::to_string(static_cast<int>(tool)));
    }
    void OnCells(const std::vector<Cell*>* cells) { m_log.push_back("cells " + std::to_string(cells->size())); }
    void OnTrophy(Trophy* trophy) { m_log.push_back(std::string("trophy ") + trophy->name); }

private:
    std::vector<std::string>& m_log;
};

}  // namespace

TEST(EventBusTest, PayloadPostsReachHandlersOfTheirSignatureOnly) {
    KCEventBus bus;
    std::vector<std::string> log;
    PayloadProbe first(log), second(log);
    bus.AddListener(&first);
    bus.AddListener(&second);

    Cell cell{3};
    std::vector<Cell*> cells{&cell, &cell};
    KCProperty money;
    money.SetInt(120);
    Trophy trophy{"streak"};

    struct Step {
        const char* what;
        std::function<void()> post;
        std::vector<std::string> expected;
    };
    // The first six rows match id and signature and reach both probes. In the last, a cell alone
    // on id 12 does not fit the cell and tool handler, and 11 has no handler, so the text is all
    // that arrives.
    const Step steps[] = {
        {"text, copied for each handler", [&] { bus.PostString("hint"); }, {"text hint", "text hint"}},
        {"key and property", [&] { bus.PostPropertyChanged("money", &money); }, {"prop money=120", "prop money=120"}},
        {"cell", [&] { bus.PostCell(5, &cell); }, {"cell 3", "cell 3"}},
        {"cell and tool", [&] { bus.PostCellTool(12, &cell, Tool::Cross); }, {"tool 3 101", "tool 3 101"}},
        {"cell list", [&] { bus.PostCells(20, &cells); }, {"cells 2", "cells 2"}},
        {"trophy", [&] { bus.PostTrophy(-1, &trophy); }, {"trophy streak", "trophy streak"}},
        {"a plain post skips the cell handler", [&] { bus.Post(5); }, {}},
        {"a queued plain post skips it too", [&] { bus.Post(5, true); bus.Flush(); }, {}},
        {"another signature on the id is skipped", [&] { bus.PostCell(12, &cell); bus.PostString("x"); bus.PostPayload(11, 7); }, {"text x", "text x"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        step.post();
        EXPECT_EQ(log, step.expected);
    }
}

TEST(EventBusTest, ListenersAndBusMayEndInEitherOrder) {
    std::vector<std::string> log;
    auto early = std::make_unique<Probe>("early", log);
    auto late = std::make_unique<Probe>("late", log);
    auto bus = std::make_unique<KCEventBus>();
    bus->AddListener(early.get());
    bus->AddListener(late.get());
    // This listener ends before the bus and has to take itself off it, or the bus would keep a
    // dangling pointer.
    early.reset();
    EXPECT_EQ(bus->ListenerCount(), 1u);
    bus->Post(5, true);
    bus.reset();  // drops the queued id and detaches "late"
    EXPECT_EQ(late->GetEventBus(), nullptr);
    // late outlives its bus. Its bus pointer is null by now, so its destruction has no bus to
    // leave.
    late.reset();
    EXPECT_TRUE(log.empty());
}

// A listener belongs to one bus at a time: joining two takes p off one, so the 5 posted there
// reaches nobody and only the 6 is logged.
TEST(EventBusTest, JoiningAnotherBusLeavesTheFirst) {
    std::vector<std::string> log;
    KCEventBus one, two;
    Probe p("p", log);
    one.AddListener(&p);
    two.AddListener(&p);
    EXPECT_FALSE(one.HasListener(&p));
    EXPECT_TRUE(two.HasListener(&p));
    EXPECT_EQ(p.GetEventBus(), &two);
    one.Post(5);
    two.Post(6);
    EXPECT_EQ(log, std::vector<std::string>{"p:6"});
}
