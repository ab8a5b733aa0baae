#include "engine/core/Callback.h"

KCCallback* KCCallback::Create(Function fn) { return new KCCallback(fn); }

int32_t KCCallback::Invoke(const KCCallback* record, std::intptr_t argument) {
    if (!record) return -108;
    if (!record->function) return 0;
    return record->function(argument != 0 ? argument : record->userValue);
}
