#pragma once
// What the input tests share: the record of one fired input hook, and
// pushing a key event (with the text event that belongs to it) into SDL's
// queue.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "engine/core/Hooks.h"

namespace hooktest {

struct Fired {
    KCHookId hook;
    std::intptr_t arg;
    char16_t typed;
    int x, y;
    bool operator==(const Fired& o) const {
        return hook == o.hook && arg == o.arg && typed == o.typed && x == o.x && y == o.y;
    }
};

inline void PrintTo(const Fired& f, std::ostream* os) {
    *os << "hook " << int(f.hook) << " arg " << f.arg << " typed " << int(f.typed) << " at " << f.x << "," << f.y;
}

// A key press or release for the window windowId (0: no window); with text,
// the SDL_TEXTINPUT event of that press right behind it. False when SDL
// refused an event.
inline bool PushKey(uint32_t type, SDL_Scancode scancode, uint16_t mod, const char* text = nullptr,
                    uint32_t windowId = 0) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.windowID = windowId;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = scancode;
    ev.key.keysym.mod = mod;
    if (SDL_PushEvent(&ev) != 1) return false;
    if (!text) return true;
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = windowId;
    std::strncpy(t.text.text, text, sizeof(t.text.text) - 1);
    return SDL_PushEvent(&t) == 1;
}

}  // namespace hooktest
