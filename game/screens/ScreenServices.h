#pragma once
#include <string>

// What the game screens reach beyond their own windows: the game object and
// the application. By default the running game's; tests point them at their
// own objects.
class gcApplication;
class gcGame;
class KCEventBus;
class KCFontRegistry;
class KCWindowManager;

struct gcScreenServices {
    gcGame* game = nullptr;
    gcApplication* app = nullptr;

    gcGame* Game() const;
    gcApplication* App() const;
    // Null without the application or its context.
    KCEventBus* Bus() const;
    KCFontRegistry* Fonts() const;
    // The localised text of a key (the key itself when absent).
    std::u16string Text(const std::string& key) const;
};

// Set fields win; unset ones answer the running game's objects.
gcScreenServices& gcScreens();
