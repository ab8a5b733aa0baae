/*
 * Finds the pack folders, loads them into two groups and keeps track of which pack and level are
 * being played. Load fills the groups, LoadProgress then lays a player's records over the packs,
 * RecordWin changes the state in place, and SaveProgress copies it back to a player. Between those
 * calls the packs' own property maps are the working state, so a change reaches the player only
 * through SaveProgress. Pointers to packs and levels, currentPack among them, are good until
 * Unload clears the groups.
 */
#include "game/app/PackCatalogue.h"

#include "engine/engine/GameContext.h"
#include "engine/resources/Paths.h"
#include "game/app/Player.h"

using namespace gcKeys;

KCPackCatalogue::KCPackCatalogue() {
    // Indexing a map creates the missing entry, so both groups exist, empty, before anything is
    // loaded.
    m_groups[0];
    m_groups[1];
}

KCPackCatalogue::~KCPackCatalogue() { Unload(); }

bool KCPackCatalogue::Load(const KCStringTable* table, const std::string& packItem) {
    if (loaded) return false;
    std::vector<std::string> folders;
    ListDirectory(KCPaths::Instance().resources, 1, "*", folders);
    for (const std::string& folder : folders) {
        int32_t groupId = 0;
        // Only the beginning of the name counts: "tutorial2" goes to group 1, "pack10" to group 0,
        // and a folder such as "share" is skipped.
        if (folder.compare(0, 8, "tutorial") == 0)
            groupId = 1;
        else if (folder.compare(0, 4, "pack") == 0)
            groupId = 0;
        else
            continue;
        Group& group = m_groups[groupId];
        // The pack is built in place because it cannot be copied. Adding at the end of a deque
        // leaves the earlier packs where they are, so pointers to them stay valid.
        group.emplace_back();
        KCPack& pack = group.back();
        pack.Load(folder, table, groupId, packItem);
        // The size already includes the new pack, so the first gets 1. It is set after Load so
        // that it replaces a number read from the description.
        pack.properties.SetUInt(kNumber, static_cast<uint32_t>(group.size()));
    }
    loaded = true;
    return true;
}

bool KCPackCatalogue::Unload() {
    if (!loaded) return false;
    for (auto& entry : m_groups)
        for (KCPack& pack : entry.second) pack.Unload();
    // Points into the groups, so it is reset before they are cleared.
    currentPack = nullptr;
    m_groups.clear();
    m_groups[0];
    m_groups[1];
    loaded = false;
    return true;
}

// Writes every progress field of each pack and level, with or without a record, so nothing of the
// previous player stays behind. Records are found by pack name and by full level name, such as
// "pack1.03".
void KCPackCatalogue::LoadProgress(const KCPlayer* player) {
    for (auto& entry : m_groups) {
        for (KCPack& pack : entry.second) {
            const KCPropertyMap* packRecord = nullptr;
            if (player) {
                auto it = player->packs.find(pack.Name());
                if (it != player->packs.end()) packRecord = &it->second;
            }
            // Without a record the pack is as its description says, never as
            // the previous player left it.
            pack.properties.SetString(kIsLock, packRecord ? packRecord->GetString(kIsLock) : pack.describedLock);
            bool anyOpen = false;
            for (std::size_t i = 0; i < pack.LevelCount(); ++i) {
                KCLevel* level = pack.LevelAt(i);
                const KCPropertyMap* r = nullptr;
                if (player) {
                    auto it = player->levels.find(level->Name());
                    if (it != player->levels.end()) r = &it->second;
                }
                // Without a record a tutorial level starts open and a normal one closed, the same
                // rule KCPack::Load applies.
                const bool open = r ? r->GetInt(kIsOpen) != 0 : pack.group == 1;
                level->properties.SetBool(kIsOpen, open);
                level->properties.SetUInt(kStars, r ? r->GetUInt(kStars) : 0u);
                level->properties.SetUInt(kScore, r ? r->GetUInt(kScore) : 0u);
                level->properties.SetFloat(kTime, r ? r->GetFloat(kTime) : kNoTime);
                anyOpen = anyOpen || open;
            }
            // A pack's open state follows from its levels: one open level is enough, and a pack
            // without levels ends closed.
            pack.properties.SetBool(kIsOpen, anyOpen);
        }
    }
}

void KCPackCatalogue::SaveProgress(KCPlayer* player) const {
    if (!player) return;
    // A key the source map lacks is left out of the record rather than stored with a made-up
    // value.
    auto copy = [](KCPropertyMap& record, const KCPropertyMap& from, const char* key) {
        if (const KCProperty* p = from.Find(key)) record.SetProperty(key, *p);
    };
    for (const auto& entry : m_groups) {
        for (const KCPack& pack : entry.second) {
            KCPropertyMap packRecord;
            // Only the lock is recorded for a pack, because LoadProgress works out the open state
            // from the levels.
            copy(packRecord, pack.properties, kIsLock);
            player->SetPackRecord(pack.Name(), packRecord);
            for (std::size_t i = 0; i < pack.LevelCount(); ++i) {
                const KCLevel* level = pack.LevelAt(i);
                KCPropertyMap record;
                for (const char* key : {kIsOpen, kStars, kScore, kTime}) copy(record, level->properties, key);
                player->SetLevelRecord(level->Name(), record);
            }
        }
    }
}

