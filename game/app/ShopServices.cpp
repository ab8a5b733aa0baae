/*
 * Fills whichever of the context's trophy and leaderboard slots is empty, tying the trophies to
 * the context's event bus.
 */
#include "game/app/ShopServices.h"

#include "engine/engine/GameContext.h"
#include "game/app/Leaderboards.h"
#include "game/app/Trophies.h"

void gcInstallShopServices(KCGameContext& context) {
    if (!context.trophies) context.trophies = KCMakeService<KCTrophyManager>(&context.eventBus);
    if (!context.leaderboards) context.leaderboards = KCMakeService<KCLeaderboards>();
}
