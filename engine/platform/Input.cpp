/*
 * Keeps one counter byte per key or button, plus the last key, the typed character and the
 * pointer. Events update this state first and then fire their hook, so a hook sees the new values.
 * AgeKeys moves the counters on and clears the last key and typed text, so it belongs between one
 * frame's use of the input and the next frame's events.
 */
#include "engine/platform/Input.h"

#include "engine/core/Hooks.h"

KEL::KS_POINT* g_pPointer = nullptr;

KCInput::KCInput() {
    g_pInput = this;
    g_pPointer = &pointer;
}

KCInput::~KCInput() {
    // Cleared only if still ours, so that a newer instance stays registered when an older one
    // goes.
    if (g_pInput == this) g_pInput = nullptr;
    if (g_pPointer == &pointer) g_pPointer = nullptr;
}

void KCInput::AgeKeys() {
    lastKey = 0;
    for (char16_t& unit : typed) unit = 0;
    for (int i = 0; i < 256; ++i) {
        uint8_t& k = keys[i];
        // 255 marks a release and lasts until this call; 1 is a fresh press and 2 to 125 a held
        // key. Wrapping to 2 keeps a long hold from looking like a new press.
        if (k == 255) {
            k = 0;
        } else if (i != kCaseIndex && k != 0) {
            ++k;
            if (k > 125) k = 2;
        }
    }
}

void KCInput::CountPress(int key) {
    if (key < 0 || key > 255 || key == kCaseIndex) return;
    // Read as a signed byte, so a counter released in this frame (255) goes
    // to 0 and a long-held one wraps to 2.
    const int8_t next = static_cast<int8_t>(static_cast<uint8_t>(keys[key] + 1));
    // From 0 a press gives 1; from 120 it would give 121 and goes back to 2.
    keys[key] = next > 120 ? 2 : static_cast<uint8_t>(next);
}

void KCInput::KeyDown(int key, const std::u16string& text) {
    lastKey = key;
    CountPress(key);
    // A key without a character leaves the frame's typed character as it is.
    if (!IsNonCharacterKey(key) && !text.empty()) {
        size_t n = 0;
        // Stops one unit short of the array, so the fill below leaves at least one closing zero
        // and wipes any longer text typed before.
        for (; n < text.size() && n + 1 < static_cast<size_t>(kTypedUnits); ++n) typed[n] = text[n];
        // A character split across the limit is dropped whole.
        if (n > 0 && n < text.size() && typed[n - 1] >= 0xD800 && typed[n - 1] <= 0xDBFF) --n;
        for (size_t i = n; i < static_cast<size_t>(kTypedUnits); ++i) typed[i] = 0;
    }
    g_EngineHooks.Fire(KCHookId::KeyDown, key);
}

void KCInput::KeyUp(int key) {
    if (key >= 0 && key < 256 && key != kCaseIndex) keys[key] = 255;
    g_EngineHooks.Fire(KCHookId::KeyUp, key);
}

void KCInput::ButtonDown(int code) {
    lastKey = code;
    CountPress(code);
    g_EngineHooks.Fire(KCHookId::KeyDown, code);
}

void KCInput::ButtonUp(int code) {
    if (code >= 0 && code < 256) keys[code] = 255;
    g_EngineHooks.Fire(KCHookId::KeyUp, code);
}

void KCInput::PointerMove(int x, int y) {
    previousPointer = pointer;
    pointer = KEL::KS_POINT(x, y);
    g_EngineHooks.Fire(KCHookId::MouseMove);
}

// Caps Lock and Shift cancel each other out. This slot holds a flag, not a counter, which is why
// ageing and presses skip it.
void KCInput::SetLetterCase(bool capsLock, bool shiftHeld) { keys[kCaseIndex] = (capsLock != shiftHeld) ? 1 : 0; }

bool IsNonCharacterKey(int key) {
    switch (key) {
    case 8: case 13: case 16: case 17: case 20: case 27:
    case 35: case 36: case 37: case 38: case 39: case 40:
    case 45: case 46:
        return true;
    default:
        return false;
    }
}
