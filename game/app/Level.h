#pragma once
// KCLevel: one puzzle of a pack, a page item of the pack's level grid. Its
// data live in its property map under the level keys (KeyConstants.h); it
// also keeps the resource names of its tutorial step files.
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/windows/PagesItem.h"

class KCLevel : public KCPagesItem {
public:
    std::string tutorialFolder;              // mounted repository, or empty
    std::vector<std::string> tutorialSteps;  // "folder file", in listing order

    // A level without an element (index -1).
    KCLevel();
    // The page-item part from the element (labels not localised), then the
    // level defaults, which override whatever the element's "property" says.
    KCLevel(const pugi::xml_node& element, int32_t index);
    ~KCLevel() override;

    // The steps in the folder below the Resources folder: nothing when it
    // does not exist; mounted as a repository when it holds a file.
    void LoadTutorialSteps(const std::string& folder);
    // Unmounts the tutorial folder.
    void Unload() override;

    // "name" "empty", "path" "", "is_open" false, "score" 0, "stars" 0,
    // "number" 0, "time" 9999, "play_count" 0.
    void SetDefaults();

    const std::string& Name() const { return properties.GetString("name"); }
    uint32_t Number() const { return properties.GetUInt("number"); }
    uint32_t Stars() const { return properties.GetUInt("stars"); }
    bool IsOpen() const { return properties.GetBool("is_open"); }
};

// The level that stands for one that does not exist; never changed.
const KCLevel& EmptyLevel();
