// The input state (key counters, typed characters, the case rule), the key
// table, the letterbox mapping and the message pump's translation of SDL
// events into hooks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/platform/dummy_video.h"
#include "tests/platform/hook_events.h"

#include "engine/runtime/AppSettings.h"
#include "engine/engine/Engine.h"
#include "engine/core/Hooks.h"
#include "engine/platform/Input.h"
#include "engine/platform/Keymap.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Pump.h"
#include "engine/platform/Render.h"
#include "engine/platform/Thread.h"

namespace {

using hooktest::Fired;
// Drives the input code from two sides and compares which hooks fire. The plain tests call
// KCInput, the key table and the letterbox directly. The pump tests push made-up SDL events, run
// PumpMessages() or EngineRun(), and then look at the hooks and the key counters. Each fired hook
// is appended to g_fired by Note(), which HookRecorder installs in the engine's hook table, so a
// test compares the whole sequence, order included. The list is shared by the tests and is emptied
// when a HookRecorder is made.
std::vector<Fired> g_fired;

// One instance per hook id, because the function gets only the argument and must know which slot
// it stands in. The typed character is kept for KeyDown alone and the pointer for MouseMove alone.
// Other records hold zeros there, so expected lists need not follow leftover input state.
template <KCHookId Id>
int32_t Note(std::intptr_t arg) {
    const char16_t typed = g_pInput ? g_pInput->typed[0] : 0;
    const int x = g_pInput ? g_pInput->pointer.x : 0, y = g_pInput ? g_pInput->pointer.y : 0;
    g_fired.push_back({Id, arg, Id == KCHookId::KeyDown ? typed : char16_t(0), Id == KCHookId::MouseMove ? x : 0,
                       Id == KCHookId::MouseMove ? y : 0});
    // Stands in for the game's own close handler: without this an EngineRun() under test would
    // have nothing here to end its loop.
    if (Id == KCHookId::Close && g_pAppSettings) g_pAppSettings->running = false;
    return 1;
}

// KCHookId::Close and KCHookId::KeyUp to Activate recorded; the slots' records are put back afterwards.
class HookRecorder {
public:
    HookRecorder() {
        g_fired.clear();
        Put(KCHookId::Close, &Note<KCHookId::Close>);
        Put(KCHookId::KeyUp, &Note<KCHookId::KeyUp>);
        Put(KCHookId::Deactivate, &Note<KCHookId::Deactivate>);
        Put(KCHookId::MouseMove, &Note<KCHookId::MouseMove>);
        Put(KCHookId::KeyDown, &Note<KCHookId::KeyDown>);
        Put(KCHookId::Activate, &Note<KCHookId::Activate>);
    }
    // Set() hands back the record it replaces, so putting the saved one back yields the recorder's
    // own, which is deleted here.
    ~HookRecorder() {
        for (auto& [id, record] : m_saved) delete g_EngineHooks.Set(id, record);
    }
    // Use each id once per recorder. Records go back in the order they were saved, so a second Put
    // of the same id would end with the first replacement installed again.
    void Put(KCHookId id, KCCallback::Function fn) {
        m_saved.push_back({id, g_EngineHooks.Set(id, KCCallback::Create(fn))});
    }

private:
    std::vector<std::pair<KCHookId, KCCallback*>> m_saved;
};

// The user value (0) is what a hook sees for an argument of 0.
Fired Hook(KCHookId id, std::intptr_t arg = 0) { return {id, arg, 0, 0, 0}; }
// The character is the one KCInput holds when the hook runs, which may come from an earlier key.
Fired Press(int code, char16_t typed) { return {KCHookId::KeyDown, code, typed, 0, 0}; }
Fired Move(int x, int y) { return {KCHookId::MouseMove, 0, 0, x, y}; }

// A failed ASSERT leaves only this helper; the test that called it goes on, already marked as
// failed.
void PushKey(uint32_t type, SDL_Scancode scancode, uint16_t mod, const char* text = nullptr) {
    ASSERT_TRUE(hooktest::PushKey(type, scancode, mod, text));
}

// The button is given by SDL's number; the pump turns it into the code that the hooks and Key()
// use.
void PushButton(uint32_t type, uint8_t button) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.button = button;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// The position is in window coordinates, before any letterbox mapping.
void PushMotion(int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void PushWindowEvent(uint8_t event) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// The hooks member is built before SetUp() and destroyed after TearDown(), so the recording
// functions are in place for as long as the window and the input exist.
class PumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new KCMainWindow;  // starts SDL video (and its event queue)
        input = new KCInput;
        // Drops whatever starting the video queued, so that g_fired holds only what the test
        // itself pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        delete input;
        delete window;
    }
    KCMainWindow* window = nullptr;
    KCInput* input = nullptr;
    HookRecorder hooks;
};

}  // namespace

