/*
 * Maps a physical key position to a virtual-key number in two stages. Runs of keys that are
 * consecutive in both numberings (letters, digits 1 to 9, function keys, keypad 1 to 9) are
 * converted by their offset from the first key of the run; a switch handles the rest one by one.
 * Nothing is remembered between calls: the result depends only on the scancode and the num lock
 * state passed in. Several scancodes can share one result, so the mapping cannot be reversed.
 */
#include "engine/platform/Keymap.h"

#include <SDL.h>

int ScancodeToVirtualKey(int scancode, bool numLock) {
    using namespace KCKey;
    // The offset works because both numberings run from A to Z without gaps: the C position is 2
    // past A and gives 65 + 2 = 67.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return LetterA + (scancode - SDL_SCANCODE_A);
    // SDL orders the digit row 1..9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return Digit0 + 1 + (scancode - SDL_SCANCODE_1);
    // Two ranges are needed because SDL puts other keys between F12 and F13, while the virtual-key
    // numbers run straight on: F12 gives 112 + 11 = 123, F13 gives 112 + 12 = 124.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return F1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return F1 + 12 + (scancode - SDL_SCANCODE_F13);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        // Keypad 7 is 6 past keypad 1, so it gives 96 + 1 + 6 = 103.
        if (numLock) return Numpad0 + 1 + (scancode - SDL_SCANCODE_KP_1);
        // Indexed by digit minus one, so the order must stay that of keypad 1 to 9: 7 reads entry
        // 6, Home, and the middle key 5 reads entry 4, Clear.
        static const int nav[9] = {End, Down, Next, Left, Clear, Right, Home, Up, Prior};
        return nav[scancode - SDL_SCANCODE_KP_1];
    }
    switch (scancode) {
    // SDL numbers 0 after 9 but its virtual-key number comes before 1; the digit formula above
    // would give 58 instead of 48.
    case SDL_SCANCODE_0: return Digit0;
    case SDL_SCANCODE_RETURN: return Return;
    case SDL_SCANCODE_RETURN2: return Return;
    case SDL_SCANCODE_ESCAPE: return Escape;
    case SDL_SCANCODE_BACKSPACE: return Back;
    case SDL_SCANCODE_TAB: return Tab;
    case SDL_SCANCODE_SPACE: return Space;
    case SDL_SCANCODE_MINUS: return OemMinus;
    case SDL_SCANCODE_EQUALS: return OemPlus;
    case SDL_SCANCODE_LEFTBRACKET: return Oem4;
    case SDL_SCANCODE_RIGHTBRACKET: return Oem6;
    case SDL_SCANCODE_BACKSLASH: return Oem5;
    case SDL_SCANCODE_NONUSHASH: return Oem5;
    case SDL_SCANCODE_SEMICOLON: return Oem1;
    case SDL_SCANCODE_APOSTROPHE: return Oem7;
    case SDL_SCANCODE_GRAVE: return Oem3;
    case SDL_SCANCODE_COMMA: return OemComma;
    case SDL_SCANCODE_PERIOD: return OemPeriod;
    case SDL_SCANCODE_SLASH: return Oem2;
    case SDL_SCANCODE_NONUSBACKSLASH: return Oem102;
    // Keys that type characters on Brazilian and Japanese keyboards; without
    // a code their presses and text would be dropped.
    case SDL_SCANCODE_INTERNATIONAL1: return AbntC1;
    case SDL_SCANCODE_INTERNATIONAL3: return Oem8;
    case SDL_SCANCODE_CAPSLOCK: return Capital;
    case SDL_SCANCODE_PRINTSCREEN: return Snapshot;
    case SDL_SCANCODE_SCROLLLOCK: return Scroll;
    case SDL_SCANCODE_PAUSE: return Pause;
    case SDL_SCANCODE_INSERT: return Insert;
    case SDL_SCANCODE_HOME: return Home;
    case SDL_SCANCODE_PAGEUP: return Prior;
    case SDL_SCANCODE_DELETE: return Delete;
    case SDL_SCANCODE_END: return End;
    case SDL_SCANCODE_PAGEDOWN: return Next;
    case SDL_SCANCODE_RIGHT: return Right;
    case SDL_SCANCODE_LEFT: return Left;
    case SDL_SCANCODE_DOWN: return Down;
    case SDL_SCANCODE_UP: return Up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return NumLock;
    case SDL_SCANCODE_KP_DIVIDE: return Divide;
    case SDL_SCANCODE_KP_MULTIPLY: return Multiply;
    case SDL_SCANCODE_KP_MINUS: return Subtract;
    case SDL_SCANCODE_KP_PLUS: return Add;
    case SDL_SCANCODE_KP_ENTER: return Return;
    // Keypad 0 and the point lie outside the 1 to 9 range above, so they test num lock themselves:
    // 0 gives 96 with it on, 45 with it off.
    case SDL_SCANCODE_KP_0: return numLock ? Numpad0 : Insert;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? Decimal : Delete;
    case SDL_SCANCODE_KP_COMMA: return Separator;
    case SDL_SCANCODE_KP_EQUALS: return OemNecEqual;
    case SDL_SCANCODE_APPLICATION: return Apps;
    case SDL_SCANCODE_MENU: return Apps;
    case SDL_SCANCODE_EXECUTE: return Execute;
    case SDL_SCANCODE_HELP: return Help;
    case SDL_SCANCODE_SELECT: return Select;
    case SDL_SCANCODE_CLEAR: return Clear;
    case SDL_SCANCODE_SLEEP: return Sleep;
    case SDL_SCANCODE_LCTRL: return Control;
    case SDL_SCANCODE_RCTRL: return Control;
    case SDL_SCANCODE_LSHIFT: return Shift;
    case SDL_SCANCODE_RSHIFT: return Shift;
    case SDL_SCANCODE_LALT: return Menu;
    case SDL_SCANCODE_RALT: return Menu;
    // Unlike shift, control and alt, these two keep separate codes, 91 and 92.
    case SDL_SCANCODE_LGUI: return LWin;
    case SDL_SCANCODE_RGUI: return RWin;
    case SDL_SCANCODE_MUTE: return VolumeMute;
    case SDL_SCANCODE_VOLUMEUP: return VolumeUp;
    case SDL_SCANCODE_VOLUMEDOWN: return VolumeDown;
    case SDL_SCANCODE_AUDIONEXT: return MediaNext;
    case SDL_SCANCODE_AUDIOPREV: return MediaPrev;
    case SDL_SCANCODE_AUDIOSTOP: return MediaStop;
    case SDL_SCANCODE_AUDIOPLAY: return MediaPlayPause;
    case SDL_SCANCODE_MEDIASELECT: return MediaSelect;
    case SDL_SCANCODE_MAIL: return LaunchMail;
    case SDL_SCANCODE_CALCULATOR: return LaunchApp2;
    case SDL_SCANCODE_COMPUTER: return LaunchApp1;
    case SDL_SCANCODE_AC_SEARCH: return BrowserSearch;
    case SDL_SCANCODE_AC_HOME: return BrowserHome;
    case SDL_SCANCODE_AC_BACK: return BrowserBack;
    case SDL_SCANCODE_AC_FORWARD: return BrowserForward;
    case SDL_SCANCODE_AC_STOP: return BrowserStop;
    case SDL_SCANCODE_AC_REFRESH: return BrowserRefresh;
    case SDL_SCANCODE_AC_BOOKMARKS: return BrowserFavorites;
    // No entry of KCKey is 0, so this result cannot be mistaken for a key.
    default: return 0;
    }
}
