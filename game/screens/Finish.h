#pragma once
// The finish screen of a won level ("GP_Finish", "Tutorial_Finish"): the
// level's time, errors, hints used and money, the best time, the level
// number and the player's money; the picture of the stars earned, with the
// stars popping in one after another; next level, restart and back.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Property.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

struct gcFinishResult;

class gcWindow_GameFinish : public KCWindow, public gcScreen {
public:
    explicit gcWindow_GameFinish(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kNext = 1, kRestart = 2, kBack = 3 };
    enum Label : int32_t {
        kTime = 4,
        kHintsUsed = 5,
        kErrors = 6,
        kMoney = 7,
        kBestTime = 8,
        kNumber = 9,
        kPlayerMoney = 10,
    };

    std::u16string numberTemplate;
    const gcFinishResult* results = nullptr;  // the game's, not owned
    KCPropertyMap settings;
    // The three popping stars, or none when the file lacks one of them.
    std::vector<KEL::KC_GUI_OBJECT*> stars;

    // Fills the labels and the star picture from the results.
    void SetResult(const gcFinishResult* result);
    // The game's latest results (it refreshes this window when it sets them).
    void Refresh() override;
    int32_t StarsEarned() const;

protected:
    void OnSettings(const pugi::xml_node& node) override;
    void OnShowBegin() override;
    void OnShown() override;
    void OnCommand(int32_t id) override;

private:
    void Next();
    void FillMoney();
    void OnRestartAnswer(int32_t answer);
    void OnHealthAnswer(int32_t answer);
    void ListsBehindFade();
    void LevelsBehindFade();
};
