#pragma once
// Message boxes with one OK button. In headless runs (the environment
// variable VANTOR_HEADLESS set, or no display) nothing is shown: the box is
// written to standard error as "caption: text" and answered at once, so that
// tests and CI never block.
//
// Boxes belong to the thread that pumps the window's events (the main
// thread): a box asked for on another thread is handed to it, shown at its
// next pump, and the asking thread waits for the answer. When the main
// thread does not pump within the hand-over time (it is blocked, or nothing
// pumps yet) the box is shown on the asking thread, without a parent window.
//
// A box on screen is drawn by a helper process that SDL forks from the
// thread showing it; that process is killed when the game ends, however it
// ends (a close, kill -9, a crash), so no box and no copy of the game's X
// connection (which keeps its frozen window on screen) outlives the game.
#include <string>

// The answer of a box that was closed with its button.
constexpr int kMessageBoxOk = 1;

// Texts are UTF-8. Answers kMessageBoxOk (also when no box could be shown;
// the text then goes to standard error).
int ShowMessageBox(const std::string& caption, const std::string& text);

// True when boxes go to standard error instead of the screen.
bool MessageBoxesAreHeadless();

// Main thread, from the event pump: names the calling thread as the one
// that shows boxes and shows the boxes other threads handed over.
void RunHandedOverMessageBoxes();

// The program is closing (a signal asked for it): the boxes that are up
// end at once and later boxes go to standard error. A box here runs in a
// helper process of the thread that shows it (SDL's boxes on X11 and
// Wayland do): ending that process ends the box, and its thread goes on as
// if OK had been pressed. Any thread.
void CloseMessageBoxesForExit();

// Shows one box: caption, text, and the parent window or null. Answers
// true when shown. Tests replace it (null restores SDL's own box).
using KCMessageBoxPresenter = bool (*)(const std::string& caption, const std::string& text, void* parent);
void SetMessageBoxPresenter(KCMessageBoxPresenter presenter);
// How long a box asked for on another thread waits for the main thread to
// take it (milliseconds; 3000 by default).
void SetMessageBoxHandOverTime(int milliseconds);
