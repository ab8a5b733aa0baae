#pragma once
// KCPackCatalogue: every pack of the game in two groups (0 normal packs,
// 1 tutorial packs), the current pack, the moves of progress between the
// packs and a player profile, the look-ups the screens use and the progress
// rules of a won level. The game context holds the one catalogue
// (InstallPackCatalogue).
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "game/app/Pack.h"

class KCGameContext;
class KCPlayer;
class KCStringTable;

class KCPackCatalogue {
public:
    using Group = std::deque<KCPack>;  // packs never move once added

    bool loaded = false;
    KCPack* currentPack = nullptr;  // not owned

    // Groups 0 and 1, empty.
    KCPackCatalogue();
    KCPackCatalogue(const KCPackCatalogue&) = delete;
    KCPackCatalogue& operator=(const KCPackCatalogue&) = delete;
    ~KCPackCatalogue();

    // Every folder of the Resources folder whose name begins with
    // "tutorial" (group 1) or "pack" (group 0), in listing order, numbered
    // 1, 2, ... within its group. False when already loaded.
    bool Load(const KCStringTable* table, const std::string& packItem);
    // Unloads every pack and forgets them; false when not loaded.
    bool Unload();

    // The player's records become the packs' and levels' states; what the
    // player has no record of starts as the pack's description and the
    // level defaults say (null: no records at all).
    void LoadProgress(const KCPlayer* player);
    // Every pack's and level's state becomes the player's record.
    void SaveProgress(KCPlayer* player) const;

    // Makes the pack of "pack.level" current with that level. A name whose
    // pack is not loaded keeps the current pack (the first normal pack when
    // there was none) and answers false; a level the pack does not have
    // leaves the pack current without a level (false).
    bool SetCurrentLevel(const std::string& levelName);
    KCLevel* CurrentLevel() const { return currentPack ? currentPack->currentLevel : nullptr; }

    // The group's packs; an unknown group answers an empty one.
    const Group& GetGroup(int32_t groupId) const;
    Group& GetGroup(int32_t groupId);
    // The first pack of that name in the group, or null; FindPack never
    // creates the group, GetPack does.
    KCPack* FindPack(const std::string& packName, int32_t groupId);
    KCPack* GetPack(const std::string& packName, int32_t groupId);
    bool HasNextPack() const;
    // The pack after the current one in its group, or null.
    KCPack* GetNextPack() const;
    // Over the normal packs only.
    int32_t GetTotalStars() const;
    int32_t GetTotalThreeStars() const;

    // The rules of a won current level: stars and best time kept, the next
    // level opened; with the star rule every normal pack whose condition the
    // star total reaches is opened and unlocked, otherwise winning a pack's
    // last level opens and unlocks the next pack. Nothing without a current
    // level.
    void RecordWin(int32_t stars, float time, bool starRule);

private:
    std::map<int32_t, Group> m_groups;
};

// Gives the game context its pack catalogue (once; a second call keeps the
// first).
KCPackCatalogue& InstallPackCatalogue(KCGameContext& context);
