// The list screens with the game's own window files: help tabs and the way
// into the tutorial, the pack list (tiles, a click on each kind of pack,
// buying with money), the level list (tiles, lives, the level start behind
// the fade, a refresh before the first show) and the trophy list and pop-up.
#include <gtest/gtest.h>

#include "engine/core/TextUtils.h"
#include "engine/gui/Image.h"
#include "engine/gui/Label.h"
#include "engine/windows/Dialogs.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/Help.h"
#include "game/screens/Levels.h"
#include "game/screens/Packs.h"
#include "game/screens/Trophy.h"
#include "tests/screens/lists_support.h"

namespace {

using liststest::ListsTest;

// A null widget and one that is no WLABEL both give the marker text, so a comparison fails with a
// readable message instead of a crash. The reference is to the label's own text and follows later
// changes.
const std::u16string& LabelText(KEL::KC_GUI_OBJECT* widget) {
    static const std::u16string none = u"<no label>";
    auto* label = dynamic_cast<KEL::KC_GUI_WLABEL*>(widget);
    return label ? label->text : none;
}

// Reads the widget's own flag, not those of its parents. An item without a gui or without that id
// counts as not visible, so a check for false also passes when the widget is missing.
bool Visible(KCPagesItem& item, int32_t id) {
    KEL::KC_GUI_OBJECT* w = item.gui ? item.gui->root->FindById(id) : nullptr;
    return w && w->visible;
}

// ---- help -------------------------------------------------------------------

// The one "fade, then act" every screen change goes through.
struct FadeWork {
    int runs = 0;
    void Run() { ++runs; }
};

TEST_F(ListsTest, FadeRunsTheWorkOnceCoveredAndHidesAsAsked) {
    FadeWork work;
    // The closure holds the address of work, so work has to live as long as the closure may run.
    const Closure<> run = KEL::BindClosure<&FadeWork::Run>(&work);
    // Without the fade window: at once.
    host.fade->Run(run);
    EXPECT_EQ(work.runs, 1);

    // From here on a fade window exists, so Run may no longer call the work directly: the count
    // stays 1 after the call and reaches 2 while RunUntil waits.
    KCWindow* fade = Simple(gcWindowName::FadeTransition, "_modal=\"1\" layer=\"100\"");
    host.fade->Run(run);
    EXPECT_EQ(work.runs, 1);
    ASSERT_TRUE(RunUntil([&] { return work.runs == 2; }));
    // The handler is cleared after its run; left in place, it would run the work again at the
    // window's next show.
    EXPECT_FALSE(fade->onShown);
    EXPECT_TRUE(Gone(gcWindowName::FadeTransition));

    // The work hides the fade itself: it stays up, and a second request
    // while it covers the screen runs at once (no second show would report).
    host.fade->Run(run, gcFadeEnd::ByWork);
    ASSERT_TRUE(Settled(gcWindowName::FadeTransition));
    // One run more, for the third request, while the fade window is still up because ByWork leaves
    // the hiding to the work.
    EXPECT_EQ(work.runs, 3);
    host.fade->Run(run, gcFadeEnd::ByWork);
    EXPECT_EQ(work.runs, 4);
    fade->Hide(KCShowMode::Animated);
    ASSERT_TRUE(Gone(gcWindowName::FadeTransition));
    // Shown again for another reason: nothing runs twice.
    manager->Open(gcWindowName::FadeTransition);
    ASSERT_TRUE(Settled(gcWindowName::FadeTransition));
    EXPECT_EQ(work.runs, 4);
}

// Loads the four help windows from the game's files. Options is a plain window, enough to see that
// closing the help leads back to it.
class HelpScreens : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        for (const char* f : {"window_help.xml", "window_help_solving.xml", "window_help_gameplay.xml", "window_help_tips.xml"})
            ASSERT_NE(Load<gcWindow_HelpEx>(f), nullptr);
        Simple(gcWindowName::Options);
    }
};

