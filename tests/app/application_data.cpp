// The game's own start-up data: "game.xml", the editions and the gameplay
// files in Resources/ read as the application reads them, and a level played
// with them (every picture they name loads).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/game_data_support.h"

namespace fs = std::filesystem;

namespace {

// Puts one level fixture beside the game data, mounts it all and checks it through the
// application's own loading calls. Both tests begin with LoadEdition, since the edition settings
// they read afterwards come from it. One acquires and releases the documents the settings name;
// the other takes a level through loading, a hint, updates and drawing, and looks pictures up only
// once LoadResources has run.
class ApplicationDataTest : public gamedata::GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // The level must stand in the resources folder under the name LoadLevel is given below.
        // Without overwrite_existing, copy_file would throw when a copy is already there.
        fs::copy_file(std::string(VANTOR_SOURCE_DIR) + "/tests/gameplay/fixtures/cat_15x15.xml",
                      gfxtest::ResourcesDir() + "cat.xml", fs::copy_options::overwrite_existing);
        MountGameData();
    }
};

TEST_F(ApplicationDataTest, EditionAndGameplayFilesAreThere) {
    ASSERT_TRUE(app.LoadEdition());
    EXPECT_EQ(app.editionSettings.GetString("type"), "desktop");
    EXPECT_EQ(app.PlatformClass(), 0);
    EXPECT_EQ(app.editionSettings.GetInt("heart"), 1);
    EXPECT_TRUE(gcApplication::IsPlainFolderName(app.gameSettings.GetString("company")));
    EXPECT_TRUE(gcApplication::IsPlainFolderName(app.gameSettings.GetString("product")));
    for (const char* key : {"settings", "effects", "numbers", "ambient"}) {
        const std::string name = app.gameplaySettings.GetString(key);
        pugi::xml_document* doc = g_pResourceManager->AcquireDocument(name);
        // Not fatal, so one missing document does not hide the others; only a document that was
        // acquired is released.
        EXPECT_NE(doc, nullptr) << key << " = " << name;
        if (doc) g_pResourceManager->ReleaseDocument(doc);
    }
    pugi::xml_document* player = g_pResourceManager->AcquireDocument(app.editionSettings.GetString("player"));
    EXPECT_NE(player, nullptr);
    if (player) g_pResourceManager->ReleaseDocument(player);
}

TEST_F(ApplicationDataTest, LevelPlaysWithTheGamesFiles) {
    ASSERT_TRUE(app.LoadEdition());
    gamedata::GamePlay play(app);
    gcGameplay& gameplay = *play.gameplay;
    EXPECT_EQ(gameplay.BaseLimits().maxHints, 4);
    EXPECT_GT(gameplay.Settings().effects.GetFloat("end_level_time"), 0.0f);
    ASSERT_TRUE(gameplay.LoadLevel("cat.xml"));
    gameplay.LoadResources();
    for (const char* name : {"square", "cross", "end_level", "hint", "money"}) {
        const KEL::G_ANIMATION* animation = gameplay.Settings().FindAnimation(name);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(animation, nullptr) << name;
        EXPECT_TRUE(animation->HasTexture()) << name;
    }
    EXPECT_TRUE(gameplay.HintAnimation().HasTexture());
    EXPECT_TRUE(gameplay.FollowParticles().HasTexture());
    EXPECT_TRUE(gameplay.Bonuses().Prototype().animation.HasTexture());
    EXPECT_TRUE(gameplay.Ambient().MoneyCounter().loaded);
    gameplay.UseHint();
    frametest::SetFrameStep(0.1f);
    // Twenty updates at a step of 0.1 make 2.0 of frame time, by when the hint must have opened
    // exactly one filled cell.
    for (int i = 0; i < 20; ++i) gameplay.Update();
    EXPECT_EQ(gameplay.Board().List(gcProcess::OpenedFilled).size(), 1u);
    gameplay.Render();
    EXPECT_FALSE(TakeDraws().empty());
    // The step is set through a free function, not the fixture, so it is put back to 0 here.
    frametest::SetFrameStep(0.0f);
    gameplay.ReleaseResources();
}

}  // namespace
