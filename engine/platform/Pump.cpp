/*
 * Once per frame this drains SDL's event queue on the window's thread and turns each event into
 * calls on g_pInput or a fired engine hook. PumpMessages first shows boxes handed over by other
 * threads, then passes events to HandleEvent one by one, and last looks for a close request raised
 * by a signal. A key press also takes the text event behind it out of the queue, so press and text
 * reach KeyDown together. Input calls are skipped while g_pInput is null.
 */
#include "engine/platform/Pump.h"

#include <SDL.h>

#include "engine/core/Hooks.h"
#include "engine/core/TextUtils.h"
#include "engine/platform/CloseSignals.h"
#include "engine/platform/Input.h"
#include "engine/platform/Keymap.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/MessageBox.h"

namespace {

int ButtonCode(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// SDL queues the text of a key press right behind its key-down event.
std::u16string TakeTextOfPress() {
    // Only the front of the queue is looked at, without removing it: a text event further back
    // belongs to another press and must stay there.
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return std::u16string();
    if (next.type != SDL_TEXTINPUT) return std::u16string();
    if (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) != 1) return std::u16string();
    return Utf8ToWide(std::string(next.text.text));
}

void HandleKeyDown(const SDL_KeyboardEvent& key) {
    const uint16_t mod = key.keysym.mod;
    const int vk = ScancodeToVirtualKey(key.keysym.scancode, (mod & KMOD_NUM) != 0);
    std::u16string text = TakeTextOfPress();
    if (vk == 0 || !g_pInput) return;
    // The case state must be set first, because UpperCaseLetters on the next line answers from it.
    g_pInput->SetLetterCase((mod & KMOD_CAPS) != 0, (mod & KMOD_SHIFT) != 0);
    text = LetterText(vk, text, g_pInput->UpperCaseLetters());
    g_pInput->KeyDown(vk, text);
}

void HandleEvent(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_KEYDOWN:
        HandleKeyDown(ev.key);
        break;
    case SDL_KEYUP: {
        const int vk = ScancodeToVirtualKey(ev.key.keysym.scancode, (ev.key.keysym.mod & KMOD_NUM) != 0);
        if (vk != 0 && g_pInput) g_pInput->KeyUp(vk);
        break;
    }
    case SDL_MOUSEMOTION:
        if (g_pInput) {
            // Raw window coordinates are the fallback, passed on unchanged when there is no main
            // window to map them.
            int x = ev.motion.x, y = ev.motion.y;
            if (g_pMainWindow) g_pMainWindow->MapPointer(ev.motion.x, ev.motion.y, x, y);
            g_pInput->PointerMove(x, y);
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const int code = ButtonCode(ev.button.button);
        if (code && g_pInput) g_pInput->ButtonDown(code);
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        const int code = ButtonCode(ev.button.button);
        if (code && g_pInput) g_pInput->ButtonUp(code);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: g_EngineHooks.Fire(KCHookId::Activate); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: g_EngineHooks.Fire(KCHookId::Deactivate); break;
        case SDL_WINDOWEVENT_CLOSE: g_EngineHooks.Fire(KCHookId::Close); break;
        default: break;
        }
        break;
    case SDL_QUIT:
        g_EngineHooks.Fire(KCHookId::Close);
        break;
    default:
        break;
    }
}

}  // namespace

std::u16string LetterText(int virtualKey, const std::u16string& text, bool upper) {
    // For key 'Q' (81) without text, lower case gives 81 + 32 = 113, 'q'. A text of several
    // characters or a non-ASCII letter is returned unchanged.
    if (virtualKey < 'A' || virtualKey > 'Z') return text;
    if (text.empty()) return std::u16string(1, static_cast<char16_t>(upper ? virtualKey : virtualKey + ('a' - 'A')));
    if (text.size() == 1) {
        const char16_t c = text[0];
        if (c >= u'a' && c <= u'z' && upper) return std::u16string(1, static_cast<char16_t>(c - u'a' + u'A'));
        if (c >= u'A' && c <= u'Z' && !upper) return std::u16string(1, static_cast<char16_t>(c - u'A' + u'a'));
    }
    return text;
}

void PumpMessages() {
    // Boxes other threads asked for are shown here, on the window's thread.
    RunHandedOverMessageBoxes();
    // Polling waits until SDL's events are initialised; the signal check below runs either way.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) HandleEvent(ev);
    }
    // SIGTERM or SIGINT: the same close request as the window's button.
    if (TakeSignalledCloseRequest()) g_EngineHooks.Fire(KCHookId::Close);
}
