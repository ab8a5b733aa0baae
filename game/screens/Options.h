#pragma once
// The options screen ("Options"): the current player's sound and music
// volumes and own-cursor switch, and the full-screen setting. Each change is
// applied at once through the event bus; OK saves, cancel puts back the
// values the screen opened with and applies them again.
#include <cstdint>
#include <memory>

#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcPlayer;

class gcWindow_Options : public KCWindow, public gcScreen {
public:
    enum Control : int32_t {
        kOk = 3,
        kCancel = 4,
        kHelp = 5,
        kCredits = 6,
        kFullscreen = 7,
        kCursor = 8,
        kSounds = 9,
        kMusic = 10,
        kFullscreenCaption = 11,
    };

    gcPlayer* player = nullptr;            // the current player at the show
    std::unique_ptr<gcPlayer> savedPlayer;  // its values then, for cancel
    bool savedFullscreen = false;

    explicit gcWindow_Options(const gcScreenServices& services);
    ~gcWindow_Options() override;

    KEL::KCGuiEvent* OnPointerMove() override;

protected:
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnShowBegin() override;
    void OnCommand(int32_t id) override;

private:
    void Restore();
    void Post(int32_t event) const;
    float SliderValue(int32_t id) const;
    bool Checked(int32_t id) const;
    void OnCreditsClick(int32_t id);
};
