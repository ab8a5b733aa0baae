// The title screens over the game: a name asked for before play, the fade
// to the packs, the exit question, and the greeting with its profile link.
#include "tests/screens/menu_support.h"

#include <algorithm>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/LineBox.h"
#include "engine/windows/Dialogs.h"
#include "game/app/ProfileCheck.h"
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

// The greeting over the shipped title, with the game's fonts: for every
// kind of name the game takes (typed into the name box, or up to the
// profile's length from the players file, of any character), the drawn
// glyphs keep inside the window and clear of the title's board, the
// greeting's own words ("Hello, " and the "!") drawn whole. A name that fits
// is drawn whole; only a wider one is drawn smaller, and only one too wide
// for the smaller font is cut.
TEST_F(MenuTest, TheGreetingFitsBesideTheBoardForEveryNameTheGameTakes) {
    StartMenus();
    ASSERT_TRUE(game->Players().RemovePlayer(u"player"));
    Windows().Open(gcWindowName::Title);
    FramesUntilSettled(gcWindowName::Title);
    ClickWidget(gcWindowName::Title, gcWindow_Title::kPlay);
    auto* box = Window<KCWindow_Editbox>(gcWindowName::PlayersEditBox);
    ASSERT_NE(box, nullptr);
    FramesUntilSettled(gcWindowName::PlayersEditBox);
    // As many wide letters as the box takes.
    Type(std::u16string(kPlayerNameLength + 1, u'W'));
    const std::u16string typed = box->GetText();
    ASSERT_GE(typed.size(), 10u);
    ClickWidget(gcWindowName::PlayersEditBox, KCWindow_Editbox::kOk);
    ASSERT_NE(game->CurrentPlayer(), nullptr);
    FramesUntilGone(gcWindowName::FadeTransition);
    Windows().Open(gcWindowName::Title);
    FramesUntilSettled(gcWindowName::Title);

    auto* top = Window<gcWindow_TitleTop>(gcWindowName::TitleTop);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->bigStyle.font, nullptr);
    ASSERT_NE(top->mediumStyle.font, nullptr);
    EXPECT_GT(top->greetingWidth, 0.0f) << "the shipped settings give the greeting its width";
    // The widest character each font has, the box taking any of them.
    const auto widest = [](const KCBitmapFont& font) {
        uint32_t code = u'W', advance = 0;
        for (const auto& [c, glyph] : font.Glyphs())
            if (c < 0xD800 && glyph.xAdvance > static_cast<int>(advance)) code = c, advance = glyph.xAdvance;
        return static_cast<char16_t>(code);
    };
    std::u16string astral;  // characters of two units each, no font has them
    for (std::size_t i = 0; i < kPlayerNameLength; ++i) astral += u"\U0001F600";

    int x = 0, y = 0;
    ASSERT_TRUE(WidgetPlace(gcWindowName::TitleTop, gcWindow_TitleTop::kAnchor, x, y));
    KCWindow* title = Windows().Find(gcWindowName::Title);
    KEL::KC_GUI_OBJECT* board = title->FindWidget(22);
    ASSERT_NE(board, nullptr) << "the title's board picture";
    const float boardRight = board->transform->World().position.x + board->GetWidth() / 2.0f;
    constexpr float kCanvasWidth = 1024.0f;

    enum class Drawn { Big, Smaller, Cut };
    const auto check = [&](const std::u16string& name, Drawn drawn) {
        SCOPED_TRACE(WideToUtf8(name) + " in " + std::to_string(top->greetingWidth));
        game->CurrentPlayer()->name = name;
        top->Refresh();
        const gcWindow_TitleTop::Greeting shown = top->FittedGreeting();
        ASSERT_NE(shown.style.font, nullptr);
        EXPECT_EQ(shown.style.font, drawn == Drawn::Big ? top->bigStyle.font : top->mediumStyle.font);
        EXPECT_EQ(shown.style.color, top->bigStyle.color);
        const std::u16string whole = FormatWideString(255, top->greeting.c_str(), name);
        if (drawn == Drawn::Cut) {
            ASSERT_GT(shown.text.size(), 9u);
            EXPECT_NE(shown.text, whole);
            EXPECT_EQ(shown.text.substr(0, 7), u"Hello, ");
            EXPECT_EQ(shown.text.substr(shown.text.size() - 2), u"\u2026!");
            EXPECT_EQ(whole.compare(0, shown.text.size() - 2, shown.text, 0, shown.text.size() - 2), 0)
                << "the name's start, cut";
            const char16_t last = shown.text[shown.text.size() - 3];
            EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "half a character";
        } else {
            EXPECT_EQ(shown.text, whole);
        }
        // Where its glyphs land.
        KCBitmapFont& font = *shown.style.font;
        font.hotSpot = shown.style.hotSpot;
        const int quads = font.Layout(shown.text.data(), shown.text.size());
        ASSERT_GT(quads, 0);
        float left = 1e9f, right = -1e9f;
        for (std::size_t v = 0; v < 4 * static_cast<std::size_t>(quads); ++v) {
            left = std::min(left, static_cast<float>(x) + font.Vertices()[v].x);
            right = std::max(right, static_cast<float>(x) + font.Vertices()[v].x);
        }
        EXPECT_GT(left, boardRight) << "clear of the board";
        EXPECT_LT(right, kCanvasWidth) << "inside the window, the \"!\" too";
        EXPECT_LE(right - left, top->greetingWidth + 2.0f);
    };
    // The shipped room: the widest names of each font are drawn smaller, and
    // whole.
    check(u"Ann", Drawn::Big);
    check(u"100% P", Drawn::Big);
    check(typed, Drawn::Smaller);
    check(std::u16string(kPlayerNameLength, u'W'), Drawn::Smaller);
    check(std::u16string(kPlayerNameLength, widest(*top->bigStyle.font)), Drawn::Smaller);
    check(std::u16string(kPlayerNameLength, widest(*top->mediumStyle.font)), Drawn::Smaller);
    check(astral, Drawn::Big);
    // A narrower room: the smaller font is not enough, the name is cut.
    top->greetingWidth = 300.0f;
    check(u"Ann", Drawn::Big);
    check(std::u16string(kPlayerNameLength, u'W'), Drawn::Cut);
    top->greetingWidth = 200.0f;
    std::u16string mixed;  // the cut falls beside characters of two units
    for (std::size_t i = 0; i < kPlayerNameLength; ++i) mixed += i % 2 ? u"\U0001F600" : u"\u0429";
    check(mixed, Drawn::Cut);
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
