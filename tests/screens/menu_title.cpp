// The title screens over the game: a name asked for before play, the fade
// to the packs, the exit question, and the greeting with its profile link.
#include "tests/screens/menu_support.h"

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/LineBox.h"
#include "engine/windows/Dialogs.h"
#include "game/screens/Title.h"

namespace {

using menutest::MenuTest;

TEST_F(MenuTest, PlayWithoutAProfileAsksForANameThenFadesToThePacks) {
    StartMenus();
    ASSERT_TRUE(game->Players().RemovePlayer(u"player"));
    ASSERT_EQ(game->CurrentPlayer(), nullptr);
    Windows().Open(gcWindowName::Title);
    FramesUntilSettled(gcWindowName::Title);
    EXPECT_TRUE(ShownSettled(gcWindowName::TitleTop));

    // A cancelled name leaves the title as it was.
    ClickWidget(gcWindowName::Title, gcWindow_Title::kPlay);
    auto* box = Window<KCWindow_Editbox>(gcWindowName::PlayersEditBox);
    ASSERT_NE(box, nullptr);
    FramesUntilSettled(gcWindowName::PlayersEditBox);
    EXPECT_EQ(box->okButton->state, KEL::KC_GUI_BUTTON5::Disabled);
    ClickWidget(gcWindowName::PlayersEditBox, KCWindow_Editbox::kCancel);
    FramesUntilGone(gcWindowName::PlayersEditBox);
    EXPECT_EQ(game->CurrentPlayer(), nullptr);
    EXPECT_TRUE(ShownSettled(gcWindowName::Title));
    EXPECT_FALSE(Shown(gcWindowName::Packs));

    ClickWidget(gcWindowName::Title, gcWindow_Title::kPlay);
    FramesUntilSettled(gcWindowName::PlayersEditBox);
    Type(u"Ann");
    EXPECT_EQ(box->GetText(), u"Ann");
    EXPECT_NE(box->okButton->state, KEL::KC_GUI_BUTTON5::Disabled);
    const int saves = game->SaveCount();
    ClickWidget(gcWindowName::PlayersEditBox, KCWindow_Editbox::kOk);
    ASSERT_NE(game->CurrentPlayer(), nullptr);
    EXPECT_EQ(game->CurrentPlayer()->name, u"Ann");
    EXPECT_GT(game->SaveCount(), saves);
    // The packs come only once the fade covers the screen.
    EXPECT_FALSE(Shown(gcWindowName::Packs));
    EXPECT_TRUE(Shown(gcWindowName::Title));
    FramesUntilSettled(gcWindowName::Packs);
    EXPECT_FALSE(Shown(gcWindowName::Title));
    EXPECT_FALSE(Shown(gcWindowName::TitleTop));
    FramesUntilGone(gcWindowName::FadeTransition);
}

TEST_F(MenuTest, OptionsWithAProfileOpenAtOnceAndADuplicateNameIsRefused) {
    StartMenus();
    Windows().Open(gcWindowName::Title);
    ClickWidget(gcWindowName::Title, gcWindow_Title::kOptions);
    FramesUntilSettled(gcWindowName::Options);
    EXPECT_FALSE(Shown(gcWindowName::PlayersEditBox));
    Windows().Find(gcWindowName::Options)->Hide(KCShowMode::Immediate);
    Frames(2);

    // Without a profile: the name "player" is taken once it exists again.
    ASSERT_TRUE(game->Players().RemovePlayer(u"player"));
    game->AddPlayer(u"other");
    game->Players().currentPlayer = nullptr;
    ClickWidget(gcWindowName::Title, gcWindow_Title::kOptions);
    FramesUntilSettled(gcWindowName::PlayersEditBox);
    auto* box = Window<KCWindow_Editbox>(gcWindowName::PlayersEditBox);
    Type(u"other");
    EXPECT_EQ(box->okButton->state, KEL::KC_GUI_BUTTON5::Disabled);
    ClickWidget(gcWindowName::PlayersEditBox, KCWindow_Editbox::kOk);
    EXPECT_EQ(game->CurrentPlayer(), nullptr);
    Type(u"2");
    ClickWidget(gcWindowName::PlayersEditBox, KCWindow_Editbox::kOk);
    ASSERT_NE(game->CurrentPlayer(), nullptr);
    EXPECT_EQ(game->CurrentPlayer()->name, u"other2");
    FramesUntilSettled(gcWindowName::Options);
}

TEST_F(MenuTest, ExitAsksAndOnlyYesEndsTheLoop) {
    StartMenus();
    ASSERT_NE(g_pAppSettings, nullptr);
    g_pAppSettings->running = true;
    Windows().Open(gcWindowName::Title);
    ClickWidget(gcWindowName::Title, gcWindow_Title::kExit);
    ClickWidget(gcWindowName::ConfirmExit, KCWindow_Confirm::kNo);
    FramesUntilGone(gcWindowName::ConfirmExit);
    EXPECT_TRUE(g_pAppSettings->running);
    ClickWidget(gcWindowName::Title, gcWindow_Title::kExit);
    ClickWidget(gcWindowName::ConfirmExit, KCWindow_Confirm::kYes);
    EXPECT_FALSE(g_pAppSettings->running);
}

TEST_F(MenuTest, TitleTopGreetsThePlayerAndItsLinkTakesOnlyTheLeftButton) {
    StartMenus();
    game->CurrentPlayer()->name = u"100% P";
    EnterFrames();
    auto* top = Window<gcWindow_TitleTop>(gcWindowName::TitleTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->greeting, u"Hello, %s!");
    EXPECT_EQ(top->playerName, u"100% P");
    // The name is the template's argument: its "%" stays a percent sign.
    EXPECT_EQ(FormatWideString(255, top->greeting.c_str(), top->playerName), u"Hello, 100% P!");
    EXPECT_EQ(top->linkText, u"Not you? Change profile");
    ASSERT_NE(top->bigStyle.font, nullptr);
    ASSERT_NE(top->mediumStyle.font, nullptr);
    EXPECT_GT(top->halfWidth, 0.0f);
    Windows().Open(gcWindowName::Title);
    FramesUntilSettled(gcWindowName::TitleTop);
    FramesUntilSettled(gcWindowName::Title);

    // The link lies one big line below the greeting's place.
    int x = 0, y = 0;
    ASSERT_TRUE(WidgetPlace(gcWindowName::TitleTop, gcWindow_TitleTop::kAnchor, x, y));
    const int linkY = y + static_cast<int>(top->bigStyle.font->lineHeight);
    MoveTo(x, linkY);
    EXPECT_TRUE(top->LinkLit());
    EXPECT_EQ(top->linkColor, top->highlightColor);
    MoveTo(x, y - 60);
    EXPECT_FALSE(top->LinkLit());
    EXPECT_EQ(top->linkColor, top->normalColor);

    ClickAt(x, linkY, 4);
    Frames(5);
    EXPECT_FALSE(Shown(gcWindowName::Players));
    ClickAt(x, linkY, 1);
    FramesUntilSettled(gcWindowName::Players);

    // A modal window above turns a lit link back to normal.
    Windows().Find(gcWindowName::Players)->Hide(KCShowMode::Immediate);
    Frames(3);
    FramesUntilSettled(gcWindowName::Title);
    MoveTo(x, linkY);
    ASSERT_TRUE(top->LinkLit());
    Windows().Open(gcWindowName::ConfirmExit);
    Frames(1);
    EXPECT_FALSE(top->LinkLit());
    EXPECT_EQ(top->linkColor, top->normalColor);
}

TEST_F(MenuTest, TitleTopWithoutAPlayerGreetsPlainly) {
    StartMenus();
    ASSERT_TRUE(game->Players().RemovePlayer(u"player"));
    EnterFrames();
    auto* top = Window<gcWindow_TitleTop>(gcWindowName::TitleTop);
    EXPECT_EQ(top->greeting, u"Hello!");
    EXPECT_TRUE(top->playerName.empty());
}

}  // namespace
