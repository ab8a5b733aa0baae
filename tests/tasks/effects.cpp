#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tasks/Effects.h"
#include "engine/tasks/Tweens.h"
#include "tests/tasks/probe.h"

using namespace KEL;

namespace {

struct Cell {
    std::string name;
    KS_TRANSFORM3 transform;
};

std::vector<std::string> g_calls;

void OnStep(std::intptr_t user, Cell* cell) {
    g_calls.push_back(std::to_string(user) + ":" + (cell ? cell->name : "null"));
}

class Effects : public StepTest {
protected:
    void SetUp() override {
        StepTest::SetUp();
        g_calls.clear();
    }
};

}  // namespace

TEST_F(Effects, StepsRunOneAfterAnotherOnTheirTargets) {
    Cell a{"a", {}}, b{"b", {}};
    G_EFFECT_T<Cell*> effect;
    effect.AddStep(&a, 1, &OnStep);
    effect.AddTask(new KC_BOT_MOVE(0.5f, 0, &a.transform, 10, 0, 0));
    effect.AddTask(new KC_BOT_MOVE(1.0f, 0, &a.transform, 0, 20, 0));
    effect.AddStep(&b, 2, &OnStep);
    effect.AddTask(new KC_BOT_MOVE(0.5f, 0, &b.transform, 30, 0, 0));

    Step(0.5f);
    int updates = 0;
    while (!effect.Update()) {
        ++updates;
        // B's tween does not start before both of A's have finished.
        if (g_calls.empty()) {
            EXPECT_EQ(b.transform.position.x, 0.0f);
        }
        ASSERT_LT(updates, 20);
    }
    // A: the 1 s tween answers -113 on its fourth tick; B: three more ticks.
    EXPECT_EQ(updates + 1, 7);
    // Each step's callback got its own target.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:a", "2:b"}));
    EXPECT_EQ(b.transform.position.x, 30.0f);
    EXPECT_EQ(effect.StepCount(), 0u);
}

TEST_F(Effects, EffectListDeletesFinishedEffectsAndUpdatesTheRest) {
    KCEffectList list;
    Cell a{"a", {}}, b{"b", {}}, c{"c", {}};
    auto make = [](Cell* cell, int user, float seconds) {
        auto* e = new G_EFFECT_T<Cell*>();
        e->AddStep(cell, user, &OnStep);
        if (seconds > 0) e->AddTask(new KC_BOT_SLEEP(seconds));
        return e;
    };
    list.Add(make(&a, 1, 0));    // no task: done at its first update
    list.Add(make(&b, 2, 0));    // its neighbour finishes in the same frame
    list.Add(make(&c, 3, 1.0f));
    Step(0.5f);
    list.Update();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:a", "2:b"}));
    EXPECT_EQ(list.Size(), 1u);
    list.Update();
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(g_calls.back(), "3:c");
}

TEST_F(Effects, StepCallbackMayClearTheEffectList) {
    static KCEffectList* s_list = nullptr;
    KCEffectList list;
    s_list = &list;
    auto clearAll = [](std::intptr_t, Cell*) { s_list->Clear(); };
    Cell a{"a", {}};
    auto* first = new G_EFFECT_T<Cell*>();
    first->AddStep(&a, 0, clearAll);
    auto* second = new G_EFFECT_T<Cell*>();
    second->AddStep(&a, 9, &OnStep);
    list.Add(first);
    list.Add(second);
    list.Update();  // the running effect is deleted once, after its update
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(g_calls.empty());  // the cleared effect was not updated
}

TEST_F(Effects, DestroyingAnEffectDeletesItsUnrunTasks) {
    ProbeLog log;
    {
        G_EFFECT_BASE effect;
        effect.AddStep();
        effect.AddTask(new Probe(&log, "p"));
        effect.AddStep();
        effect.AddTask(new Probe(&log, "q"));
    }
    EXPECT_EQ(log.Joined(), "~p ~q");
}
