/*
 * Implements the hook table as range-checked access to an array of callback records. Firing and
 * releasing go through Get and Set, so an id out of range acts like an empty slot.
 */
#include "engine/core/Hooks.h"

// Constant-initialised, so static initialisers of other files may register
// hooks before main whatever their order.
KCEngineHooks g_EngineHooks;

namespace {
// Ids index the 17-entry array directly: 1 and 16 pass, 0 and 17 are refused.
bool ValidSlot(KCHookId id) {
    const int n = static_cast<int>(id);
    return n >= 1 && n <= kHookSlotCount;
}
}  // namespace

KCCallback* KCEngineHooks::Get(KCHookId id) const { return ValidSlot(id) ? slots[static_cast<int>(id)] : nullptr; }

KCCallback* KCEngineHooks::Set(KCHookId id, KCCallback* record) {
    if (!ValidSlot(id)) return nullptr;
    KCCallback* old = slots[static_cast<int>(id)];
    slots[static_cast<int>(id)] = record;
    return old;
}

KCCallback* KCEngineHooks::Register(KCHookId id, KCCallback::Function fn) {
    // Checked before Create, since a record made for a refused id would have no slot to hold it.
    if (!ValidSlot(id)) return nullptr;
    KCCallback* record = KCCallback::Create(fn);
    Set(id, record);
    return record;
}

void KCEngineHooks::Release(KCHookId id) { delete Set(id, nullptr); }

void KCEngineHooks::Fire(KCHookId id, std::intptr_t argument) const {
    const KCCallback* record = Get(id);
    if (record && record->function) KCCallback::Invoke(record, argument);
}

int32_t KCEngineHooks::FireForResult(KCHookId id, std::intptr_t argument) const {
    return KCCallback::Invoke(Get(id), argument);
}
