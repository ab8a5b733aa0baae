#pragma once
// KCPack: an ordered group of levels loaded from one folder of the Resources
// folder. The folder's name is the pack's name; "main" holds the pack's
// description (the pack item file) and its level grid ("pages.xml"),
// "image" its pictures, the folder's own "*.xml" files are its levels (in
// sorted order) and "tutorial/<level>" the levels' tutorial steps. The pack
// is a page item itself, so the pack screens show packs as tiles.
#include <cstdint>
#include <string>

#include "engine/windows/Pages.h"
#include "game/app/KeyConstants.h"
#include "game/app/Level.h"

class KCStringTable;

// The level grid of a pack: every element becomes a KCLevel.
class KCLevelGrid : public KCPages {
protected:
    KCPagesItem* CreateDefaultItem(const pugi::xml_node& node, int32_t index, const KCStringTable* table) override;
};

class KCPack : public KCPagesItem {
public:
    int32_t group = 0;               // 0 normal ("pack*"), 1 tutorial ("tutorial*")
    KCLevel* currentLevel = nullptr;  // not owned; one of the levels or null
    KCLevelGrid levels;              // owns the levels in grid order
    // "is_lock" as the pack's description left it: what a player without a
    // record of this pack starts from.
    std::string describedLock;

    // The pack defaults, group 0, no current level, no levels.
    KCPack();
    // A pack's levels and their trees belong to it alone.
    KCPack(const KCPack&) = delete;
    KCPack& operator=(const KCPack&) = delete;
    ~KCPack() override;

    // Loads the pack of folder F (relative to the Resources folder): mounts
    // F, F/main and F/image, reads the description F/main P (localised
    // through the table; it cannot rename the pack), the grid F/main
    // pages.xml and pairs the grid's levels with F's "*.xml" files. A
    // missing description or grid is the fatal loading error.
    bool Load(const std::string& folder, const KCStringTable* table, int32_t groupId, const std::string& packItem);
    // Every level's Unload, then unmounts what Load mounted.
    void Unload() override;
    // "key" from the pack's own map, "level.key" from that level's map
    // (further pieces ignored); null when either is missing.
    KCProperty* GetProperty(const std::string& key) override;

    // The first level whose "name" is the text; null when none is.
    KCLevel* FindLevel(const std::string& levelName);
    // The level after the current one; null without a current level or
    // after the last.
    KCLevel* GetNextLevel();
    KCLevel* GetFirstLevel();
    std::size_t LevelCount() const { return levels.ItemCount(); }
    KCLevel* LevelAt(std::size_t index) const;

    // Share of levels with stars (0 for a pack without levels).
    float GetProgress() const;
    int32_t GetStars() const;
    int32_t CountThreeStarLevels() const;
    // With a star total of at least "condition_to_pass": opens the pack and
    // its first level (true). Otherwise nothing (false).
    bool OpenIfEnoughStars(uint32_t totalStars);

    const std::string& Name() const { return properties.GetString(gcKeys::kName); }
    bool IsOpen() const { return properties.GetBool(gcKeys::kIsOpen); }
    bool IsLocked() const { return properties.GetBool(gcKeys::kIsLock); }

    void SetDefaults();

private:
    std::string m_folder;  // the mounted folder, empty before Load
};

// The pack that stands for one that does not exist; never changed.
const KCPack& EmptyPack();
