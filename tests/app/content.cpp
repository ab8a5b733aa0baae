// The game's own packs in Resources/ read by the game's loaders: every pack
// through the catalogue, every level of it through the level in play (its
// cells, clue numbers and pictures), the titles in the string table, and
// the player template's open level being the first level of the first pack.
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/resources/StringTable.h"
#include "game/app/GameHooks.h"
#include "game/app/PackCatalogue.h"
#include "tests/app/game_data_support.h"

namespace fs = std::filesystem;

namespace {

// Copies the pack and tutorial folders into the test's resources, then builds the string table and
// catalogue that the fixture's tests share. The order matters: the folders are in place before
// mounting, and the edition is loaded before the catalogue, which needs its "pack_item" setting
// and the filled table. One test walks group 0, carrying the column count from pack to pack;
// another matches the player template's level name against the catalogue. The colour test stands
// outside the fixture and reads its file straight from the source resources.
class ContentTest : public gamedata::GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        const fs::path source = gamedata::SourceResources();
        for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 matches at the start only: "pack_a" gives 0 and is copied,
            // "my_pack" gives npos and is skipped.
            if (!entry.is_directory() || (name.rfind("pack", 0) != 0 && name.rfind("tutorial", 0) != 0)) continue;
            packFolders.insert(name);
            fs::copy(entry.path(), fs::path(gfxtest::ResourcesDir()) / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        pugi::xml_document strings;
        // A fatal failure in SetUp skips the test body but not TearDown, so Unload can run without
        // Load having been reached.
        ASSERT_TRUE(strings.load_file((source / "data/en/strings.xml").c_str()));
        table.LoadWorkbook(strings);
        MountGameData();
        ASSERT_TRUE(app.LoadEdition());
        ASSERT_TRUE(catalogue.Load(&table, app.editionSettings.GetString("pack_item")));
    }
    void TearDown() override {
        // Unloaded first, while what the base fixture set up still stands: the reverse of SetUp.
        catalogue.Unload();
        GameDataTest::TearDown();
    }
    // The "title" property holds a key into the string table, not the words shown; the tests take
    // an empty result as a missing title.
    std::string Title(const KCPropertyMap& properties) { return table.Find(properties.GetString("title")); }

    KCStringTable table;
    KCPackCatalogue catalogue;
    // Names of the folders copied in SetUp, so that a pack in the catalogue can be matched to a
    // real folder.
    std::set<std::string> packFolders;
};

