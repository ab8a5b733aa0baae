#pragma once
// A lost display: the X server went away under the running program (the
// session ended, the server was killed or crashed, xkill closed the
// connection), or another client destroyed the program's window (a desktop
// tool's "close window", xdotool windowclose), which the next request on it
// answers with BadWindow or BadDrawable. Xlib's own answer to either is
// exit(1), whose static destructors then wait forever on the dead
// connection (SDL destroying its window) or free the run's objects under
// the threads still using them, while nothing was saved. Instead, the
// handlers installed here call the function the program registered, which
// saves what a close would save, touching nothing that talks to the
// display, writes one line on standard error and answers the exit code; the
// process then ends at once (std::_Exit: no destructor runs). Any other X
// error gets Xlib's own report and exit code, also without the destructors.
//
// It runs on the thread whose X call failed, and at most once: a second
// thread that fails meanwhile waits for the first to end the process. Only
// on the thread that installed the handler (the main thread, which pumps
// the events and swaps the frames) is the registered function called; on
// another thread, or with none registered, the line says nothing was saved
// and the code is 1, Xlib's own. Before that, the words of the message
// boxes that are up (or asked for) are written to standard error, and
// later boxes go there too (CloseMessageBoxesForExit). A process forked
// from this one (SDL shows its boxes in one) that loses its own connection
// ends with _exit(1).
//
// Only SDL's X11 driver has an Xlib connection; under another video driver
// (Wayland) the handler is taken away once SDL's video has started, and the
// loss is whatever that driver makes of it. Xlib's handlers are
// process-wide: an I/O error handler that another library set before is
// called after the save (Xlib's default one, which would exit(), is not),
// an error handler set before gets every error that is not the window's
// loss, and both are put back when the watch stops.
#include "engine/core/Callback.h"

// What was lost: the handler's argument.
enum class KCDisplayLoss : int {
    kConnection = 0,  // the connection to the X server
    kWindow = 1,      // the program's window, destroyed by another client
};

// The program's answer to a lost display; called with the KCDisplayLoss
// as its argument, its result is the exit code. Null: none. Any thread,
// any time.
void SetDisplayLostHandler(KCCallback::Function handler);

// Main thread, before SDL's video starts (it opens its connection while it
// starts, and chains its own error handler to the one it finds): takes
// over Xlib's I/O error and error handlers. Calls nest with
// StopWatchingDisplayConnection.
void WatchDisplayConnection();
// Main thread: the program's window, by its X id (0: none, as before the
// window is made). Only an error on that window is its loss. The window
// watched before is the one the program now destroys itself: an error on
// it (another client destroyed it first) is passed over.
void WatchDisplayWindow(unsigned long window);
// Main thread, after SDL's video has closed its connection, or when it runs
// on another driver: puts back the handlers that were there before.
void StopWatchingDisplayConnection();
// SDL's video has started on its X11 driver.
bool SdlVideoRunsOnX11();
