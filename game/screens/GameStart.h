#pragma once
// The level start screen ("GP_Start"): shown over the board when a level
// starts, it pauses the level, shows the level's number and a random tip,
// and its play button lets the level begin. Any hide resumes the level.
#include <cstdint>
#include <string>

#include "engine/core/Property.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcWindow_GameStart : public KCWindow, public gcScreen {
public:
    explicit gcWindow_GameStart(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kPlay = 1, kNumberLabel = 2, kTipLabel = 3 };

    // The number label's text as loaded, kept at the first show.
    std::u16string numberTemplate;
    // The tips: string-table keys under "0", "1", ...
    KCPropertyMap settings;

    // The tip drawn when the clock gives seed, among the tips "0" .. "n-1"
    // (every one can be drawn); -1 without tips. The draw comes from the
    // game generator, which the hint shares: it is seeded with seed and,
    // with more than one tip, left one step on.
    int32_t TipIndex(uint32_t seed) const;

protected:
    void OnSettings(const pugi::xml_node& node) override;
    void OnShowBegin() override;
    void OnHidden() override;
    void OnCommand(int32_t id) override;
};

// Formats a label text holding one integer conversion with the number
// (bounded, drawn literally beyond the conversion).
std::u16string gcFormatNumber(const std::u16string& format, uint32_t number);
// Hides the manager's shown window of that name (mode 0).
void gcHideShown(KCWindow& window);
