// The data check over the shipped Resources/: every text key, window and
// resource name that the data and the code ask for is there. The names the
// code uses come from the code's own lists, written here for the tool; and
// a scratch copy with one fault of each kind must fail the check, naming
// each fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/app/TextKeys.h"
#include "game/gameplay/SoundNames.h"
#include "game/gameplay/WindowNames.h"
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
    return path;
}

tooltest::RunResult Check(const fs::path& resources) {
    return tooltest::RunTool("datacheck/check_data.py", "\"" + resources.string() + "\" --code \"" + WriteCodeNames() + "\"");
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
    for (const char* category : {"text keys", "windows", "resources", "trophies", "shop"}) {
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

}  // namespace
