#pragma once
// The one object that holds the game-wide services. The application object
// creates and deletes it; the game object registers itself in `game`.
//
// The event bus comes first, so that it is built before and destroyed after
// every service that may listen to it or post on it while being torn down.
// The other services are held by pointer; the context owns all of them
// except `game`.
#include <vector>

#include "engine/core/EventBus.h"

class KCStoreItem;
class KCStringTable;
class KCWindowManager;
class KCPackCatalogue;
class KCSoundBank;
class KCPlayerManager;
class KCFontRegistry;
class KCTrophyManager;
class KCLeaderboards;
class KCLanguageManager;
class gcGame;

class KCGameContext {
public:
    KCGameContext();
    KCGameContext(const KCGameContext&) = delete;
    KCGameContext& operator=(const KCGameContext&) = delete;
    // Destroys the services in the reverse order of construction.
    ~KCGameContext();

    KCEventBus eventBus;                  // empty, not dispatching
    std::vector<KCStoreItem*> shopItems;  // owned
    KCStringTable* stringTable = nullptr;
    KCWindowManager* windowManager = nullptr;  // built with the context and the string table
    KCPackCatalogue* packCatalogue = nullptr;
    KCSoundBank* soundBank = nullptr;  // gain 1.0, playlist check period 1.0 s
    KCPlayerManager* playerManager = nullptr;  // no current player
    KCFontRegistry* fontRegistry = nullptr;
    KCTrophyManager* trophies = nullptr;  // posts on eventBus
    KCLeaderboards* leaderboards = nullptr;
    gcGame* game = nullptr;  // not owned; set by the game object
    KCLanguageManager* languageManager = nullptr;
};
