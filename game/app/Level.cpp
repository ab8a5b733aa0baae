/*
 * Gives a level its default properties and collects the tutorial step files of a folder.
 * LoadTutorialSteps mounts that folder as a repository, and Unload, guided by tutorialFolder,
 * undoes the mount.
 */
#include "game/app/Level.h"

#include <filesystem>

#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/KeyConstants.h"

using namespace gcKeys;

KCLevel::KCLevel() {
    name = "level";
    SetDefaults();
}

KCLevel::KCLevel(const pugi::xml_node& element, int32_t index) : KCPagesItem(element, index, nullptr) {
    name = "level";
    SetDefaults();
}

KCLevel::~KCLevel() = default;

void KCLevel::SetDefaults() {
    properties.SetString(kName, "empty");
    properties.SetString(kPath, "");
    properties.SetBool(kIsOpen, false);
    properties.SetUInt(kScore, 0);
    properties.SetUInt(kStars, 0);
    properties.SetInt(kNumber, 0);
    properties.SetFloat(kTime, kNoTime);
    properties.SetUInt(kPlayCount, 0);
}

void KCLevel::LoadTutorialSteps(const std::string& folder) {
    // The name is checked before it is joined to the Resources path, so a rejected one never
    // reaches the file system.
    if (!IsSafeResourceName(folder)) return;
    const std::string path = KCPaths::Instance().resources + folder;
    std::error_code error;
    // With an error code, exists answers false on failure instead of throwing, so an unreadable
    // path counts as no tutorial.
    if (!std::filesystem::exists(path, error)) return;
    std::vector<std::string> files;
    ListDirectory(path, 0, "*", files);
    for (const std::string& file : files) tutorialSteps.push_back(folder + " " + file);
    // An empty folder is not mounted and tutorialFolder stays as it was.
    if (files.empty()) return;
    KCResourceManager::Mount(folder);
    tutorialFolder = folder;
}

void KCLevel::Unload() {
    if (tutorialFolder.empty()) return;
    KCResourceManager::Unmount(tutorialFolder);
    // Clearing the name makes a second Unload do nothing, so one mount is not undone twice. The
    // step names stay in tutorialSteps.
    tutorialFolder.clear();
}

const KCLevel& EmptyLevel() {
    static const KCLevel level;
    return level;
}
