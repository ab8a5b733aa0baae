#pragma once
#include <csignal>

// SIGTERM and SIGINT (a session logout, `kill`, Ctrl-C) end the program the
// way the window's close button does: the event pump fires the close hook,
// the game saves in its teardown and ends with its normal result.
//
// The two signals are blocked in every thread and taken by one watcher
// thread with sigwait, so nothing runs in signal context and no system call
// of the game is interrupted. A message box holds the main thread in its own
// loop, where no pump runs: the watcher ends the boxes that are up (see
// CloseMessageBoxesForExit) so that the main thread goes on to the close.
// A second signal while the first close is under way ends the process the
// signal's default way.
//
// Threads: InstallCloseSignals on the main thread before any other thread
// starts (threads inherit the mask from the thread that starts them); the
// rest may be called from any thread.

// Blocks the two signals in the calling thread and starts the watcher.
// Later calls do nothing.
void InstallCloseSignals();

// SIGPIPE and SIGXFSZ are ignored, so that a write to a lost display
// connection or past a file-size limit fails with its error (EPIPE, EFBIG)
// instead of ending the program: the display-loss watch then saves, and a
// save that cannot be written says so and leaves the old file. Programs the
// game starts get both back at their defaults (ShellOpen).
inline constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

// Event pump: true once after the first signal.
bool TakeSignalledCloseRequest();