TEST_F(HelpScreens, TabsSwitchWindowsAndCloseGoesBackToTheOptions) {
    auto* hub = dynamic_cast<gcWindow_HelpEx*>(manager->Find(gcWindowName::Help));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->pages.ItemCount(), 1u);
    // The text of widget 10 on the page shows that the page's content was read along with the
    // window, before any show.
    EXPECT_EQ(LabelText(hub->pages.ItemAt(0)->gui->root->FindById(10)), u"Every puzzle hides a picture in its grid.");
    manager->Open(gcWindowName::Help);
    ASSERT_TRUE(Settled(gcWindowName::Help));
    // The steps form one chain: the window a step opens is the one the next step clicks in, so
    // their order can't be changed freely. Ids 4 to 7 lead to the hub, solving, gameplay and tips
    // windows, and 3 closes to the options.
    struct Step {
        const char* from;
        int32_t id;
        const char* to;
    } steps[] = {
        {gcWindowName::Help, 6, gcWindowName::HelpGameplay},
        {gcWindowName::HelpGameplay, 7, gcWindowName::HelpTipsTricks},
        {gcWindowName::HelpTipsTricks, 5, gcWindowName::HelpSolving},
        {gcWindowName::HelpSolving, 4, gcWindowName::Help},
        {gcWindowName::Help, 3, gcWindowName::Options},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(ClickWidget(s.from, s.id)) << s.from << " " << s.id;
        EXPECT_TRUE(Gone(s.from)) << s.from;
        EXPECT_TRUE(Settled(s.to)) << s.to;
    }
    // Changing tabs and closing are a matter between windows; the host is asked for nothing.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(HelpScreens, APageOfSolvingLeadsIntoTheTutorialOnlyThere) {
    Simple(gcWindowName::Title);
    manager->Open(gcWindowName::Title);
    // A page click on another help window does nothing.
    auto* gameplay = dynamic_cast<gcWindow_HelpEx*>(manager->Find(gcWindowName::HelpGameplay));
    // The handler is called directly, so the page's window need not be open for this check.
    gameplay->OnItemClicked(gameplay->pages.ItemAt(0));
    EXPECT_EQ(manager->FindShown(gcWindowName::FadeTransition), nullptr);
    EXPECT_FALSE(Called("tutorials"));

    // Without the fade window the tutorial starts at once.
    manager->Open(gcWindowName::HelpSolving);
    ASSERT_TRUE(Settled(gcWindowName::HelpSolving));
    auto* solving = dynamic_cast<gcWindow_HelpEx*>(manager->Find(gcWindowName::HelpSolving));
    solving->OnItemClicked(solving->pages.ItemAt(0));
    // Checked right after the handler returns, with no frames run in between: without a fade there
    // is nothing to wait for.
    EXPECT_TRUE(Called("tutorials"));
    EXPECT_TRUE(Gone(gcWindowName::HelpSolving));
    // The title was open underneath, and it has to go too when the tutorial starts.
    EXPECT_EQ(manager->FindShown(gcWindowName::Title), nullptr);

    // With it, the tutorial waits for the fade to cover the screen, once.
    host.calls.clear();
    Simple(gcWindowName::FadeTransition, "_modal=\"1\" layer=\"100\"");
    manager->Open(gcWindowName::HelpSolving);
    ASSERT_TRUE(Settled(gcWindowName::HelpSolving));
    // A click on the page as the player makes it (the page's first line).
    int x = 0, y = 0;
    // WidgetPoint fills x and y with a point for the line's widget, and the click goes 200 to the
    // right of it. This takes the whole path from the mouse to the page, unlike the direct call
    // above.
    WidgetPoint(solving->pages.ItemAt(0)->gui->root->FindById(10), x, y);
    Click(x + 200, y);
    // The calls were cleared before this second round, so a "tutorials" entry from the first can't
    // hide an early start here.
    EXPECT_FALSE(Called("tutorials"));
    EXPECT_NE(manager->FindShown(gcWindowName::FadeTransition), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Called("tutorials"); }));
    EXPECT_TRUE(Gone(gcWindowName::FadeTransition));
    // An empty handler means that a later fade for another screen change won't start the tutorial
    // again.
    EXPECT_FALSE(manager->Find(gcWindowName::FadeTransition)->onShown);
}

