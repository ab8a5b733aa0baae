/*
 * Turns one folder of the Resources folder into an ordered group of levels and answers questions
 * about their stars and open state. Load mounts the folder, reads the description, then the grid,
 * and only then pairs the grid's tiles with the level files by position. The property maps of the
 * pack and its levels hold the state that the opening rules and the catalogue read and write.
 * Unload releases the levels and undoes the mounts.
 */
#include "game/app/Pack.h"

#include "engine/runtime/FatalError.h"
#include "engine/core/Globals.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"

using namespace gcKeys;

// The grid takes ownership of the new item. LevelAt casts the grid's items to KCLevel without a
// check, so creating another item type here would break it.
KCPagesItem* KCLevelGrid::CreateDefaultItem(const pugi::xml_node& node, int32_t index, const KCStringTable* table) {
    (void)table;  // a level's labels are not localised
    return new KCLevel(node, index);
}

KCPack::KCPack() {
    name = "pack";
    SetDefaults();
}

KCPack::~KCPack() = default;

void KCPack::SetDefaults() {
    properties.SetString(kName, "empty");
    properties.SetBool(kIsOpen, false);
    properties.SetBool(kIsLock, false);
    properties.SetString(kInapp, "");
    properties.SetUInt(kPrice, 0);
    properties.SetInt(kConditionToPass, 0);
    properties.SetUInt(kNumber, 0);
}

bool KCPack::Load(const std::string& folder, const KCStringTable* table, int32_t groupId,
                  const std::string& packItem) {
    group = groupId;
    m_folder = folder;
    KCResourceManager::Mount(folder);
    KCResourceManager::Mount(folder + "/main");
    KCResourceManager::Mount(folder + "/image");
    properties.SetString(kName, folder);

    const std::string description = folder + "/main " + packItem;
    KCDocumentRef doc = ResourceDocument(description);
    if (!doc) FatalLoadError(description);
    LoadXml(doc->document_element(), Index(), table);
    doc.Reset();
    // The folder names the pack: progress records and level names hang on it.
    properties.SetString(kName, folder);
    // Kept as text because KCPackCatalogue::LoadProgress writes it back with SetString. It has to
    // be read after the description and before a player's progress changes the flag.
    describedLock = properties.GetString(kIsLock);

    levels.LoadFile(folder + "/main pages.xml");

    // Only the folder's XML files are levels: a note or a backup beside
    // them must not take a level's place.
    std::vector<std::string> files;
    ListDirectory(KCPaths::Instance().resources + folder, 0, "xml", files);
    // Pairing stops at the shorter list: with 3 files and 5 tiles, tiles 4 and 5 get no name, path
    // or number here.
    for (std::size_t i = 0; i < files.size() && i < levels.ItemCount(); ++i) {
        const std::string& file = files[i];
        // Cuts at the first dot, so "03.xml" in folder "pack1" gives the level name "pack1.03",
        // the full form that SetCurrentLevel and the player records use.
        const std::string stem = file.substr(0, file.find('.'));
        KCLevel* level = LevelAt(i);
        level->properties.SetString(kName, folder + "." + stem);
        level->properties.SetString(kPath, folder + " " + file);
        level->properties.SetUInt(kNumber, static_cast<uint32_t>(i + 1));
        level->properties.SetBool(kIsOpen, groupId != 0);
        level->LoadTutorialSteps(folder + "/tutorial/" + stem);
    }
    return true;
}

void KCPack::Unload() {
    for (std::size_t i = 0; i < levels.ItemCount(); ++i) LevelAt(i)->Unload();
    // An empty folder name means nothing is mounted, so a second Unload does not unmount again.
    if (m_folder.empty()) return;
    KCResourceManager::Unmount(m_folder + "/main");
    KCResourceManager::Unmount(m_folder + "/image");
    KCResourceManager::Unmount(m_folder);
    m_folder.clear();
}

KCProperty* KCPack::GetProperty(const std::string& key) {
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos) return properties.Find(key);
    const std::size_t end = key.find('.', dot + 1);
    KCLevel* level = FindLevel(key.substr(0, dot));
    if (!level) return nullptr;
    return level->properties.Find(key.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1));
}

KCLevel* KCPack::LevelAt(std::size_t index) const { return static_cast<KCLevel*>(levels.ItemAt(index)); }

KCLevel* KCPack::FindLevel(const std::string& levelName) {
    for (std::size_t i = 0; i < levels.ItemCount(); ++i)
        if (LevelAt(i)->Name() == levelName) return LevelAt(i);
    return nullptr;
}

KCLevel* KCPack::GetNextLevel() {
    if (!currentLevel) return nullptr;
    // Numbers start at 1 while indexes start at 0, so a level's number is the index of its
    // successor: level 3 sits at index 2 and LevelAt(3) is level 4.
    return LevelAt(currentLevel->Number());  // null past the last
}

KCLevel* KCPack::GetFirstLevel() { return LevelAt(0); }

float KCPack::GetProgress() const {
    // Avoids dividing by zero. Otherwise 3 levels with stars out of 12 give 0.25.
    if (LevelCount() == 0) return 0.0f;
    std::size_t withStars = 0;
    for (std::size_t i = 0; i < LevelCount(); ++i)
        if (LevelAt(i)->properties.GetInt(kStars) != 0) ++withStars;
    return static_cast<float>(withStars) / static_cast<float>(LevelCount());
}

int32_t KCPack::GetStars() const {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < LevelCount(); ++i) sum += LevelAt(i)->Stars();
    return static_cast<int32_t>(sum);
}

int32_t KCPack::CountThreeStarLevels() const {
    int32_t count = 0;
    for (std::size_t i = 0; i < LevelCount(); ++i)
        if (LevelAt(i)->Stars() == 3) ++count;
    return count;
}

// Answers true for a pack that was already open too, and the default condition of 0 is met by any
// total. The lock flag is left alone; RecordWin clears it when this returns true.
bool KCPack::OpenIfEnoughStars(uint32_t totalStars) {
    if (totalStars < properties.GetUInt(kConditionToPass)) return false;
    properties.SetBool(kIsOpen, true);
    if (KCLevel* first = GetFirstLevel()) first->properties.SetBool(kIsOpen, true);
    return true;
}

const KCPack& EmptyPack() {
    static const KCPack pack;
    return pack;
}
