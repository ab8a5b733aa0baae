#pragma once
// A lost display connection: the X server went away under the running
// program (the session ended, the server was killed or crashed). Xlib's own
// answer is exit(1), whose static destructors then wait forever on the dead
// connection (SDL destroying its window) while nothing was saved. Instead,
// the handler installed here calls the function the program registered,
// which saves what a close would save, touching nothing that talks to the
// display, writes one line on standard error and answers the exit code; the
// process then ends at once (std::_Exit: no destructor runs).
//
// It runs on the thread whose X call failed, and at most once: a second
// thread that fails meanwhile waits for the first to end the process. Only
// on the thread that installed the handler (the main thread, which pumps
// the events and swaps the frames) is the registered function called; on
// another thread, or with none registered, the line says nothing was saved
// and the code is 1, Xlib's own. Message boxes go to standard error from
// then on (CloseMessageBoxesForExit). A process forked from this one (SDL
// shows its boxes in one) that loses its own connection ends with _exit(1).
//
// Only SDL's X11 driver has an Xlib connection; under another video driver
// (Wayland) the handler is taken away once SDL's video has started, and the
// loss is whatever that driver makes of it. Xlib's handler is process-wide:
// one that another library set before is called after the save (Xlib's
// default one, which would exit(), is not), and is put back when the watch
// stops.
#include "engine/core/Callback.h"

// The program's answer to a lost display; called with argument 0, its
// result is the exit code. Null: none. Any thread, any time.
void SetDisplayLostHandler(KCCallback::Function handler);

// Main thread, before SDL's video starts (it opens its connection while it
// starts): takes over Xlib's I/O error handler. Calls nest with
// StopWatchingDisplayConnection.
void WatchDisplayConnection();
// Main thread, after SDL's video has closed its connection, or when it runs
// on another driver: puts back the handler that was there before.
void StopWatchingDisplayConnection();
// SDL's video has started on its X11 driver.
bool SdlVideoRunsOnX11();
