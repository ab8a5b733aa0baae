#include "engine/core/GameContext.h"

#include "engine/graphics/FontRegistry.h"
#include "engine/resources/SoundBank.h"
#include "engine/resources/StringTable.h"

// Services are created in member order and deleted in ~KCGameContext in the
// reverse order. A service whose class does not exist yet stays null; its
// creation and deletion go in at its place in this order.
KCGameContext::KCGameContext() {
    stringTable = new KCStringTable;
    // window manager, pack catalogue
    soundBank = new KCSoundBank;  // gain 1.0, playlist check period 1.0 s
    // player manager
    fontRegistry = new KCFontRegistry;
    // trophies, leaderboards
    languageManager = new KCLanguageManager;
}

KCGameContext::~KCGameContext() {
    delete languageManager;
    languageManager = nullptr;
    game = nullptr;  // not owned
    // leaderboards, trophies
    delete fontRegistry;
    fontRegistry = nullptr;
    // player manager
    delete soundBank;
    soundBank = nullptr;
    // pack catalogue, window manager
    delete stringTable;
    stringTable = nullptr;
    // Shop items are owned, but KCStoreItem is not built yet: once it is,
    // they are deleted here (through their KCPropertyMap base).
    shopItems.clear();
}