// Two windows built from inline XML: a plain help window, and an extended one whose close and back
// settings share an id.
TEST_F(HelpScreens, PlainHelpClosesOnTwoAndTheFirstMatchingTabWins) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<window _type="GG_WINDOW_HELP" _name="Plain" _typeOpen="SH_MOMENTAL" _typeClose="SH_MOMENTAL">
        <GUI><BUTTON5 ID="2" TEXTURE="button.png"/></GUI><pages file="lists_help_pages.xml" gui="30"/></window>)"));
    auto* plain = dynamic_cast<gcWindow_Help*>(manager->CreateFromDocument(doc, "plain.xml"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->pages.ItemCount(), 1u);
    manager->Open("Plain");
    ASSERT_TRUE(Settled("Plain"));
    // This window has no settings block, so button 2 closes it without being named in a
    // "gui_close" setting.
    ASSERT_TRUE(ClickWidget("Plain", 2));
    EXPECT_TRUE(Gone("Plain"));

    // "gui_close" and "gui_back" on one id: the close is tested first.
    ASSERT_TRUE(doc.load_string(R"(<window _type="TWindow_HelpEx" _name="Twice" _typeOpen="SH_MOMENTAL" _typeClose="SH_MOMENTAL">
        <GUI><BUTTON5 ID="3" TEXTURE="button.png"/></GUI>
        <settings><param key="gui_close" value="3"/><param key="gui_back" value="3"/></settings></window>)"));
    ASSERT_NE(manager->CreateFromDocument(doc, "twice.xml"), nullptr);
    manager->Open("Twice");
    ASSERT_TRUE(Settled("Twice"));
    ASSERT_TRUE(ClickWidget("Twice", 3));
    // Closing leads to the options, while going back would have shown the hub; the two checks
    // together tell which of the two ran.
    EXPECT_TRUE(Settled(gcWindowName::Options));
    EXPECT_EQ(manager->FindShown(gcWindowName::Help), nullptr);
}

// ---- packs ------------------------------------------------------------------

class PackScreens : public ListsTest {
protected:
    // The packs are added before the window files are loaded, because the lists have their tiles
    // right after loading. The order fixes the indexes used below: 0 and 1 open, 2 closed, 3
    // locked at a price of 150, 4 the tutorial pack.
    void SetUp() override {
        ListsTest::SetUp();
        if (HasFatalFailure()) return;
        auto& c = host.catalogue;
        c.AddPack("first", 0, true, false, 0, 10).stars = 12;
        c.AddPack("second", 0, true, false, 0, 3);
        c.AddPack("closed", 0, false, false, 0, 3);
        c.AddPack("locked", 0, false, true, 150, 3);
        c.AddPack("training", 1, true, false, 0, 2);
        for (const char* f : {"window_packs.xml", "window_pack_title.xml", "window_tutorial.xml", "window_tutorial_title.xml",
                              "window_confirm_pack_buy.xml", "window_confirm_pack_no_money.xml", "window_confirm_pack_closed.xml"})
            ASSERT_NE(Load(f), nullptr) << f;
        packs = dynamic_cast<gcWindow_Pack*>(manager->Find(gcWindowName::Packs));
        ASSERT_NE(packs, nullptr);
    }
    // Gives an answer straight to the question's handler, without a click on a button. The handler
    // is copied and the stored one reset before the call, so it can't be run twice and may set a
    // new one while it runs.
    void Answer(const std::string& name, int32_t answer) {
        auto* confirm = dynamic_cast<KCWindow_Confirm*>(manager->Find(name));
        ASSERT_NE(confirm, nullptr);
        ASSERT_TRUE(confirm->onAnswer);
        auto handler = confirm->onAnswer;
        confirm->onAnswer.Reset();
        handler.function(handler.user, answer);
    }
    // The index is the pack's place in the catalogue, not in a window's list; the tutorial pack is
    // 4 here though it is item 0 of its own screen.
    KCPagesItem& Tile(int i) { return *host.catalogue.packs[i].tile; }
    gcWindow_Pack* packs = nullptr;
};

TEST_F(PackScreens, TilesShowScoresRequirementsAndTheMarker) {
    EXPECT_EQ(packs->pages.ItemCount(), 4u);  // the tutorial pack is not here
    manager->Open(gcWindowName::Packs);
    ASSERT_TRUE(Settled(gcWindowName::Packs));
    EXPECT_NE(manager->FindShown(gcWindowName::PackTitle), nullptr);
    // The pack has 12 stars out of three for each of its 10 levels: 10 * 3 = 30.
    EXPECT_EQ(LabelText(Tile(0).gui->root->FindById(4)), u"12/30");
    EXPECT_EQ(LabelText(Tile(2).gui->root->FindById(5)), u"25% of 30");  // data text, "%" and all
    // Widget 1 is for an open pack and 2 for one that isn't, so a locked pack looks closed as
    // well. The marker, widget 3, goes to the last open pack before the first closed one: open,
    // open, closed, closed puts it at index 1.
    const bool open[] = {true, true, false, false};
    const bool marker[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Visible(Tile(i), 1), open[i]) << i;
        EXPECT_EQ(Visible(Tile(i), 2), !open[i]) << i;
        EXPECT_EQ(Visible(Tile(i), 3), marker[i]) << i;
    }
    // All open: no marker; the first closed: no marker either.
    for (int i = 0; i < 4; ++i) Tile(i).properties.SetBool("is_open", true);
    // The test writes the properties directly, so the tiles have to be refreshed before their
    // widgets are checked.
    packs->Refresh();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Visible(Tile(i), 3)) << i;
    // Now 0 is closed and 1 to 3 are open. No open pack comes before the first closed one, so none
    // is marked even though three are open.
    Tile(0).properties.SetBool("is_open", false);
    packs->Refresh();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Visible(Tile(i), 3)) << i;
}

