#pragma once
// What the level in play needs from the rest of the game, in the fewest
// calls: the current player's counters, the level and pack in play, the
// confirm questions, saving, and the in-level controls. The game object
// fills gcGameplayHost; the control set fills gcGameplayControls. Until
// they exist the level runs with its own stand-ins (no player: no level
// loads; the null controls: fill tool, nothing drawn).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class KCPropertyMap;

// One confirm question. The window is looked up by name and must be a
// confirm window; answers are 1 yes, 0 no, -1 the third button.
struct gcConfirmRequest {
    std::string window;
    float showDelay = 0.0f;
    std::function<void()> onShown;           // may be empty
    std::function<void(int32_t)> onAnswer;   // may be empty
    std::u16string messageValue;             // fills the message when not empty
};

class gcGameplayHost {
public:
    virtual ~gcGameplayHost() = default;

    // The current player; null maps when there is none.
    virtual KCPropertyMap* PlayerItems() = 0;       // "error", "hint_start"
    virtual KCPropertyMap* PlayerStatistics() = 0;  // "money", "hint_use", streaks, "level_time_min"
    // Counters change through the player's own operations, which keep each
    // "_max" companion at the counter's largest value (the streak and
    // money trophies read those). Nothing happens without a player.
    virtual void AddPlayerStat(const std::string& key, int32_t n) = 0;
    virtual void ResetPlayerStat(const std::string& key) = 0;
    virtual int32_t PlayerLives() const = 0;
    virtual float PlayerMusicVolume() const = 0;
    virtual void SpendLife() = 0;

    // The level and pack in play.
    virtual KCPropertyMap* CurrentLevel() = 0;  // "play_count", "stars", "time"; null when none
    virtual std::string PackBackground() const = 0;
    virtual bool IsTutorialPack() const = 0;
    // The pack catalogue's progress rules for a won level (better stars and
    // time kept, next level and packs opened).
    virtual void RecordWin(int32_t stars, float time) = 0;

    // The finish window ("Tutorial_Finish" or "GP_Finish") filled with the
    // results, and opened (or queued) when the end sweep is over.
    virtual void SetFinishResult(bool tutorial, float time, int32_t errors, int32_t hintsUsed, int32_t money) = 0;
    virtual void ShowFinish() = 0;
    // The trophies of the level's results, checked before the finish shows.
    virtual void UpdateLevelTrophies() = 0;
    virtual void UpdateHintTrophy(int32_t hintUse) = 0;

    // Opens the question; false when the window is missing or is not a
    // confirm window (nothing was shown).
    virtual bool AskConfirm(const gcConfirmRequest& request) = 0;
    // Fades to the level list (which closes the level), then the shop.
    virtual void LeaveToLevels(bool toShop) = 0;

    // The in-app item "second_chance".
    virtual bool SecondChanceAvailable() const = 0;
    virtual std::u16string SecondChancePrice() const = 0;
    virtual void BuySecondChance() = 0;

    // The tutorial manager.
    virtual void TutorialLevelClosed() = 0;
    virtual void TutorialRestarted() = 0;
    virtual void TutorialNextStep() = 0;
    // The tutorial step on screen takes the finished move back: the level
    // neither wins nor loses on it.
    virtual bool TutorialRejectsMove(bool /*allRight*/) { return false; }

    virtual void SaveAll() = 0;
    // The players' progress is saved before a fatal loading error ends the
    // program.
    virtual void SaveBeforeFatalError() = 0;
};

// The in-level controls: keys 0 tool switch, 1 hint, 2 pause, 3 shop, 4
// reset selection.
class gcGameplayControls {
public:
    virtual ~gcGameplayControls() = default;
    virtual void LoadResources() {}
    virtual void ReleaseResources() {}
    virtual void Update() {}
    // In key order 1, 3, 4, 0, 2.
    virtual void Render() {}
    virtual void OnPointerDown(int32_t /*button*/) {}
    virtual void OnPointerUp(int32_t /*button*/) {}
    virtual void OnPointerMove() {}
    virtual void OnCommand(const std::deque<std::string>& /*parts*/) {}
    virtual void SetHintCount(int32_t /*count*/) {}
    // The tool switch: checked = button 1 fills.
    virtual bool IsFillChecked() const { return true; }
};
