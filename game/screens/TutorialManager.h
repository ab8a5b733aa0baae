#pragma once
// gcTutorialManager: the one object that knows, for every tutorial level,
// the names of its step windows in order, which step is on screen and which
// level and step index are current. It makes every step window once at
// set-up (they stay with the window manager) and shows one step at a time.
// It is the game object's tutorial (gcGameTutorial) and the step windows'
// way to the game: commands and the start of the first regular level go
// through it, so tests can catch them.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/app/Game.h"

class KCPackCatalogue;
class KCWindow;
class KCWindowManager;
class KCGameContext;
class gcElement;

class gcTutorialManager : public gcGameTutorial {
public:
    using CommandSink = std::function<void(const std::string&)>;

    static gcTutorialManager& Instance();

    gcTutorialManager() = default;
    gcTutorialManager(const gcTutorialManager&) = delete;
    gcTutorialManager& operator=(const gcTutorialManager&) = delete;

    // Keeps the files of a step folder that are steps of this edition: a
    // name without "_", or whose part from its first "_" up to its first
    // "." is exactly the postfix. Order is kept.
    static std::vector<std::string> FilterStepFiles(const std::vector<std::string>& files, const std::string& postfix);
    // The step files of a level's list ("folder file" resource names): its
    // "*.xml" files in sorted order, filtered by the bare file name.
    static std::vector<std::string> StepFilesOf(const std::vector<std::string>& resources, const std::string& postfix);

    // Makes the step windows of every level of the tutorial packs (group 1)
    // and fills the map; a level name already present keeps its first list.
    int32_t Build(const KCPackCatalogue& catalogue, KCWindowManager& windows, const std::string& postfix);
    // Shows step index of the level, hiding the one on screen; past the end
    // (or for a level without steps) only hides.
    void ShowStep(const std::string& level, int32_t index) override;

    // gcGameTutorial: through the context the game was made with.
    void Build(const std::string& postfix) override;
    // The level in play closed: the step goes at once, no level is current.
    void LevelClosed() override;
    void Restarted() override { ShowStep(m_currentLevel, 0); }
    void NextStep() override { ShowStep(m_currentLevel, static_cast<int32_t>(m_currentStep) + 1); }
    bool RejectsMove(bool allRight) const override;

    // Hides the step on screen at once and drops a step still waiting in
    // the queue; no step is current afterwards.
    void HideCurrentStep();
    // A step window begins to show: a queued step becomes current only now.
    void OnStepShowing(KCWindow* step);
    KCWindow* PendingStepWindow() const { return m_pending.window; }
    // The level's way on: the step on screen, or null.
    KCWindow* CurrentStepWindow() const { return m_currentWindow; }
    const std::string& CurrentLevel() const { return m_currentLevel; }
    uint32_t CurrentStep() const { return m_currentStep; }
    void ClearCurrentLevel() { m_currentLevel.clear(); }
    const std::map<std::string, std::vector<std::string>>& Steps() const { return m_steps; }
    // The level's step window names; a level already listed keeps its first.
    void AddSteps(const std::string& level, std::vector<std::string> names);
    KCWindowManager* Windows() const { return m_windows; }
    const KCPackCatalogue* Catalogue() const { return m_catalogue; }

    // Where step commands and the first regular level go; by default the
    // game it was given (SetGame).
    void SendCommand(const std::string& command) const;
    void StartLevel(const std::string& level) const;
    void SetCommandSink(CommandSink sink) { m_commandSink = std::move(sink); }
    void SetLevelStarter(CommandSink starter) { m_levelStarter = std::move(starter); }
    void SetContext(KCGameContext* context) { m_context = context; }
    void SetGame(gcGame* game) { m_game = game; }

    // A launched hint's cell is the player's deed of asking for the hint,
    // never a move a step rejects; set while a hint flies.
    bool hintInFlight = false;

    // Back to the empty manager (windows stay with their window manager).
    void Reset();

private:
    KCWindowManager* m_windows = nullptr;
    KCWindow* m_currentWindow = nullptr;
    std::map<std::string, std::vector<std::string>> m_steps;
    std::string m_currentLevel;
    uint32_t m_currentStep = 0;
    const KCPackCatalogue* m_catalogue = nullptr;
    KCGameContext* m_context = nullptr;
    gcGame* m_game = nullptr;
    // A stacked step waiting in the window queue, with what becomes current
    // when it opens.
    struct Pending {
        KCWindow* window = nullptr;
        std::string level;
        uint32_t step = 0;
    } m_pending;
    void DropPending();
    CommandSink m_commandSink;
    CommandSink m_levelStarter;
};