TEST_F(PackScreens, OpenClosedAndLockedPacksAnswerAClickEachTheirWay) {
    manager->Open(gcWindowName::Packs);
    ASSERT_TRUE(Settled(gcWindowName::Packs));
    // A closed pack is answered with a question window alone: the host records no call.
    packs->OnItemClicked(&Tile(2));
    EXPECT_TRUE(Settled(gcWindowName::ConfirmPackIsClose));
    EXPECT_TRUE(host.calls.empty());

    packs->OnItemClicked(&Tile(3));
    ASSERT_TRUE(Settled(gcWindowName::ConfirmPackBuy));
    auto* buy = dynamic_cast<KCWindow_Confirm*>(manager->Find(gcWindowName::ConfirmPackBuy));
    // The price in the message comes from the pack's "price" property, 150 in SetUp.
    EXPECT_EQ(LabelText(buy->messageLabel), u"Open this pack for 150 coins?");
    // Cancel asks for the offer wall (none is registered) and changes nothing.
    Answer(gcWindowName::ConfirmPackBuy, KCWindow_Confirm::kAnswerCancel);
    EXPECT_TRUE(Called("offerwall:8"));
    EXPECT_TRUE(Tile(3).properties.GetBool("is_lock"));

    // An open pack closes the list together with its title window, makes itself current by name,
    // and then asks the host for the levels.
    packs->OnItemClicked(&Tile(1));
    EXPECT_TRUE(Gone(gcWindowName::Packs));
    EXPECT_TRUE(Gone(gcWindowName::PackTitle));
    EXPECT_TRUE(Called("levels:0"));
    // SetCurrentPack turned the name "second" into its index, 1.
    EXPECT_EQ(host.catalogue.current, 1);
}

TEST_F(PackScreens, BuyingWithMoneyOpensThePackAndItsFirstLevelOnlyWhenTheMoneyIsThere) {
    manager->Open(gcWindowName::Packs);
    ASSERT_TRUE(Settled(gcWindowName::Packs));
    // The failing case has to come first, since a bought pack is no longer locked and a click on
    // it would not ask again. With 149 the price of 150 is not met and the money stays; with 150
    // it is met exactly and 150 - 150 = 0 is left.
    struct Case {
        int32_t money;
        bool bought;
        int32_t left;
    } cases[] = {{149, false, 149}, {150, true, 0}};
    // AddPack opens the first level of a new pack, so it is closed here; otherwise the check that
    // buying opens it would pass without the purchase doing anything.
    host.catalogue.Level(3, 0).SetBool("is_open", false);
    for (const Case& c : cases) {
        // Cleared in each turn, so that "save" can come from this case alone.
        host.calls.clear();
        host.player.statistic.SetInt("money", c.money);
        packs->OnItemClicked(&Tile(3));
        ASSERT_TRUE(Settled(gcWindowName::ConfirmPackBuy));
        ASSERT_TRUE(ClickWidget(gcWindowName::ConfirmPackBuy, KCWindow_Confirm::kYes));
        ASSERT_TRUE(Gone(gcWindowName::ConfirmPackBuy));
        EXPECT_EQ(host.player.statistic.GetInt("money"), c.left);
        EXPECT_EQ(Tile(3).properties.GetBool("is_open"), c.bought);
        EXPECT_EQ(Tile(3).properties.GetBool("is_lock"), !c.bought);
        EXPECT_EQ(host.catalogue.Level(3, 0).GetBool("is_open"), c.bought);
        EXPECT_EQ(Called("save"), c.bought);
        // Shown at once as open.
        EXPECT_EQ(Visible(Tile(3), 1), c.bought);
        // Too little money brings a second question. It is closed here so that the next turn
        // starts from the pack list again.
        if (!c.bought) {
            ASSERT_TRUE(Settled(gcWindowName::ConfirmPackBuyDontHaveMoney));
            ASSERT_TRUE(ClickWidget(gcWindowName::ConfirmPackBuyDontHaveMoney, KCWindow_Confirm::kYes));
            ASSERT_TRUE(Gone(gcWindowName::ConfirmPackBuyDontHaveMoney));
        }
    }
    EXPECT_EQ(manager->FindShown(gcWindowName::ConfirmPackBuyDontHaveMoney), nullptr);
    // No player: nothing happens.
    Tile(3).properties.SetBool("is_lock", true);
    // The pack was locked again just above, so the click asks once more. The "yes" then finds no
    // player to take money from, and not even a save may be recorded.
    host.hasPlayer = false;
    host.calls.clear();
    packs->OnItemClicked(&Tile(3));
    Answer(gcWindowName::ConfirmPackBuy, KCWindow_Confirm::kAnswerYes);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PackScreens, TutorialListLeadsStraightToItsLevels) {
    auto* tutorial = dynamic_cast<gcWindow_PackTutorial*>(manager->Find(gcWindowName::Tutorial));
    ASSERT_NE(tutorial, nullptr);
    // The window takes the packs of group 1, so the four regular ones are left out.
    ASSERT_EQ(tutorial->pages.ItemCount(), 1u);
    manager->Open(gcWindowName::Tutorial);
    ASSERT_TRUE(Settled(gcWindowName::Tutorial));
    EXPECT_NE(manager->FindShown(gcWindowName::TutorialTitle), nullptr);
    // No question comes between the click and the levels, because "training" is open and not
    // locked.
    tutorial->OnItemClicked(tutorial->pages.ItemAt(0));
    EXPECT_TRUE(Gone(gcWindowName::Tutorial));
    EXPECT_TRUE(Gone(gcWindowName::TutorialTitle));
    // The training pack was added fifth, so its catalogue index is 4 although it is the first tile
    // in this window.
    EXPECT_EQ(host.catalogue.current, 4);
    EXPECT_TRUE(Called("levels:0"));
}

