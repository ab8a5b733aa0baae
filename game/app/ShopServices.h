#pragma once
// Puts the trophies and the leaderboards into the game context (the shop
// catalogue is the context's own list, filled by LoadStoreFile). Each
// service is made once; a second call keeps the first.
class KCGameContext;

void gcInstallShopServices(KCGameContext& context);
