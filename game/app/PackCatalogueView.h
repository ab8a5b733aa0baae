#pragma once
// The pack catalogue as the game object and the pack and level screens see
// it: one view over the game context's KCPackCatalogue answers both.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/app/Game.h"

class gcApplication;
class KCGameContext;
class KCPages;
class KCPagesItem;
class KCPropertyMap;

// The pack catalogue as the pack and level screens see it: packs are page
// items (their own properties say what a tile shows), a pack's levels are a
// paged grid that the pack keeps owning.
class gcScreenPacks {
public:
    virtual ~gcScreenPacks() = default;
    // The packs of a group (0 regular, 1 tutorial) in catalogue order.
    virtual std::vector<KCPagesItem*> PackTiles(int32_t group) = 0;
    // The pack of that name in group 0, else in group 1; null when none.
    virtual KCPagesItem* FindPack(const std::string& name) = 0;
    // Makes the pack of that name current (group 0 first, then group 1).
    virtual void SetCurrentPack(const std::string& name) = 0;
    // The current pack's level grid, null without a current pack.
    virtual KCPages* CurrentLevelPages() = 0;
    // The current pack's group; -1 without a current pack.
    virtual int32_t CurrentPackGroup() const = 0;
    virtual uint32_t PackStars(KCPagesItem* pack) = 0;
    virtual uint32_t PackLevelCount(KCPagesItem* pack) = 0;
    // The properties of the pack's first level, null when it has none.
    virtual KCPropertyMap* FirstLevel(KCPagesItem* pack) = 0;
};

// The game object's view: installs the context's catalogue when it has
// none; the star rule is the edition's "pack_logic_stars".
std::unique_ptr<gcGamePacks> gcMakeCataloguePacks(gcApplication& app, KCGameContext& context);
// The screens' view, over the catalogue of the application's context at
// each call (nothing while there is none).
gcScreenPacks* gcGamePackCatalogue();
