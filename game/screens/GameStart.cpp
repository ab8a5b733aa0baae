// The level start screen, and the registration of the level screens' types.
#include "game/screens/GameStart.h"

#include "engine/runtime/FrameTimer.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Label.h"
#include "engine/platform/Clock.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/Random.h"
#include "game/screens/Bars.h"
#include "game/screens/Finish.h"
#include "game/screens/GameMenu.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/ScreenServices.h"
#include "game/screens/Shop.h"

// Links type names to window classes. The strings are the lookup keys, so a class can be renamed
// without touching them. Each window is built with the services given here.
void gcRegisterLevelWindows(WindowCreatorMap& windows, gcScreenServices& services) {
    windows.Register<gcWindow_GameStart>("TWindow_GameStart", services);
    windows.Register<gcWindow_GameMenu>("TWindow_GameMenu", services);
    windows.Register<gcWindow_GameFinish>("TWindow_GameFinish", services);
    windows.Register<gcWindow_BarMoney>("GG_WINDOW_SUNIME", services);
    windows.Register<gcWindow_Shop>("GG_WINDOW_SHOP", services);
    windows.Register<gcWindow_BarHealth>("GG_WINDOW_HEALTH", services);
}

std::u16string gcFormatNumber(const std::u16string& format, uint32_t number) {
    // The format is a label's own text: "Level %u" with 12 gives "Level 12". The result is bounded
    // by 512.
    return FormatWideString(512, format.c_str(), number);
}

void gcHideShown(KCWindow& window) {
    if (!window.manager) {
        window.Hide(KCShowMode::Animated);
        return;
    }
    // Looks the window up by name, so nothing happens when no window of that name is shown.
    // Without a manager there is nothing to ask, and the window hides itself above.
    if (KCWindow* shown = window.manager->FindShown(window.name)) shown->Hide(KCShowMode::Animated);
}

void gcWindow_GameStart::OnSettings(const pugi::xml_node& node) { settings.LoadXml(node); }

// With the keys "0", "1" and "2", n is 3 and a draw of 7 gives tip 1. A gap ends the count: with
// "0", "1" and "3", n is 2 and "3" is never drawn.
int32_t gcWindow_GameStart::TipIndex(uint32_t seed) const {
    // The tips are the entries "0", "1", ... up to the first key missing.
    uint32_t n = 0;
    while (settings.Has(UIntToString(n))) ++n;
    // Seeded before the early returns, so the shared generator starts from this seed even with no
    // tip or a single one.
    GameRandomSeed(seed);
    if (n == 0) return -1;
    if (n == 1) return 0;
    return static_cast<int32_t>(GameRandomNext() % n);
}

void gcWindow_GameStart::OnShowBegin() {
    gcGame* game = Services().Game();
    if (game) game->OnCommand("gameplay::pause");
    KCPropertyMap* level = game ? game->CurrentLevel() : nullptr;
    if (auto* number = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(kNumberLabel))) {
        // The next line overwrites the text that holds the conversion. Without the kept copy, a
        // second show would format a text with no conversion left and keep the old number.
        if (numberTemplate.empty()) numberTemplate = number->text;
        number->text = gcFormatNumber(numberTemplate, level ? level->GetUInt("number") : 0u);
    }
    if (auto* tip = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(kTipLabel))) {
        // The seed the hint shares, from the clock at the latest frame.
        const uint32_t seed = g_pFrameTimer ? g_pFrameTimer->lastTime : TimeMilliseconds();
        const int32_t index = TipIndex(seed);
        // With an index of -1 the label keeps the text it has.
        if (index >= 0) tip->text = Services().Text(settings.GetString(IntToString(index)));
    }
}

void gcWindow_GameStart::OnHidden() {
    // The level goes on however the screen was hidden, and its tutorial
    // steps begin (a level without steps shows none).
    gcGame* game = Services().Game();
    if (!game) return;
    // Undoes the pause sent in OnShowBegin, and comes before the tutorial's step 0 is shown.
    game->OnCommand("gameplay::resume");
    KCPropertyMap* level = game->CurrentLevel();
    if (gcGameTutorial* tutorial = game->Tutorial(); tutorial && level) tutorial->ShowStep(level->GetString("name"), 0);
}

void gcWindow_GameStart::OnCommand(int32_t id) {
    if (id == kPlay) gcHideShown(*this);
}