bool KCPackCatalogue::SetCurrentLevel(const std::string& levelName) {
    // "pack1.03" gives "pack1"; a name without a dot is taken whole. If both groups hold a pack of
    // that name, the normal one wins.
    const std::string packName = levelName.substr(0, levelName.find('.'));
    int32_t groupId = 0;
    if (!FindPack(packName, 0) && FindPack(packName, 1)) groupId = 1;
    KCPack* pack = FindPack(packName, groupId);
    if (!pack) {
        // An unknown pack keeps the current one (the first normal pack when
        // there was none): the screens always have a pack to show.
        if (!currentPack && !GetGroup(0).empty()) currentPack = &GetGroup(0).front();
        return false;
    }
    currentPack = pack;
    // The whole name is passed on, since level names include the folder. No match leaves the level
    // null, so CurrentLevel then answers null.
    pack->currentLevel = pack->FindLevel(levelName);
    return pack->currentLevel != nullptr;
}

const KCPackCatalogue::Group& KCPackCatalogue::GetGroup(int32_t groupId) const {
    // A shared empty group lets the const form return a reference without adding an entry to the
    // map, which the non-const form does.
    static const Group none;
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? none : it->second;
}

KCPackCatalogue::Group& KCPackCatalogue::GetGroup(int32_t groupId) { return m_groups[groupId]; }

KCPack* KCPackCatalogue::FindPack(const std::string& packName, int32_t groupId) {
    auto it = m_groups.find(groupId);
    if (it == m_groups.end()) return nullptr;
    for (KCPack& pack : it->second)
        if (pack.Name() == packName) return &pack;
    return nullptr;
}

KCPack* KCPackCatalogue::GetPack(const std::string& packName, int32_t groupId) {
    m_groups[groupId];
    return FindPack(packName, groupId);
}

KCPack* KCPackCatalogue::GetNextPack() const {
    if (!currentPack) return nullptr;
    const Group& group = GetGroup(currentPack->group);
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i].Name() != currentPack->Name()) continue;
        // The const comes only from the const GetGroup used here; callers such as RecordWin need
        // to change the pack.
        return i + 1 < group.size() ? const_cast<KCPack*>(&group[i + 1]) : nullptr;
    }
    return nullptr;
}

bool KCPackCatalogue::HasNextPack() const { return GetNextPack() != nullptr; }

int32_t KCPackCatalogue::GetTotalStars() const {
    int32_t total = 0;
    for (const KCPack& pack : GetGroup(0)) total += pack.GetStars();
    return total;
}

int32_t KCPackCatalogue::GetTotalThreeStars() const {
    int32_t total = 0;
    for (const KCPack& pack : GetGroup(0)) total += pack.CountThreeStarLevels();
    return total;
}

void KCPackCatalogue::RecordWin(int32_t stars, float time, bool starRule) {
    KCLevel* level = CurrentLevel();
    if (!level) return;
    KCPack& pack = *currentPack;
    // Only improvements are kept: with 2 stars stored, a win with 3 raises them and a win with 1
    // changes nothing. This comes before the star total is taken, so the win counts towards the
    // packs it may open.
    if (stars > level->properties.GetInt(kStars)) level->properties.SetInt(kStars, stars);
    if (level->properties.GetFloat(kTime) > time) level->properties.SetFloat(kTime, time);
    const bool last = level->Number() == pack.LevelCount();
    if (!last)
        if (KCLevel* next = pack.GetNextLevel()) next->properties.SetBool(kIsOpen, true);
    if (starRule) {
        const uint32_t total = static_cast<uint32_t>(GetTotalStars());
        // With a total of 30, packs whose conditions are 0 and 20 are opened and unlocked, while
        // one needing 40 is left as it was.
        for (KCPack& p : GetGroup(0))
            if (p.OpenIfEnoughStars(total)) p.properties.SetBool(kIsLock, false);
    } else if (last) {
        // The next pack is looked up in the current pack's own group, so finishing the last
        // tutorial pack opens no normal pack.
        if (KCPack* next = GetNextPack()) {
            next->properties.SetBool(kIsOpen, true);
            next->properties.SetBool(kIsLock, false);
            if (KCLevel* first = next->GetFirstLevel()) first->properties.SetBool(kIsOpen, true);
        }
    }
}

KCPackCatalogue& InstallPackCatalogue(KCGameContext& context) {
    if (!context.packCatalogue) context.packCatalogue = KCMakeService<KCPackCatalogue>();
    return *context.packCatalogue;
}