TEST(Input, KeyPressedAndReleasedInOnePumpShows255ThenZero) {
    HookRecorder hooks;
    KCInput input;
    // Ageing comes first, as at the start of a turn: the press makes the counter 1 and the release
    // makes it 255, and the next ageing clears both the counter and lastKey.
    input.AgeKeys();
    input.KeyDown('Q');
    input.KeyUp('Q');
    EXPECT_EQ(input.Key('Q'), 255);  // what the render step of this turn sees
    EXPECT_EQ(input.lastKey, 'Q');
    input.AgeKeys();
    EXPECT_EQ(input.Key('Q'), 0);
    EXPECT_EQ(input.lastKey, 0);
    EXPECT_EQ(g_fired, (std::vector<Fired>{Press('Q', 0), Hook(KCHookId::KeyUp, 'Q')}));
}

TEST(Input, HeldButtonCountsFramesAndWrapsAfter125) {
    HookRecorder hooks;
    KCInput input;
    input.ButtonDown(1);
    EXPECT_EQ(input.Key(1), 1);
    // The press counted 1, so 124 ageings bring the counter to 125. The next one goes back to 2
    // and not to 1, so a held button does not look freshly pressed again.
    for (int expected = 2; expected <= 125; ++expected) {
        input.AgeKeys();
        ASSERT_EQ(input.Key(1), expected);
    }
    input.AgeKeys();
    EXPECT_EQ(input.Key(1), 2);
    input.ButtonUp(1);
    EXPECT_EQ(input.Key(1), 255);
    EXPECT_EQ(input.Key(2), 0);
}

TEST(Input, KeyDownCountsAsSignedByte) {
    HookRecorder hooks;
    KCInput input;
    struct Case {
        uint8_t before;
        uint8_t after;
    };
    // 255 (released in this frame) -> 0; past 120 -> 2 (auto-repeat of a long-held key).
    const Case cases[] = {{0, 1}, {1, 2}, {119, 120}, {120, 2}, {125, 2}, {255, 0}};
    // Read as a signed byte 255 is -1, so one step up gives 0. From 119 the step gives 120, which
    // is still kept, while 120 would become 121 and goes to 2 instead.
    for (const Case& c : cases) {
        input.keys['K'] = c.before;
        input.KeyDown('K');
        EXPECT_EQ(input.Key('K'), c.after) << int(c.before);
    }
    // Index 20 holds the case state: presses and releases leave it alone.
    input.keys[20] = 1;
    input.KeyDown(20);
    input.KeyUp(20);
    input.AgeKeys();
    EXPECT_EQ(input.Key(20), 1);
}

TEST(Input, TypedTextIsKeptForCharacterKeysOnly) {
    HookRecorder hooks;
    KCInput input;
    input.KeyDown('A', u"a");
    EXPECT_EQ(input.TypedCharacter(), u'a');
    input.KeyDown(13, u"\r");  // enter is an editing key: no character
    EXPECT_EQ(input.TypedCharacter(), u'a');
    // The emoji takes two UTF-16 units, so with x, y and z the five are used up and the
    // exclamation mark is dropped.
    input.KeyDown('B', u"\U0001F600xyz!");  // at most 5 units; the buffer stays terminated
    EXPECT_EQ(std::u16string(input.typed), std::u16string(u"\U0001F600xyz"));
    // Ageing also clears the typed text, so a character lasts for one turn.
    input.AgeKeys();
    EXPECT_EQ(input.TypedCharacter(), 0);
}