// ---- levels -----------------------------------------------------------------

class LevelScreen : public ListsTest {
protected:
    // Pack 0 is a regular one with three levels and pack 1 a tutorial one with two; the difference
    // in group decides whether lives count. The shop is a plain window for the lives question to
    // lead to.
    void SetUp() override {
        ListsTest::SetUp();
        if (HasFatalFailure()) return;
        host.catalogue.AddPack("first", 0, true, false, 0, 3);
        host.catalogue.AddPack("training", 1, true, false, 0, 2);
        for (const char* f : {"window_levels.xml", "window_level_title.xml", "window_confirm_health_empty.xml"})
            ASSERT_NE(Load(f), nullptr) << f;
        Simple(gcWindowName::Shop);
        levels = dynamic_cast<gcWindow_Level*>(manager->Find(gcWindowName::Levels));
        ASSERT_NE(levels, nullptr);
    }
    // The pack has to be current before the window opens, because the screen takes its grid from
    // the catalogue when it is shown. Writing the index directly skips the search by name.
    void ShowPack(int pack) {
        host.catalogue.current = pack;
        manager->Open(gcWindowName::Levels);
        ASSERT_TRUE(Settled(gcWindowName::Levels));
    }
    KCPagesItem& LevelTile(int pack, int i) { return *host.catalogue.packs[pack].levels->ItemAt(i); }
    gcWindow_Level* levels = nullptr;
};

