#include "engine/tasks/Task.h"

#include <algorithm>
#include <utility>

namespace KEL {

KC_BASE::KC_BASE(const KC_BASE& other)
    : name(other.name),
      lastName(other.lastName),
      values(other.values),
      id(other.id),
      userInt(other.userInt),
      priority(other.priority),
      link(nullptr),
      tickGroup(other.tickGroup),
      drawGroup(other.drawGroup) {}

bool PassesFilter(uint32_t mode, uint8_t group, uint8_t value) {
    switch (mode) {
        case kFilterAtMost: return group <= value;
        case kFilterEqual: return group == value;
        case kFilterAtLeast: return group >= value;
        case kFilterNotEqual: return group != value;
        default: return true;
    }
}

// ---- KCBotList ---------------------------------------------------------------

KCBotList::~KCBotList() { DeleteOwned(); }

KCBotList::KCBotList(KCBotList&& other) noexcept { *this = std::move(other); }

KCBotList& KCBotList::operator=(KCBotList&& other) noexcept {
    if (this == &other) return *this;
    DeleteOwned();
    tickFilter = other.tickFilter;
    filterMode = other.filterMode;
    drawFilter = other.drawFilter;
    secondMode = other.secondMode;
    paused = other.paused;
    m_tasks = std::move(other.m_tasks);
    m_toDelete = std::move(other.m_toDelete);
    m_emptySlots = other.m_emptySlots;
    m_outOfOrder = other.m_outOfOrder;
    other.m_tasks.clear();
    other.m_toDelete.clear();
    other.m_emptySlots = 0;
    other.m_outOfOrder = 0;
    for (Entry& e : m_tasks) {
        if (e.task) e.task->link = this;
    }
    return *this;
}

void KCBotList::Add(KC_BASE* task, KCOwnership ownership) {
    // A task already in this list would otherwise be ticked and deleted twice.
    if (!task || task->link == this) return;
    m_tasks.push_back(Entry{task, ownership == KCOwnership::Owned});
    task->link = this;
}

std::size_t KCBotList::Size() const { return m_tasks.size() - m_emptySlots; }

bool KCBotList::Contains(const KC_BASE* task) const {
    if (!task) return false;
    for (const Entry& e : m_tasks) {
        if (e.task == task) return true;
    }
    return false;
}

void KCBotList::DropSlot(std::size_t index, bool destroy) {
    Entry entry = m_tasks[index];
    entry.task->link = nullptr;
    if (m_passDepth > 0) {
        // The pass may still be inside this task's handler: keep it alive and
        // leave the slot empty, so indices stay valid until the pass ends.
        m_tasks[index].task = nullptr;
        ++m_emptySlots;
        if (destroy && entry.owned) m_toDelete.push_back(entry.task);
        return;
    }
    m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(index));
    if (destroy && entry.owned) delete entry.task;
}

void KCBotList::EndPass() {
    if (--m_passDepth == 0) Settle();
}

void KCBotList::Settle() {
    if (m_emptySlots > 0) {
        m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [](const Entry& e) { return e.task == nullptr; }),
                      m_tasks.end());
        m_emptySlots = 0;
    }
    // Destructors run last and on a settled list, so one that touches the
    // list (or clears it) sees a consistent state.
    std::vector<KC_BASE*> doomed;
    doomed.swap(m_toDelete);
    for (KC_BASE* task : doomed) delete task;
}

void KCBotList::SortByPriority() {
    std::stable_sort(m_tasks.begin(), m_tasks.end(), [](const Entry& a, const Entry& b) {
        if (!a.task) return false;
        if (!b.task) return true;
        return a.task->priority > b.task->priority;
    });
}

int32_t KCBotList::Tick() {
    if (m_tasks.empty() || paused || m_passDepth > 0) return kTaskContinue;
    BeginPass();
    m_drawing = false;
    m_current = nullptr;
    bool stopped = false;
    bool havePrevious = false;
    float previousPriority = 0.0f;
    // The size is re-read at every step: tasks appended during the pass are
    // ticked in the same pass.
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        KC_BASE* task = m_tasks[i].task;
        if (!task) continue;
        // Compared with the task visited before it, also for tasks the filter
        // skips; the first task and the one after a deletion are compared
        // with themselves. A pair missed that way is seen in the next pass.
        if (havePrevious && task->priority > previousPriority && m_outOfOrder < UINT8_MAX) ++m_outOfOrder;
        if (PassesFilter(filterMode, task->tickGroup, tickFilter)) {
            m_current = task;
            const int32_t answer = task->OnMessage(kTaskTick, KSTaskValue{}, 0);
            m_current = nullptr;
            // It may have left the list during its own tick (removed, or the
            // list was cleared): then it is no longer ours to finish.
            if (m_tasks[i].task != task) continue;
            if (answer == kTaskDone) {
                DropSlot(i, true);
                havePrevious = false;
                continue;
            }
            if (answer == kTaskStop) {
                stopped = true;
                break;
            }
        }
        previousPriority = task->priority;
        havePrevious = true;
    }
    EndPass();
    if (stopped) return kTaskStop;  // the order count carries into the next pass
    if (m_outOfOrder != 0) SortByPriority();
    m_outOfOrder = 0;
    return kTaskContinue;
}

