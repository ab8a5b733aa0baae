#include "engine/core/GameContext.h"

#include "engine/resources/StringTable.h"

// Services are created in member order, by the piece that builds each class,
// and deleted in ~KCGameContext in the reverse order.
KCGameContext::KCGameContext() {
    stringTable = new KCStringTable;
    languageManager = new KCLanguageManager;
}

KCGameContext::~KCGameContext() {
    // Deleting needs the complete types: the builder of each service that is
    // still missing here adds its delete at its place in this order.
    delete languageManager;
    languageManager = nullptr;
    game = nullptr;  // not owned
    // leaderboards, trophies, font registry, player manager, sound bank,
    // pack catalogue, window manager
    delete stringTable;
    stringTable = nullptr;
    // shop items (deleted through their KCPropertyMap base)
    shopItems.clear();
}