TEST_F(LevelScreen, RefreshBeforeTheFirstShowAndTilesWithStarsAndMarker) {
    levels->Refresh();  // no grid yet: nothing to do, nothing dereferenced
    host.catalogue.Level(0, 0).SetInt("stars", 2);
    host.catalogue.Level(0, 1).SetBool("is_open", true);
    ShowPack(0);
    // The screen holds a pointer to the pack's own grid, not a copy, so changes to the catalogue's
    // levels are changes to what it shows.
    EXPECT_EQ(levels->pages, host.catalogue.packs[0].levels.get());
    EXPECT_EQ(LabelText(LevelTile(0, 0).gui->root->FindById(4)), u"1");
    EXPECT_TRUE(Visible(LevelTile(0, 1), 3));   // the last open before the first closed
    EXPECT_FALSE(Visible(LevelTile(0, 0), 3));
    EXPECT_FALSE(Visible(LevelTile(0, 2), 4));  // closed: no number
    // Two stars are set, so the first two images start at u = 0.5 and the third at 0. Each image
    // spans half of the picture's width: 0.5 to 1 for an earned star, 0 to 0.5 for a missing one.
    const float expected[] = {0.5f, 0.5f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        auto* star = dynamic_cast<KEL::KC_GUI_IMAGE*>(LevelTile(0, 0).gui->root->FindById(10 + k));
        ASSERT_NE(star, nullptr);
        EXPECT_FLOAT_EQ(star->animation->mesh.vertices[0].u, expected[k]) << k;
        EXPECT_FLOAT_EQ(star->animation->mesh.vertices[1].u, expected[k] + 0.5f) << k;
    }
    // Every level open: no marker.
    host.catalogue.Level(0, 2).SetBool("is_open", true);
    // With all three levels open there is no closed one for a marker to stand before.
    levels->Refresh();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Visible(LevelTile(0, i), 3)) << i;
    // Hidden: the grid goes back to its pack.
    levels->Hide();
    ASSERT_TRUE(Gone(gcWindowName::Levels));
    // The window lets go of the grid and the grid of its delegate. Either pointer left behind
    // would tie a hidden screen to a pack that may be shown again or destroyed.
    EXPECT_EQ(levels->pages, nullptr);
    EXPECT_EQ(host.catalogue.packs[0].levels->delegate, nullptr);
}

TEST_F(LevelScreen, OpenLevelStartsBehindTheFadeAndAClosedOneDoesNothing) {
    ShowPack(0);
    // Level 1 was never opened in this test, and AddPack opens level 0 alone. The click must bring
    // neither a start nor the question about lives.
    levels->OnItemClicked(&LevelTile(0, 1));  // closed
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(manager->FindShown(gcWindowName::ConfirmHealthIsEmpty), nullptr);

    // Without the fade window the level starts at once.
    levels->OnItemClicked(&LevelTile(0, 0));
    // The host gets the level's name, made from the pack's name and a number that counts from 1.
    EXPECT_TRUE(Called("start:first_1"));

    host.calls.clear();
    Simple(gcWindowName::FadeTransition, "_modal=\"1\" layer=\"100\"");
    levels->OnItemClicked(&LevelTile(0, 0));
    // The calls were cleared after the first start, so this shows that the second one waits for
    // the fade.
    EXPECT_FALSE(Called("start:first_1"));
    EXPECT_NE(manager->FindShown(gcWindowName::FadeTransition), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Called("start:first_1"); }));
    EXPECT_TRUE(Called("hideMenu"));
    EXPECT_TRUE(Gone(gcWindowName::FadeTransition));
    EXPECT_FALSE(manager->Find(gcWindowName::FadeTransition)->onShown);
    // The menus' pictures were let go of once the level began.
    EXPECT_FALSE(manager->Find(gcWindowName::LevelTitle)->prepared);
}

TEST_F(LevelScreen, NoLivesAsksForTheShopExceptInTutorialPacks) {
    // Stays at 0 for the whole test, so the start in the tutorial pack at the end can't be owed to
    // a life gained meanwhile.
    host.lives = 0;
    ShowPack(0);
    levels->OnItemClicked(&LevelTile(0, 0));
    EXPECT_FALSE(Called("start:first_1"));
    ASSERT_TRUE(Settled(gcWindowName::ConfirmHealthIsEmpty));
    ASSERT_TRUE(ClickWidget(gcWindowName::ConfirmHealthIsEmpty, KCWindow_Confirm::kYes));
    EXPECT_TRUE(Settled(gcWindowName::Shop));

    // The level window has to be gone before ShowPack opens it again, as it takes the new pack's
    // grid on being shown.
    levels->Hide(KCShowMode::Immediate);
    ASSERT_TRUE(Gone(gcWindowName::Levels));
    ShowPack(1);
    levels->OnItemClicked(&LevelTile(1, 0));
    // There is no fade window in this test, so the start is recorded as soon as the click handler
    // returns.
    EXPECT_TRUE(Called("start:training_1"));
}

// ---- trophies ---------------------------------------------------------------

