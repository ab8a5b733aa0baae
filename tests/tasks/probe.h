#pragma once
// Shared pieces of the task tests: a hand-stepped frame step on the manual
// clock, and a probe task that logs its messages and can run an action.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Hooks.h"
#include "engine/platform/Clock.h"
#include "engine/tasks/Task.h"

// Time moves only when a test steps it: the frame step is set by hand and the
// engine clock is a manual one (nothing here may read real time).
class StepTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock);
        g_EngineHooks.frameStep.store(0.0f);
    }
    void TearDown() override {
        SetClock(nullptr);
        g_EngineHooks.frameStep.store(0.0f);
    }
    // Sets the frame step for the following ticks.
    void Step(float dt) {
        g_EngineHooks.frameStep.store(dt);
        clock.Advance(static_cast<uint32_t>(dt * 1000.0f));
    }

    KCManualClock clock;
};

// Records every message and destruction in a shared log.
struct ProbeLog {
    std::vector<std::string> events;
    int deleted = 0;
    std::string Joined() const {
        std::string s;
        for (const std::string& e : events) s += (s.empty() ? "" : " ") + e;
        return s;
    }
};

class Probe : public KEL::KC_BASE {
public:
    // Runs on each tick; its answer is the tick's answer.
    std::function<int32_t(Probe&)> onTick;
    std::function<int32_t(Probe&, int32_t)> onOther;

    Probe(ProbeLog* log, const std::string& label, float prio = 0.0f) : m_log(log) {
        name = label;
        priority = prio;
    }
    ~Probe() override {
        m_log->deleted += 1;
        m_log->events.push_back("~" + name);
    }
    int32_t OnMessage(int32_t message, const KEL::KSTaskValue&, std::intptr_t) override {
        if (message == KEL::kTaskTick) {
            m_log->events.push_back(name);
            return onTick ? onTick(*this) : 0;
        }
        if (message == KEL::kTaskDraw) {
            m_log->events.push_back("d:" + name);
            return 0;
        }
        m_log->events.push_back("m" + std::to_string(message) + ":" + name);
        return onOther ? onOther(*this, message) : 0;
    }

private:
    ProbeLog* m_log;
};
