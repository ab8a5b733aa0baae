#pragma once
// Time-driven objects ("tasks") and the two containers that drive them.
//
// A task derives from KC_BASE and answers numbered messages through one
// virtual handler; it reads the elapsed time from the global frame step, never
// from the message. KCBotList ticks its tasks once per frame in order, filters
// them by group, deletes those that report they are finished and keeps them
// sorted by priority (highest first); KCBotQueue runs tasks one after another.
//
// Re-entrancy: a task's handler (or a completion callback it fires) may add
// tasks to, remove tasks from, clear or broadcast to the very list that is
// messaging it. While a pass runs, removed slots are only marked empty and
// tasks to delete are kept aside; both are settled when the outermost pass of
// that list returns, so no task is messaged after it left the list, none is
// deleted twice and none is leaked. A list is not ticked again from inside
// its own pass (the inner call does nothing), and it must not be destroyed
// from inside its own pass.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Results.h"

namespace KEL {

// Messages the tasks of the system understand.
enum KCTaskMessage : int32_t {
    kTaskTick = 1,
    kTaskDraw = 2,
    kTaskSetPosition = 12,
    kTaskGetWidth = 23,
    kTaskGetHeight = 24,
    kTaskSetParentTransform = 32,
    kTaskSetCallback = 38,  // param: a KCCallback record to copy
    kTaskFinish = 45,       // jump to the end state and fire the completion callback
    kTaskPointerDown = 47,  // param: the button code
    kTaskPointerUp = 48,    // param: the button code
    kTaskPointerMove = 49,
    kTaskLoadResources = 50,
    kTaskReleaseResources = 51,
    kTaskRefresh = 56,
};

// Answers to a message.
enum KCTaskResult : int32_t {
    kTaskContinue = kResultNothing,
    kTaskStop = kResultStop,      // taken: the sender ends its current pass
    kTaskDone = kResultFinished,  // finished: the list that ticked it deletes it
};

// The value every message carries (three floats).
struct KSTaskValue {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// "noid" read as one little-endian word.
constexpr uint32_t kTaskDefaultId = 0x64696f6eu;
// The priority of every engine tween (3.4e38, the float with bits 0x7f7fc99e).
constexpr float kTweenPriority = 3.4e38f;

class KCBotList;

class KC_BASE {
public:
    std::string name = "nonamed";
    std::string lastName = "nolastname";
    std::vector<std::intptr_t> values;  // reserved; nothing in the engine fills it
    uint32_t id = kTaskDefaultId;
    int32_t userInt = 0;
    float priority = 0.0f;
    KCBotList* link = nullptr;  // the list that holds the task, null when it is in none
    uint8_t tickGroup = 1;
    uint8_t drawGroup = 1;

    KC_BASE() = default;
    // Copies every field (page items are copied this way), except the link:
    // the copy is in no list yet.
    KC_BASE(const KC_BASE& other);
    KC_BASE& operator=(const KC_BASE&) = delete;
    virtual ~KC_BASE() = default;

    // Answers 0 to a message the task does not know.
    virtual int32_t OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) = 0;

    // The same with the null value and param.
    int32_t Send(int32_t message, std::intptr_t param = 0) { return OnMessage(message, KSTaskValue{}, param); }
};

// How a list compares the groups of its tasks with its filter values.
enum KCFilterMode : uint32_t {
    kFilterAtMost = 2,    // group <= value
    kFilterEqual = 3,     // group == value
    kFilterAlways = 4,
    kFilterAtLeast = 5,   // group >= value (default)
    kFilterNotEqual = 6,  // group != value; any other mode passes every task
};

bool PassesFilter(uint32_t mode, uint8_t group, uint8_t value);

// Whether a list deletes a task it lets go of (finished, cleared, destroyed).
enum class KCOwnership : uint8_t { Owned, NotOwned };

class KCBotList {
public:
    uint8_t tickFilter = 1;
    uint32_t filterMode = kFilterAtLeast;
    uint8_t drawFilter = 1;
    uint32_t secondMode = kFilterAtLeast;  // kept; read by neither pass
    bool paused = false;

