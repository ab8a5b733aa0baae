// The level's control set with the game's services: its files through the
// level's reader, its windows through the window manager.
#include "game/app/GameControls.h"

#include "engine/engine/GameContext.h"
#include "game/gameplay/ControlSet.h"
#include "game/gameplay/Gameplay.h"

namespace {

// The windows seam is made before the set that keeps a pointer to it.
struct ControlWindowsHolder {
    explicit ControlWindowsHolder(KCWindowManager& manager) : controlWindows(manager) {}
    gcControlWindowManager controlWindows;
};

class gcGameControlSet : private ControlWindowsHolder, public gcControlSet {
public:
    gcGameControlSet(gcGameplay& level, KCGameContext& context, KCWindowManager& windows)
        : ControlWindowsHolder(windows), gcControlSet(level, Services(level, context, controlWindows)) {}

private:
    static gcControlServices Services(gcGameplay& level, KCGameContext& context, gcControlWindows& windows) {
        gcControlServices services;
        services.bus = &context.eventBus;
        services.readFile = [&level](const std::string& key, const std::function<bool(const pugi::xml_node&)>& read) {
            return level.ReadGameplayFile(key, read);
        };
        services.strings = context.stringTable.get();
        services.sounds = context.soundBank.get();
        services.windows = &windows;
        return services;
    }
};

}  // namespace

std::unique_ptr<gcGameplayControls> gcMakeLevelControls(gcGameplay& level, KCGameContext& context,
                                                        KCWindowManager& windows) {
    // Every control reads its file: gameplay files without one (no
    // "check_mode") end the program with the loading error naming the key,
    // rather than giving a level without controls.
    auto set = std::make_unique<gcGameControlSet>(level, context, windows);
    // A control that does not load stays as it is; the level runs anyway.
    set->Load();
    return set;
}
