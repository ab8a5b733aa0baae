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

// How a box ended. kMessageBoxOk: the player closed it (headless: it was
// written to standard error, which is where such a run's boxes go).
// kMessageBoxNotClosed: the player did not close it, because the program
// is closing (a signal, a lost display) and ended the box or showed none,
// or because it could not be shown or its process ended on its own; its
// text then went to standard error. A caller that must know the player
// read a box keeps what it told for later on kMessageBoxNotClosed.
constexpr int kMessageBoxOk = 1;
constexpr int kMessageBoxNotClosed = -1;

// Texts are UTF-8. Answers how the box ended (above).
int ShowMessageBox(const std::string& caption, const std::string& text);

// True when boxes go to standard error instead of the screen.
bool MessageBoxesAreHeadless();

// Main thread, from the event pump: names the calling thread as the one
// that shows boxes and shows the boxes other threads handed over.
void RunHandedOverMessageBoxes();

// The program is closing (a signal asked for it, or the display was lost):
// the boxes that are up end at once and later boxes go to standard error,
// each answering kMessageBoxNotClosed. The words of every box asked for and
// not answered yet (up, or waiting for the main thread to show it) are
// written to standard error here, each box's once, so that they are there
// however the program then ends: a lost display ends the process from
// inside the box's own call. A box here runs in a helper process of the
// thread that shows it (SDL's boxes on X11 and Wayland do): ending that
// process ends the box, and its thread goes on. Any thread.
void CloseMessageBoxesForExit();

// Shows one box: caption, text, and the parent window or null. Answers
// true when the box was shown and closed with its button. Tests replace it
// (null restores SDL's own box).
using KCMessageBoxPresenter = bool (*)(const std::string& caption, const std::string& text, void* parent);
void SetMessageBoxPresenter(KCMessageBoxPresenter presenter);
// How long a box asked for on another thread waits for the main thread to
// take it (milliseconds; 3000 by default).
void SetMessageBoxHandOverTime(int milliseconds);
