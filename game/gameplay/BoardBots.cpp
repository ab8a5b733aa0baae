/*
 * Runs timed tasks that play an effect animation on board cells or drag a selection across the
 * board. The factory at the end picks the task class from a request; Update then adds up dt and
 * answers kTaskContinue until the work is over. For most of them Finish is the early way out: it
 * marks the task finished, settles the cells or the drag and fires the completion. The line sweep
 * differs, since two interpolation tasks of its own move its end points and its Finish does
 * nothing. Cells and the board are held as plain pointers, so they must outlive the tasks.
 */
#include "game/gameplay/BoardBots.h"

#include <algorithm>
#include <cstdlib>

#include "game/gameplay/Element.h"
#include "game/gameplay/Process.h"
#include "game/gameplay/Random.h"

namespace {

// One play-through of an animation; an animation without a frame rate
// counts as over at once rather than dividing by zero.
float PlayTimeOf(const KEL::G_ANIMATION& animation) {
    // Written as a negated comparison so that a NaN rate also ends here; 12 frames at 24 fps give
    // 0.5 seconds.
    if (!(animation.fps > 0.0f)) return 0.0f;
    return static_cast<float>(animation.frameCount) / animation.fps;
}

void StopEffect(gcElement* cell) {
    if (cell) cell->effect.playing = false;
}

}  // namespace

// ---- KCBot_LerpT ---------------------------------------------------------------------

template <>
int32_t KCBot_LerpT<KEL::KS_VECTOR2>::Update(float dt) {
    // The fraction u comes from the time already advanced by this update: from 10 to 20 over 2
    // seconds, an elapsed 0.5 gives u = 0.25 and writes 12.5.
    m_elapsed += dt;
    // A time of 0 or less is at its end at once.
    const float u = m_time > 0.0f ? m_elapsed / m_time : 1.0f;
    // Both ends are written as stored, not interpolated, so an update that runs past the time
    // lands exactly on m_to.
    if (m_target) {
        if (u <= 0.0f)
            *m_target = m_from;
        else if (u >= 1.0f)
            *m_target = m_to;
        else
            *m_target = KEL::KS_VECTOR2(m_from.x + (m_to.x - m_from.x) * u, m_from.y + (m_to.y - m_from.y) * u);
    }
    // The end value must be written before this point, because Finish only sets the elapsed time
    // and fires the completion.
    if (m_elapsed >= m_time) {
        Finish();
        return KEL::kTaskDone;
    }
    return KEL::kTaskContinue;
}

// ---- gcBot_ElementsEffect_Cell -------------------------------------------------------

gcBot_ElementsEffect_Cell::gcBot_ElementsEffect_Cell(const std::vector<gcElement*>& cells,
                                                     const KEL::G_ANIMATION& animation, float t, float delay,
                                                     float extra)
    : KCBot(delay), m_animation(animation), m_cells(cells) {
    // Of t only the sign counts: above 0 plays once for the play time, otherwise the animation
    // restarts. A play time of 0.5 with an extra of 1 restarts it every 1.5 seconds.
    m_playTime = PlayTimeOf(m_animation);
    m_loop = t <= 0.0f;
    if (m_loop) m_loopEnd = m_playTime + extra;
}

// Also called by Update to begin each new round of a loop, which is why it resets the elapsed
// time. Time beyond the end of a round is dropped.
void gcBot_ElementsEffect_Cell::OnStart() {
    if (m_finished) return;
    for (gcElement* cell : m_cells)
        if (cell) cell->PlayEffect(m_animation);
    m_elapsed = 0.0f;
}

int32_t gcBot_ElementsEffect_Cell::Update(float dt) {
    // Finished early (message 45): nothing more to play.
    if (m_finished) return KEL::kTaskDone;
    m_elapsed += dt;
    // A loop never ends by itself; it goes on until Finish sets m_finished.
    if (m_loop) {
        if (m_elapsed >= m_loopEnd) OnStart();
        return KEL::kTaskContinue;
    }
    if (m_elapsed >= m_playTime) {
        Finish();
        return KEL::kTaskDone;
    }
    return KEL::kTaskContinue;
}

// The finished flag is set before SkipStart, so OnStart plays nothing if it is reached from there
// or later.
void gcBot_ElementsEffect_Cell::Finish() {
    m_finished = true;
    if (!Started()) SkipStart();
    for (gcElement* cell : m_cells) StopEffect(cell);
    FireCompletion();
}

// ---- gcBot_ElementsEffect_Line -------------------------------------------------------

