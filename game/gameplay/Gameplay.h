#pragma once
// gcGameplay: the level in play. It loads a level file with the gameplay
// files, owns what the level shows (board, clue numbers, board frame,
// effects, bonus flights) and runs it frame by frame, takes pointer input
// and "gameplay::" commands, and keeps the score: errors, hints, money,
// winning and losing.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Values.h"
#include "engine/graphics/Animation.h"
#include "engine/tasks/Effects.h"
#include "engine/graphics/Particles.h"
#include "engine/graphics/Sprite.h"
#include "engine/tasks/Task.h"
#include "game/gameplay/BoardBots.h"
#include "game/gameplay/BoardFrame.h"
#include "game/gameplay/BonusEffect.h"
#include "game/gameplay/GameplayHost.h"
#include "game/gameplay/LevelSettings.h"
#include "game/gameplay/Process.h"

class KCFontRegistry;
class KCPropertyMap;
class KCSoundBank;
class KCStringTable;

// The services the level reads; any may be null.
struct gcGameplayServices {
    KCEventBus* bus = nullptr;                 // required
    const KCPropertyMap* gameplayFiles = nullptr;  // key -> resource name
    bool inAppMode = false;                    // the edition names an in-app file
    KCFontRegistry* fonts = nullptr;
    KCStringTable* strings = nullptr;
    KCSoundBank* sounds = nullptr;
    gcGameplayHost* host = nullptr;            // required to record a win
};

class gcGameplay : public KEL::gListener {
public:
    struct Limits {
        int32_t errorLimit = 6;
        int32_t maxHints = 4;
        int32_t sunimeOne = 0;
        int32_t sunimeBonus = 0;
    };

    explicit gcGameplay(const gcGameplayServices& services);
    ~gcGameplay() override;
    gcGameplay(const gcGameplay&) = delete;
    gcGameplay& operator=(const gcGameplay&) = delete;

    // The in-level controls (not owned; null: the built-in stand-in).
    void SetControls(gcGameplayControls* controls);
    gcGameplayControls& Controls() { return *m_controls; }

    // Reads the gameplay file of the key and hands its first element to
    // read. A missing or broken file saves the players' progress and ends
    // the program with the loading error "gameplay.<key>".
    bool ReadGameplayFile(const std::string& key, const std::function<bool(const pugi::xml_node&)>& read);

    // Set-up, once.
    void LoadSettings();
    void LoadEffects();

    bool LoadLevel(const std::string& name);
    bool CloseLevel();
    void Restart();
    void LoadResources();
    void ReleaseResources();
    // 0 when the level advanced, -1 otherwise.
    int32_t Update();
    void Render();

    int32_t OnPointerDown(int32_t button);
    int32_t OnPointerMove();
    // The release, as the game object hands it on.
    void OnPointerUp(int32_t button);
    int32_t ToolForButton(int32_t button) const;
    int32_t ToolForHeldButtons() const;
    void OnControlAction(int32_t action);

    void Pause();
    void Resume();
    void OnCommand(std::deque<std::string> parts);
    void OnCommandString(const std::string& command);

    // Scoring.
    void UseHint();
    void FinishLevel(bool won);
    void GrantSecondChance();
    void LeaveLevel(bool restart, bool toShop);
    bool CanRefillHints() const;
    void ShowFinishWindow();
    // A second chance that could not be bought: its question comes back.
    // False when the question could not be shown.
    bool AskSecondChanceAgain() { return OfferSecondChance(); }

