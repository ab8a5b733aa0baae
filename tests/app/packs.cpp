// Packs and levels loaded from their folders: level files paired with grid
// elements in sorted order (only "*.xml" files), names, paths, numbers and
// defaults, tutorial steps, a description that cannot rename its pack, the
// pack's look-ups and star sums, opening by stars, unloading; and the
// game's own first pack, whose levels are 5 x 5 puzzles of one solution.
#include "tests/app/packs_support.h"

#include <filesystem>
#include <functional>

#include <pugixml.hpp>

using namespace gcKeys;
using packtest::PackSpec;
using packtest::PackTest;

TEST_F(PackTest, LevelsTakeTheSortedXmlFilesOfTheFolder) {
    PackSpec spec{"pack02", 10, {"08.xml", "01.xml", "02.xml", "03.xml", "04.xml", "05.xml", "06.xml", "07.xml"},
                  "<param key=\"name\" value=\"renamed\"/><param key=\"price\" value=\"30\"/>"
                  "<param key=\"is_lock\" value=\"true\"/><param key=\"background\" value=\"sea.png\"/>"};
    packtest::WritePack(spec);
    // Stray files beside the levels: none of them is a level.
    for (const char* stray : {"readme", "notes.txt", ".hidden.xml", "03.xml.bak", "07.xml~"})
        gfxtest::WriteResource(std::string("pack02/") + stray, "x");
    gfxtest::WriteResource("pack02/tutorial/07/b.xml", "<step/>");
    gfxtest::WriteResource("pack02/tutorial/07/a.xml", "<step/>");
    std::filesystem::create_directories(gfxtest::ResourcesDir() + "pack02/tutorial/05");  // empty: no steps

    KCPack pack;
    ASSERT_TRUE(pack.Load("pack02", nullptr, 0, "pack.xml"));
    ASSERT_EQ(pack.LevelCount(), 10u);
    EXPECT_EQ(pack.Name(), "pack02");  // the description's "name" does not rename it
    EXPECT_EQ(pack.properties.GetUInt(kPrice), 30u);
    EXPECT_TRUE(pack.IsLocked());
    EXPECT_EQ(pack.properties.GetString(kBackground), "sea.png");
    EXPECT_EQ(pack.properties.GetUInt(kNumber), 0u);  // numbered by the catalogue
    EXPECT_EQ(pack.properties.GetString(kInapp), "");
    for (std::size_t i = 0; i < 8; ++i) {
        const KCLevel* level = pack.LevelAt(i);
        const std::string stem = "0" + std::to_string(i + 1);
        EXPECT_EQ(level->Name(), "pack02." + stem);
        EXPECT_EQ(level->properties.GetString(kPath), "pack02 " + stem + ".xml");
        EXPECT_EQ(level->Number(), i + 1);
        EXPECT_EQ(level->Index(), static_cast<int>(i));
        // The level defaults win over what the grid element says.
        EXPECT_FALSE(level->IsOpen());
        EXPECT_EQ(level->Stars(), 0u);
        EXPECT_FLOAT_EQ(level->properties.GetFloat(kTime), 9999.0f);
        EXPECT_EQ(level->properties.GetString("tile"), "t" + std::to_string(i));
    }
    for (std::size_t i = 8; i < 10; ++i) {
        EXPECT_EQ(pack.LevelAt(i)->Name(), "empty");
        EXPECT_EQ(pack.LevelAt(i)->Number(), 0u);
    }
    const KCLevel* seventh = pack.LevelAt(6);
    EXPECT_EQ(seventh->tutorialFolder, "pack02/tutorial/07");
    EXPECT_EQ((std::vector<std::string>{"pack02/tutorial/07 a.xml", "pack02/tutorial/07 b.xml"}),
              seventh->tutorialSteps);
    EXPECT_NE(g_pResourceManager->FindRepository("pack02/tutorial/07"), nullptr);
    EXPECT_TRUE(pack.LevelAt(4)->tutorialSteps.empty());
    EXPECT_TRUE(pack.LevelAt(4)->tutorialFolder.empty());
    EXPECT_NE(g_pResourceManager->Get("pack02/main pages.xml"), nullptr);

    pack.Unload();
    g_pResourceManager->CollectGarbage();  // the read files go, then their repositories
    for (const char* repo : {"pack02", "pack02/main", "pack02/tutorial/07"})
        EXPECT_EQ(g_pResourceManager->FindRepository(repo), nullptr) << repo;
    EXPECT_TRUE(seventh->tutorialFolder.empty());
}

TEST_F(PackTest, FilesBeyondTheGridAreIgnoredAndTutorialLevelsStartOpen) {
    PackSpec spec{"tutorial01", 10, {}, ""};
    for (int i = 1; i <= 12; ++i) spec.files.push_back((i < 10 ? "0" : "") + std::to_string(i) + ".xml");
    packtest::WritePack(spec);
    KCPack pack;
    pack.Load("tutorial01", nullptr, 1, "pack.xml");
    ASSERT_EQ(pack.LevelCount(), 10u);
    EXPECT_EQ(pack.LevelAt(9)->Name(), "tutorial01.10");
    EXPECT_EQ(pack.group, 1);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(pack.LevelAt(i)->IsOpen()) << i;
    pack.Unload();
}