gcBot_ElementsEffect_Line::gcBot_ElementsEffect_Line(const std::vector<gcElement*>& cells,
                                                     const KEL::G_ANIMATION* animation, float duration, float delay)
    : KCBot(delay), m_animation(animation), m_remaining(cells) {
    // Nulls go first, since the code below and Reached dereference cells untested. The order of
    // the rest is kept because the first and last cell define the sweep.
    m_remaining.erase(std::remove(m_remaining.begin(), m_remaining.end(), nullptr), m_remaining.end());
    m_duration = duration > 0.0f ? duration : kDefaultDuration;
    // Without cells there is no line: the sweep ends at its first update.
    if (m_remaining.empty()) return;
    const KEL::KS_VECTOR3& first = m_remaining.front()->transform.position;
    const KEL::KS_VECTOR3& last = m_remaining.back()->transform.position;
    // The larger extent sets both the half width of the line and its travel. With the first cell
    // at (100, 100) and the last at (300, 200), r is 200: A goes from (-100, 300) to (100, 500)
    // and B from (300, -100) to (500, 100).
    const float r = std::max(last.y - first.y, last.x - first.x);
    m_a = KEL::KS_VECTOR2(first.x - r, first.y + r);
    m_b = KEL::KS_VECTOR2(first.x + r, first.y - r);
    // Each task copies its start value, so it may use the same point as its target. Equal
    // durations keep the line's length and slant while it moves.
    OwnTasks().Add(new KCBot_LerpT<KEL::KS_VECTOR2>(m_a, KEL::KS_VECTOR2(m_a.x + r, m_a.y + r), m_duration, &m_a));
    OwnTasks().Add(new KCBot_LerpT<KEL::KS_VECTOR2>(m_b, KEL::KS_VECTOR2(m_b.x + r, m_b.y + r), m_duration, &m_b));
}

bool gcBot_ElementsEffect_Line::Reached(const gcElement& cell) const {
    // The segment AB and the cell's diagonal from (left, top) to
    // (right, bottom) cross strictly.
    const float left = cell.left;
    const float top = cell.top;
    const float w = static_cast<float>(cell.width);
    const float h = static_cast<float>(cell.height);
    const float right = left + w;
    const float bottom = top + h;
    // Cross products tell on which side of the diagonal A and B lie; opposite signs give a
    // negative product. For a 10 x 10 cell at (0, 0) with A (-5, 15) and B (15, -5) they are 200
    // and -200. An end exactly on the diagonal gives 0 and does not count.
    const float sideA = (m_a.y - top) * w - (m_a.x - left) * h;
    const float sideB = (m_b.y - top) * w - (m_b.x - left) * h;
    if (!(sideA * sideB < 0.0f)) return false;
    const float abx = m_b.x - m_a.x;
    const float aby = m_b.y - m_a.y;
    // The same test with the roles exchanged: the diagonal's two ends must lie on different sides
    // of AB. In the example above they give 200 and -200, so the cell is reached.
    const float sideEnd = (bottom - m_a.y) * abx - (right - m_a.x) * aby;
    const float sideStart = (top - m_a.y) * abx - (left - m_a.x) * aby;
    return sideEnd * sideStart < 0.0f;
}

// The time step is unused because the two owned tasks do the moving; once both are gone the sweep
// is over, even if some cells were never crossed.
int32_t gcBot_ElementsEffect_Line::Update(float) {
    if (OwnTasks().Empty()) {
        FireCompletion();
        return KEL::kTaskDone;
    }
    // Reached cells are moved behind the others, started and erased, so an entry starts at most
    // once. They are erased even without an animation.
    auto reached = std::stable_partition(m_remaining.begin(), m_remaining.end(),
                                         [this](const gcElement* cell) { return !Reached(*cell); });
    if (m_animation)
        for (auto it = reached; it != m_remaining.end(); ++it) (*it)->PlayEffect(*m_animation);
    m_remaining.erase(reached, m_remaining.end());
    return KEL::kTaskContinue;
}

// ---- gcBot_ElementsEffect_Random -----------------------------------------------------

gcBot_ElementsEffect_Random::gcBot_ElementsEffect_Random(const std::vector<gcElement*>* list,
                                                         const std::vector<gcElement*>& cells,
                                                         const KEL::G_ANIMATION* animation, float totalTime,
                                                         float delay, float interval)
    : KCBot(delay), m_animation(animation), m_list(list), m_totalTime(totalTime), m_interval(interval) {
    if (!m_list) m_ownCells = cells;
    m_loop = totalTime <= 0.0f;
    // The first pass is drawn up here, at construction, not when the delay has passed.
    Reshuffle();
}

void gcBot_ElementsEffect_Random::Reshuffle() {
    // Shuffling works on a copy, so the board's own list keeps its order.
    m_pending = Cells();
    DefaultShuffle(m_pending);
}

int32_t gcBot_ElementsEffect_Random::Update(float dt) {
    if (m_finished) return KEL::kTaskDone;
    m_sinceLastStart += dt;
    // At most one cell starts per update, however long dt is: with an interval of 0.1, a dt of
    // 0.25 starts one cell and adds 0.25 to the time spent.
    if (m_sinceLastStart >= m_interval) {
        m_timeSpent += m_sinceLastStart;
        m_sinceLastStart = 0.0f;
        if (!m_pending.empty()) {
            gcElement* cell = m_pending.back();
            m_pending.pop_back();
            if (cell && m_animation) cell->PlayEffect(*m_animation);
        }
    }
    if (m_pending.empty()) {
        // The total time is checked only between passes. Four cells at an interval of 0.25 with a
        // total of 1.5 end a pass at 1.0, go round again and finish at 2.0.
        if (m_loop || m_timeSpent <= m_totalTime) {
            Reshuffle();
        } else {
            Finish();
            return KEL::kTaskDone;
        }
    }
    return KEL::kTaskContinue;
}

