#pragma once
// The board's animation and scripted-drag tasks: start an animation on a
// list of cells at once, along a diagonal sweep or one by one in shuffled
// order, and drag a selection from one cell to another as a player would
// (opening it at the end, or not). gcBoardBotFactory turns the board's
// requests into these tasks; the level installs it on the board.
#include <cstdint>
#include <vector>

#include "engine/core/Values.h"
#include "engine/graphics/Animation.h"
#include "engine/tasks/Bot.h"
#include "game/gameplay/BoardTasks.h"

class gcElement;
class gcProcess;

// Moves a value linearly from one end to the other over a time, writing it
// through a pointer; the end state written by Finish is left to the owner.
template <class T>
class KCBot_LerpT : public KEL::KCBot {
public:
    KCBot_LerpT(const T& from, const T& to, float time, T* target)
        : KCBot(0.0f), m_from(from), m_to(to), m_time(time), m_target(target) {}

    int32_t Update(float dt) override;
    void Finish() override {
        m_elapsed = m_time;
        FireCompletion();
    }

private:
    T m_from;
    T m_to;
    float m_time = 0.0f;
    T* m_target = nullptr;
    float m_elapsed = 0.0f;
};

template <>
int32_t KCBot_LerpT<KEL::KS_VECTOR2>::Update(float dt);

// One animation on every cell of a list at the same moment, once (t > 0) or
// over and over (t <= 0, every play time + extra seconds until finished).
class gcBot_ElementsEffect_Cell : public KEL::KCBot {
public:
    gcBot_ElementsEffect_Cell(const std::vector<gcElement*>& cells, const KEL::G_ANIMATION& animation, float t,
                              float delay, float extra);

    void OnStart() override;
    int32_t Update(float dt) override;
    void Finish() override;

    float PlayTime() const { return m_playTime; }
    bool Looping() const { return m_loop; }

private:
    KEL::G_ANIMATION m_animation;
    float m_playTime = 0.0f;
    float m_loopEnd = 0.0f;
    float m_elapsed = 0.0f;
    bool m_loop = false;
    bool m_finished = false;
    std::vector<gcElement*> m_cells;
};

// A line perpendicular to the board's diagonal sweeps from the first cell
// of the list past the last; each cell starts the animation as the line
// crosses it.
class gcBot_ElementsEffect_Line : public KEL::KCBot {
public:
    static constexpr float kDefaultDuration = 5.0f;

    gcBot_ElementsEffect_Line(const std::vector<gcElement*>& cells, const KEL::G_ANIMATION* animation, float duration,
                              float delay);

    int32_t Update(float dt) override;
    void Finish() override {}

    const KEL::KS_VECTOR2& PointA() const { return m_a; }
    const KEL::KS_VECTOR2& PointB() const { return m_b; }
    float Duration() const { return m_duration; }
    std::size_t RemainingCount() const { return m_remaining.size(); }

private:
    bool Reached(const gcElement& cell) const;

    const KEL::G_ANIMATION* m_animation;
    KEL::KS_VECTOR2 m_a;
    KEL::KS_VECTOR2 m_b;
    float m_duration = kDefaultDuration;
    std::vector<gcElement*> m_remaining;
};

// The cells of a list one by one in shuffled order, one every interval;
// without a total time (<= 0) it loops until finished, otherwise it ends
// with the first shuffled pass that ends after the total time.
class gcBot_ElementsEffect_Random : public KEL::KCBot {
public:
    // list: a board list read again at every reshuffle; null keeps a copy
    // of cells (explicit cells of a command do not outlive it).
    gcBot_ElementsEffect_Random(const std::vector<gcElement*>* list, const std::vector<gcElement*>& cells,
                                const KEL::G_ANIMATION* animation, float totalTime, float delay, float interval);

    int32_t Update(float dt) override;
    void Finish() override;

    bool Looping() const { return m_loop; }
    std::size_t PendingCount() const { return m_pending.size(); }
    float TimeSpent() const { return m_timeSpent; }

private:
    void Reshuffle();
    const std::vector<gcElement*>& Cells() const { return m_list ? *m_list : m_ownCells; }

    const KEL::G_ANIMATION* m_animation;
    const std::vector<gcElement*>* m_list;
    std::vector<gcElement*> m_ownCells;
    bool m_loop = false;
    float m_totalTime = 0.0f;
    float m_interval = 0.0f;
    float m_sinceLastStart = 0.0f;
    float m_timeSpent = 0.0f;
    bool m_finished = false;
    std::vector<gcElement*> m_pending;
};

// Drags the board's selection from A toward B one cell per step time.
class gcBot_ElementsSelection : public KEL::KCBot {
public:
    gcBot_ElementsSelection(const KEL::KS_POINT& a, const KEL::KS_POINT& b, float delay, gcProcess* board,
                            int32_t tool, float time);

    void OnStart() override;
    int32_t Update(float dt) override;
    void Finish() override;

    float StepTime() const { return m_stepTime; }
    const KEL::KS_POINT& Current() const { return m_current; }
    const KEL::KS_POINT& End() const { return m_end; }
    const KEL::KS_POINT& Direction() const { return m_direction; }

protected:
    // The end point reached: the selection is extended to it; the fill then
    // opens it.
    virtual void Complete();

    float m_stepTime = 0.0f;
    float m_sinceLastStep = 0.0f;
    int32_t m_tool = 100;
    KEL::KS_POINT m_current;
    KEL::KS_POINT m_end;
    KEL::KS_POINT m_direction;
    gcProcess* m_board;
    bool m_done = false;
};

// The same drag, opening the selected cells at the end as a player's
// release does.
class gcBot_ElementsFill : public gcBot_ElementsSelection {
public:
    using gcBot_ElementsSelection::gcBot_ElementsSelection;

protected:
    void Complete() override;
};

// Turns the board's requests into the tasks above.
class gcBoardBotFactory : public gcBoardTaskFactory {
public:
    KEL::KC_BASE* CreateEffect(const gcBoardEffectRequest& request) override;
    KEL::KC_BASE* CreateDrag(const gcBoardDragRequest& request) override;
};