TEST_F(PackTest, LookUpsStarSumsAndOpeningByStars) {
    packtest::WritePack(PackSpec{"pack01", 4, {"01.xml", "02.xml", "03.xml"},
                                 "<param key=\"condition_to_pass\" value=\"5\"/>"});
    KCPack pack;
    pack.Load("pack01", nullptr, 0, "pack.xml");
    EXPECT_EQ(pack.FindLevel("pack01.02"), pack.LevelAt(1));
    EXPECT_EQ(pack.FindLevel("PACK01.02"), nullptr);
    EXPECT_EQ(pack.GetFirstLevel(), pack.LevelAt(0));
    EXPECT_EQ(pack.GetNextLevel(), nullptr);  // no current level
    pack.currentLevel = pack.LevelAt(1);
    EXPECT_EQ(pack.GetNextLevel(), pack.LevelAt(2));
    // Keys: the pack's own, or the second piece in the level named by the first.
    EXPECT_EQ(pack.GetProperty(kConditionToPass)->uintValue, 5u);
    EXPECT_EQ(pack.GetProperty("missing"), nullptr);
    EXPECT_EQ(pack.GetProperty("empty.tile.ignored")->text, "t3");
    EXPECT_EQ(pack.GetProperty("nosuch.tile"), nullptr);
    EXPECT_EQ(pack.GetProperty("pack01.02"), nullptr);  // level "pack01" does not exist

    EXPECT_FLOAT_EQ(pack.GetProgress(), 0.0f);
    SetStars(pack, 0, 3);
    SetStars(pack, 2, 1);
    EXPECT_FLOAT_EQ(pack.GetProgress(), 0.5f);
    EXPECT_EQ(pack.GetStars(), 4);
    EXPECT_EQ(pack.CountThreeStarLevels(), 1);

    EXPECT_FALSE(pack.OpenIfEnoughStars(4));
    EXPECT_FALSE(pack.IsOpen());
    EXPECT_TRUE(pack.OpenIfEnoughStars(5));
    EXPECT_TRUE(pack.IsOpen());
    EXPECT_TRUE(pack.GetFirstLevel()->IsOpen());
    EXPECT_FALSE(pack.LevelAt(1)->IsOpen());
    pack.Unload();

    // A pack without levels: no progress, opening touches no level.
    KCPack none;
    EXPECT_FLOAT_EQ(none.GetProgress(), 0.0f);
    EXPECT_EQ(none.GetFirstLevel(), nullptr);
    EXPECT_TRUE(none.OpenIfEnoughStars(0));
    EXPECT_EQ(EmptyPack().Name(), "empty");
    EXPECT_EQ(EmptyLevel().Name(), "empty");
    EXPECT_FLOAT_EQ(EmptyLevel().properties.GetFloat(kTime), 9999.0f);
}

namespace {

std::vector<int> Clue(const std::function<bool(int)>& cell) {
    std::vector<int> out;
    int run = 0;
    for (int i = 0; i < 5; ++i) {
        if (cell(i)) {
            ++run;
        } else if (run) {
            out.push_back(run);
            run = 0;
        }
    }
    if (run) out.push_back(run);
    return out;
}

// Pictures of 5 x 5 cells whose row and column clues equal the picture's.
int CountSolutions(const bool picture[5][5]) {
    std::vector<std::vector<int>> rowClues, colClues;
    for (int r = 0; r < 5; ++r) rowClues.push_back(Clue([&](int c) { return picture[r][c]; }));
    for (int c = 0; c < 5; ++c) colClues.push_back(Clue([&](int r) { return picture[r][c]; }));
    std::vector<int> candidates[5];
    for (int r = 0; r < 5; ++r)
        for (int bits = 0; bits < 32; ++bits)
            if (Clue([&](int c) { return (bits >> c) & 1; }) == rowClues[static_cast<std::size_t>(r)])
                candidates[r].push_back(bits);
    int solutions = 0;
    int pick[5];
    std::function<void(int)> walk = [&](int r) {
        if (r == 5) {
            bool all = true;
            for (int c = 0; c < 5 && all; ++c)
                all = Clue([&](int rr) { return (pick[rr] >> c) & 1; }) == colClues[static_cast<std::size_t>(c)];
            solutions += all ? 1 : 0;
            return;
        }
        for (int bits : candidates[r]) {
            pick[r] = bits;
            walk(r + 1);
        }
    };
    walk(0);
    return solutions;
}

}  // namespace

TEST_F(PackTest, TheGamesFirstPackHoldsPuzzlesOfOneSolution) {
    std::filesystem::copy(VANTOR_SOURCE_DIR "/Resources/pack01", gfxtest::ResourcesDir() + "pack01",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    KCPack pack;
    pack.Load("pack01", nullptr, 0, "pack.xml");
    ASSERT_GE(pack.LevelCount(), 3u);
    EXPECT_FALSE(pack.IsLocked());
    EXPECT_EQ(pack.properties.GetUInt(kConditionToPass), 0u);
    for (std::size_t i = 0; i < pack.LevelCount(); ++i) {
        // Every grid element has its level file.
        EXPECT_NE(pack.LevelAt(i)->Name(), "empty") << i;
        const std::string path = pack.LevelAt(i)->properties.GetString(kPath);
        SCOPED_TRACE(path);
        pugi::xml_document* doc = g_pResourceManager->AcquireDocument(path);
        ASSERT_NE(doc, nullptr);
        const pugi::xml_node level = doc->document_element();
        // The small pictures are checked for a single solution here.
        if (std::string(level.child("settings").attribute("grid").value()) != "5 5") {
            g_pResourceManager->ReleaseDocument(doc);
            continue;
        }
        bool picture[5][5] = {};
        int n = 0;
        for (pugi::xml_node e : level.child("gElements").children("e")) {
            const int type = e.attribute("type").as_int();
            ASSERT_TRUE(type == 100 || type == 101);
            if (n < 25) picture[n / 5][n % 5] = type == 100;
            ++n;
        }
        EXPECT_EQ(n, 25);
        EXPECT_EQ(CountSolutions(picture), 1);
        g_pResourceManager->ReleaseDocument(doc);
    }
    pack.Unload();
}
