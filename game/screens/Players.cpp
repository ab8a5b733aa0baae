/*
 * Keeps the list of profiles in step with the player manager and turns the buttons into adding,
 * deleting and selecting. Adding and deleting follow one path: the profiles change first, FillList
 * rebuilds the rows, a row is selected, UpdateButtons runs and the game is saved. That order
 * matters, because FillList drops the selection and UpdateButtons reads it. Names and
 * confirmations arrive later, through callbacks set on the dialog windows.
 */
#include "game/screens/Players.h"

#include "engine/gui/Buttons.h"
#include "engine/gui/LineBox.h"
#include "engine/gui/ListBox.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/app/PlayerManager.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ExtendedConfirm.h"
#include "game/screens/ScreenServices.h"

KCWindow_Editbox* gcOpenNameEntry(KCWindowManager& windows, gcGame* game, std::intptr_t user,
                                  KCWindow_Editbox::ResultFn result, uint32_t maxChars) {
    auto* box = dynamic_cast<KCWindow_Editbox*>(windows.Find(gcWindowName::PlayersEditBox));
    if (!box) return nullptr;
    windows.Open(gcWindowName::PlayersEditBox, KCShowMode::Animated);
    // The edit box clears both at every show: they are set after opening.
    box->onResult.Set(user, result);
    // The rule is bound to the game's own player manager, so names are checked against the
    // profiles as they are at the time of the check.
    if (game)
        box->validator.Bind<&KCPlayerManager::IsNameFree>(&game->Players());
    else
        box->validator.Set(0, [](std::intptr_t, const std::u16string&) { return false; });
    if (maxChars > 0 && box->lineBox) box->lineBox->maxChars = maxChars;
    return box;
}

bool gcCreateCurrentPlayer(gcGame* game, const std::u16string& name) {
    if (!game) return false;
    gcPlayer* player = game->AddPlayer(name);
    if (!player) return false;
    // Selected before the save, so that the new profile is already current when the game is
    // written.
    game->Players().SelectPlayer(player);
    game->SaveAll();
    return true;
}

void gcWindow_Players::OnGuiLoaded(const pugi::xml_node&) {
    // A missing widget or one of another type gives null, which the methods below test for before
    // each use.
    list = dynamic_cast<KEL::KC_GUI_LISTBOX*>(FindWidget(kList));
    newButton = dynamic_cast<KEL::KC_GUI_BUTTON5*>(FindWidget(kNew));
    deleteButton = dynamic_cast<KEL::KC_GUI_BUTTON5*>(FindWidget(kDelete));
}

void gcWindow_Players::OnShowStarted() {
    FillList();
    SelectCurrent();
    UpdateButtons();
    const std::u16string* selected = list ? list->GetSelectedText() : nullptr;
    // Copied as text, because the rows it came from are rebuilt whenever a profile is added or
    // deleted.
    shownSelection = selected ? *selected : std::u16string();
}

void gcWindow_Players::FillList() {
    if (!list) return;
    list->rows.clear();
    // The index referred to the old rows, so it is reset along with them; callers select a row
    // again afterwards.
    list->selection = -1;
    gcGame* game = Services().Game();
    if (!game) return;
    for (const std::u16string& name : game->Players().GetPlayerNames()) {
        // Names beyond the list's capacity are left out: with maxRows 10 and 12 profiles, the
        // first 10 appear.
        if (list->rows.size() >= list->maxRows) break;
        list->rows.push_back(name);
    }
}

// Falls back to the first row when no player is current, so a filled list does not stay without a
// selection for that reason.
void gcWindow_Players::SelectCurrent() {
    gcGame* game = Services().Game();
    if (!list || !game || list->rows.empty()) return;
    const KCPlayer* current = game->Players().currentPlayer;
    list->SelectText(current ? current->name : list->GetFirstText());
}

// Delete needs a selected row and New a free one. Without a list both conditions are false and
// both buttons are disabled.
void gcWindow_Players::UpdateButtons() {
    const bool selected = list && list->GetSelectedText();
    if (deleteButton) deleteButton->SetState(selected ? KEL::KC_GUI_BUTTON5::Normal : KEL::KC_GUI_BUTTON5::Disabled);
    const bool room = list && list->rows.size() < list->maxRows;
    if (newButton) newButton->SetState(room ? KEL::KC_GUI_BUTTON5::Normal : KEL::KC_GUI_BUTTON5::Disabled);
}

void gcWindow_Players::OnCommand(int32_t id) {
    switch (id) {
    case kNew: {
        // A full list takes no new name (the button shows it disabled).
        if (!list || !manager || list->rows.size() >= list->maxRows) return;
        // The pair holds this window as the user value and the function that calls OnCreate on it,
        // in the order gcOpenNameEntry passes them on.
        const auto entry = KCBindMember<KCWindow_Editbox::ResultFn, &gcWindow_Players::OnCreate>(this);
        gcOpenNameEntry(*manager, Services().Game(), entry.first, entry.second, kNameLength);
        break;
    }
    case kDelete: {
        if (!list || !list->GetSelectedText() || !manager) return;
        auto* confirm = dynamic_cast<gcWindow_ConfirmEx*>(manager->Find(gcWindowName::PlayersConfirmDel));
        if (!confirm) return;
        manager->Open(gcWindowName::PlayersConfirmDel, KCShowMode::Animated);
        confirm->onResult.Bind<&gcWindow_Players::OnDelete>(this);
        // The question shows the selected name, but OnDelete reads the selection again when the
        // answer comes.
        confirm->SetExtraText(*list->GetSelectedText());
        break;
    }
    case kClose: {
        // Hides first, so the screen closes even when no game or selection is there to act on.
        Hide(KCShowMode::Animated);
        gcGame* game = Services().Game();
        const std::u16string* selected = list ? list->GetSelectedText() : nullptr;
        if (!game || !selected) return;
        const KCPlayer* before = game->Players().currentPlayer;
        game->Players().SelectByName(*selected);
        // A new current player (or a deleted one replaced) is written at once,
        // so a crash before the next save does not bring the old one back.
        if (game->Players().currentPlayer != before || *selected != shownSelection) game->SaveAll();
        break;
    }
    default:
        break;
    }
}

// The title opens only after this window has fully hidden.
void gcWindow_Players::OnHidden() {
    if (manager) manager->Open(gcWindowName::Title, KCShowMode::Animated);
}

void gcWindow_Players::OnCreate(bool ok, const std::u16string& name) {
    gcGame* game = Services().Game();
    // A cancelled entry or a name the game refuses leaves list and save untouched. An added
    // profile is only selected here; it becomes current when the screen closes.
    if (!ok || !game || !game->AddPlayer(name)) return;
    FillList();
    if (list) list->SelectText(name);
    UpdateButtons();
    game->SaveAll();
}

void gcWindow_Players::OnDelete(bool yes) {
    gcGame* game = Services().Game();
    if (!yes || !game || !list) return;
    const std::u16string* selected = list->GetSelectedText();
    if (!selected) return;
    // Copied before the removal and the refill, so the name does not depend on a string held by
    // the list.
    const std::u16string name = *selected;
    if (!game->Players().RemovePlayer(name)) return;
    FillList();
    SelectCurrent();
    UpdateButtons();
    game->SaveAll();
}
