#pragma once
// KCInput: the per-frame input state. 256 key counters indexed by
// virtual-key code (1, 2 and 4 are the left, right and middle mouse
// buttons), the character typed in the current frame, the latest pressed
// key and the pointer position in design-canvas pixels.
//
// Counter values: 0 up, 1 pressed in this frame, 2..125 held (counting
// frames, wrapping from 125 back to 2), 255 released in this frame.
// Index 20 (caps lock) holds the letter-case state instead: 1 when typed
// letters come out upper-case (exactly one of caps lock and shift active).
//
// Everything here runs on the main thread.
#include <cstdint>
#include <string>

#include "engine/core/Globals.h"
#include "engine/core/Values.h"

class KCInput {
public:
    static constexpr int kCaseIndex = 20;
    static constexpr int kTypedUnits = 6;

    uint8_t keys[256] = {};
    // UTF-16 units of the character typed in this frame, 0-terminated;
    // typed[0] == 0: none.
    char16_t typed[kTypedUnits] = {};
    // The code of the latest press in this frame, 0 = none.
    int32_t lastKey = 0;
    // Pointer position in canvas pixels and the one before the latest move.
    KEL::KS_POINT pointer;
    KEL::KS_POINT previousPointer;

    // Publishes g_pInput and g_pPointer.
    KCInput();
    // Clears them again.
    ~KCInput();
    KCInput(const KCInput&) = delete;
    KCInput& operator=(const KCInput&) = delete;

    // Once per update step, before the pump: clears the last key and the
    // typed character; 255 becomes 0, other non-zero counters (not index 20)
    // count up, past 125 back to 2.
    void AgeKeys();

    // A key-down message (also the keyboard's auto-repeat): last key, the
    // counter goes up (255 -> 0, past 120 -> 2; not index 20), the typed
    // text (UTF-16, at most 5 units kept) unless the key is a non-character
    // key, then KCHookId::KeyDown with the key.
    void KeyDown(int key, const std::u16string& text = std::u16string());
    // Counter 255 (not index 20), then KCHookId::KeyUp with the key.
    void KeyUp(int key);
    // Mouse buttons, code 1, 2 or 4: as a key press without text / a release.
    void ButtonDown(int code);
    void ButtonUp(int code);
    // The pointer moved to (x, y) canvas pixels: previous := current,
    // current := new, then KCHookId::MouseMove.
    void PointerMove(int x, int y);

    // Sets index 20 from the case rule: 1 when exactly one of caps lock (on)
    // and shift (held) is active.
    void SetLetterCase(bool capsLock, bool shiftHeld);
    bool UpperCaseLetters() const { return keys[kCaseIndex] != 0; }

    uint8_t Key(int code) const { return (code >= 0 && code < 256) ? keys[code] : 0; }
    char16_t TypedCharacter() const { return typed[0]; }

private:
    void CountPress(int key);
};

// The pointer position of the input state (null while none exists); read by
// sliders, the slide effect, the game and the board.
extern KEL::KS_POINT* g_pPointer;

// Backspace, enter, shift, control, caps lock, escape, end, home, the arrows,
// insert and delete: keys that edit rather than type.
bool IsNonCharacterKey(int key);