class TrophyScreens : public ListsTest {
protected:
    // The trophies are read and given to the host before the windows are loaded, because the list
    // makes a tile for each trophy while it loads.
    void SetUp() override {
        ListsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(LoadGameTrophies());
        host.trophies = &trophies;
        for (const char* f : {"window_trophy.xml", "window_trophy_title.xml", "window_trophy_get.xml"})
            ASSERT_NE(Load(f), nullptr) << f;
        list = dynamic_cast<gcWindow_Trophy*>(manager->Find(gcWindowName::Trophy));
        popup = dynamic_cast<gcWindow_TrophyGet*>(manager->Find(gcWindowName::TrophyGet));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(popup, nullptr);
    }
    // False when the file can't be loaded or the manager doesn't accept it; SetUp then stops
    // before the host gets the trophies.
    bool LoadGameTrophies() {
        pugi::xml_document doc;
        return doc.load_file(VANTOR_SOURCE_DIR "/Resources/data/share/main/other/trophies.xml") && trophies.Read(doc);
    }
    gcPagesItem_Trophy& Tile(int i) { return *dynamic_cast<gcPagesItem_Trophy*>(list->pages.ItemAt(i)); }
    KCTrophyManager trophies{bus};
    gcWindow_Trophy* list = nullptr;
    gcWindow_TrophyGet* popup = nullptr;
};

TEST_F(TrophyScreens, TilesShowTheirTrophyAndFollowItWhileTheListIsOpen) {
    ASSERT_EQ(list->pages.ItemCount(), trophies.Trophies().size());
    manager->Open(gcWindowName::Trophy);
    ASSERT_TRUE(Settled(gcWindowName::Trophy));
    EXPECT_NE(manager->FindShown(gcWindowName::TrophyTitle), nullptr);
    gcPagesItem_Trophy& first = Tile(0);
    EXPECT_EQ(LabelText(first.gui->root->FindById(2)), u"Fast learner");
    EXPECT_EQ(LabelText(first.gui->root->FindById(3)), u"Finish the tutorial.");
    EXPECT_EQ(LabelText(first.gui->root->FindById(4)), u"50");
    // Widget 0 shows for a trophy still to be earned and widget 1 for an earned one, so the two
    // trade places below.
    EXPECT_TRUE(Visible(first, 0));
    EXPECT_FALSE(Visible(first, 1));

    TrophyValue yes;
    yes.boolValue = true;
    // No Refresh follows before the checks: the open list has to follow the update by itself.
    ASSERT_TRUE(trophies.Update("achievements_txt_training01_name", yes));
    EXPECT_FALSE(Visible(first, 0));
    EXPECT_TRUE(Visible(first, 1));
    EXPECT_TRUE(Visible(Tile(1), 0));  // the others stay as they were
    // A new player: the list refreshes from the trophies' state.
    trophies.ResetAchieved();
    list->Refresh();
    EXPECT_TRUE(Visible(first, 0));
}

// Every tile of the shipped list: its bonus corner shows what its trophy
// pays, and nothing at all (no bare "0") for one that pays nothing, the
// coin trophies among them.
TEST_F(TrophyScreens, TilesShowABonusOnlyForABonus) {
    manager->Open(gcWindowName::Trophy);
    ASSERT_TRUE(Settled(gcWindowName::Trophy));
    int unpaid = 0;
    for (std::size_t i = 0; i < list->pages.ItemCount(); ++i) {
        gcPagesItem_Trophy& tile = Tile(static_cast<int>(i));
        // The tile's "trophy" property holds the name by which the manager finds the trophy, so
        // tile and data are compared without relying on their order.
        const KEL::G_TROPHY* trophy = trophies.Find(tile.properties.GetString("trophy"));
        ASSERT_NE(trophy, nullptr) << i;
        SCOPED_TRACE(trophy->name);
        KEL::KC_GUI_OBJECT* bonus = tile.gui->root->FindById(gcPagesItem_Trophy::kBonus);
        ASSERT_NE(bonus, nullptr);
        EXPECT_EQ(bonus->visible, trophy->bonus != 0);
        if (trophy->bonus != 0) {
            // The corner holds the bare number, such as "50", unlike the pop-up's full sentence.
            EXPECT_EQ(LabelText(bonus), IntToWString(trophy->bonus));
        }
        // The comparison adds 1 for a trophy that pays nothing and 0 for the others.
        unpaid += trophy->bonus == 0;
    }
    // Checked in the data itself, so that the loop above is known to have met tiles without a
    // bonus; with these three, unpaid is at least 3.
    for (const char* coins : {"achievements_txt_currency01_name", "achievements_txt_currency02_name",
                              "achievements_txt_currency03_name"})
        EXPECT_EQ(trophies.Find(coins)->bonus, 0) << coins << " in the game's file";
    EXPECT_GE(unpaid, 3);
}

