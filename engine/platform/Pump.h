#pragma once
// The per-frame message pump: takes every waiting SDL event and turns it
// into the input state and the engine hooks.
//
//   key down      letter-case state, KCInput::KeyDown (KCHookId::KeyDown) with the key's
//                 virtual-key code and the text of the SDL_TEXTINPUT event
//                 that belongs to the press (taken from the queue first)
//   key up        KCInput::KeyUp (KCHookId::KeyUp)
//   mouse motion  mapped to canvas pixels (full screen fitted to the desktop),
//                 KCInput::PointerMove (KCHookId::MouseMove)
//   buttons       SDL 1/2/3 (left, middle, right) -> codes 1/4/2 (KCHookId::KeyDown/KeyUp)
//   focus         gained -> KCHookId::Activate, lost -> KCHookId::Deactivate
//   close / quit  KCHookId::Close; the window stays
//   SIGTERM/INT   KCHookId::Close, once (CloseSignals.h)
//
// Keys without a virtual-key code are ignored; text events that follow no
// key press (input methods) are ignored too.
#include <string>

// Once per update step, after KCInput::AgeKeys.
void PumpMessages();

// The typed text for a letter key under the case rule: the key's text with
// an ASCII letter's case set by `upper`; without text, the letter itself.
// Other keys keep their text. (Exposed for tests.)
std::u16string LetterText(int virtualKey, const std::u16string& text, bool upper);