void gcBot_ElementsEffect_Random::Finish() {
    m_finished = true;
    if (!Started()) SkipStart();
    // Goes through the whole list, not m_pending, which holds just the cells that have not started
    // yet.
    for (gcElement* cell : Cells()) StopEffect(cell);
    FireCompletion();
}

// ---- gcBot_ElementsSelection and gcBot_ElementsFill ----------------------------------

gcBot_ElementsSelection::gcBot_ElementsSelection(const KEL::KS_POINT& a, const KEL::KS_POINT& b, float delay,
                                                 gcProcess* board, int32_t tool, float time)
    : KCBot(delay), m_tool(tool), m_current(a), m_end(b), m_board(board) {
    // The step count is taken before the end point is snapped onto the axis.
    const int64_t n = std::max(std::llabs(static_cast<int64_t>(b.x) - a.x), std::llabs(static_cast<int64_t>(b.y) - a.y));
    m_direction = gcProcess::Direction(a, m_end);
    // The longer axis gives the number of steps: from (2, 3) to (6, 4) there are 4, so a time of 2
    // steps every 0.5 seconds. With both points equal the single step takes the whole time.
    m_stepTime = n > 0 ? time / static_cast<float>(n) : time;
}

void gcBot_ElementsSelection::OnStart() {
    // After an early Finish the drag has already been begun there, so it must not begin again.
    if (m_done || !m_board) return;
    m_board->BeginSelectionAt(m_tool, m_current, true);
}

int32_t gcBot_ElementsSelection::Update(float dt) {
    // Finished early (message 45): the drag has already been completed.
    if (m_done) return KEL::kTaskDone;
    m_sinceLastStep += dt;
    if (m_sinceLastStep >= m_stepTime) {
        m_sinceLastStep = 0.0f;
        m_current.x += m_direction.x;
        m_current.y += m_direction.y;
        // The end is recognised by equality alone, which relies on m_end lying on the line of
        // steps. The last cell is left to Complete, so it is not extended to here.
        if (m_current == m_end) {
            Finish();
            return KEL::kTaskDone;
        }
        if (m_board) m_board->ExtendSelection(m_tool, m_current, true);
    }
    return KEL::kTaskContinue;
}

void gcBot_ElementsSelection::Finish() {
    if (m_done) return;
    // Set before the board is called, so a nested or repeated Finish returns at once and the
    // completion is fired once.
    m_done = true;
    // Finished while still waiting for its start: the drag is begun first,
    // so it never extends (or opens) a selection that is not its own.
    if (!Started()) {
        if (m_board) m_board->BeginSelectionAt(m_tool, m_current, true);
        SkipStart();
    }
    Complete();
    FireCompletion();
}

// Goes straight to the end point; after an early Finish the cells between are not stepped through.
void gcBot_ElementsSelection::Complete() {
    if (m_board) m_board->ExtendSelection(m_tool, m_end, true);
}

void gcBot_ElementsFill::Complete() {
    if (!m_board) return;
    // The release must follow the extension, or the selection would be released before it reaches
    // the end point.
    m_board->ExtendSelection(m_tool, m_end, true);
    m_board->OnPointerUp(m_tool, true);
}

// ---- gcBoardBotFactory ---------------------------------------------------------------

KEL::KC_BASE* gcBoardBotFactory::CreateEffect(const gcBoardEffectRequest& request) {
    // Callers must expect null: without an animation no task is made.
    if (!request.animation) return nullptr;
    // The three numbers change meaning with the kind: play mode, delay and extra pause for Cell;
    // duration and delay for Line; total time, delay and interval for Random. Cell copies the
    // animation, while the other two keep the pointer, so it must outlive them.
    switch (request.kind) {
        case gcEffectKind::Cell:
            return new gcBot_ElementsEffect_Cell(request.cells, *request.animation, request.first, request.second,
                                                 request.third);
        case gcEffectKind::Line:
            return new gcBot_ElementsEffect_Line(request.cells, request.animation, request.first, request.second);
        case gcEffectKind::Random:
            break;
    }
    return new gcBot_ElementsEffect_Random(request.list, request.cells, request.animation, request.first,
                                           request.second, request.third);
}

KEL::KC_BASE* gcBoardBotFactory::CreateDrag(const gcBoardDragRequest& request) {
    if (!request.board) return nullptr;
    // Both tasks drag alike; the fill also releases the pointer at the end. The new task is handed
    // over as a plain pointer and the factory keeps none.
    if (request.opens)
        return new gcBot_ElementsFill(request.from, request.to, request.delay, request.board, request.tool,
                                      request.duration);
    return new gcBot_ElementsSelection(request.from, request.to, request.delay, request.board, request.tool,
                                       request.duration);
}
