#pragma once
// The result codes every layer answers with, each named once here. A code
// keeps one number across layers, so a task's "stop", a window's "taken" and
// a control's "taken" are the same value and pass through unchanged.
#include <cstdint>

namespace KEL {

enum KCResult : int32_t {
    kResultSuccess = 1,
    // Nothing done, or still running.
    kResultNothing = 0,
    kResultFailure = -1,
    // A missing entry or record (no hook record, a packed file not opened).
    kResultMissing = -108,
    // Not running, stop the current pass, input taken, or a short read.
    kResultStop = -109,
    // Already there (a repository mounted again) or a frame skipped.
    kResultRepeated = -110,
    // A start-up, a load or a sound stream that failed.
    kResultLoadFailed = -112,
    // Finished: the list that ticked it lets it go.
    kResultFinished = -113,
};

// The application entry's answers: a run that ended, and a start that
// failed before the frame loop (also a close request that came first).
constexpr int32_t kRunEnded = 100500;
constexpr int32_t kStartFailed = -100500;

}  // namespace KEL
