#include "engine/core/GameContext.h"

// Each service is created here, in member order, by the piece that builds
// its class, and deleted in ~KCGameContext in the reverse order.
KCGameContext::KCGameContext() = default;

KCGameContext::~KCGameContext() {
    // Deleting needs the complete types; each service's builder adds its
    // delete here, in this order: language manager, leaderboards, trophies,
    // font registry, player manager, sound bank, pack catalogue, window
    // manager, string table, then the shop items.
    game = nullptr;
}
