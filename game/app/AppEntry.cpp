// The game's application entry, registered before main runs: the engine's
// program entry calls it and answers its result. The game object joins the
// start-up first, so the start's createGame step makes it and the hooks
// reach it through their game calls.
#include "engine/engine/Engine.h"
#include "game/app/Application.h"
#include "game/app/GameHooks.h"
#if __has_include("game/app/Game.h")
#include "game/app/Game.h"
#define VANTOR_HAS_GAME_OBJECT 1
#endif

namespace {

int32_t NonogramEntry(std::intptr_t argument) {
#ifdef VANTOR_HAS_GAME_OBJECT
    gcInstallGame(gcApplication::Instance());
#endif
    return GameAppEntry(argument);
}

}  // namespace

VANTOR_REGISTER_APP_ENTRY(&NonogramEntry);