TEST_F(ContentTest, EveryPackAndLevelLoadsAndPlays) {
    const KCPackCatalogue::Group& packs = catalogue.GetGroup(0);
    ASSERT_GE(packs.size(), 4u);
    gamedata::GamePlay play(app);
    gcGameplay& gameplay = *play.gameplay;

    std::size_t loaded = 0;
    // Starts at 0, so the first pack passes the growth check with any positive width.
    int32_t previousColumns = 0;
    for (const KCPack& pack : packs) {
        const std::string name = pack.properties.GetString("name");
        SCOPED_TRACE(name);
        EXPECT_EQ(packFolders.count(name), 1u);
        EXPECT_FALSE(Title(pack.properties).empty()) << "pack without a title";
        ASSERT_GE(pack.LevelCount(), 15u);
        // The first pack is open to everyone; later ones cost stars or coins.
        if (pack.properties.GetUInt("number") == 1) {
            EXPECT_FALSE(pack.properties.GetBool("is_lock"));
            EXPECT_EQ(pack.properties.GetUInt("condition_to_pass"), 0u);
        } else {
            EXPECT_TRUE(pack.properties.GetBool("is_lock"));
            EXPECT_GT(pack.properties.GetUInt("condition_to_pass"), 0u);
            EXPECT_GT(pack.properties.GetUInt("price"), 0u);
        }
        int32_t columns = 0;
        for (std::size_t i = 0; i < pack.LevelCount(); ++i) {
            const KCLevel& level = *pack.LevelAt(i);
            const std::string levelName = level.properties.GetString("name");
            SCOPED_TRACE(levelName);
            // Room for the 20 digits of the largest 64-bit number and the closing zero. Index 0
            // gives "01" and index 9 gives "10".
            char stem[24];
            std::snprintf(stem, sizeof stem, "%02zu", i + 1);
            EXPECT_EQ(levelName, name + "." + stem);  // files 01.xml, 02.xml, ... in play order
            EXPECT_FALSE(Title(level.properties).empty()) << "level without a title";
            ASSERT_TRUE(gameplay.LoadLevel(level.properties.GetString("path")));
            const gcLevelSettings& settings = gameplay.Settings();
            EXPECT_EQ(gameplay.Board().List(gcProcess::AllCells).size(),
                      static_cast<std::size_t>(settings.columns * settings.rows));
            EXPECT_FALSE(gameplay.Board().List(gcProcess::FilledCells).empty());
            // The first level sets the width for its pack, and the later ones are held to it.
            if (i == 0) columns = settings.columns;
            EXPECT_EQ(settings.columns, columns) << "one size a pack";
            gameplay.LoadResources();
            EXPECT_TRUE(gameplay.Settings().block.HasTexture());
            EXPECT_TRUE(gameplay.Settings().selectionYes.HasTexture());
            EXPECT_TRUE(gameplay.Settings().selectionNo.HasTexture());
            // Released before the next level loads, so each LoadResources has its own release.
            gameplay.ReleaseResources();
            ++loaded;
        }
        // Strictly greater: two packs of the same width in a row fail, so the catalogue's order
        // counts as well as the sizes.
        EXPECT_GT(columns, previousColumns) << "packs grow in size";
        previousColumns = columns;
    }
    // After the loop this is the width of the last pack, which is also the widest if every growth
    // check held.
    EXPECT_EQ(previousColumns, 20);
    // Follows from the fatal checks above: at least 4 packs of at least 15 levels make 60.
    EXPECT_GE(loaded, 60u);
}

TEST_F(ContentTest, ThePlayerTemplateOpensTheFirstLevelOfTheFirstPack) {
    pugi::xml_document* player = g_pResourceManager->AcquireDocument(app.editionSettings.GetString("player"));
    ASSERT_NE(player, nullptr);
    // Holds copies of the names, as the attribute text belongs to the document released below.
    std::vector<std::string> open;
    for (pugi::xml_node level : player->document_element().child("levels").children("level"))
        for (pugi::xml_node param : level.children("param"))
            if (std::string(param.attribute("key").as_string()) == "is_open" && param.attribute("value").as_bool())
                open.push_back(level.attribute("name").as_string());
    g_pResourceManager->ReleaseDocument(player);
    // Fatal, since open[0] is read next; two open levels fail as well as none.
    ASSERT_EQ(open.size(), 1u);
    KCPack& first = catalogue.GetGroup(0).front();
    KCLevel* level = first.FindLevel(open[0]);
    // Without this, the comparison below would also pass if both calls gave the shared empty
    // level.
    ASSERT_NE(level, &EmptyLevel());
    EXPECT_EQ(level, first.GetFirstLevel());
}

// The window shows the loading screen's paper before any data is read: the
// colour the game gives the engine is the one its loading screen file names.
TEST(ContentColours, TheFirstColourIsTheLoadingScreensPaper) {
    pugi::xml_document screen;
    ASSERT_TRUE(screen.load_file((gamedata::SourceResources() / "data/share/main/other/screen_loading.xml").c_str()));
    // In pugixml a missing node or attribute yields an empty string, not null, so the chain needs
    // no checks and the test of *text below catches either. The pointer is into the document,
    // which must outlive it.
    const char* text = screen.document_element().child("splashes").attribute("back_color").value();
    KEL::KS_COLOR colour(0u);
    ASSERT_TRUE(*text);
    colour.Parse(text);
    EXPECT_EQ(colour.ToARGB(), gcFirstColour()) << text;
}

}  // namespace
