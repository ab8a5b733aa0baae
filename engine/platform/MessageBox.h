#pragma once
// Message boxes with one OK button. In headless runs (the environment
// variable VANTOR_HEADLESS set, or no display) nothing is shown: the box is
// written to standard error as "caption: text" and answered at once, so that
// tests and CI never block.
#include <string>

// The answer of a box that was closed with its button.
constexpr int kMessageBoxOk = 1;

// Texts are UTF-8. Answers kMessageBoxOk (also when no box could be shown;
// the text then goes to standard error).
int ShowMessageBox(const std::string& caption, const std::string& text);

// True when boxes go to standard error instead of the screen.
bool MessageBoxesAreHeadless();
