#pragma once
// The players screen ("Players"): the profile names, a new profile through
// the edit box "Players_EditBox", deleting the selected one after
// "Players_Confirm_Del", and on closing the selected profile becomes the
// current player. It also owns the name rule of every new profile.
#include <cstdint>
#include <string>

#include "engine/windows/Dialogs.h"
#include "game/app/ProfileCheck.h"
#include "game/screens/ScreenServices.h"

namespace KEL {
class KC_GUI_BUTTON5;
class KC_GUI_LISTBOX;
}  // namespace KEL

class KCPlayerManager;
class gcGame;

// Opens "Players_EditBox" with the result callback and the name rule (a
// name no profile of the game's has; without a game every name is refused);
// a maximum length above 0 replaces the file's for this show. Null when the
// window is missing or is no edit box.
KCWindow_Editbox* gcOpenNameEntry(KCWindowManager& windows, gcGame* game, std::intptr_t user,
                                  KCWindow_Editbox::ResultFn result, uint32_t maxChars = 0);

// Adds the profile to the game and makes it current, then saves: false
// (nothing done) for a duplicate name or without a game.
bool gcCreateCurrentPlayer(gcGame* game, const std::u16string& name);

class gcWindow_Players : public KCWindow, public gcScreen {
public:
    explicit gcWindow_Players(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kList = 4, kNew = 5, kDelete = 6, kClose = 8 };
    static constexpr uint32_t kNameLength = kPlayerNameLength;

    KEL::KC_GUI_LISTBOX* list = nullptr;
    KEL::KC_GUI_BUTTON5* newButton = nullptr;
    KEL::KC_GUI_BUTTON5* deleteButton = nullptr;

    // The selection as it was when the screen last showed.
    std::u16string shownSelection;

protected:
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnShowStarted() override;
    void OnHidden() override;
    void OnCommand(int32_t id) override;

private:
    void FillList();
    void SelectCurrent();
    void UpdateButtons();
    void OnCreate(bool ok, const std::u16string& name);
    void OnDelete(bool yes);
};
