// The game object's set-up over the game's data, a set-up that fails, the
// teardown's save and a fatal loading error during play.
#include "tests/app/game_support.h"

#include "engine/engine/GameContext.h"
#include "engine/resources/SoundBank.h"
#include <thread>

#include "game/app/GameHooks.h"
#include "engine/core/Assert.h"
#include "game/screens/AppEntry.h"
#include "game/screens/ScreenHost.h"
#include "game/app/LoadingScreen.h"
#include "game/app/Trophies.h"

namespace {

using gametest::GameTest;
using playertest::Slurp;

TEST_F(GameTest, SetUpBuildsTheGameAndTheTeardownSavesIt) {
    StartAndSetUp();
    KCGameContext& context = *app->Context();
    // The default profile, made from the template, is current.
    ASSERT_NE(game->CurrentPlayer(), nullptr);
    EXPECT_EQ(game->CurrentPlayer()->name, u"player");
    EXPECT_EQ(game->CurrentPlayer()->GetItemCount("life"), 5);
    EXPECT_FLOAT_EQ(game->CurrentPlayer()->musicVolume, 0.25f);
    EXPECT_EQ(packs.calls.front(), "load:player");
    // Every window of the scenes file, the overlay, the cursor, the layers.
    for (const char* name : {"Fade_Transition", "purchase_success", "GP_Menu", "Sumie", "Shop"})
        EXPECT_NE(Windows().Find(name), nullptr) << name;
    EXPECT_TRUE(game->OverlayBackground().HasTexture());
    ASSERT_NE(game->Cursor().Sprite(), nullptr);
    EXPECT_TRUE(game->Cursor().Sprite()->HasTexture());
    EXPECT_EQ(context.trophies->Trophies().size(), 3u);
    EXPECT_FALSE(context.shopItems.empty());
    EXPECT_EQ(store.delegate, game);
    ASSERT_NE(store.FindItem("second_chance"), nullptr);
    EXPECT_TRUE(game->SecondChanceAvailable());
    EXPECT_NE(context.soundBank->FindGroup("sounds"), nullptr);
    EXPECT_TRUE(game->Gameplay().BaseLimits().maxHints > 0);
    // Screens prepared for the menus; the rest released.
    EXPECT_TRUE(Windows().Find("Options")->prepared);
    EXPECT_FALSE(Windows().Find("GP_Menu")->prepared);

    EXPECT_FALSE(std::filesystem::exists(PlayersFile()));
    game->CurrentPlayer()->statistic.SetInt("money", 321);
    game->Teardown();
    const std::string saved = Slurp(PlayersFile());
    EXPECT_NE(saved.find("player"), std::string::npos);
    EXPECT_NE(saved.find("321"), std::string::npos);
    EXPECT_EQ(packs.calls.back(), "save:player");
}

TEST_F(GameTest, TeardownReleasesAWindowCaughtInItsHide) {
    StartAndSetUp();
    KCWindow* options = Windows().Open("Options");
    FramesUntilSettled("Options");
    options->Hide();
    Frames(1);
    ASSERT_TRUE(options->animating);
    game->Teardown();
    EXPECT_FALSE(options->prepared);
    EXPECT_FALSE(options->closeRequested);
}

// A set-up step that fails before the profiles are read (the trophies) and
// one after (the cursor): neither may write the players file.
struct BrokenFile {
    const char* file;
    const char* bytes;
};

void PrintTo(const BrokenFile& broken, std::ostream* os) { *os << broken.file; }

class FailedSetUp : public GameTest, public ::testing::WithParamInterface<BrokenFile> {};

INSTANTIATE_TEST_SUITE_P(GameTest, FailedSetUp,
                         ::testing::Values(BrokenFile{"game_trophies.xml", "<trophies><trophy name="},
                                           BrokenFile{"gCursor.xml", "<cursor><file>"}),
                         [](const ::testing::TestParamInfo<BrokenFile>& info) {
                             return std::string(info.param.file[0] == 'g' && info.param.file[1] == 'C' ? "Cursor" : "Trophies");
                         });

TEST_P(FailedSetUp, ReportsWhyAndLeavesThePlayersFileAlone) {
    // The broken file in this scratch copy of the data.
    gfxtest::WriteResource(std::string("data/share/main/other/") + GetParam().file, GetParam().bytes);
    ASSERT_TRUE(Start());
    const std::string before = "<?xml version=\"1.0\"?>\n<Players><player name=\"kept\"/></Players>\n";
    std::filesystem::create_directories(app->UserFolder());
    {
        std::ofstream out(PlayersFile(), std::ios::binary);
        out << before;
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game->Setup());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(game->SetupFailed());
    EXPECT_NE(game->SetupError().find(GetParam().file), std::string::npos) << game->SetupError();
    // Headless, the box is a line on standard error.
    EXPECT_NE(err.find("Loading failed"), std::string::npos) << err;
    game->Teardown();
    game->SaveAll();
    EXPECT_EQ(Slurp(PlayersFile()), before);
    EXPECT_EQ(game->SaveCount(), 0);
}

TEST_F(GameTest, FatalLoadingErrorDuringPlaySavesTheProgressFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartAndSetUp();
    game->CurrentPlayer()->statistic.SetInt("money", 4242);
    // The death test's child runs this test again from its start: a second
    // game on the same user folder, which this one lets go of first.
    app->ReleaseUserFolder();
    EXPECT_EXIT(game->Gameplay().ReadGameplayFile("no_such_key", [](const pugi::xml_node&) { return true; }),
                ::testing::ExitedWithCode(255), "gameplay.no_such_key");
    EXPECT_NE(Slurp(PlayersFile()).find("4242"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(GameTest, TheRootsTeardownTearsItsGameDownAndSaves) {
    app = std::make_unique<gcApplication>();
    gcGameRoot root(*app);
    gcHookedGame& hooked = root;
    ASSERT_TRUE(app->Start());
    EXPECT_EQ(gcTheGame(), nullptr);
    ASSERT_TRUE(hooked.Create(*app->Context()));
    ASSERT_EQ(gcTheGame(), root.Game());
    ASSERT_TRUE(hooked.Setup());
    ASSERT_TRUE(hooked.PrepareScreens());
    root.Game()->CurrentPlayer()->statistic.SetInt("money", 987);
    hooked.Update();
    hooked.Render();
    hooked.Teardown();
    app->Shutdown();
    EXPECT_EQ(gcTheGame(), nullptr);
    EXPECT_NE(Slurp(PlayersFile()).find("987"), std::string::npos);
    // Nothing reaches the game that is gone.
    hooked.Update();
    hooked.OnPointerDown(1);
    hooked.OnFocusLost();
    EXPECT_FALSE(hooked.Setup());
}

}  // namespace

namespace {

int g_assertReports = 0;
void CountAssertReport(const char*, const char*, const char*, int) { ++g_assertReports; }

// The root's screen services reach its game, its application and its
// host, and nothing it wires is found missing over its life.
TEST_F(GameTest, TheRootsScreenServicesReachItsGame) {
    g_assertReports = 0;
    const KCAssertHook previous = KCSetAssertHook(&CountAssertReport);
    app = std::make_unique<gcApplication>();
    gcGameRoot root(*app);
    ASSERT_TRUE(app->Start());
    ASSERT_TRUE(root.Create(*app->Context()));
    ASSERT_TRUE(root.Setup());
    ASSERT_TRUE(root.PrepareScreens());
    EXPECT_EQ(root.Screens().Game(), root.Game());
    EXPECT_EQ(root.Screens().App(), app.get());
    EXPECT_EQ(&root.Screens().Host(), root.ScreenHost());
    root.Update();
    root.Render();
    root.Teardown();
    app->Shutdown();
    KCSetAssertHook(previous);
    EXPECT_EQ(g_assertReports, 0);
}

TEST_F(GameTest, TheInstalledGamePlaysThePacksOfTheCatalogue) {
    std::filesystem::copy(std::string(VANTOR_SOURCE_DIR) + "/Resources/pack01", gfxtest::ResourcesDir() + "pack01",
                          std::filesystem::copy_options::recursive);
    app = std::make_unique<gcApplication>();
    gcGameRoot root(*app);
    ASSERT_TRUE(app->Start());
    ASSERT_TRUE(root.Create(*app->Context()));
    gcGame& installed = *root.Game();
    ASSERT_TRUE(installed.Setup());
    ASSERT_TRUE(installed.PrepareScreens());
    ASSERT_TRUE(installed.StartLevel("pack01.01"));
    EXPECT_TRUE(installed.Gameplay().Running());
    EXPECT_FALSE(installed.IsTutorialPack());
    // No tutorial pack: nothing to offer, the level's start screen shows.
    EXPECT_FALSE(installed.ShouldOfferTutorial());
    EXPECT_NE(installed.Windows().FindShown("GP_Start"), nullptr);
    EXPECT_FALSE(installed.StartLevel("pack01.99"));
    installed.RecordWin(3, 12.0f);
    root.Teardown();
    app->Shutdown();
    const std::string saved = Slurp(PlayersFile());
    EXPECT_NE(saved.find("pack01.01"), std::string::npos) << saved;
    EXPECT_NE(saved.find("pack01.02"), std::string::npos) << saved;
}

}  // namespace

namespace {

TEST_F(GameTest, SetUpOnTheLoaderThreadLeavesTheMainThreadsWorkQueued) {
    ASSERT_TRUE(Start());
    gcSetMainThread();
    bool ok = false;
    std::thread loader([&] { ok = game->Setup() && game->PrepareScreens(); });
    loader.join();
    ASSERT_TRUE(ok);
    KCSoundGroup* music = app->Context()->soundBank->FindGroup("music");
    ASSERT_NE(music, nullptr);
    // The player's volume reaches the sounds only on the main thread.
    EXPECT_FLOAT_EQ(music->gain, 1.0f);
    gcRunMainThreadJobs();
    EXPECT_FLOAT_EQ(music->gain, 0.25f);
    EXPECT_TRUE(game->CursorVisible());
}

}  // namespace