    // Read access for the game object, the controls and tests.
    const Limits& BaseLimits() const { return m_base; }
    const Limits& LevelLimits() const { return m_level; }
    const std::string& LevelName() const { return m_levelName; }
    bool InAppMode() const { return m_inApp; }
    float LevelTime() const { return m_levelTime; }
    int32_t Errors() const { return m_errors; }
    int32_t HintsGranted() const { return m_hintsGranted; }
    int32_t Hints() const { return m_hints; }
    int32_t HintsUsed() const { return m_hintsUsed; }
    int32_t LevelMoney() const { return m_levelMoney; }
    bool Running() const { return m_running; }
    bool Paused() const { return m_paused; }
    bool Finished() const { return m_finished; }
    bool InputLocked() const { return m_inputLocked; }
    bool PointerOverBoard() const { return m_pointerOverBoard; }
    bool HintFlying() const { return m_hintAnimation.playing; }
    gcLevelSettings& Settings() { return m_settings; }
    gcProcess& Board() { return m_board; }
    gcGameplayAmbient& Ambient() { return m_ambient; }
    gcBonusFlights& Bonuses() { return m_bonuses; }
    KEL::KCBotList& Tasks() { return m_tasks; }
    KEL::KCEffectList& Effects() { return m_effects; }
    KEL::G_SPRITE& Background() { return m_background; }
    KEL::G_ANIMATION& HintAnimation() { return m_hintAnimation; }
    KEL::G_PARTICLES& FinishParticles() { return m_finishParticles; }
    KEL::G_PARTICLES& FollowParticles() { return m_followParticles; }

private:
    void ResetLevelState();
    void ClearFlights();
    void SetPointerOverBoard(bool over);
    // The board under the pointer where it is now: the over-board state,
    // and the hover cell and its highlight. Pointer moves call it, and so
    // do a new board and a resume, after which the pointer need not move to
    // be followed.
    void FollowPointer();
    void SetInputLocked(bool locked);
    void SetHintCount();
    void PlaySound(const std::string& name);
    bool Tutorial() const;
    KCPropertyMap* Statistics() const;
    void AddStat(const std::string& key, int32_t n);
    void ResetStat(const std::string& key);
    int32_t ItemCount(const std::string& item) const;
    void FatalLoading(const std::string& name);

    // Scoring steps.
    void OnCellOpenedRight(gcElement* cell);
    void OnCellOpenedWrong(gcElement* cell);
    // The cell's coins: the level's sum, the counter and the cell's record.
    void Earn(gcElement& cell, int32_t coins);
    void OnOpenFinishedRight(const std::vector<gcElement*>* cells);
    void OnOpenFinishedWrong(const std::vector<gcElement*>* cells);
    void OnOpenUndone(const std::vector<gcElement*>* cells);
    void Win();
    void Lose();
    bool OfferSecondChance();
    void AskRestart();
    bool Ask(gcConfirmRequest request, bool safeLeaveWhenMissing);
    void OnSecondChanceAnswer(int32_t answer);
    void OnSecondChanceBuyAnswer(int32_t answer);
    void OnHintArrived(KEL::KS_POINT cell);
    // The music back at the player's volume after the win tune.
    void RestoreMusic();

    gcGameplayServices m_services;
    Limits m_base;
    Limits m_level;
    std::string m_levelName;
    bool m_inApp = false;
    float m_levelTime = 0.0f;
    int32_t m_errors = 0;
    int32_t m_hintsGranted = 0;
    int32_t m_hints = 0;
    int32_t m_hintsUsed = 0;
    int32_t m_levelMoney = 0;
    gcLevelSettings m_settings;
    KEL::KCBotList m_tasks;
    KEL::KCEffectList m_effects;
    gcBoardBotFactory m_botFactory;
    gcProcess m_board;
    gcGameplayAmbient m_ambient;
    gcGameplayControls m_nullControls;
    gcGameplayControls* m_controls = &m_nullControls;
    KEL::G_SPRITE m_background;
    bool m_pointerOverBoard = false;
    bool m_running = false;
    bool m_paused = false;
    bool m_finished = false;
    bool m_inputLocked = false;
    KEL::G_PARTICLES m_finishParticles;
    KEL::G_PARTICLES m_followParticles;
    bool m_hasHintFly = false;
    int32_t m_deflection1 = 0;
    int32_t m_deflection2 = 0;
    float m_hintSpeed = 0.0f;
    KEL::G_ANIMATION m_hintAnimation;
    bool m_hintHomeKnown = false;
    KEL::KS_VECTOR3 m_hintHome;
    gcBonusFlights m_bonuses;
};
