#pragma once
// What a game window reaches beyond itself: the game object, the
// application and the screen host (the game's commands as the screens ask
// for them, the pack catalogue, and the event bus, fonts, texts and
// trophies). The composition root owns one for the run and hands it to
// every game window it makes; tests hand their own, with fakes, the same
// way.
#include <string>

class gcApplication;
class gcGame;
class gcScreenHost;
class KCEventBus;
class KCFontRegistry;
class KCGameContext;
class KCStringTable;
class KCTrophyManager;

struct gcScreenServices {
    // Null only where a test hosts screens without a game or an
    // application (the list screens over a fake host).
    gcGame* game = nullptr;
    gcApplication* app = nullptr;
    gcScreenHost* host = nullptr;

    // Asserted: a screen that asks for them needs them (a release build
    // answers null and the caller steps around).
    gcGame* Game() const;
    gcApplication* App() const;
    // The application's context; null before the start made it.
    KCGameContext* Context() const;
    // Without a host (a wiring fault, asserted) a host that does nothing.
    gcScreenHost& Host() const;
    // The host's; each may be null.
    KCEventBus* Bus() const;
    KCFontRegistry* Fonts() const;
    const KCStringTable* Strings() const;
    KCTrophyManager* Trophies() const;
    // The localised text of a key (the key itself without a string table).
    std::u16string Text(const std::string& key) const;
};

// The part of a game window that holds its services: handed over when the
// window is made (the window's constructor takes them), and outliving it.
class gcScreen {
public:
    explicit gcScreen(const gcScreenServices& services) : m_services(services) {}
    const gcScreenServices& Services() const { return m_services; }

private:
    const gcScreenServices& m_services;
};