TEST(Input, NonCharacterKeys) {
    for (int key = 0; key < 256; ++key) {
        // Tab (9), Alt (18) and page up and down (33 and 34) are not in the set, so they count as
        // character keys here.
        const bool expected = key == 8 || key == 13 || key == 16 || key == 17 || key == 20 || key == 27 ||
                              (key >= 35 && key <= 40) || key == 45 || key == 46;
        EXPECT_EQ(IsNonCharacterKey(key), expected) << key;
    }
}

TEST(Input, LetterCaseRule) {
    struct Case {
        bool caps, shift;
        const char16_t* text;
        int key;
        const char16_t* expected;
    };
    const Case cases[] = {
        {false, false, u"a", 'A', u"a"},
        {true, false, u"A", 'A', u"A"},
        {false, true, u"A", 'A', u"A"},
        {true, true, u"A", 'A', u"a"},   // caps lock on and shift held: lower case
        {true, true, u"", 'C', u"c"},    // no text (control held): the letter by the rule
        {false, true, u"", 'C', u"C"},
        {false, true, u"!", '1', u"!"},  // other keys keep the layout's text
        {false, false, u"", '1', u""},
        {true, false, u"ж", 0xBA, u"ж"},
        {true, false, u"ф", 'A', u"ф"},  // a non-Latin layout's letter is kept
    };
    KCInput input;
    for (const Case& c : cases) {
        input.SetLetterCase(c.caps, c.shift);
        // Caps lock and shift cancel each other out, so upper case holds when exactly one of them
        // is on.
        EXPECT_EQ(input.UpperCaseLetters(), c.caps != c.shift);
        EXPECT_EQ(LetterText(c.key, c.text, input.UpperCaseLetters()), std::u16string(c.expected))
            << c.caps << c.shift << c.key;
    }
}

TEST(Keymap, ScancodesToVirtualKeys) {
    struct Case {
        SDL_Scancode scancode;
        int vk;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 65}, {SDL_SCANCODE_Z, 90}, {SDL_SCANCODE_1, 49}, {SDL_SCANCODE_9, 57},
        {SDL_SCANCODE_0, 48}, {SDL_SCANCODE_SPACE, 32}, {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9},
        {SDL_SCANCODE_LEFT, 37}, {SDL_SCANCODE_UP, 38}, {SDL_SCANCODE_RIGHT, 39}, {SDL_SCANCODE_DOWN, 40},
        {SDL_SCANCODE_INSERT, 45}, {SDL_SCANCODE_DELETE, 46}, {SDL_SCANCODE_HOME, 36}, {SDL_SCANCODE_END, 35},
        {SDL_SCANCODE_PAGEUP, 33}, {SDL_SCANCODE_PAGEDOWN, 34},
        {SDL_SCANCODE_F1, 112}, {SDL_SCANCODE_F12, 123}, {SDL_SCANCODE_F13, 124}, {SDL_SCANCODE_F24, 135},
        {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_9, 105}, {SDL_SCANCODE_KP_MULTIPLY, 106},
        {SDL_SCANCODE_KP_PLUS, 107}, {SDL_SCANCODE_KP_MINUS, 109}, {SDL_SCANCODE_KP_PERIOD, 110},
        {SDL_SCANCODE_KP_DIVIDE, 111},
        {SDL_SCANCODE_LSHIFT, 16}, {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_LCTRL, 17}, {SDL_SCANCODE_RCTRL, 17},
        {SDL_SCANCODE_LALT, 18}, {SDL_SCANCODE_RALT, 18}, {SDL_SCANCODE_CAPSLOCK, 20},
        {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_EQUALS, 187}, {SDL_SCANCODE_COMMA, 188},
        {SDL_SCANCODE_MINUS, 189}, {SDL_SCANCODE_PERIOD, 190}, {SDL_SCANCODE_SLASH, 191},
        {SDL_SCANCODE_GRAVE, 192}, {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_BACKSLASH, 220},
        {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222}, {SDL_SCANCODE_NONUSBACKSLASH, 226},
        {SDL_SCANCODE_PAUSE, 19}, {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145},
        {SDL_SCANCODE_PRINTSCREEN, 44}, {SDL_SCANCODE_LGUI, 91}, {SDL_SCANCODE_APPLICATION, 93},
        // Keys that type on Brazilian, Japanese and Apple keyboards.
        {SDL_SCANCODE_INTERNATIONAL1, 193}, {SDL_SCANCODE_INTERNATIONAL3, 223}, {SDL_SCANCODE_KP_EQUALS, 146},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    // These calls leave out the second argument and get the keypad's digits, such as 96 for KP_0,
    // so num lock counts as on by default.
    for (const Case& c : cases) EXPECT_EQ(ScancodeToVirtualKey(c.scancode), c.vk) << c.scancode;
    // With num lock off the keypad navigates.
    EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_7, false), 36);
    EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_8, false), 38);
    EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_0, false), 45);
    EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_PERIOD, false), 46);
    // Every letter and digit in order.
    for (int i = 0; i < 26; ++i) EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_A + i), 'A' + i);
    // SDL places the 0 key after 9, so the loop stops at 9 and 0 is checked in the table above.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_1 + i), '1' + i);
}

