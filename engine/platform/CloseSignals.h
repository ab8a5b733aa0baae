#pragma once
#include <csignal>

// The signals the game takes over: the close signals, watched, and the
// write signals, ignored. Both are installed by the program entry, on the
// main thread before any other thread starts (a thread inherits the
// blocked mask of the thread that starts it).
//
// The close signals: SIGTERM and SIGINT (a session logout, `kill`, Ctrl-C)
// end the program the way the window's close button does: the event pump
// fires the close hook, the game saves in its teardown and ends with its
// normal result.
//
// The two signals are blocked in every thread and taken by one watcher
// thread with sigwait, so nothing runs in signal context and no system call
// of the game is interrupted. A message box holds the main thread in its own
// loop, where no pump runs: the watcher ends the boxes that are up (see
// CloseMessageBoxesForExit) so that the main thread goes on to the close.
// A second signal while the first close is under way ends the process the
// signal's default way.
//
// The write signals: SIGPIPE and SIGXFSZ are ignored, so that a write to a
// lost display connection or past a file-size limit fails with its error
// (EPIPE, EFBIG) instead of ending the program: the display-loss watch then
// saves, and a save that cannot be written says so and leaves the old file.
//
// The programs the game starts begin with every signal unblocked and the
// write signals at their defaults, as from a shell: the opener (ShellOpen,
// through its spawn attributes) and the helper process SDL forks to show a
// message box, which may exec a dialog tool (MessageBox, in its fork
// handler, through ResetSignalsInAChild). TakeSignalledCloseRequest may be
// called from any thread.

// Blocks the close signals in the calling thread and starts their watcher.
// Later calls do nothing.
void InstallCloseSignals();

// Ignores the write signals in the whole process. Later calls do nothing.
void IgnoreWriteSignals();

// In a child the game forked, before it may exec another program: no
// signal blocked and the write signals at their defaults. Only
// async-signal-safe calls (a fork handler runs it).
void ResetSignalsInAChild();

inline constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

// Event pump: true once after the first signal.
bool TakeSignalledCloseRequest();
