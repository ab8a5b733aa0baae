// The players screen over the game: the list of profiles, a new one through
// the name box (15 characters, a free name, letter case counts), deleting
// after the question naming the profile, and closing with a new selection.
#include "tests/screens/menu_support.h"

#include "engine/gui/Buttons.h"
#include "engine/gui/LineBox.h"
#include "engine/gui/ListBox.h"
#include "engine/windows/Dialogs.h"
#include "game/screens/ExtendedConfirm.h"
#include "game/screens/Players.h"

namespace {

using menutest::MenuTest;
using KEL::KC_GUI_BUTTON5;

// Works the players screen through its buttons and checks the visible rows, the button states, the
// game's current player and the save count against each other. Selecting a row and being the
// current player are separate: creating or deleting moves the selection, while closing the screen
// makes the selected profile current. Profiles added or removed directly on the game bypass the
// screen, so the tests open it afterwards to see them in the list.
class PlayersTest : public MenuTest {
protected:
    gcWindow_Players* OpenPlayers() {
        Windows().Open(gcWindowName::Players);
        FramesUntilSettled(gcWindowName::Players);
        return Window<gcWindow_Players>(gcWindowName::Players);
    }
    void SelectRow(gcWindow_Players& screen, const std::u16string& name) { screen.list->SelectText(name); }
};

TEST_F(PlayersTest, CreatesDeletesAndSwitchesProfiles) {
    StartMenus();
    gcWindow_Players* screen = OpenPlayers();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->list, nullptr);
    EXPECT_EQ(screen->list->rows, std::vector<std::u16string>{u"player"});
    ASSERT_NE(screen->list->GetSelectedText(), nullptr);
    EXPECT_EQ(screen->deleteButton->state, KC_GUI_BUTTON5::Normal);
    EXPECT_EQ(screen->newButton->state, KC_GUI_BUTTON5::Normal);

    // A new name that differs only in case; the 16th character is not taken.
    ClickWidget(gcWindowName::Players, gcWindow_Players::kNew);
    FramesUntilSettled(gcWindowName::PlayersEditBox);
    auto* box = Window<KCWindow_Editbox>(gcWindowName::PlayersEditBox);
    EXPECT_EQ(box->lineBox->maxChars, 15u);
    Type(u"player");
    // The typed name equals the existing profile's exactly, so it is taken and OK is off.
    EXPECT_EQ(box->okButton->state, KC_GUI_BUTTON5::Disabled);
    // Empties the line first, so the next typing starts a new name instead of continuing "player".
    box->lineBox->SetText(u"");
    // Seventeen characters are typed; the limit of 15 keeps "Player" and the nine letters up to
    // "i", and drops "jk".
    Type(u"PlayerAbcdefghijk");
    EXPECT_EQ(box->GetText(), u"PlayerAbcdefghi");
    EXPECT_NE(box->okButton->state, KC_GUI_BUTTON5::Disabled);
    int saves = game->SaveCount();
    ClickWidget(gcWindowName::PlayersEditBox, KCWindow_Editbox::kOk);
    EXPECT_GT(game->SaveCount(), saves);
    FramesUntilGone(gcWindowName::PlayersEditBox);
    // The same screen pointer is read without reopening, so the list must refresh itself when the
    // name box is accepted.
    EXPECT_EQ(screen->list->rows, (std::vector<std::u16string>{u"player", u"PlayerAbcdefghi"}));
    ASSERT_NE(screen->list->GetSelectedText(), nullptr);
    EXPECT_EQ(*screen->list->GetSelectedText(), u"PlayerAbcdefghi");
    // Creating a profile selects its row but does not switch to it; the old profile stays current
    // until the screen closes.
    EXPECT_EQ(game->CurrentPlayer()->name, u"player");

    // Delete asks with the profile's name; no keeps it, yes removes it.
    ClickWidget(gcWindowName::Players, gcWindow_Players::kDelete);
    auto* confirm = Window<gcWindow_ConfirmEx>(gcWindowName::PlayersConfirmDel);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->extraText, u"PlayerAbcdefghi");
    EXPECT_NE(confirm->font, nullptr);
    ClickWidget(gcWindowName::PlayersConfirmDel, KCWindow_Confirm::kNo);
    FramesUntilGone(gcWindowName::PlayersConfirmDel);
    EXPECT_EQ(screen->list->rows.size(), 2u);
    ClickWidget(gcWindowName::Players, gcWindow_Players::kDelete);
    // Read again after the question has been asked, so only a save made by the yes answer counts.
    saves = game->SaveCount();
    ClickWidget(gcWindowName::PlayersConfirmDel, KCWindow_Confirm::kYes);
    EXPECT_EQ(screen->list->rows, std::vector<std::u16string>{u"player"});
    // The selected row was the one deleted, so the selection has to move to the row that is left.
    EXPECT_EQ(*screen->list->GetSelectedText(), u"player");
    EXPECT_GT(game->SaveCount(), saves);
    FramesUntilGone(gcWindowName::PlayersConfirmDel);

    // Closing with another profile selected makes it current and saves it.
    ASSERT_NE(game->AddPlayer(u"Bob"), nullptr);
    // Bob was added behind the screen's back. Hiding it at once and opening it again gives a list
    // with his row, which SelectRow needs.
    Windows().Find(gcWindowName::Players)->Hide(KCShowMode::Immediate);
    Frames(2);
    screen = OpenPlayers();
    SelectRow(*screen, u"Bob");
    saves = game->SaveCount();
    ClickWidget(gcWindowName::Players, gcWindow_Players::kClose);
    EXPECT_EQ(game->CurrentPlayer()->name, u"Bob");
    EXPECT_GT(game->SaveCount(), saves);
    // The title comes back once the screen has gone.
    FramesUntilGone(gcWindowName::Players);
    FramesUntilSettled(gcWindowName::Title);
    // Reads the file itself, since the save count alone would not show that the name was written.
    const std::string saved = playertest::Slurp(PlayersFile());
    EXPECT_NE(saved.find("Bob"), std::string::npos);
}

TEST_F(PlayersTest, AFullListRefusesNewNamesAndAnEmptyOneSelectsNobody) {
    StartMenus();
    // Five names join the "player" profile already there, which makes the six rows at which the
    // new button goes off.
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) ASSERT_NE(game->AddPlayer(name), nullptr);
    gcWindow_Players* screen = OpenPlayers();
    EXPECT_EQ(screen->list->rows.size(), 6u);
    EXPECT_EQ(screen->newButton->state, KC_GUI_BUTTON5::Disabled);
    ClickWidget(gcWindowName::Players, gcWindow_Players::kNew);
    // Gives a wrongly opened name box a few frames to appear before its absence is checked.
    Frames(3);
    EXPECT_FALSE(Shown(gcWindowName::PlayersEditBox));
    Windows().Find(gcWindowName::Players)->Hide(KCShowMode::Immediate);
    Frames(2);

    // Removes every profile, the current one included, while the screen is hidden.
    for (const char16_t* name : {u"player", u"a", u"b", u"c", u"d", u"e"}) game->Players().RemovePlayer(name);
    screen = OpenPlayers();
    EXPECT_TRUE(screen->list->rows.empty());
    EXPECT_EQ(screen->deleteButton->state, KC_GUI_BUTTON5::Disabled);
    ClickWidget(gcWindowName::Players, gcWindow_Players::kClose);
    // With no row to select, closing leaves the game without a current player, and the title must
    // still come back.
    EXPECT_EQ(game->CurrentPlayer(), nullptr);
    FramesUntilSettled(gcWindowName::Title);
}

}  // namespace
