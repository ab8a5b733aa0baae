#pragma once
// The game's pack catalogue behind the game object's gcGamePacks.
#include <memory>

#include "game/app/Game.h"

class gcApplication;
class KCGameContext;

// Installs the context's catalogue when it has none; the star rule is the
// edition's "pack_logic_stars".
std::unique_ptr<gcGamePacks> gcMakeCataloguePacks(gcApplication& app, KCGameContext& context);
