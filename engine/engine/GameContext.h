#pragma once
// The one object that holds the game-wide services. The application object
// creates and deletes it; the game object registers itself in `game`.
//
// Members are declared in the order the services are created, so the context
// destroys them in the reverse order. The event bus comes first: it is built
// before and destroyed after every service that may listen to it or post on
// it while being torn down. The context owns every service except `game`.
//
// The engine-level services (string table, sound bank, font registry,
// language manager, event bus) are created by the context itself. A service
// whose class lives above the engine (the window manager in engine/windows,
// the pack catalogue, player manager, trophies, leaderboards and shop items
// in game/app) is installed by the library that defines it, with its own
// deleter, so the engine never needs its type:
//     context.trophies = KCMakeService<KCTrophyManager>(context.eventBus);
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/EventBus.h"

// An owner whose deleter the creating library supplies.
template <class T>
using KCServicePtr = std::unique_ptr<T, void (*)(T*)>;

template <class T>
void KCDeleteService(T* service) {
    delete service;
}

// Creates a service; instantiate it where T is a complete type.
template <class T, class... Args>
KCServicePtr<T> KCMakeService(Args&&... args) {
    return KCServicePtr<T>(new T(std::forward<Args>(args)...), &KCDeleteService<T>);
}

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
    ~KCGameContext();

    KCEventBus eventBus;  // empty, not dispatching
    std::vector<KCServicePtr<KCStoreItem>> shopItems;
    std::unique_ptr<KCStringTable> stringTable;
    KCServicePtr<KCWindowManager> windowManager{nullptr, nullptr};  // built with the context and the string table
    KCServicePtr<KCPackCatalogue> packCatalogue{nullptr, nullptr};
    std::unique_ptr<KCSoundBank> soundBank;  // gain 1.0, playlist check period 1.0 s
    KCServicePtr<KCPlayerManager> playerManager{nullptr, nullptr};  // no current player
    std::unique_ptr<KCFontRegistry> fontRegistry;
    KCServicePtr<KCTrophyManager> trophies{nullptr, nullptr};  // posts on eventBus
    KCServicePtr<KCLeaderboards> leaderboards{nullptr, nullptr};
    gcGame* game = nullptr;  // not owned; set by the game object
    std::unique_ptr<KCLanguageManager> languageManager;
};
