#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Property.h"
#include "engine/graphics/Animation.h"
#include "engine/tasks/Bot.h"
#include "engine/tasks/WindowBots.h"
#include "tests/tasks/probe.h"

using namespace KEL;

namespace {

void Count(std::intptr_t user) { ++*reinterpret_cast<int*>(user); }

void Watch(KCBot& bot, int& calls) {
    bot.completionUser = reinterpret_cast<std::intptr_t>(&calls);
    bot.completionFunction = &Count;
}

// Logs when it starts and updates; finishes after a number of updates.
class LogBot : public KCBot {
public:
    std::string log;
    int updates = 0;
    int finishAfter = 1000;

    explicit LogBot(float delay) : KCBot(delay) {}
    void OnStart() override { log += "S"; }
    int32_t Update(float) override {
        log += "U";
        return ++updates >= finishAfter ? kTaskDone : 0;
    }
    void Finish() override { finishAfter = 0; }
};

// A widget tree as the fades see it.
class FakeTree : public KIFadeTarget {
public:
    bool visible = true;
    float alpha = 1.0f;
    int alphaCalls = 0;
    void SetVisible(bool v) override { visible = v; }
    void SetAlphaRecursive(float a) override {
        alpha = a;
        ++alphaCalls;
    }
};

class Bots : public StepTest {};

// Ticks a task until it answers -113; answers the number of ticks taken.
int TicksUntilDone(KC_BASE& task, int limit = 1000) {
    for (int i = 1; i <= limit; ++i) {
        if (task.Send(kTaskTick) == kTaskDone) return i;
    }
    return -1;
}

}  // namespace

TEST_F(Bots, StartDelayThenUpdates) {
    struct Case {
        float delay;
        const char* afterEachTick[4];
    } cases[] = {
        // A delay of 0.5 s under steps of 0.25 s: started in the second tick,
        // first update in the third.
        {0.5f, {"", "S", "SU", "SUU"}},
        // No delay: started in the first tick, first update in the second.
        {0.0f, {"S", "SU", "SUU", "SUUU"}},
    };
    Step(0.25f);
    for (const Case& c : cases) {
        LogBot bot(c.delay);
        for (const char* expected : c.afterEachTick) {
            EXPECT_EQ(bot.Send(kTaskTick), 0);
            EXPECT_EQ(bot.log, expected) << "delay " << c.delay;
        }
        EXPECT_TRUE(bot.OwnTasks().Empty());  // the delay timer is gone
    }
}

TEST_F(Bots, FinishEndsAtTheNextUpdate) {
    Step(0.1f);
    LogBot bot(0.0f);
    bot.Send(kTaskTick);
    bot.Send(kTaskTick);
    EXPECT_EQ(bot.Send(kTaskFinish), 0);
    EXPECT_EQ(bot.Send(kTaskTick), kTaskDone);
}

