// The level tools: the checker over the game's packs and over small pictures
// it must refuse, and the generator's output matching its picture sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolRun.h"

namespace {

using tooltest::RunResult;

RunResult RunTool(const std::string& tool, const std::vector<std::string>& args) {
    return tooltest::RunTool("levels/" + tool, args);
}

std::string Fixture(const char* name) { return std::string(VANTOR_SOURCE_DIR) + "/tests/tools/fixtures/" + name; }

// The table row of one level: its label is the first word of the line.
std::string RowOf(const std::string& table, const std::string& label) {
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, label.size() + 1, label + " ") == 0) return line;
    return std::string();
}

TEST(LevelChecker, EveryLevelOfTheGameIsUniqueAndSolvedByReasoning) {
    const RunResult run = RunTool("check_levels.py", {std::string(VANTOR_SOURCE_DIR) + "/Resources"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("all solvable by reasoning with one solution"), std::string::npos) << run.output;
    // Four packs growing in size, fifteen levels or more each.
    const struct {
        const char* pack;
        const char* size;
    } packs[] = {{"pack01", "5x5"}, {"pack02", "10x10"}, {"pack03", "15x15"}, {"pack04", "20x20"}};
    for (const auto& p : packs) {
        for (int i = 1; i <= 15; ++i) {
            char label[32];
            std::snprintf(label, sizeof label, "%s.%02d", p.pack, i);
            const std::string row = RowOf(run.output, label);
            ASSERT_FALSE(row.empty()) << label << " missing from\n" << run.output;
            std::istringstream words(row);
            std::string name, size, reasoned, unique;
            words >> name >> size >> reasoned >> unique;
            EXPECT_EQ(size, p.size) << row;
            EXPECT_EQ(reasoned, "yes") << row;
            EXPECT_EQ(unique, "yes") << row;
        }
    }
}

TEST(LevelChecker, RefusesWhatAPlayerCouldNotSolveAndBrokenFiles) {
    const struct {
        const char* file;
        const char* reasoned_unique;  // the table's two verdict columns
        const char* problem;
    } cases[] = {
        {"heart_with_clues.xml", "yes      yes", ""},
        {"two_solutions.txt", "no       no", "not unique: reasoning stops at row 1"},
        {"needs_guessing.txt", "no       ?", "needs guessing: reasoning stops at row 4 (8 cells undecided)"},
        {"wrong_clues.xml", "no       ?", "clue of row 4 is 2, the picture gives 3"},
        {"short_grid.xml", "no       ?", "20 cells for a 5 x 5 grid"},
        {"truncated.xml", "no       ?", "cannot be read"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunTool("check_levels.py", {Fixture(c.file)});
        const bool accepted = c.problem[0] == '\0';
        EXPECT_EQ(run.status, accepted ? 0 : 1) << c.file << "\n" << run.output;
        const std::string row = RowOf(run.output, c.file);
        ASSERT_FALSE(row.empty()) << c.file << "\n" << run.output;
        EXPECT_NE(row.find(c.reasoned_unique), std::string::npos) << row;
        EXPECT_NE(row.find(c.problem), std::string::npos) << row;
        EXPECT_EQ(run.output.find("Traceback"), std::string::npos) << run.output;
    }
}

// The board frame draws the block picture at its own size: one drawn for
// other cells would leave gaps or overlap, so the checker refuses it.
TEST(LevelChecker, RefusesABlockPictureOfAnotherCellSize) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(VANTOR_SOURCE_DIR) / "Resources";
    const fs::path copy = fs::current_path() / "Resources";
    fs::create_directories(copy);
    fs::copy(source / "pack01", copy / "pack01", fs::copy_options::recursive);
    fs::copy_file(source / "pack02/image/block.png", copy / "pack01/image/block.png",
                  fs::copy_options::overwrite_existing);
    const RunResult run = RunTool("check_levels.py", {copy.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(RowOf(run.output, "pack01.01").find("block picture is 206 x 206, the board needs 240 x 240"),
              std::string::npos)
        << run.output;
}

// The tutorial's steps played in turn over its pictures: every one of the
// shipped pack gets its turn while the level is in play.
TEST(LevelChecker, EveryShippedTutorialStepHasItsTurn) {
    const RunResult run = RunTool("check_levels.py", {std::string(VANTOR_SOURCE_DIR) + "/Resources"});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* level : {"tutorial01.01", "tutorial01.02", "tutorial01.03", "tutorial01.04"}) {
        const std::string row = RowOf(run.output, level);
        ASSERT_FALSE(row.empty()) << level << " missing from\n" << run.output;
        EXPECT_NE(row.find("yes      yes"), std::string::npos) << row;
        EXPECT_EQ(row.find("refused"), std::string::npos) << row;
    }
}

// One step file of a copy of the tutorial pack changed at a time: each
// fault a player would meet (a step over a won board, a step that never
// ends) refuses that level.
TEST(LevelChecker, RefusesTutorialStepsThatDoNotGetTheirTurn) {
    namespace fs = std::filesystem;
    const struct {
        const char* level;   // tutorial01/tutorial/<level>/<step>.xml
        const char* step;
        const char* finish;  // the step's new "finish" content
        const char* problem;
    } cases[] = {
        {"02", "01", "<elements value=\"0 0|1 0|2 0|3 0|4 0|0 4|1 4|2 4|3 4|4 4|0 1|0 2|0 3|4 1|4 2|4 3|2 2\"/>",
         "step 1 of 3 finishes the picture, so the steps after it never come"},
        {"01", "03", "<elements value=\"2 0|0 0\"/>", "step 3 of 4 asks to fill and to cross at once"},
        {"01", "03", "<elements value=\"2 0|2 2\"/>",
         "step 3 of 4 asks for cell 2 2, already opened by an earlier step"},
        {"01", "03", "<elements value=\"2 0|2 5\"/>", "step 3 of 4 asks for cell 2 5 outside the grid"},
        {"04", "02", "<elements value=\"0 1\"/>", "step 2 of 3 asks for cells after a hint, which may have opened them"},
        {"03", "03", "<action value=\"level_did_complete\"/>",
         "step 3 of 4 waits for the win, so the steps after it never come"},
        {"01", "04", "<elements value=\"1 1\"/>",
         "the last step, step 4 of 4, neither waits for the win nor finishes the picture"},
    };
    const fs::path source = fs::path(VANTOR_SOURCE_DIR) / "Resources" / "tutorial01";
    const fs::path copy = fs::current_path() / "steps" / "Resources";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + "/" + c.step);
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy(source, copy / "tutorial01", fs::copy_options::recursive);
        {
            std::ofstream step(copy / "tutorial01" / "tutorial" / c.level / (std::string(c.step) + ".xml"));
            step << "<window _type=\"TWindow_TutorialStep\" _name=\"Changed\"><finish>" << c.finish
                 << "</finish></window>\n";
        }
        const RunResult run = RunTool("check_levels.py", {copy.string()});
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string row = RowOf(run.output, std::string("tutorial01.") + c.level);
        EXPECT_NE(row.find("yes      yes"), std::string::npos) << row;
        EXPECT_NE(row.find(c.problem), std::string::npos) << run.output;
        // Only the changed level is refused.
        for (const char* other : {"01", "02", "03", "04"}) {
            if (std::string(other) == c.level) continue;
            EXPECT_EQ(RowOf(run.output, std::string("tutorial01.") + other).find("refused"), std::string::npos)
                << run.output;
        }
    }
}

TEST(LevelGenerator, CommittedLevelsMatchTheirPictureSources) {
    const RunResult run = RunTool("make_levels.py", {"--check"});
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