TEST(Letterbox, FullscreenOnA1920x1080Desktop) {
    // The smaller ratio wins: 1920/1024 is 1.875 and 1080/768 is 1.40625. The canvas is then 1440
    // wide, which leaves 480 and so a bar of 240 on each side.
    const KCLetterbox box = KCLetterbox::Compute(1920, 1080, 1024, 768);
    EXPECT_FLOAT_EQ(box.scale, 1.40625f);
    EXPECT_FLOAT_EQ(box.offsetX, 240.0f);
    EXPECT_FLOAT_EQ(box.offsetY, 0.0f);
    int x = 0, y = 0;
    // (1200 - 240) / 1.40625 is 682.67, cut to 682 and not rounded up; 540 / 1.40625 is exactly
    // 384.
    box.ToCanvas(1200, 540, x, y);
    EXPECT_EQ(x, 682);
    EXPECT_EQ(y, 384);
    const KCLetterbox same = KCLetterbox::Compute(1024, 768, 1024, 768);
    EXPECT_FLOAT_EQ(same.scale, 1.0f);
    EXPECT_FLOAT_EQ(same.offsetX, 0.0f);
    // Here the width decides: 1280/1024 is 1.25, the canvas is 960 high, and the 64 left over give
    // bars of 32 above and below.
    const KCLetterbox tall = KCLetterbox::Compute(1280, 1024, 1024, 768);
    EXPECT_FLOAT_EQ(tall.scale, 1.25f);
    EXPECT_FLOAT_EQ(tall.offsetY, 32.0f);
}

TEST_F(PumpTest, MovesAreMappedOnlyInFullscreenFittedToTheDesktop) {
    // The desktop size has to be set before SetMode() and the move. It is the size of the
    // letterbox test, so the same point must come out as (682, 384).
    g_DesktopWidth = 1920;
    g_DesktopHeight = 1080;
    window->SetMode(1024, 768, true, true);
    PushMotion(1200, 540);
    PumpMessages();
    window->SetMode(1024, 768, false, true);  // back to a window: no mapping any more
    PushMotion(1200, 540);
    PumpMessages();
    EXPECT_EQ(g_fired, (std::vector<Fired>{Move(682, 384), Move(1200, 540)}));
    // The previous pointer is the position before the last move, here the first move's mapped one.
    EXPECT_EQ(input->previousPointer.x, 682);
    EXPECT_EQ(input->previousPointer.y, 384);
}