TEST_F(Bots, MovePlacesItsTargetAndEndsOnTheEndPoint) {
    KS_TRANSFORM3 target;
    target.position.z = 5;
    KCBot_Move move(&target, KS_VECTOR3(10, 10, 0), KS_VECTOR3(30, 50, 0), 1.0f);
    int calls = 0;
    Watch(move, calls);
    EXPECT_EQ(target.position, KS_VECTOR3(10, 10, 5));  // at once, z untouched
    Step(0.5f);
    move.Send(kTaskTick);  // start
    EXPECT_EQ(move.Send(kTaskTick), 0);
    EXPECT_EQ(target.position, KS_VECTOR3(20, 30, 5));
    EXPECT_EQ(move.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(target.position, KS_VECTOR3(30, 50, 5));
    EXPECT_EQ(calls, 1);

    // No time: the end point at the first update, no NaN.
    KCBot_Move instant(&target, KS_VECTOR3(0, 0, 0), KS_VECTOR3(7, 8, 0), 0.0f);
    Step(0.0f);
    EXPECT_EQ(TicksUntilDone(instant), 2);
    EXPECT_EQ(target.position, KS_VECTOR3(7, 8, 5));
}

TEST_F(Bots, MoveLoopRunsLegsBackAndForthUntilFinished) {
    KS_TRANSFORM3 target;
    KCBot_MoveLoop loop(KS_VECTOR3(0, 0, 0), KS_VECTOR3(100, 0, 0), 1.0f, 1.0f, &target);
    int legs = 0;
    Watch(loop, legs);
    Step(0.5f);
    loop.Send(kTaskTick);  // start: first leg added and started
    std::vector<float> xs;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(loop.Send(kTaskTick), 0);
        xs.push_back(target.position.x);
    }
    // begin -> end, wait the step delay (its first step runs in the arrival
    // tick), end -> begin, wait, begin -> end.
    EXPECT_EQ(xs, (std::vector<float>{50, 100, 100, 50, 0, 0, 50, 100}));
    EXPECT_EQ(legs, 3);  // once per leg
    EXPECT_FALSE(loop.OwnTasks().Empty());
    loop.Send(kTaskFinish);
    EXPECT_TRUE(loop.OwnTasks().Empty());  // the running leg is deleted
    EXPECT_EQ(loop.Send(kTaskTick), kTaskDone);

    // Finished before it even started: ends at its next tick as well.
    KCBot_MoveLoop early(KS_VECTOR3(0, 0, 0), KS_VECTOR3(1, 0, 0), 1.0f, 0.0f, &target, 5.0f);
    early.Send(kTaskFinish);
    EXPECT_EQ(early.Send(kTaskTick), kTaskDone);
}

