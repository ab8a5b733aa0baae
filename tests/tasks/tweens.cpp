/*
 * Drives the tween tasks by hand and checks what each tick leaves behind. A test sets the time per
 * tick with Step, builds a task on a target, sends kTaskTick as often as it needs, and reads the
 * target, the answer (0 while running, kTaskDone at the end) and often a call counter. The counter
 * has to be attached before the message that completes the task. Some tests hand their tasks to a
 * KCBotList, which then owns and deletes them, and one lets a completion callback rebuild the very
 * list being ticked. Steps such as 0.25 and 0.5 are exact in binary, so floats can be compared
 * with EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

#include "engine/graphics/Mesh.h"
#include "engine/tasks/Tweens.h"
#include "tests/tasks/probe.h"

using namespace KEL;

namespace {

// The user value carries the address of an int, so that counter has to outlive every tick or
// finish message that may fire the callback.
int32_t CountCall(std::intptr_t user) {
    ++*reinterpret_cast<int*>(user);
    return 0;
}

// Hands a counting completion record to the task with message 38.
void Watch(KC_BASE& task, int& calls) {
    // The record is gone when Watch returns, while the callback is expected in later ticks, so its
    // address must not be used after Send.
    KCCallback record(&CountCall);
    record.userValue = reinterpret_cast<std::intptr_t>(&calls);
    task.Send(kTaskSetCallback, reinterpret_cast<std::intptr_t>(&record));
}

class Tweens : public StepTest {};

}  // namespace

TEST_F(Tweens, NamesPrioritiesAndGroups) {
    KS_TRANSFORM3 t;
    KC_BOT_MOVE move(1, 0, &t, 1, 0, 0);
    KC_BOT_SLEEP sleep(1);
    KC_BOT_MOVE_ON on(1, 0, &t, 1, 0);
    EXPECT_EQ(move.name, "bot_move");
    EXPECT_EQ(sleep.name, "bot_sleep");
    EXPECT_EQ(move.priority, kTweenPriority);
    EXPECT_EQ(move.drawGroup, 0);
    EXPECT_EQ(on.name, "nonamed");  // keeps the task defaults
    EXPECT_EQ(on.priority, 0.0f);
    EXPECT_EQ(on.drawGroup, 1);
}

TEST_F(Tweens, MoveWritesEachStepAndEndsOnTheSixthTick) {
    KS_TRANSFORM3 target;
    KC_BOT_MOVE move(1.0f, 0.0f, &target, 100, 0, 0);
    int calls = 0;
    Watch(move, calls);
    Step(0.25f);
    // The first tick writes t = 0 and adds no time, so five ticks at 0.25 cover 0 to 1 s and give
    // 0, 25, 50, 75 and 100.
    for (float expected : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f}) {
        EXPECT_EQ(move.Send(kTaskTick), 0);
        EXPECT_EQ(target.position.x, expected);
    }
    // Reaching the end value is not yet the end: the fifth tick still answers 0, and only the
    // sixth completes the task and fires the callback.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(move.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(target.position.x, 100.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(Tweens, MoveDurationRule) {
    struct Case {
        float duration, speed, endX;
        float wantDuration;
    } cases[] = {
        {0, 0, 100, 1},    // neither: 1 s
        {0, 50, 100, 2},   // a speed gives the duration
        {4, 0, 100, 4},    // a duration gives the speed
        {0, 50, 0, 0},     // zero distance at a speed: no time at all
        {-1, 0, 100, -1},  // a negative duration
    };
    for (const Case& c : cases) {
        KS_TRANSFORM3 target;
        target.position.y = 7;  // the distance runs along x only
        // The end y equals the start y, so a case with endX 100 has a distance of 100, and at
        // speed 50 that gives 100 / 50 = 2 s.
        KC_BOT_MOVE move(c.duration, c.speed, &target, c.endX, 7, 0);
        EXPECT_EQ(move.Duration(), c.wantDuration);
        if (c.wantDuration <= 0.0f) {
            // Ends at its final value in the first tick, never NaN.
            int calls = 0;
            Watch(move, calls);
            // With a step of zero no time passes, so the task can end here only because its
            // duration is already used up.
            Step(0.0f);
            EXPECT_EQ(move.Send(kTaskTick), kTaskDone);
            EXPECT_EQ(target.position.x, c.endX);
            EXPECT_EQ(target.position.y, 7.0f);
            EXPECT_EQ(calls, 1);
        }
    }
    KS_TRANSFORM3 target;
    KC_BOT_MOVE move(4, 0, &target, 100, 0, 0);
    // The reverse derivation: 100 units in 4 s make a speed of 25.
    EXPECT_EQ(move.Speed(), 25.0f);
}

// The 0.5 s delay takes two ticks of 0.25. The start is read when it runs out, so the move goes
// from 60 to 100, and a quarter of the way is 60 + 0.25 * 40 = 70. A start taken at construction
// would give 25 instead.
TEST_F(Tweens, DelayedMoveTakesItsStartWhenTheDelayRunsOut) {
    KS_TRANSFORM3 target;
    KC_BOT_MOVE move(1.0f, 0.0f, &target, 100, 0, 0, 0.5f);
    Step(0.25f);
    EXPECT_EQ(move.Send(kTaskTick), 0);
    target.position.x = 60;  // moved by someone else during the delay
    EXPECT_EQ(move.Send(kTaskTick), 0);  // delay out: start taken, target untouched
    EXPECT_EQ(target.position.x, 60.0f);
    move.Send(kTaskTick);
    EXPECT_EQ(target.position.x, 60.0f);  // t = 0
    move.Send(kTaskTick);
    EXPECT_EQ(target.position.x, 70.0f);
}

// Half of a ramp from 0 to 255 is 127.5, which must become 127 (0x7F); rounding would give 0x80.
// Alpha is 0xFF at both ends and stays there. The mesh and the plain variable run side by side and
// must agree at each tick.
TEST_F(Tweens, ColourRampTruncatesEachChannel) {
    KC_MESH mesh;
    mesh.CreateVertices();
    mesh.SetColor(0xFF000000u);
    KC_BOT_COLOR bot(1.0f, &mesh, 0xFFFFFFFFu, 0.0f);
    uint32_t variable = 0xFF000000u;
    KC_BOT_COLOR_JS js(1.0f, &variable, 0xFFFFFFFFu, 0.0f);
    Step(0.5f);
    EXPECT_EQ(bot.Send(kTaskTick), 0);
    EXPECT_EQ(js.Send(kTaskTick), 0);
    EXPECT_EQ(mesh.vertices[3].color, 0xFF000000u);
    EXPECT_EQ(bot.Send(kTaskTick), 0);
    EXPECT_EQ(js.Send(kTaskTick), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.vertices[i].color, 0xFF7F7F7Fu);
    EXPECT_EQ(variable, 0xFF7F7F7Fu);
    // The ramp ends in the tick that reaches t = 1, whereas KC_BOT_MOVE answers 0 there and ends
    // one tick later.
    EXPECT_EQ(bot.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(js.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(mesh.vertices[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(variable, 0xFFFFFFFFu);
}

TEST_F(Tweens, MoveOnAddsItsOffsetWithoutAFinalCorrection) {
    KS_TRANSFORM3 target;
    target.position.x = 10;
    // The 100 is an offset, not an end position: each 0.5 s tick of the 2 s adds 25, so x goes
    // from 10 to 110. The tick that takes the time left below zero adds nothing.
    KC_BOT_MOVE_ON on(2.0f, 0.0f, &target, 100, 0);
    int calls = 0;
    Watch(on, calls);
    EXPECT_EQ(on.Send(kTaskFinish), 0);  // not answered
    EXPECT_EQ(calls, 0);
    Step(0.5f);
    int ticks = 0;
    while (on.Send(kTaskTick) == 0) ++ticks;
    EXPECT_EQ(ticks, 4);  // time left 1.5, 1, 0.5, 0, then below 0
    EXPECT_FLOAT_EQ(target.position.x, 110.0f);
    EXPECT_EQ(calls, 1);

    // With steps that do not divide the time the last part is never added.
    KS_TRANSFORM3 other;
    // The time left runs 1.7, 1.4, 1.1, 0.8, 0.5, 0.2, then -0.1. Six ticks add 15 each, so x
    // stops at 90, not 100.
    KC_BOT_MOVE_ON uneven(2.0f, 0.0f, &other, 100, 0);
    Step(0.3f);
    while (uneven.Send(kTaskTick) == 0) {
    }
    EXPECT_NEAR(other.position.x, 90.0f, 1e-3);

    // No distance to cover at a speed: done at once, no NaN.
    KS_TRANSFORM3 still;
    KC_BOT_MOVE_ON none(0.0f, 10.0f, &still, 0, 0);
    Step(0.0f);
    EXPECT_EQ(none.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(still.position.x, 0.0f);
}

TEST_F(Tweens, QuadraticBezierEndsExactlyOnItsEndPoint) {
    KS_TRANSFORM3 target;
    KC_BOT_MOVE_QUADBEZIER quad(&target, KS_VECTOR3(50, 100, 0), KS_VECTOR3(100, 0, 0), 1.0f);
    int calls = 0;
    Watch(quad, calls);
    Step(0.3f);
    int ticks = 0;
    while (quad.Send(kTaskTick) == 0) {
        ++ticks;
        // With the control point at y = 100, y is 200 * t * (1 - t): 42, 48 and 18 at t = 0.3, 0.6
        // and 0.9. The fourth tick passes t = 1 and must land on the end point itself, not beyond
        // it.
        EXPECT_GT(target.position.y, 0.0f);  // on the way through the bulge
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(target.position, KS_VECTOR3(100, 0, 0));
    EXPECT_EQ(calls, 1);
}

TEST_F(Tweens, CubicBezierEndsWhereItsLastStepTookIt) {
    const KS_VECTOR3 p0, p1(0, 100, 0), p2(100, 100, 0), p3(100, 0, 0);
    KS_TRANSFORM3 target;
    KC_BOT_MOVE_CUBEBEZIER cube(&target, p1, p2, p3, 1.0f);
    Step(0.3f);
    int ticks = 0;
    while (cube.Send(kTaskTick) == 0) ++ticks;
    EXPECT_EQ(ticks, 4);  // t = 0.3, 0.6, 0.9, 1.2
    // The curve is not clamped at t = 1. With p0 at the origin, t = 1.2 gives about (86.4, -72),
    // well away from p3 at (100, 0). The tick that answers kTaskDone leaves the target there.
    const KS_VECTOR3 last = EvalCubicBezier(p0, p1, p2, p3, 1.2f);
    EXPECT_NEAR(target.position.x, last.x, 1e-2);
    EXPECT_NEAR(target.position.y, last.y, 1e-2);
}

TEST_F(Tweens, SleepWritesItsValueAndCompletesOnce) {
    int calls = 0;
    KCCallback record(&CountCall);
    record.userValue = reinterpret_cast<std::intptr_t>(&calls);
    // Here the completion record goes in through the constructor instead of a message; the last
    // argument, 9, is the value to be written to the target.
    KC_BOT_SLEEP sleep(1.0f, nullptr, &record, 9);
    int32_t variable = 0;
    sleep.target = &variable;
    Step(0.5f);
    EXPECT_EQ(sleep.Send(kTaskTick), 0);
    // A sleep ends when the time left reaches exactly 0, while KC_BOT_MOVE_ON runs on until it is
    // below 0.
    EXPECT_EQ(sleep.Send(kTaskTick), kTaskDone);  // 0 left: ends
    EXPECT_EQ(variable, 9);
    EXPECT_EQ(calls, 1);
}

TEST_F(Tweens, TransformReachesItsEndValues) {
    KS_TRANSFORM3 target;
    KS_TRANSFORM3 end;
    end.position = KS_VECTOR3(100, 200, 0);
    end.scale = KS_VECTOR3(3, 3, 1);
    end.rotation = KS_VECTOR3(0, 0, 1);
    KC_BOT_TRANSFORM bot(1.0f, &target, end, 0.5f);
    int started = 0, calls = 0;
    // The start callback has its own counter: it fires when the delay runs out, separately from
    // the completion callback set by Watch.
    bot.startCallback = KCTaskCallback(reinterpret_cast<std::intptr_t>(&started), &CountCall);
    Watch(bot, calls);
    Step(0.5f);
    EXPECT_EQ(bot.Send(kTaskTick), 0);  // the delay runs out: start taken
    EXPECT_EQ(started, 1);
    // The first tick after the delay already counts its 0.5 s, so the target is halfway at once: x
    // is 50 and the scale, going from 1 to 3, is 2. KC_BOT_MOVE spends that tick on t = 0.
    EXPECT_EQ(bot.Send(kTaskTick), 0);
    EXPECT_EQ(target.position, KS_VECTOR3(50, 100, 0));
    EXPECT_EQ(target.scale, KS_VECTOR3(2, 2, 1));
    EXPECT_EQ(bot.Send(kTaskTick), 0);
    EXPECT_EQ(target.position, end.position);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(bot.Send(kTaskTick), kTaskDone);
    EXPECT_EQ(target.rotation, end.rotation);
    EXPECT_EQ(calls, 1);
}

TEST_F(Tweens, FinishNowFiresTheCallbackExactlyOnce) {
    KS_TRANSFORM3 t;
    KC_MESH mesh;
    mesh.CreateVertices();
    const KS_VECTOR3 end(10, 0, 0);
    // The makers are functions so that each task is built only in its own turn of the loop, which
    // then owns it. They share t and the mesh, so nothing here may depend on the values an earlier
    // task left.
    const std::function<KC_BASE*()> makers[] = {
        [&] { return new KC_BOT_MOVE(1, 0, &t, 10, 0, 0); },
        [&] { return new KC_BOT_MOVE(1, 0, &t, 10, 0, 0, 2.0f); },  // still in its delay
        [&] { return new KC_BOT_COLOR(1, &mesh, 0xFF00FF00u, 0); },
        [&] { return new KC_BOT_MOVE_QUADBEZIER(&t, KS_VECTOR3(5, 5, 0), end, 1); },
        [&] { return new KC_BOT_MOVE_CUBEBEZIER(&t, KS_VECTOR3(5, 5, 0), KS_VECTOR3(8, 5, 0), end, 1); },
        [&] { return new KC_BOT_SLEEP(1); },
        [&] { return new KC_BOT_TRANSFORM(1, &t, KS_TRANSFORM3(), 0); },
    };
    Step(0.1f);
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        std::unique_ptr<KC_BASE> task(makers[i]());
        int calls = 0;
        Watch(*task, calls);
        EXPECT_EQ(task->Send(kTaskFinish), 0) << i;
        EXPECT_EQ(calls, 1) << i;
        // Finishing does not remove the task by itself; the next tick must answer kTaskDone
        // without firing the callback a second time.
        EXPECT_EQ(task->Send(kTaskTick), kTaskDone) << i;
        EXPECT_EQ(calls, 1) << i;
    }
    // Finished in a list: deleted at its next tick, one callback in all.
    KCBotList list;
    auto* sleep = new KC_BOT_SLEEP(5);
    int calls = 0;
    Watch(*sleep, calls);
    // From here on the list owns the sleep. The tick below deletes it, so the pointer must not be
    // used after that. Five seconds at 0.1 per tick leave the finish message as the only way for
    // it to end so soon.
    list.Add(sleep);
    list.Broadcast(kTaskFinish, KSTaskValue{}, 0);
    list.Tick();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(calls, 1);
}

TEST_F(Tweens, TransformSleepCopiesTheWholeValue) {
    KS_TRANSFORM3_AUTO target;
    KS_TRANSFORM3_AUTO value;
    value.position = KS_VECTOR3(5, 6, 0);
    value.auto_x = 0.5f;
    std::unique_ptr<KT_BOT_SLEEP<KS_TRANSFORM3_AUTO>> bot(NewTransformSleepBot(&target, 0.5f, value));
    EXPECT_EQ(bot->name, "bot_sleep_template");
    EXPECT_EQ(bot->Send(kTaskFinish), 0);  // not answered
    Step(0.25f);
    // The finish message above changed nothing: the sleep still needs its full 0.5 s, two ticks,
    // and the target keeps its old value until the second.
    EXPECT_EQ(bot->Send(kTaskTick), 0);
    EXPECT_EQ(target.position.x, 0.0f);
    EXPECT_EQ(bot->Send(kTaskTick), kTaskDone);
    EXPECT_EQ(target.position, value.position);
    // Checked besides the position because a copy of the position alone would pass the line
    // before.
    EXPECT_EQ(target.auto_x, 0.5f);
}

TEST_F(Tweens, TenThousandTweensInOneList) {
    // A list of tweens that all finish in the same frame empties in one pass.
    KCBotList list;
    // Sized once and never grown, since each task is given the address of an element and a
    // reallocation would leave those pointers dangling.
    std::vector<KS_TRANSFORM3> targets(10000);
    for (auto& t : targets) list.Add(new KC_BOT_MOVE(0.5f, 0, &t, 10, 20, 0));
    Step(0.25f);
    // Three ticks write t = 0, 0.25 and 0.5 s. The tweens are at their end by then but still
    // listed; the fourth tick removes them all.
    for (int i = 0; i < 3; ++i) list.Tick();
    EXPECT_EQ(list.Size(), 10000u);
    list.Tick();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(targets[9999].position, KS_VECTOR3(10, 20, 0));
}

namespace {

// A window's animation list: the hide-done callback of its sleep task
// re-opens the window, which clears the list and fills it again.
struct ReopeningWindow {
    KCBotList animations;
    KS_TRANSFORM3 transform;
    int hides = 0;
    int shows = 0;

    static int32_t OnHideDone(std::intptr_t self) {
        auto* w = reinterpret_cast<ReopeningWindow*>(self);
        ++w->hides;
        // Show deletes the task that is calling this function, so after it only the window may be
        // touched, not the task or its record.
        w->Show();
        return 0;
    }
    static int32_t OnShowDone(std::intptr_t self) {
        ++reinterpret_cast<ReopeningWindow*>(self)->shows;
        return 0;
    }
    void Add(KC_BASE* task, KCCallback::Function done) {
        KCCallback record(done);
        // The window's own address is the user value, so the window must neither move nor die
        // while its tasks can still complete.
        record.userValue = reinterpret_cast<std::intptr_t>(this);
        task->Send(kTaskSetCallback, reinterpret_cast<std::intptr_t>(&record));
        animations.Add(task);
    }
    // When called from OnHideDone this runs inside animations.Tick(), so the list must stand being
    // cleared and refilled in the middle of its own pass.
    void Show() {
        animations.Clear();  // deletes the running hide tasks, the caller among them
        animations.Add(new KC_BOT_MOVE(0.5f, 0, &transform, 0, 0, 0));
        Add(new KC_BOT_SLEEP(0.5f), &OnShowDone);
    }
    void Hide() {
        animations.Add(new KC_BOT_MOVE(0.5f, 0, &transform, 0, 800, 0));
        // The sleep times the hide: it ends on the second tick of 0.25, while the move added
        // before it is still under way and is deleted unfinished by Show.
        Add(new KC_BOT_SLEEP(0.5f), &OnHideDone);
    }
};

}  // namespace

TEST_F(Tweens, HideDoneCallbackThatReopensItsWindow) {
    ReopeningWindow window;
    window.Hide();
    Step(0.25f);
    window.animations.Tick();
    EXPECT_EQ(window.hides, 0);
    window.animations.Tick();  // the hide ends and the window shows again
    EXPECT_EQ(window.hides, 1);
    EXPECT_EQ(window.animations.Size(), 2u);  // only the show tasks are left
    EXPECT_EQ(window.animations.At(1)->name, "bot_sleep");
    // A half-second move needs four ticks at this step. Three more are enough only if the new move
    // already had its first tick in the pass that re-opened the window.
    for (int i = 0; i < 3 && !window.animations.Empty(); ++i) window.animations.Tick();
    EXPECT_EQ(window.shows, 1);
    EXPECT_EQ(window.hides, 1);
    EXPECT_TRUE(window.animations.Empty());
}

TEST_F(Tweens, NoTimeToRunEndsAtTheFinalValueInTheFirstTick) {
    // A duration of 0 or less, or no distance to cover at a speed: the first
    // tick writes the final value (never NaN), fires the callback once and
    // answers -113.
    KS_TRANSFORM3 t;
    t.position = KS_VECTOR3(3, 4, 0);
    KC_MESH mesh;
    mesh.CreateVertices();
    mesh.SetColor(0xFF000000u);
    uint32_t variable = 0xFF000000u;
    KS_TRANSFORM3 end;
    end.position = KS_VECTOR3(9, 9, 0);
    end.scale = KS_VECTOR3(2, 2, 1);
    const KS_VECTOR3 here(3, 4, 0);
    // Each case pairs a maker with a check that runs after the tick, so both see the shared
    // objects as they are at that moment. The Bezier cases end where they start, with a speed and
    // no duration; their control points lie elsewhere, yet the distance has to count as zero.
    struct Case {
        const char* what;
        std::function<KC_BASE*()> make;
        std::function<bool()> atEnd;
    } cases[] = {
        {"colour", [&] { return new KC_BOT_COLOR(0, &mesh, 0xFF102030u); },
         [&] { return mesh.vertices[2].color == 0xFF102030u; }},
        {"colour variable", [&] { return new KC_BOT_COLOR_JS(-1, &variable, 0x80FFFFFFu); },
         [&] { return variable == 0x80FFFFFFu; }},
        {"quadratic, no distance", [&] { return new KC_BOT_MOVE_QUADBEZIER(&t, KS_VECTOR3(50, 50, 0), here, 0, 10); },
         [&] { return t.position == here; }},
        {"cubic, no distance",
         [&] { return new KC_BOT_MOVE_CUBEBEZIER(&t, KS_VECTOR3(50, 50, 0), KS_VECTOR3(60, 0, 0), here, 0, 10); },
         [&] { return t.position == here; }},
        {"transform", [&] { return new KC_BOT_TRANSFORM(0, &t, end); },
         [&] { return t.position == end.position && t.scale == end.scale; }},
        {"sleep", [&] { return new KC_BOT_SLEEP(0); }, [] { return true; }},
    };
    Step(0.1f);
    for (const Case& c : cases) {
        // The transform case moves and scales t, and the Bezier cases have no distance only when t
        // starts at the same point as their end, so t is reset before each case.
        t.position = here;
        t.scale = KS_VECTOR3(1, 1, 1);
        std::unique_ptr<KC_BASE> task(c.make());
        int calls = 0;
        Watch(*task, calls);
        EXPECT_EQ(task->Send(kTaskTick), kTaskDone) << c.what;
        EXPECT_TRUE(c.atEnd()) << c.what;
        EXPECT_FALSE(std::isnan(t.position.x) || std::isnan(t.position.y)) << c.what;
        EXPECT_EQ(calls, 1) << c.what;
    }
}
