/*
 * Makes callback records on the heap and fires them, checking both record and function before the
 * call.
 */
#include "engine/core/Callback.h"

#include "engine/core/Results.h"

KCCallback* KCCallback::Create(Function fn) { return new KCCallback(fn); }

int32_t KCCallback::Invoke(const KCCallback* record, std::intptr_t argument) {
    if (!record) return KEL::kResultMissing;
    if (!record->function) return 0;
    return record->function(argument != 0 ? argument : record->userValue);
}