void KCBotList::Draw() {
    if (m_tasks.empty()) return;
    BeginPass();
    const bool wasDrawing = m_drawing;
    KC_BASE* const outer = m_current;
    m_drawing = true;
    for (std::size_t i = m_tasks.size(); i-- > 0;) {
        KC_BASE* task = m_tasks[i].task;
        if (!task || !PassesFilter(filterMode, task->drawGroup, drawFilter)) continue;
        m_current = task;
        if (task->OnMessage(kTaskDraw, KSTaskValue{}, 0) == kTaskStop) break;
    }
    m_current = outer;
    m_drawing = wasDrawing;
    EndPass();
}

int32_t KCBotList::Broadcast(int32_t message, const KSTaskValue& value, std::intptr_t param, uint32_t id) {
    BeginPass();
    KC_BASE* const outer = m_current;
    int32_t last = 0;
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        KC_BASE* task = m_tasks[i].task;
        if (!task || (id != 0 && task->id != id)) continue;
        m_current = task;
        last = task->OnMessage(message, value, param);
    }
    m_current = outer;
    EndPass();
    return last;
}

bool KCBotList::Remove(KC_BASE* task) {
    if (!task) return false;
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i].task == task) {
            DropSlot(i, false);
            return true;
        }
    }
    return false;
}

void KCBotList::Clear() {
    if (m_passDepth > 0) {
        for (std::size_t i = 0; i < m_tasks.size(); ++i) {
            if (m_tasks[i].task) DropSlot(i, true);
        }
        return;
    }
    DeleteOwned();
}

void KCBotList::DeleteOwned() {
    // Empty the list before any destructor runs, so a destructor that looks
    // at the list finds it empty.
    std::vector<Entry> tasks;
    tasks.swap(m_tasks);
    std::vector<KC_BASE*> doomed;
    doomed.swap(m_toDelete);
    m_emptySlots = 0;
    m_outOfOrder = 0;
    for (Entry& e : tasks) {
        if (!e.task) continue;
        e.task->link = nullptr;
        if (e.owned) doomed.push_back(e.task);
    }
    for (KC_BASE* task : doomed) delete task;
}

// ---- KCBotQueue ---------------------------------------------------------------

KCBotQueue::~KCBotQueue() { Clear(); }

void KCBotQueue::Add(KC_BASE* task) {
    if (task) m_tasks.push_back(task);
}

void KCBotQueue::Drop(KC_BASE* task) {
    // The task whose tick is running is deleted once its handler returned.
    if (task == m_ticking) {
        m_tickingDropped = true;
        return;
    }
    delete task;
}

bool KCBotQueue::Tick() {
    if (m_tasks.empty()) return false;
    if (m_ticking) return true;  // ticked again from inside its own tick
    while (!m_tasks.empty()) {
        KC_BASE* front = m_tasks.front();
        m_ticking = front;
        m_tickingDropped = false;
        const int32_t answer = front->OnMessage(kTaskTick, KSTaskValue{}, 0);
        m_ticking = nullptr;
        if (m_tickingDropped) {
            // It was taken out (cleared or deleted) during its own tick.
            delete front;
        } else if (answer == kTaskDone) {
            m_tasks.erase(m_tasks.begin());
            delete front;
        }
        if (answer != kTaskDone) return true;
    }
    return true;
}

void KCBotQueue::DeleteBack() {
    if (m_tasks.empty()) return;
    KC_BASE* back = m_tasks.back();
    m_tasks.pop_back();
    Drop(back);
}

void KCBotQueue::Clear() {
    std::vector<KC_BASE*> tasks;
    tasks.swap(m_tasks);
    for (KC_BASE* task : tasks) Drop(task);
}

}  // namespace KEL
