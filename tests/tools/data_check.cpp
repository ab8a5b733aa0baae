// The data check over the shipped Resources/: every text key, window and
// resource name that the data and the code ask for is there, each closed
// pack tile says how the pack opens, and every level keeps the code's size
// rule. The names the code uses come
// from the code's own lists, written here for the tool; and scratch copies
// with faults must fail the check, naming each fault.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/TextKeys.h"
#include "game/gameplay/LevelSizes.h"
#include "game/gameplay/SoundNames.h"
#include "game/gameplay/WindowNames.h"
#include "tests/gameplay/LevelSizeCases.h"
#include "tests/tools/ToolRun.h"

namespace {

namespace fs = std::filesystem;

// The names the code uses, one "kind name" a line, in the working folder.
std::string WriteCodeNames() {
    const std::string path = (fs::current_path() / "code_names.txt").string();
    std::ofstream out(path);
    for (const char* name : gcWindowName::All) out << "window " << name << "\n";
    for (const char* name : gcTextKey::All) out << "key " << name << "\n";
    for (const char* name : gcTrophyName::All) out << "trophy " << name << "\n";
    for (const char* name : gcSoundName::All) out << "sound " << name << "\n";
    for (const gcLevelPairRule& rule : gcLevelSizes::kPairs)
        out << "size " << rule.attribute << " " << rule.first.min << " " << rule.first.max << " " << rule.second.min
            << " " << rule.second.max << "\n";
    out << "canvas " << gcLevelSizes::kCanvasWidth << " " << gcLevelSizes::kCanvasHeight << "\n";
    return path;
}

tooltest::RunResult Check(const fs::path& resources) {
    return tooltest::RunTool("datacheck/check_data.py", {resources.string(), "--code", WriteCodeNames()});
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the first occurrence; fails the test when there is none.
void Replace(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = ReadFile(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << path;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DataCheck, ShippedResourcesMissNothing) {
    const tooltest::RunResult run = Check(fs::path(VANTOR_SOURCE_DIR) / "Resources");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("nothing missing"), std::string::npos) << run.output;
    // Every category was counted, none came up empty.
    for (const char* category : {"text keys", "windows", "resources", "trophies", "shop", "pack tiles", "level sizes"}) {
        const std::size_t at = run.output.find(std::string("  ") + category + " ");
        ASSERT_NE(at, std::string::npos) << category << "\n" << run.output;
        const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_EQ(line.find(" 0 checked"), std::string::npos) << line;
        EXPECT_NE(line.find(", 0 missing"), std::string::npos) << line;
    }
}

TEST(DataCheck, ScratchCopyWithAKeyAWindowAndAFileMissingFails) {
    const fs::path copy = fs::current_path() / "Resources";
    fs::remove_all(copy);
    fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", copy, fs::copy_options::recursive);
    // The coin's text, the tutorial question's window and a misspelt picture.
    Replace(copy / "data/en/strings.xml", "<Cell><Data ss:Type=\"String\">bonus_plus</Data>",
            "<Cell><Data ss:Type=\"String\">bonus_plus_gone</Data>");
    Replace(copy / "data/share/main/other/scenes.xml",
            "<scene file=\"data/share/screens/level window_gp_tutorial_question.xml\"/>", "");
    Replace(copy / "data/share/screens/level/window_gp_menu.xml", "TEXTURE=\"menu_panel_large.png\"",
            "TEXTURE=\"menu_panel_larg.png\"");
    const tooltest::RunResult run = Check(copy);
    EXPECT_EQ(run.status, 1) << run.output;
    for (const char* expected : {"data/share/level/level_effects.xml\n    text keys: key \"bonus_plus\" has no row in en/strings.xml",
                                 "code\n", "windows: window \"GP_Tutorial_Question\" is in no window file of the scenes file",
                                 "data/share/screens/level/window_gp_menu.xml\n    resources: TEXTURE \"menu_panel_larg.png\" is no file",
                                 "text keys    ", "windows       "})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    EXPECT_NE(run.output.find(", 1 missing"), std::string::npos) << run.output;
}

// A closed pack tile must say how the pack opens in the shipped editions.
// Each case makes one scratch copy with its edits; the check must fail,
// naming every fault.
struct TileCase {
    const char* name;
    std::vector<std::array<const char*, 3>> edits;  // file below Resources/, from, to
    std::vector<const char*> expected;
    const char* count;
};

TEST(DataCheck, ClosedPackTilesThatMisstateTheOpeningRuleFail) {
    const char* const pack02 = "pack02/main/pack.xml";
    const std::vector<TileCase> cases = {
        // The tile as it was: a star badge and the "gui_required" label the
        // screen fills with "condition_to_pass", though stars open nothing.
        {"star tile",
         {{pack02, "TEXTURE=\"tile_badge_coin.png\"", "TEXTURE=\"tile_badge_star.png\""},
          {pack02, "ID=\"10\"", "ID=\"5\""},
          {pack02, "TEXT=\"300\"", "TEXT=\"\""},
          {pack02, "<param key=\"gui_score\" value=\"4\"/>",
           "<param key=\"gui_score\" value=\"4\"/><param key=\"gui_required\" value=\"5\"/>"}},
         {"pack02/main/pack.xml\n    pack tiles: label 5 (\"gui_required\") would show the 30 stars",
          "pack tiles: the closed cover shows the star picture \"tile_badge_star.png\"",
          "pack tiles: the closed cover of a locked pack does not show its price 300"},
         "pack tiles     4 checked, 3 missing"},
        // The price changed without its label.
        {"price drift",
         {{"pack04/main/pack.xml", "<param key=\"price\" value=\"1800\"/>", "<param key=\"price\" value=\"2000\"/>"}},
         {"pack04/main/pack.xml\n    pack tiles: the closed cover of a locked pack does not show its price 2000"},
         "pack tiles     4 checked, 1 missing"},
        // The price label's text a string-table key: another text would show.
        {"price is a key",
         {{"data/en/strings.xml", "<Cell><Data ss:Type=\"String\">bonus_plus</Data>",
           "<Cell><Data ss:Type=\"String\">900</Data>"}},
         {"pack03/main/pack.xml\n    pack tiles: the price label's text \"900\" is a key of en/strings.xml"},
         "pack tiles     4 checked, 1 missing"},
        // An edition where stars open packs needs the stars on every cover.
        {"stars open packs",
         {{"data/share/main/other/editions.xml", "<param key=\"pack_logic_stars\" value=\"0\"/>",
           "<param key=\"pack_logic_stars\" value=\"1\"/>"}},
         {"pack01/main/pack.xml\n    pack tiles: stars open packs, but the closed cover has no \"gui_required\"",
          "pack04/main/pack.xml\n    pack tiles: stars open packs"},
         "pack tiles     4 checked, 4 missing"},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = fs::current_path() / "Resources";
        fs::remove_all(copy);
        fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", copy, fs::copy_options::recursive);
        for (const auto& [file, from, to] : c.edits) Replace(copy / file, from, to);
        const tooltest::RunResult run = Check(copy);
        EXPECT_EQ(run.status, 1) << run.output;
        for (const char* expected : c.expected)
            EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
        EXPECT_NE(run.output.find(c.count), std::string::npos) << c.count << "\n" << run.output;
    }
}

// The level sizes the level in play refuses, the data check refuses, with
// the same words; the bounds pass both. Each case is set on its own
// shipped level of one scratch copy.
TEST(DataCheck, LevelsOutsideTheSizeRuleFailAsTheGameRefusesThem) {
    const fs::path copy = fs::current_path() / "Resources";
    fs::remove_all(copy);
    fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", copy, fs::copy_options::recursive);
    std::vector<std::string> levels;
    for (const char* pack : {"pack01", "pack02", "pack03", "pack04"})
        for (int n = 1; n <= 15; ++n) levels.push_back(std::string(pack) + (n < 10 ? "/0" : "/") + std::to_string(n) + ".xml");
    const std::regex sizes(R"(elSize="[^"]*" grid="[^"]*" block="[^"]*" shiftBlock="[^"]*" position="[^"]*")");
    const auto set = [&](const std::string& level, const levelsizes::Sizes& s) {
        const std::string text = ReadFile(copy / level);
        ASSERT_TRUE(std::regex_search(text, sizes)) << level;
        std::ofstream(copy / level, std::ios::binary) << std::regex_replace(text, sizes, levelsizes::Attributes(s));
    };
    const std::vector<levelsizes::Refused> refused = levelsizes::RefusedCases();
    const std::vector<levelsizes::Accepted> accepted = levelsizes::AcceptedCases();
    ASSERT_LE(refused.size() + accepted.size(), levels.size());
    std::size_t next = 0;
    for (const levelsizes::Refused& c : refused) set(levels[next++], c.sizes);
    for (const levelsizes::Accepted& c : accepted) set(levels[next++], c.sizes);

    const tooltest::RunResult run = Check(copy);
    EXPECT_EQ(run.status, 1) << run.output;
    next = 0;
    for (const levelsizes::Refused& c : refused) {
        const std::string expected = "  " + levels[next++] + "\n    level sizes: " + c.fault;
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
    for (const levelsizes::Accepted& c : accepted) {
        const std::string level = levels[next++];
        EXPECT_EQ(run.output.find("  " + level + "\n"), std::string::npos) << levelsizes::Attributes(c.sizes) << "\n" << run.output;
    }
    const std::string count = "level sizes    64 checked, " + std::to_string(refused.size()) + " missing";
    EXPECT_NE(run.output.find(count), std::string::npos) << count << "\n" << run.output;
}

}  // namespace
