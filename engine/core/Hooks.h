#pragma once
// The engine hook table: the global frame step and the slots 1-16 through
// which the engine calls the application. The engine knows nothing of the
// game; it only fires numbered hooks.
//
// Slots are touched on the main thread only. The frame step is written by
// the global frame timer on the main thread and read by other threads (the
// sound thread), hence atomic: read it as g_EngineHooks.frameStep.load().
#include <atomic>
#include <cstdint>

#include "engine/core/Callback.h"

enum class KCHookId : int {
    ResourcesReady = 1,   // the main repository was listed, or Resources had to be created
    DeviceRestored = 2,   // the render device was created or reset
    Step = 3,             // one update step and, if still running, one render step
    LoopStart = 4,        // once, before the first turn of the frame loop
    ReleaseResource = 5,  // release a resource by its data pointer (the argument)
    Update = 6,           // every update step the limiter lets through
    LoopEnd = 7,          // once, after the frame loop
    Render = 8,           // every render step, inside the frame
    Init = 9,             // last step of engine creation; its result is creation's result
    Close = 10,           // the window got a close request
    AppEntry = 11,        // the application entry; its result is the program's result
    KeyUp = 12,           // key or button released: virtual-key code, or 1/2/4
    Deactivate = 13,      // focus lost
    MouseMove = 14,       // the pointer moved (position already in the input state)
    KeyDown = 15,         // key or button pressed: as for KeyUp
    Activate = 16,        // focus gained
};

constexpr int kHookSlotCount = 16;

struct KCEngineHooks {
    // Seconds of the current frame.
    std::atomic<float> frameStep{0.0f};
    // slots[id]; index 0 is unused.
    KCCallback* slots[kHookSlotCount + 1]{};

    KCCallback* Get(KCHookId id) const;
    // Stores a record in the slot (null empties it) and answers the record
    // that was there. The caller keeps ownership of both.
    KCCallback* Set(KCHookId id, KCCallback* record);
    // Allocates a record for fn (user value 0, empty name) and stores it,
    // replacing the slot's record (which is not freed: it belongs to whoever
    // registered it). Answers the new record.
    KCCallback* Register(KCHookId id, KCCallback::Function fn);
    // Frees the slot's record and empties the slot (for records one made).
    void Release(KCHookId id);

    // Fires a hook where its result is not used: an empty slot or a record
    // without a function is skipped. The function gets the argument, or the
    // record's user value when the argument is 0.
    void Fire(KCHookId id, std::intptr_t argument = 0) const;
    // Fires a hook whose result counts: -108 for an empty slot, 0 for a record
    // without a function, else the function's result.
    int32_t FireForResult(KCHookId id, std::intptr_t argument = 0) const;
};

extern KCEngineHooks g_EngineHooks;