    KCBotList() = default;
    // Deletes every task it owns.
    ~KCBotList();
    // A list is never copied (two lists would delete the same tasks); it may
    // be moved while no pass of it runs.
    KCBotList(const KCBotList&) = delete;
    KCBotList& operator=(const KCBotList&) = delete;
    KCBotList(KCBotList&& other) noexcept;
    KCBotList& operator=(KCBotList&& other) noexcept;

    // Appends a task at the back. An owned task is deleted by the list when
    // it finishes or the list is cleared or destroyed; a task marked not
    // owned is only let go of. Null is ignored.
    void Add(KC_BASE* task, KCOwnership ownership = KCOwnership::Owned);

    // One tick pass. Answers -109 when a task stopped the pass, else 0.
    int32_t Tick();
    // One draw pass, last task first (so the highest priority is drawn on top).
    void Draw();
    // Sends the message to every task in order (id 0) or to those whose id
    // equals id; no filter, no deletion. Answers the last task's answer, or 0
    // when none was messaged.
    int32_t Broadcast(int32_t message, const KSTaskValue& value, std::intptr_t param, uint32_t id = 0);
    // Takes the task out without deleting it; false when it is not in the list.
    bool Remove(KC_BASE* task);
    // Deletes every owned task and empties the list; the list stays usable.
    void Clear();

    // Tasks in the list (during a pass, tasks removed in that pass are not counted).
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    // The task at a position (skipping nothing; may be null during a pass).
    KC_BASE* At(std::size_t index) const { return index < m_tasks.size() ? m_tasks[index].task : nullptr; }
    std::size_t SlotCount() const { return m_tasks.size(); }
    bool Contains(const KC_BASE* task) const;
    // The task being messaged by the running pass (null outside a pass).
    KC_BASE* Current() const { return m_current; }
    bool Drawing() const { return m_drawing; }
    bool InPass() const { return m_passDepth > 0; }
    uint8_t OutOfOrderCount() const { return m_outOfOrder; }

private:
    struct Entry {
        KC_BASE* task;
        bool owned;
    };

    void BeginPass() { ++m_passDepth; }
    void EndPass();
    void DropSlot(std::size_t index, bool destroy);
    void Settle();
    void SortByPriority();
    void DeleteOwned();

    std::vector<Entry> m_tasks;
    std::vector<KC_BASE*> m_toDelete;  // owned tasks let go of during a pass
    KC_BASE* m_current = nullptr;
    std::size_t m_emptySlots = 0;
    int m_passDepth = 0;
    uint8_t m_outOfOrder = 0;  // saturates, so a list never stops re-sorting
    bool m_drawing = false;
};

// Owned tasks run one after another: only the front task is ticked; when it
// finishes, the next is ticked in the same call.
class KCBotQueue {
public:
    KCBotQueue() = default;
    ~KCBotQueue();
    KCBotQueue(const KCBotQueue&) = delete;
    KCBotQueue& operator=(const KCBotQueue&) = delete;

    void Add(KC_BASE* task);
    // False when the queue is empty; otherwise true.
    bool Tick();
    // Deletes the last task (nothing when empty).
    void DeleteBack();
    // Deletes every task, front first.
    void Clear();

    std::size_t Size() const { return m_tasks.size(); }
    bool Empty() const { return m_tasks.empty(); }
    KC_BASE* Front() const { return m_tasks.empty() ? nullptr : m_tasks.front(); }

private:
    void Drop(KC_BASE* task);

    // A vector, not a deque: the queues are short, and an empty deque
    // already holds more than half a kilobyte (every board cell has a queue).
    std::vector<KC_BASE*> m_tasks;
    KC_BASE* m_ticking = nullptr;       // the front task while its tick runs
    bool m_tickingDropped = false;      // it left the queue during that tick
};

}  // namespace KEL