TEST_F(PumpTest, KeysButtonsFocusAndCloseBecomeHooks) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, "a");
    PushKey(SDL_KEYUP, SDL_SCANCODE_A, KMOD_NONE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_LSHIFT, "B");
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_C, KMOD_CAPS | KMOD_RSHIFT, "c");
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_D, KMOD_LCTRL);  // no text: the letter by the case rule
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_1, KMOD_LSHIFT, "!");
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, KMOD_NONE, "ж");
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_INTERNATIONAL3, KMOD_NONE, "¥");  // Japanese Yen key
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, KMOD_NONE, "?");  // no code: ignored, its text too
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    PushMotion(300, 200);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1);  // no code
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // Ages before the pump, so that everything below happens within one turn and the counters show
    // 1 or 255 without further steps.
    input->AgeKeys();
    PumpMessages();
    // The Yen sign stays the typed character until the next ageing. Enter, shift and the mouse
    // buttons bring no character of their own, so their presses still report it. The middle button
    // is 4 and the right one 2. The unknown key and the extra button leave no entry.
    const std::vector<Fired> expected = {
        Press('A', u'a'), Hook(KCHookId::KeyUp, 'A'), Press('B', u'B'), Press('C', u'c'), Press('D', u'd'),
        Press('1', u'!'), Press(186, u'ж'), Press(223, u'¥'), Press(13, u'¥'), Press(16, u'¥'),
        Move(300, 200), Press(1, u'¥'), Press(4, u'¥'), Press(2, u'¥'),
        Hook(KCHookId::KeyUp, 1), Hook(KCHookId::KeyUp, 4), Hook(KCHookId::KeyUp, 2),
        Hook(KCHookId::Deactivate), Hook(KCHookId::Activate), Hook(KCHookId::Close),
    };
    EXPECT_EQ(g_fired, expected);
    EXPECT_EQ(input->Key('A'), 255);
    EXPECT_EQ(input->Key(1), 255);
    EXPECT_EQ(input->Key(2), 255);
    EXPECT_EQ(input->Key(4), 255);
    // Shift was never released, and the loss of focus in between has not cleared its counter.
    EXPECT_EQ(input->Key(16), 1);
    // The right button was the last press that has a code; the releases after it leave lastKey
    // alone.
    EXPECT_EQ(input->lastKey, 2);
    // Ignored events and the text events must be taken out of the queue too.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

TEST_F(PumpTest, QuitRequestIsACloseRequest) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    PumpMessages();
    EXPECT_EQ(g_fired, (std::vector<Fired>{Hook(KCHookId::Close)}));
}

namespace {
// Holds 6 for each update and 8 for each render, in the order they ran.
std::vector<int> g_turns;
// The close event is queued from inside the update, so the pump that comes after it in the same
// turn finds it.
int32_t PushCloseOnUpdate(std::intptr_t) {
    g_turns.push_back(6);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    return 1;
}
int32_t CountRender(std::intptr_t) {
    g_turns.push_back(8);
    return 1;
}
}  // namespace

TEST_F(PumpTest, CloseDuringThePumpEndsTheLoopWithoutThatTurnsRender) {
    // Must come first, since the loop's settings are used below; the pointers to the input and the
    // window are then set to the fixture's objects.
    EngineInitSettings();
    g_pInput = input;
    g_pMainWindow = window;
    KCRender* render = new KCRender;
    render->Init(nullptr, 0.1f, 0.0f);
    g_pAppSettings->renderCap = 0;
    hooks.Put(KCHookId::Update, &PushCloseOnUpdate);
    hooks.Put(KCHookId::Render, &CountRender);
    g_turns.clear();
    EngineRun();
    // One update and no render: the pump after the update fired Close, and the loop ended before
    // it reached the render step.
    EXPECT_EQ(g_turns, (std::vector<int>{6}));
    EXPECT_EQ(g_fired, (std::vector<Fired>{Hook(KCHookId::Close)}));
    EXPECT_FALSE(g_pAppSettings->running);
    if (KCThread* sound = g_pAppSettings->soundThread) {  // the loop started it
        // The thread is stopped before it is removed, and the pointer is cleared so that nothing
        // later reaches a removed thread.
        EXPECT_TRUE(sound->Stop(-113));
        KCThread::Remove(sound);
        g_pAppSettings->soundThread = nullptr;
    }
    delete render;
    // The global must not keep pointing at the deleted renderer when later tests run.
    g_pRender = nullptr;
}
