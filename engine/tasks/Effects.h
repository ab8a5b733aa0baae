#pragma once
// Effects: scripted sequences of steps. Each step is a group of tasks that
// run together; the next step starts only when every task of the current one
// has finished. G_EFFECT_T adds, per step, a target value and a completion
// callback that receives it when the step ends. KCEffectList keeps running
// effects, updates them once per frame and deletes those that finished.
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/tasks/Task.h"

namespace KEL {

class G_EFFECT_BASE {
public:
    G_EFFECT_BASE() = default;
    G_EFFECT_BASE(const G_EFFECT_BASE&) = delete;
    G_EFFECT_BASE& operator=(const G_EFFECT_BASE&) = delete;
    // Frees the steps; tasks left in unfinished steps are deleted unrun.
    virtual ~G_EFFECT_BASE() = default;

    // Ticks the current step's tasks; true when that step is now empty (the
    // step itself is not removed). False when there is no step.
    virtual bool Update();
    // Appends an empty step; the caller adds tasks to LastStep().
    virtual void AddStep();

    std::size_t StepCount() const { return m_steps.size(); }
    // The step being run (null when there is none).
    KCBotList* CurrentStep() { return m_steps.empty() ? nullptr : &m_steps.front(); }
    // The step added last (null when there is none).
    KCBotList* LastStep() { return m_steps.empty() ? nullptr : &m_steps.back(); }
    // Adds a task to the last step (a step is made when there is none).
    void AddTask(KC_BASE* task);

protected:
    void PopStep() { m_steps.pop_front(); }

private:
    std::deque<KCBotList> m_steps;  // front = current step
};

// T is the type of the value each step hands to its callback.
template <class T>
class G_EFFECT_T : public G_EFFECT_BASE {
public:
    using Callback = void (*)(std::intptr_t user, T target);

    // A step without a callback (its target is never used).
    void AddStep() override { AddStep(T{}, 0, nullptr); }
    void AddStep(T target, std::intptr_t user, Callback function) {
        G_EFFECT_BASE::AddStep();
        m_callbacks.push_back(Entry{user, function});
        m_targets.push_back(target);
    }

    // True once the last step has finished.
    bool Update() override {
        if (!G_EFFECT_BASE::Update()) return false;
        // The step's own record is taken out before its callback runs, so a
        // callback that adds steps to this effect cannot disturb it.
        Entry entry{0, nullptr};
        T target{};
        if (!m_callbacks.empty()) {
            entry = m_callbacks.front();
            target = m_targets.front();
            m_callbacks.pop_front();
            m_targets.pop_front();
        }
        PopStep();
        if (entry.function) entry.function(entry.user, target);
        return StepCount() == 0;
    }

private:
    struct Entry {
        std::intptr_t user;
        Callback function;
    };
    std::deque<Entry> m_callbacks;
    std::deque<T> m_targets;
};

// Owns the effects it holds.
class KCEffectList {
public:
    KCEffectList() = default;
    KCEffectList(const KCEffectList&) = delete;
    KCEffectList& operator=(const KCEffectList&) = delete;
    ~KCEffectList() { Clear(); }

    // Takes ownership; null is ignored. Effects added during an update are
    // first updated in the next one.
    void Add(G_EFFECT_BASE* effect);
    // Updates every effect once, in order, and deletes those that finished.
    void Update();
    void Clear();

    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }

private:
    std::vector<G_EFFECT_BASE*> m_effects;
    bool m_updating = false;
    G_EFFECT_BASE* m_running = nullptr;  // the effect whose update runs
    bool m_runningDropped = false;       // it was cleared away meanwhile
    unsigned m_clears = 0;
};

}  // namespace KEL