TEST_F(Bots, TickBotAndLerpTick) {
    Step(0.25f);
    KCBot_Tick tick(0.5f);
    int calls = 0;
    Watch(tick, calls);
    EXPECT_EQ(TicksUntilDone(tick), 3);
    EXPECT_EQ(calls, 1);

    float seen = -1.0f;
    auto grab = [](std::intptr_t user, float* v) { *reinterpret_cast<float*>(user) = *v; };
    KCBot_LerpTick<float> lerp(1.0f, 2.0f, 6.0f, 0.0f, reinterpret_cast<std::intptr_t>(&seen), grab);
    int done = 0;
    Watch(lerp, done);
    lerp.Send(kTaskTick);
    lerp.Send(kTaskTick);
    EXPECT_EQ(seen, 3.0f);
    lerp.Send(kTaskTick);
    EXPECT_EQ(seen, 4.0f);
    // Finished early: the end value and the completion now, once in all.
    lerp.Send(kTaskFinish);
    EXPECT_EQ(seen, 6.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(lerp.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(done, 1);

    // No time: the end value at the first update.
    KCBot_LerpTick<float> instant(0.0f, 0.0f, 1.0f, 0.0f, reinterpret_cast<std::intptr_t>(&seen), grab);
    EXPECT_EQ(TicksUntilDone(instant), 2);
    EXPECT_EQ(seen, 1.0f);
}

TEST_F(Bots, BlobGrowsThenSwingsAndCanLoop) {
    KS_TRANSFORM3 target;
    // Frequency 2: the scale grows linearly and reaches the end scale at u = 0.5.
    KCBot_Blob blob(1.0f, 0.2f, &target, 2.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ(target.scale, KS_VECTOR3(0.5f, 0.5f, 1));
    int calls = 0;
    Watch(blob, calls);
    Step(0.25f);
    blob.Send(kTaskTick);  // start
    std::vector<float> scales;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(blob.Send(kTaskTick), 0);
        scales.push_back(target.scale.x);
    }
    EXPECT_FLOAT_EQ(scales[0], 0.5f);   // u = 0
    EXPECT_FLOAT_EQ(scales[1], 0.75f);  // u = 0.25
    EXPECT_FLOAT_EQ(scales[2], 1.0f);   // u = 0.5: reached
    EXPECT_TRUE(blob.Reached());
    // u = 0.75: swinging about the end scale, damped by exp(2 pi decay u).
    EXPECT_NEAR(scales[3], 0.2f * std::sin(6.2831853f * 2 * 0.75f) / std::exp(6.2831853f * 0.75f) + 1.0f, 1e-5);
    EXPECT_EQ(blob.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(calls, 1);

    KCBot_Blob looping(0.5f, 0.1f, &target, 1.0f, 1.0f, 0.2f, 1.0f);
    looping.looping = true;
    looping.Send(kTaskTick);
    for (int i = 0; i < 3; ++i) looping.Send(kTaskTick);  // u = 0, 0.5, 1
    EXPECT_EQ(looping.Send(kTaskTick), 0);  // past the duration: restarts
    EXPECT_EQ(target.scale.x, 0.2f);
    EXPECT_FALSE(looping.Reached());
}

TEST_F(Bots, FinishedBlobRunsTheEndOfItsCurveThenEnds) {
    KS_TRANSFORM3 target;
    KCBot_Blob blob(1.0f, 0.2f, &target, 2.0f, 1.0f, 0.5f, 1.0f);
    int calls = 0;
    Watch(blob, calls);
    Step(0.25f);
    for (int i = 0; i < 4; ++i) blob.Send(kTaskTick);  // start, u = 0, 0.25, 0.5 (reached)
    ASSERT_TRUE(blob.Reached());
    target.scale.z = 7;
    EXPECT_EQ(blob.Send(kTaskFinish), 0);
    EXPECT_EQ(target.scale, KS_VECTOR3(1, 1, 7));  // x and y only
    EXPECT_EQ(blob.Send(kTaskTick), 0);  // the curve's last point, u = 1
    EXPECT_NEAR(target.scale.x, 0.2f * std::sin(6.2831853f * 2) / std::exp(6.2831853f) + 1.0f, 1e-5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(blob.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(calls, 1);

    // A looping blob is not stopped by a finish.
    KCBot_Blob looping(0.5f, 0.1f, &target, 1.0f, 1.0f, 0.2f, 1.0f);
    looping.looping = true;
    looping.Send(kTaskTick);
    looping.Send(kTaskTick);
    looping.Send(kTaskFinish);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(looping.Send(kTaskTick), 0);
}

TEST_F(Bots, NoTimeEndsAtTheFirstUpdate) {
    // A zero duration ends at the first update with the end value, never NaN.
    Step(0.1f);
    KCBot_Tick tick(0.0f);
    EXPECT_EQ(TicksUntilDone(tick), 2);
    KS_TRANSFORM3 target;
    KCBot_Blob blob(0.0f, 0.3f, &target, 2.0f, 1.0f, 0.5f, 1.5f);
    int calls = 0;
    Watch(blob, calls);
    EXPECT_EQ(TicksUntilDone(blob), 2);
    EXPECT_EQ(target.scale, KS_VECTOR3(1.5f, 1.5f, 1));
    EXPECT_EQ(calls, 1);
}

TEST_F(Bots, GuiShowFadesInAfterItsDelay) {
    FakeTree tree;
    KCBot_GuiShow show(0.5f, 0.25f, &tree);
    EXPECT_FALSE(tree.visible);
    EXPECT_EQ(tree.alpha, 0.0f);
    Step(0.125f);
    show.Send(kTaskTick);
    EXPECT_FALSE(tree.visible);  // still in its delay
    show.Send(kTaskTick);        // delay out: visible, alpha 0, fade added
    EXPECT_TRUE(tree.visible);
    EXPECT_EQ(tree.alpha, 0.0f);
    std::vector<float> alphas;
    int ticks = 0;
    int32_t answer = 0;
    while ((answer = show.Send(kTaskTick)) == 0 && ++ticks < 100) alphas.push_back(tree.alpha);
    EXPECT_EQ(answer, kTaskDone);
    EXPECT_EQ(alphas, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(tree.alpha, 1.0f);  // ended in the tick in which the fade ended
}

TEST_F(Bots, GuiHideWithoutTimeHidesAtItsStart) {
    FakeTree tree;
    Step(0.1f);
    KCBot_GuiHide hide(0.0f, &tree);
    EXPECT_EQ(hide.Send(kTaskTick), 0);
    EXPECT_FALSE(tree.visible);
    EXPECT_EQ(tree.alpha, 0.0f);
    EXPECT_EQ(hide.Send(kTaskTick), kTaskDone);

    FakeTree faded;
    KCBot_GuiHide slow(0.2f, &faded);
    slow.Send(kTaskTick);
    EXPECT_EQ(faded.alpha, 1.0f);
    slow.Send(kTaskTick);
    EXPECT_FLOAT_EQ(faded.alpha, 0.5f);
    EXPECT_TRUE(faded.visible);
    slow.Send(kTaskFinish);  // at once, and the fade stops writing
    EXPECT_EQ(faded.alpha, 0.0f);
    EXPECT_FALSE(faded.visible);
    EXPECT_EQ(slow.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(faded.alpha, 0.0f);
}

TEST_F(Bots, AnimationBotEndsOnlyWhenTheAnimationStops) {
    Step(0.5f);
    G_ANIMATION looping;
    looping.frameCount = 3;
    looping.fps = 4;
    KCBot_Animation forever(&looping);
    forever.Send(kTaskTick);
    EXPECT_TRUE(looping.playing);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(forever.Send(kTaskTick), 0);

    G_ANIMATION once;
    once.frameCount = 3;
    once.fps = 4;  // a frame change every update (phase 2 > 1)
    once.loop = false;
    once.reverese = true;
    KCBot_Animation bot(&once);
    int calls = 0;
    Watch(bot, calls);
    EXPECT_EQ(TicksUntilDone(bot), 4);  // start, then frames 0, 1, 2 and the stop
    EXPECT_FALSE(once.playing);
    EXPECT_EQ(calls, 1);
}

TEST_F(Bots, WindowBotFactoriesReadTheirDefinitions) {
    KS_TRANSFORM3 target;
    FakeTree tree;
    G_ANIMATION anim;
    KCPropertyMap def;
    def.SetString("type", "move");
    def.SetString("delay", "0.25");
    def.SetString("time", "1");
    def.SetString("position_begin", "10 20");
    def.SetString("position_end", "30 40 99");  // z is not used by the moves
    def.SetString("delay_step", "0.5");

    std::unique_ptr<KCBot> move(CreateBotMove(def, &target));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->Delay(), 0.25f);
    EXPECT_EQ(target.position, KS_VECTOR3(10, 20, 0));
    Step(0.25f);
    move->Send(kTaskTick);
    for (int i = 0; i < 4; ++i) move->Send(kTaskTick);
    EXPECT_EQ(target.position, KS_VECTOR3(30, 40, 0));

    std::unique_ptr<KCBot> loop(CreateBotMoveLoop(def, &target));
    ASSERT_NE(dynamic_cast<KCBot_MoveLoop*>(loop.get()), nullptr);
    std::unique_ptr<KCBot> animation(CreateBotAnimation(def, &anim));
    EXPECT_EQ(animation->Delay(), 0.25f);
    std::unique_ptr<KCBot> show(CreateBotGuiShow(def, &tree));
    EXPECT_FALSE(tree.visible);
    std::unique_ptr<KCBot> hide(CreateBotGuiHide(def, &tree));
    ASSERT_NE(dynamic_cast<KCBot_GuiHide*>(hide.get()), nullptr);

    // Missing keys read as 0; without a target there is no bot.
    KCPropertyMap empty;
    std::unique_ptr<KCBot> bare(CreateBotMove(empty, &target));
    EXPECT_EQ(bare->Delay(), 0.0f);
    EXPECT_EQ(target.position, KS_VECTOR3(0, 0, 0));
    EXPECT_EQ(CreateBotMove(def, nullptr), nullptr);
    EXPECT_EQ(CreateBotGuiShow(def, nullptr), nullptr);
    EXPECT_EQ(CreateBotAnimation(def, nullptr), nullptr);
    EXPECT_EQ(ParseBotPosition("1.5 -2 3"), KS_VECTOR3(1.5f, -2, 3));
    EXPECT_EQ(ParseBotPosition("x"), KS_VECTOR3(0, 0, 0));
}

TEST_F(Bots, ABotThatFinishedInAListIsDeletedThere) {
    KCBotList list;
    FakeTree tree;
    auto* hide = new KCBot_GuiHide(0.5f, &tree);
    int calls = 0;
    Watch(*hide, calls);
    list.Add(hide);
    Step(0.25f);
    for (int i = 0; i < 10 && !list.Empty(); ++i) list.Tick();
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(tree.visible);
    EXPECT_EQ(calls, 1);
}
