#pragma once
// The in-level controls of the game's level in play.
#include <memory>

#include "game/gameplay/GameplayHost.h"

class gcGameplay;
class KCGameContext;
class KCWindowManager;

// The control set on the level, loaded from the gameplay files that name
// its controls (installed into the level's controls seam); a control file
// that is not named or not found is a fatal loading error. Destroy it
// before the level.
std::unique_ptr<gcGameplayControls> gcMakeLevelControls(gcGameplay& level, KCGameContext& context,
                                                        KCWindowManager& windows);
