#pragma once
// The Windows virtual-key numbers the input hooks carry, and the fixed table
// that turns SDL scancodes (physical key positions, US layout) into them.
#include <cstdint>

namespace KCKey {
enum : int {
    LeftButton = 1, RightButton = 2, MiddleButton = 4,
    Back = 8, Tab = 9, Clear = 12, Return = 13,
    Shift = 16, Control = 17, Menu = 18, Pause = 19, Capital = 20,
    Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
    Left = 37, Up = 38, Right = 39, Down = 40,
    Select = 41, Print = 42, Execute = 43, Snapshot = 44, Insert = 45, Delete = 46, Help = 47,
    Digit0 = 48,  // '0'..'9' are 48..57
    LetterA = 65, // 'A'..'Z' are 65..90
    LWin = 91, RWin = 92, Apps = 93, Sleep = 95,
    Numpad0 = 96, // 96..105
    Multiply = 106, Add = 107, Separator = 108, Subtract = 109, Decimal = 110, Divide = 111,
    F1 = 112,     // F1..F24 are 112..135
    NumLock = 144, Scroll = 145,
    OemNecEqual = 146, // = on the keypad
    BrowserBack = 166, BrowserForward = 167, BrowserRefresh = 168, BrowserStop = 169,
    BrowserSearch = 170, BrowserFavorites = 171, BrowserHome = 172,
    VolumeMute = 173, VolumeDown = 174, VolumeUp = 175,
    MediaNext = 176, MediaPrev = 177, MediaStop = 178, MediaPlayPause = 179,
    LaunchMail = 180, MediaSelect = 181, LaunchApp1 = 182, LaunchApp2 = 183,
    Oem1 = 186,       // ;:
    OemPlus = 187,    // =+
    OemComma = 188,   // ,<
    OemMinus = 189,   // -_
    OemPeriod = 190,  // .>
    Oem2 = 191,       // /?
    Oem3 = 192,       // `~
    AbntC1 = 193,     // the extra key left of right shift (Brazilian /?, Japanese Ro)
    Oem4 = 219,       // [{
    Oem5 = 220,       // \|
    Oem6 = 221,       // ]}
    Oem7 = 222,       // '"
    Oem8 = 223,       // the Japanese Yen key beside backspace
    Oem102 = 226,     // the extra key beside left shift on ISO keyboards
};
}  // namespace KCKey

// The virtual-key code of an SDL scancode (SDL_Scancode as int); 0 for keys
// that have none. Left and right shift, control and alt give the generic
// codes 16, 17, 18, as the key messages do. With num lock off the keypad's
// digit and point keys give their navigation codes (home, arrows, ...).
int ScancodeToVirtualKey(int scancode, bool numLock = true);
