// The in-level screens with their own window files over the game object:
// the level start, the pause menu, the finish screen, the lives and money
// bars and the shop, driven through the game's input path.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/gui/Buttons.h"
#include "engine/gui/Image.h"
#include "engine/gui/Label.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/runtime/FrameTimer.h"
#include "game/gameplay/Random.h"
#include "game/gameplay/Stars.h"
#include "game/screens/Bars.h"
#include "game/screens/Finish.h"
#include "game/screens/GameMenu.h"
#include "game/screens/GameStart.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"
#include "game/screens/Shop.h"
#include "game/screens/Trophy.h"
#include "game/app/Trophies.h"
#include "game/screens/GameWindowFactory.h"
#include "tests/app/game_support.h"

namespace {

namespace fs = std::filesystem;

// The regular pack's level grid as the screens see it: "g1", "g2".
class GridPacks : public gcScreenPacks {
public:
    KCPages grid;
    // The order matters to the finish tests: the next button leads from g1 to g2, and from g2,
    // with nothing behind it, to the level list. Both levels are open, so no lock stands in the
    // way of that step.
    GridPacks() {
        for (const char* name : {"g1", "g2"}) {
            auto* level = new KCPagesItem();
            level->properties.SetString("name", name);
            level->properties.SetBool("is_open", true);
            grid.AddItem(level);
        }
    }
    // The screens get no pack tiles, no found pack and no first level from here, so what they do
    // with levels rests on the grid alone. The level count of 2 has to match the names added in
    // the constructor.
    std::vector<KCPagesItem*> PackTiles(int32_t) override { return {}; }
    KCPagesItem* FindPack(const std::string&) override { return nullptr; }
    void SetCurrentPack(const std::string&) override {}
    KCPages* CurrentLevelPages() override { return &grid; }
    int32_t CurrentPackGroup() const override { return 0; }
    uint32_t PackStars(KCPagesItem*) override { return 0; }
    uint32_t PackLevelCount(KCPagesItem*) override { return 2; }
    KCPropertyMap* FirstLevel(KCPagesItem*) override { return nullptr; }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is complete on disk when
// the function returns. Earlier content of the file is replaced.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A missing window, a missing widget and a widget of another type all give "<no label>". A failed
// comparison then prints that text instead of crashing, and it can't be mistaken for a label that
// is merely empty.
std::string LabelText(KCWindow* w, int id) {
    auto* label = w ? dynamic_cast<KEL::KC_GUI_WLABEL*>(w->FindWidget(id)) : nullptr;
    return label ? WideToUtf8(label->text) : std::string("<no label>");
}

// Runs the game fixture with the real in-level windows, one selected player and a grid of two
// levels. Its helpers click through the game's input handlers, so a test takes the same path as a
// player's mouse.
class LevelScreens : public gametest::GameTest {
protected:
    // The order is fixed: the resource files are written before Start, the services are filled in
    // once game and app exist, and Setup and PrepareScreens come after that. The player is added
    // last, to a game that is ready.
    void SetUp() override {
        GameTest::SetUp();
        // The source tree is read and never written. The edited scene list and editions file go to
        // the target folder.
        const std::string source = std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/";
        const std::string target = gfxtest::ResourcesDir() + "data/share/";
        // Without overwrite_existing the copy would throw on the first file that an earlier run
        // left in the target.
        fs::copy(source + "screens", target + "screens", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The game fixture's windows, with the real in-level screens in place
        // of its plain stand-ins, and a shop paid with money.
        std::string scenes = "<scenes>\n";
        // These windows are named one by one because the search below takes paths in
        // "screens/level " and nothing else. The health question lies in "screens/lists", so the
        // search would pass it by.
        for (const char* f : {"main/other window_fade.xml", "main/other game_window_back.xml",
                              "main/other game_window_levels.xml", "main/other game_window_level_title.xml",
                              "main/other game_window_packs.xml", "main/other game_window_pack_title.xml",
                              "main/other game_window_options.xml", "screens/lists window_confirm_health_empty.xml"})
            scenes += std::string("<scene file=\"data/share/") + f + "\"/>\n";
        for (const std::string& f : extraScenes) scenes += "<scene file=\"data/share/" + f + "\"/>\n";
        const std::string real = ReadFile(std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/main/other/scenes.xml");
        std::size_t at = 0;
        // Collects each path from the match up to its closing quote. The search goes on from that
        // quote, so a path is taken once and the loop ends when no further match follows. The
        // blank at the end belongs to the pattern: folder and file name are separated by it.
        while ((at = real.find("data/share/screens/level ", at)) != std::string::npos) {
            const std::size_t end = real.find('"', at);
            scenes += "<scene file=\"" + real.substr(at, end - at) + "\"/>\n";
            at = end;
        }
        scenes += "</scenes>\n";
        WriteFile(target + "main/other/game_scenes.xml", scenes);
        const std::string editions = target + "main/other/editions.xml";
        std::string text = ReadFile(editions);
        const std::string inapp = "<param key=\"inapp\" value=\"data/share/main/other game_inapp.xml\"/>";
        // The search result is checked first because replace throws when given npos. An editions
        // file without exactly this entry is written back unchanged.
        if (text.find(inapp) != std::string::npos) text.replace(text.find(inapp), inapp.size(), "<param key=\"inapp\" value=\"\"/>");
        WriteFile(editions, text);

        // Removed before Start, so that nothing an earlier test left there is loaded into this
        // one.
        fs::remove_all(userHome);
        withTutorial = true;
        gcRegisterGameWindows(windowTypes, screens);
        ASSERT_TRUE(Start());
        // The screens reach this test's game, with the grid as their packs.
        host = std::make_unique<gcGameScreenHost>(*game, *app);
        // The host is given the grid's address before Setup and PrepareScreens run, so the windows
        // find the two levels from the beginning.
        host->SetPacks(&grid);
        screens = gcScreenServices{game, app.get(), host.get()};
        ASSERT_TRUE(game->Setup());
        ASSERT_TRUE(game->PrepareScreens());
        player = game->AddPlayer(u"Ann");
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(game->Players().SelectPlayer(player));
        packs.levels["g1"].properties.SetUInt("number", 1);
        packs.levels["g2"].properties.SetUInt("number", 2);
        // A player who has begun the tutorial: the first level is not held
        // by the question whether to take it.
        packs.packs[0].progress = 0.25f;
    }

    // Presses and releases the left button over the widget's centre.
    void ClickWidget(const std::string& window, int id) {
        // The ASSERTs in this helper leave the helper and not the test. After a missing window or
        // widget the test records the failure and carries on with its next line.
        KCWindow* w = Windows().FindShown(window);
        ASSERT_NE(w, nullptr) << window;
        KEL::KC_GUI_OBJECT* widget = w->FindWidget(id);
        ASSERT_NE(widget, nullptr) << window << " " << id;
        ClickAt(widget);
        Frames(1);
    }
    // A move onto the widget (buttons press only once hovered), a press and
    // a release through the game's input path.
    void ClickAt(KEL::KC_GUI_OBJECT* widget) {
        // The world position is cut to whole pixels, so 100.7 becomes 100. The widget is used
        // unchecked: callers must pass one that exists. No frame runs in here, so a test can look
        // at what the release itself has done before anything is updated.
        const KEL::KS_TRANSFORM3 world = widget->transform->World();
        input->pointer = KEL::KS_POINT(int32_t(world.position.x), int32_t(world.position.y));
        game->OnPointerMove();
        input->keys[1] = 1;
        game->OnPointerDown(1);
        input->keys[1] = 255;
        game->OnPointerUp(1);
        // Put back to 0 so that the frames after the click, and the next click, don't start from
        // the state of the release.
        input->keys[1] = 0;
    }
    // Waits for the window itself instead of a guessed number of frames, since a click during the
    // opening might not reach its buttons.
    void Settle(const std::string& name) { FramesUntilSettled(name); }
    // Leaves the level paused behind the start window. A test that needs it running must click
    // play and let the window fade, which is what the 60 frames after most calls are for.
    void StartLevelBehindStart(const std::string& level) {
        ASSERT_TRUE(game->StartLevel(level));
        Settle("GP_Start");
    }

    // Further window files ("<folder> <file>" below data/share), set before SetUp.
    std::vector<std::string> extraScenes;
    // Declared before host and therefore destroyed after it, as the host holds a pointer to this
    // grid.
    GridPacks grid;
    // Comes from AddPlayer and isn't freed here.
    gcPlayer* player = nullptr;
    // Outlive the windows, which go in the fixture's teardown.
    std::unique_ptr<gcGameScreenHost> host;
    // Still empty when it is passed to gcRegisterGameWindows; SetUp fills it after Start, once
    // there is a game, an app and a host to point to.
    gcScreenServices screens;
};

TEST_F(LevelScreens, StartShowsNumberAndEveryTipAndPlayResumes) {
    auto* start = game->FindWindowAs<gcWindow_GameStart>("GP_Start");
    ASSERT_NE(start, nullptr);
    // Every tip of the file can be drawn, the last included.
    std::set<int32_t> drawn;
    // The set has to equal 0 to 4 exactly, so the 200 seeds prove two things: each of the five
    // tips can come up, and no index falls outside them.
    for (uint32_t seed = 0; seed < 200; ++seed) drawn.insert(start->TipIndex(seed * 7919u));
    EXPECT_EQ(drawn, (std::set<int32_t>{0, 1, 2, 3, 4}));

    // The tip is drawn from the generator the hint shares, seeded from the
    // clock of the latest frame: the first hint after it draws the next
    // number, not the tip's again.
    packs.levels["g1"].properties.SetUInt("number", 7);
    KCFrameTimer clock;
    clock.lastTime = 777u;
    // The global points to a local clock just for the StartLevel call. The result is kept in a
    // variable and asserted after the pointer is back, because a failing ASSERT returns at once
    // and would leave the global pointing at a destroyed object.
    KCFrameTimer* const before = g_pFrameTimer;
    g_pFrameTimer = &clock;
    const bool started = game->StartLevel("g1");
    g_pFrameTimer = before;
    ASSERT_TRUE(started);
    // One step of the generator from the seed 777: 777 * 1664525 is 1293335925, and adding
    // 1013904223 gives 2307240148. That is above the largest signed 32-bit number, hence the
    // unsigned constants.
    const uint32_t tipDraw = 777u * 1664525u + 1013904223u;
    EXPECT_EQ(GameRandomSeedValue(), tipDraw);
    EXPECT_NE(GameRandomNext(), tipDraw);
    Settle("GP_Start");
    EXPECT_TRUE(game->Gameplay().Paused());
    KCWindow* shown = Windows().FindShown("GP_Start");
    EXPECT_EQ(LabelText(shown, 2), "Level 7");
    // Searching backwards from position 0 tests whether the text starts with the key. An
    // untranslated tip would still begin with "gp_start".
    EXPECT_EQ(LabelText(shown, 3).rfind("gp_start", 0), std::string::npos) << "the tip is localised";
    // Emptied just before play is clicked, so the list checked below holds what closing the window
    // caused and nothing from the level start.
    tutorial.calls.clear();
    ClickWidget("GP_Start", gcWindow_GameStart::kPlay);
    Frames(60);
    EXPECT_EQ(Windows().FindShown("GP_Start"), nullptr);
    EXPECT_FALSE(game->Gameplay().Paused());
    // Once hidden, the level's tutorial steps begin.
    EXPECT_EQ(tutorial.calls, (std::vector<std::string>{"step:g1:0"}));

    // The next show formats the kept template, not the shown text.
    packs.levels["g2"].properties.SetUInt("number", 12);
    StartLevelBehindStart("g2");
    EXPECT_EQ(LabelText(Windows().FindShown("GP_Start"), 2), "Level 12");
    // Hidden any other way, the level still resumes.
    Windows().FindShown("GP_Start")->Hide(KCShowMode::Immediate);
    Frames(2);
    EXPECT_FALSE(game->Gameplay().Paused());
}

TEST_F(LevelScreens, MenuAsksBeforeLeavingAndLeavingSpendsALife) {
    StartLevelBehindStart("g1");
    ClickWidget("GP_Start", 1);
    Frames(60);
    Windows().Open("GP_Menu");
    Settle("GP_Menu");
    EXPECT_TRUE(game->Gameplay().Paused());
    auto* restart = dynamic_cast<KEL::KC_GUI_BUTTON5*>(Windows().FindShown("GP_Menu")->FindWidget(2));
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->state, KEL::KC_GUI_BUTTON5::Normal);

    // The leave button opens a question over the menu and does nothing else yet. Answering no must
    // bring the player back to the same menu with the level still paused.
    ClickWidget("GP_Menu", gcWindow_GameMenu::kLeave);
    Settle("Confirm_Close_Lvl");
    ClickWidget("Confirm_Close_Lvl", 4);  // no
    Frames(40);
    EXPECT_NE(Windows().FindShown("GP_Menu"), nullptr);
    EXPECT_TRUE(game->Gameplay().Paused());

    const int lives = player->health.count;
    ClickWidget("GP_Menu", gcWindow_GameMenu::kLeave);
    Settle("Confirm_Close_Lvl");
    ClickWidget("Confirm_Close_Lvl", 3);  // yes
    // ClickWidget has run a single frame, so the windows are still fading here. Taking the life
    // only at the end of the fade would fail this line.
    EXPECT_EQ(player->health.count, lives - 1) << "spent before the fade";
    Frames(120);
    EXPECT_EQ(Windows().FindShown("GP_Menu"), nullptr);
    EXPECT_NE(Windows().FindShown("Levels"), nullptr);
    EXPECT_FALSE(game->Gameplay().Running());
}

// A level lost by its errors asks, once the loss has stood for a moment: with
// lives left whether to play it again (yes restarts it), without lives only
// that none is left (its button goes back to the level list).
TEST_F(LevelScreens, ALostLevelAsksToPlayAgainOrSaysNoLifeIsLeft) {
    StartLevelBehindStart("g1");
    ClickWidget("GP_Start", 1);
    Frames(60);
    game->Gameplay().FinishLevel(false);
    Settle("Confirm_Restart_Finish");
    EXPECT_TRUE(game->Gameplay().Paused());
    ClickWidget("Confirm_Restart_Finish", 3);  // yes
    Frames(60);
    // The restarted level has to be a new attempt: running, not marked as finished, and with its
    // errors counted from 0 again.
    EXPECT_TRUE(game->Gameplay().Running());
    EXPECT_FALSE(game->Gameplay().Finished());
    EXPECT_EQ(game->Gameplay().Errors(), 0);

    // LoseLife returns false once there is no life to take, which ends the loop at a count of 0.
    while (player->health.LoseLife()) {}
    game->Gameplay().FinishLevel(false);
    Settle("confirm_restart_health_is_empty");
    // The two questions exclude each other. With no life left the offer to play again must not
    // appear, because there is nothing to pay for the attempt.
    EXPECT_EQ(Windows().FindShown("Confirm_Restart_Finish"), nullptr);
    ClickWidget("confirm_restart_health_is_empty", 3);
    Frames(120);
    EXPECT_NE(Windows().FindShown("Levels"), nullptr);
    EXPECT_FALSE(game->Gameplay().Running());
}

TEST_F(LevelScreens, MenuRestartIsOffWithoutLives) {
    StartLevelBehindStart("g1");
    ClickWidget("GP_Start", 1);
    Frames(60);
    while (player->health.LoseLife()) {}
    ASSERT_EQ(player->health.count, 0);
    // Opened after the lives are gone, so the menu shows its state for a player with none. With
    // lives left the same button is Normal, as the leaving test checks.
    Windows().Open("GP_Menu");
    Settle("GP_Menu");
    auto* restart = dynamic_cast<KEL::KC_GUI_BUTTON5*>(Windows().FindShown("GP_Menu")->FindWidget(2));
    EXPECT_EQ(restart->state, KEL::KC_GUI_BUTTON5::Disabled);
}

TEST_F(LevelScreens, FinishShowsResultsPopsStarsAndNextObeysLives) {
    StartLevelBehindStart("g1");
    ClickWidget("GP_Start", 1);
    Frames(60);
    // Money, best time and result are all set before the window opens, because the labels are read
    // straight after Open without a frame in between.
    player->statistic.SetInt("money", 340);
    packs.levels["g1"].properties.SetFloat("time", 61.0f);
    game->SetFinishResult(false, 75.0f, 0, 1, 120);
    Windows().Open("GP_Finish");
    auto* finish = game->FindWindowAs<gcWindow_GameFinish>("GP_Finish");
    ASSERT_NE(finish, nullptr);
    ASSERT_EQ(finish->stars.size(), 3u);
    // The 75 seconds of the result become one minute and 15, and the 61 stored for the level
    // become 01:01 in label 8. The picture ids are 40 plus the number of stars, so no errors means
    // three stars and widget 43.
    EXPECT_EQ(LabelText(finish, 4), "01:15");
    EXPECT_EQ(LabelText(finish, 8), "01:01");
    EXPECT_EQ(LabelText(finish, 6), "0");
    EXPECT_EQ(LabelText(finish, 5), "1");
    EXPECT_EQ(LabelText(finish, 7), "120");
    EXPECT_EQ(LabelText(finish, 10), "340");
    EXPECT_EQ(LabelText(finish, 9), "Level 1 solved!");
    EXPECT_TRUE(finish->FindWidget(43)->visible);
    EXPECT_FALSE(finish->FindWidget(41)->visible);
    Settle("GP_Finish");
    // 3 stars, 0.4 s apart: after 0.5 s two are out, after 1 s all three.
    EXPECT_FALSE(finish->stars[1]->visible);
    Frames(30);
    EXPECT_TRUE(finish->stars[0]->visible);
    EXPECT_TRUE(finish->stars[1]->visible);
    EXPECT_FALSE(finish->stars[2]->visible);
    Frames(30);
    EXPECT_TRUE(finish->stars[2]->visible);
    auto* image = dynamic_cast<KEL::KC_GUI_IMAGE*>(finish->stars[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->animation->mesh.vertices[0].u, 0.5f);

    // Without a life the level list's rule asks to go to the shop.
    while (player->health.LoseLife()) {}
    // Without lives the button must neither start g2 nor close the finish screen: the current pack
    // stays g1, and yes to the question leads to the shop.
    ClickWidget("GP_Finish", gcWindow_GameFinish::kNext);
    Settle("confirm_health_is_empty");
    EXPECT_EQ(packs.current, "g1");
    ClickWidget("confirm_health_is_empty", 3);
    Settle("Shop");
    Windows().FindShown("Shop")->Hide(KCShowMode::Immediate);
    Frames(30);

    // One life is enough. The same button, on the finish screen that stayed open beneath the shop,
    // now moves on to g2.
    player->health.GainLife();
    ClickWidget("GP_Finish", gcWindow_GameFinish::kNext);
    EXPECT_EQ(packs.current, "g2");
    Frames(60);
    EXPECT_EQ(Windows().FindShown("GP_Finish"), nullptr);
}

// The picture shows the stars the win records for the count, whatever
// count it is given.
TEST_F(LevelScreens, FinishShowsTheStarsTheWinRecords) {
    StartLevelBehindStart("g1");
    ClickWidget("GP_Start", 1);
    Frames(60);
    auto* finish = game->FindWindowAs<gcWindow_GameFinish>("GP_Finish");
    ASSERT_NE(finish, nullptr);
    // Includes a count below zero and one far above the usual, so the window and the recorded win
    // are compared outside the normal range too.
    for (const int32_t errors : {-1, 0, 1, 2, 7}) {
        SCOPED_TRACE(errors);
        game->SetFinishResult(false, 30.0f, errors, 0, 10);
        Windows().Open("GP_Finish");
        const int32_t stars = gcStarsForErrors(errors);
        EXPECT_EQ(finish->StarsEarned(), stars);
        // Exactly the picture with the earned number may be visible, so a picture left over from
        // the previous count in the loop fails as well.
        for (int32_t picture = 1; picture <= 3; ++picture)
            EXPECT_EQ(finish->FindWidget(40 + picture)->visible, picture == stars) << picture;
        finish->Hide(KCShowMode::Immediate);
        Frames(2);
    }
    // The loop compares the window with the rule and would pass if both were wrong together. This
    // line fixes the rule itself for a negative count.
    EXPECT_EQ(gcStarsForErrors(-1), 1);
}

TEST_F(LevelScreens, FinishNextAfterTheLastLevelGoesToTheList) {
    StartLevelBehindStart("g2");
    ClickWidget("GP_Start", 1);
    Frames(60);
    game->SetFinishResult(false, 30.0f, 2, 0, 10);
    Windows().Open("GP_Finish");
    Settle("GP_Finish");
    auto* finish = game->FindWindowAs<gcWindow_GameFinish>("GP_Finish");
    // Two errors leave one star, which is picture 41.
    EXPECT_TRUE(finish->FindWidget(41)->visible);
    ClickWidget("GP_Finish", gcWindow_GameFinish::kNext);
    Frames(120);
    // With no level behind g2 the current pack must not change, and the list opens instead.
    EXPECT_EQ(packs.current, "g2");
    EXPECT_NE(Windows().FindShown("Levels"), nullptr);
    EXPECT_EQ(Windows().FindShown("GP_Finish"), nullptr);
}

TEST_F(LevelScreens, BarsFollowLivesAndMoney) {
    Windows().Open("Heart");
    Windows().Open("Sumie");
    Settle("Heart");
    KCWindow* heart = Windows().FindShown("Heart");
    EXPECT_EQ(LabelText(heart, 1), "5");
    EXPECT_EQ(LabelText(heart, 2), "Full");
    player->health.LoseLife();
    player->health.countdown = 75.0;
    Frames(61);
    EXPECT_EQ(LabelText(heart, 1), "4");
    // 61 frames take about one second off the 75, which gives roughly 01:14. Comparing the first
    // four characters accepts 01:10 to 01:19, so the test doesn't hang on a single frame.
    EXPECT_EQ(LabelText(heart, 2).substr(0, 4), "01:1");

    player->statistic.SetInt("money", 275);
    // No frame runs between setting the money and reading the label, so a bar that looked up the
    // amount once a frame would fail here.
    EXPECT_EQ(LabelText(Windows().FindShown("Sumie"), 2), "275") << "at once, through the bus";

    ClickWidget("Heart", 3);
    EXPECT_NE(Windows().FindShown("FeedBack_Heart"), nullptr);
    Frames(200);
    EXPECT_EQ(Windows().FindShown("FeedBack_Heart"), nullptr) << "closes itself";
}

// Looks a tile up by its item, so the tests don't depend on the order of the shop's pages. Returns
// null when no tile sells that item.
gcPagesItem_Shop* Tile(gcWindow_Shop* shop, const std::string& item) {
    for (std::size_t i = 0; i < shop->pages.ItemCount(); ++i) {
        auto* tile = dynamic_cast<gcPagesItem_Shop*>(shop->pages.ItemAt(i));
        if (tile && tile->itemName == item) return tile;
    }
    return nullptr;
}

// A missing button, or one of another type, counts as not enabled. The tile itself must exist and
// have its widgets built.
bool BuyEnabled(gcPagesItem_Shop* tile) {
    auto* buy = dynamic_cast<KEL::KC_GUI_BUTTON5*>(tile->gui->root->FindById(1));
    return buy && buy->state != KEL::KC_GUI_BUTTON5::Disabled;
}

TEST_F(LevelScreens, ShopSellsForMoneyAndARefillGivesLives) {
    // The prices and sums below are amounts of money, so the test stops here if the shop isn't
    // selling for it.
    ASSERT_TRUE(gcWindow_Shop::MoneyMode(screens));
    // Just enough for both purchases: 200 for the refill and 500 for the first extra life.
    player->statistic.SetInt("money", 700);
    player->health.LoseLife();
    player->health.LoseLife();
    Windows().Open("Heart");
    Windows().Open("Shop");
    Settle("Shop");
    auto* shop = game->FindWindowAs<gcWindow_Shop>("Shop");
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->pages.ItemCount(), 4u);
    EXPECT_EQ(LabelText(shop, 2), "700");
    gcPagesItem_Shop* refill = Tile(shop, "life_refill");
    gcPagesItem_Shop* life = Tile(shop, "life");
    gcPagesItem_Shop* hint = Tile(shop, "refill_hint");
    ASSERT_TRUE(refill && life && hint);
    EXPECT_EQ(refill->priceText, "200");
    EXPECT_TRUE(BuyEnabled(refill));
    EXPECT_TRUE(BuyEnabled(life));
    EXPECT_FALSE(BuyEnabled(hint)) << "sold during a level only";

    // ClickAt runs no frame, so the lives, the money and the label checked next must all have
    // changed within the button's release.
    ClickAt(refill->gui->root->FindById(1));
    EXPECT_EQ(player->health.count, 5) << "a refill gives every life back";
    EXPECT_EQ(player->statistic.GetInt("money"), 500);
    EXPECT_EQ(LabelText(shop, 2), "500") << "updated at once";
    EXPECT_FALSE(BuyEnabled(refill)) << "nothing to refill";

    // The first tier of lives: 500, then the count is 6 and the next tier
    // costs 1000; the trophy it earns adds its 50.
    shop->BuyStoreItem(*game->FindStoreItem("life"));
    EXPECT_EQ(player->GetItemCount("life"), 6);
    EXPECT_EQ(player->statistic.GetInt("money"), 50);
    EXPECT_EQ(life->priceText, "1000");
    EXPECT_FALSE(BuyEnabled(life));
    // Not enough money buys nothing.
    shop->BuyStoreItem(*game->FindStoreItem("life"));
    // The call goes past the disabled button, so the refusal has to come from BuyStoreItem itself:
    // 50 in hand against a price of 1000.
    EXPECT_EQ(player->GetItemCount("life"), 6);
    EXPECT_EQ(player->statistic.GetInt("money"), 50);
}

TEST_F(LevelScreens, ShopOverTheMenuKeepsTheLevelPaused) {
    StartLevelBehindStart("g1");
    ClickWidget("GP_Start", 1);
    Frames(60);
    Windows().Open("GP_Menu");
    Settle("GP_Menu");
    ClickWidget("GP_Menu", gcWindow_GameMenu::kShop);
    Settle("Shop");
    ClickWidget("Shop", gcWindow_Shop::kClose);
    Frames(60);
    EXPECT_EQ(Windows().FindShown("Shop"), nullptr);
    // The menu beneath still holds the pause, so closing the shop must not resume the level. The
    // continue button does that.
    EXPECT_TRUE(game->Gameplay().Paused());
    ClickWidget("GP_Menu", gcWindow_GameMenu::kContinue);
    Frames(60);
    EXPECT_FALSE(game->Gameplay().Paused());
}

TEST_F(LevelScreens, ShopClosedDuringALevelResumesItAndEndsTheHintRefill) {
    StartLevelBehindStart("g1");
    ClickWidget("GP_Start", 1);
    Frames(60);
    player->items["refill_hint"] = 2;
    Windows().Open("Shop");
    Settle("Shop");
    // Here no menu lies beneath the shop. The shop pauses the level itself, so it also has to
    // resume it when it closes.
    EXPECT_TRUE(game->Gameplay().Paused());
    ClickWidget("Shop", gcWindow_Shop::kClose);
    Frames(60);
    EXPECT_FALSE(game->Gameplay().Paused());
    EXPECT_EQ(player->GetItemCount("refill_hint"), 0);
}

// Each shop item bought both ways, with coins in the shop and through the
// purchase provider's success report, during a level: the same delivery,
// and the trophy it earns awarded at once, its bonus paid, its pop-up
// queued, the payment saved.
class ShopPurchases : public LevelScreens {
protected:
    // The extra scene must be named before the base SetUp runs, since that is where the scene list
    // is written.
    void SetUp() override {
        extraScenes = {"screens/lists window_trophy_get.xml"};
        LevelScreens::SetUp();
    }
};

// Coins are taken from the player's money by a click in the shop. A purchase through the provider
// leaves the money alone.
enum class Paid { Coins, Provider };

// The two names can differ for the same goods: the shop sells "life" where the provider reports
// "life_more".
struct Purchase {
    const char* item;       // the shop tile's item
    const char* inapp;      // the provider's item of the same kind
    Paid way;
    bool othersEarned;      // every trophy but the lives one is earned already
    // life is the number of lives the player can hold and lives the number in hand. errorLimit is
    // expected both in the player's items and in the running level, and hintsAdded is the
    // difference to the hints before.
    int life, lives, errorLimit, hintsAdded;  // after the purchase
    std::vector<std::string> trophies;        // awarded, in order
};

// The test library finds this by its name and argument type and uses it in the trace, so a failing
// case is named in words instead of raw bytes.
void PrintTo(const Purchase& p, std::ostream* out) {
    *out << p.item << (p.way == Paid::Coins ? " for coins" : " through the provider")
         << (p.othersEarned ? ", the last trophy" : "");
}

TEST_F(ShopPurchases, EachItemEitherWayDeliversTheSameAndAwardsAtOnce) {
    const char* kLives = "achievements_txt_lives01_buy_name";
    // The buyer starts from 5 possible lives, 3 in hand and an error limit of 3. A refill brings
    // the lives to 5, an extra life raises both numbers to 6, and the error item raises the limit
    // to 4.
    const Purchase cases[] = {
        {"refill_hint", "refill_hint", Paid::Coins, false, 5, 3, 3, 4, {}},
        {"refill_hint", "refill_hint", Paid::Provider, false, 5, 3, 3, 4, {}},
        {"life_refill", "life_refill", Paid::Coins, false, 5, 5, 3, 0, {}},
        {"life_refill", "life_refill", Paid::Provider, false, 5, 5, 3, 0, {}},
        {"life", "life_more", Paid::Coins, false, 6, 6, 3, 0, {kLives}},
        {"life", "life_more", Paid::Provider, false, 6, 6, 3, 0, {kLives}},
        {"life", "life_more", Paid::Coins, true, 6, 6, 3, 0, {kLives, gcGame::kAllTrophies}},
        {"life", "life_more", Paid::Provider, true, 6, 6, 3, 0, {kLives, gcGame::kAllTrophies}},
        {"error", "error_more", Paid::Coins, false, 5, 3, 4, 0, {}},
        {"error", "error_more", Paid::Provider, false, 5, 3, 4, 0, {}},
    };
    KCTrophyManager& trophies = *app->Context()->trophies;
    auto* shop = game->FindWindowAs<gcWindow_Shop>("Shop");
    auto* popup = game->FindWindowAs<gcWindow_TrophyGet>("Trophy_Get");
    ASSERT_TRUE(shop && popup);
    int n = 0;
    for (const Purchase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        // A fresh player each time, in a level with no hint left.
        gcPlayer* buyer = game->AddPlayer(u"buyer " + Utf8ToWide(std::to_string(++n)));
        ASSERT_NE(buyer, nullptr);
        ASSERT_TRUE(game->Players().SelectPlayer(buyer));
        ASSERT_TRUE(game->StartLevel("g1"));
        Settle("GP_Start");
        ClickWidget("GP_Start", 1);
        Frames(60);
        buyer->statistic.SetInt("money", 3000);
        // Two lives are missing, so a refill has something to give and a full count afterwards can
        // only come from the purchase.
        buyer->health.LoseLife();
        buyer->health.LoseLife();
        // With all others earned, the lives trophy completes the set, and the trophy for having
        // them all must follow it in the same purchase.
        if (c.othersEarned)
            for (const auto& t : trophies.Trophies())
                if (t->name != kLives && t->name != gcGame::kAllTrophies) t->achieved = true;
        std::vector<std::string> heard;
        // The pop-up serves every case in turn, so what is still waiting from before is counted
        // and taken into the sum below.
        const std::size_t queued = popup->Waiting();
        // Notes the name and still passes the trophy on to the pop-up. The function refers to
        // heard, which ends with this pass of the loop, so it has to be replaced before then.
        game->trophyToShow = [&](KEL::G_TROPHY& t) {
            heard.push_back(t.name);
            popup->Append(&t);
        };
        const int32_t hints = game->Gameplay().Hints();
        const int saves = game->SaveCount();
        KCStoreItem* entry = game->FindStoreItem(c.item);
        ASSERT_NE(entry, nullptr);
        const int32_t price = entry->GetInt("price");

        if (c.way == Paid::Coins) {
            Windows().Open("Shop");
            Settle("Shop");
            shop->OnItemClicked(Tile(shop, c.item));
        } else {
            KCIgpItem item{true, KCIgpItem::Consumable, c.inapp, std::string("test.") + c.inapp, "", "", 0.0};
            game->OnPurchaseStarted();
            game->OnPurchaseSucceeded(&item);
            game->OnPurchaseEnded(nullptr, true);
        }

        // Neither way runs a frame after the purchase, so goods, trophies, bonus and save must all
        // be done when the call returns.
        EXPECT_EQ(buyer->GetItemCount("life"), c.life);
        EXPECT_EQ(buyer->health.count, c.lives);
        EXPECT_EQ(buyer->GetItemCount("error"), c.errorLimit);
        EXPECT_EQ(game->Gameplay().LevelLimits().errorLimit, c.errorLimit) << "the level takes the limit over";
        EXPECT_EQ(game->Gameplay().Hints(), hints + c.hintsAdded);
        EXPECT_EQ(heard, c.trophies);
        int bonus = 0;
        for (const std::string& t : c.trophies) {
            EXPECT_TRUE(trophies.Find(t)->achieved) << t;
            // The player's own record of what has been paid. It is what keeps the bonus from being
            // given again later.
            EXPECT_EQ(buyer->paidTrophies.count(t), 1u) << t;
            bonus += trophies.Find(t)->bonus;
        }
        // An extra life for 500 that earns a bonus of 50 leaves 2550 when paid with coins, and
        // 3050 through the provider.
        EXPECT_EQ(buyer->statistic.GetInt("money"), 3000 - (c.way == Paid::Coins ? price : 0) + bonus);
        // The first pop-up opens at once, over the shop and the level.
        if (!c.trophies.empty()) {
            EXPECT_NE(Windows().FindShown("Trophy_Get"), nullptr);
            // One pop-up is on screen and no longer waiting. With two trophies earned, one more
            // than before is therefore left in the queue.
            EXPECT_EQ(popup->Waiting() + 1, queued + c.trophies.size());
        }
        EXPECT_GT(game->SaveCount(), saves);
        // The next start finds every trophy paid: nothing more.
        game->trophyToShow = [popup](KEL::G_TROPHY& t) { popup->Append(&t); };
        const int money = buyer->statistic.GetInt("money");
        // Changing to the other player and back loads the buyer anew, the moment at which unpaid
        // bonuses would be added.
        ASSERT_TRUE(game->Players().SelectPlayer(player));
        ASSERT_TRUE(game->Players().SelectPlayer(buyer));
        EXPECT_EQ(buyer->statistic.GetInt("money"), money);

        // Emptied before the windows are hidden, so that no waiting window opens in their place
        // and reaches into the next case.
        Windows().queue.clear();
        for (const char* w : {"Trophy_Get", "Shop"})
            if (KCWindow* shown = Windows().FindShown(w)) shown->Hide(KCShowMode::Immediate);
        game->Gameplay().CloseLevel();
        Frames(2);
    }
}

}  // namespace