TEST_F(TrophyScreens, PopUpsShowInTheOrderEarnedAndResumeOnlyWhatTheyPaused) {
    KEL::G_TROPHY* a = trophies.Find("achievements_txt_training01_name");
    KEL::G_TROPHY* b = trophies.Find("achievements_txt_pack01_name");
    // Append fills the pop-up's own list of trophies, while Enqueue below asks for the window to
    // be shown. Two trophies need two of each, and the trophies go in first so that a show finds
    // one to announce.
    popup->Append(a);
    popup->Append(b);
    // The pop-up pauses the game when a level is running and not yet paused.
    host.running = true;
    manager->Enqueue(gcWindowName::TrophyGet);
    manager->Enqueue(gcWindowName::TrophyGet);
    ASSERT_TRUE(Settled(gcWindowName::TrophyGet));
    EXPECT_EQ(popup->Announced(), a->name);
    EXPECT_EQ(popup->title, u"Fast learner");
    EXPECT_EQ(LabelText(popup->bonusLabel), u"Bonus: +50 coins");
    // The whole list is compared, so a second pause sent by the trophy still waiting would fail
    // here.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"gameplay::pause"}));

    ASSERT_TRUE(ClickWidget(gcWindowName::TrophyGet, 1));
    // Both trophies use the same window, so the wait is for the announced name to change; the
    // window being up can't tell the second show from the first.
    ASSERT_TRUE(RunUntil([&] { return popup->Announced() == b->name; }));
    ASSERT_TRUE(Settled(gcWindowName::TrophyGet));
    EXPECT_EQ(LabelText(popup->bonusLabel), u"Bonus: +100 coins");
    ASSERT_TRUE(ClickWidget(gcWindowName::TrophyGet, 1));
    ASSERT_TRUE(Gone(gcWindowName::TrophyGet));
    // The resume of the first pop-up comes before the pause of the second, so each one undoes just
    // its own pause.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"gameplay::pause", "gameplay::resume", "gameplay::pause",
                                                    "gameplay::resume"}));

    // A level the player had paused already stays paused; outside a level
    // nothing is sent.
    for (bool running : {true, false}) {
        // The two turns are running and paused, then neither. In both the pop-up has nothing to
        // pause, so it must not send a resume on closing either.
        host.calls.clear();
        host.running = running;
        host.paused = running;
        // A show uses up one appended trophy, so each turn appends its own.
        popup->Append(a);
        manager->Open(gcWindowName::TrophyGet);
        ASSERT_TRUE(Settled(gcWindowName::TrophyGet));
        ASSERT_TRUE(ClickWidget(gcWindowName::TrophyGet, 1));
        ASSERT_TRUE(Gone(gcWindowName::TrophyGet));
        EXPECT_TRUE(host.calls.empty()) << running;
    }
}

// The bonus line says what the trophy pays, and is not there when it pays
// nothing (the coin trophies): one trophy of each kind from the game's file,
// shown one after the other, so a hidden line comes back.
TEST_F(TrophyScreens, PopUpShowsABonusLineOnlyForABonus) {
    // Cases without and with a bonus alternate, so the same label has to be hidden again after it
    // was shown as well as the other way round. No text is given where the line is hidden.
    struct Case {
        const char* trophy;
        bool line;
        const char16_t* text;
    } cases[] = {
        {"achievements_txt_currency01_name", false, nullptr},
        {"achievements_txt_training01_name", true, u"Bonus: +50 coins"},
        {"achievements_txt_currency03_name", false, nullptr},
        {"achievements_txt_alltrophies_name", true, u"Bonus: +500 coins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trophy);
        KEL::G_TROPHY* trophy = trophies.Find(c.trophy);
        ASSERT_NE(trophy, nullptr);
        // Tested before the pop-up is opened, so that a changed data file shows up as such and not
        // as a fault of the window.
        EXPECT_EQ(trophy->bonus != 0, c.line) << "the game's file";
        popup->Append(trophy);
        manager->Open(gcWindowName::TrophyGet);
        ASSERT_TRUE(Settled(gcWindowName::TrophyGet));
        EXPECT_EQ(popup->Announced(), c.trophy);
        EXPECT_EQ(popup->bonusLabel->visible, c.line);
        if (c.text) {
            EXPECT_EQ(LabelText(popup->bonusLabel), c.text);
        }
        // Closed before the next turn, so that the next Open is a new show that takes the next
        // trophy.
        ASSERT_TRUE(ClickWidget(gcWindowName::TrophyGet, 1));
        ASSERT_TRUE(Gone(gcWindowName::TrophyGet));
    }
}

}  // namespace
