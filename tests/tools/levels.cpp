// The level tools: the checker over the game's packs and over small pictures
// it must refuse, and the generators' output matching their sources: the
// packs' picture sources, and the tutorial's table and the controls' places.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
// shipped pack gets its turn while the level is in play, and its arrow
// points at what its text names.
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
        // The controls and the texts the steps' arrows are checked against.
        fs::copy(source.parent_path() / "data", copy / "data", fs::copy_options::recursive);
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

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the first occurrence; fails the test when there is none.
void Replace(const std::filesystem::path& path, const std::string& from, const std::string& to) {
    std::string text = ReadText(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << path;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch Resources folder of the tutorial pack and the data its steps
// point into (the controls' places and the texts), and of pack01 if asked.
std::filesystem::path CopyTutorial(const char* folder, bool withPack01 = false) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(VANTOR_SOURCE_DIR) / "Resources";
    const fs::path copy = fs::current_path() / folder / "Resources";
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const char* part : {"tutorial01", "data", "pack01"})
        if (withPack01 || std::string(part) != "pack01") fs::copy(source / part, copy / part, fs::copy_options::recursive);
    return copy;
}

// The cells of a level file: its "gElements" element, as written.
std::string CellsOf(const std::filesystem::path& level) {
    const std::string text = ReadText(level);
    const std::size_t from = text.find("<gElements>");
    const std::size_t to = text.find("</gElements>");
    if (from == std::string::npos || to == std::string::npos) return std::string();
    return text.substr(from, to - from);
}

// A copy of two packs where one level is given another's cells, settings
// kept: the later one in the game's order is refused, whichever packs the
// two belong to, and no other level is. A pack level is checked against its
// picture source too, so the pair of pack levels is given as files.
TEST(LevelChecker, RefusesALevelWithTheCellsOfAnother) {
    const struct {
        const char* from;  // the level whose cells are copied
        const char* to;    // the level given them
        const char* label;
        const char* problem;
        bool files;        // the two files given instead of the folder
    } cases[] = {
        {"pack01/01.xml", "tutorial01/04.xml", "tutorial01.04", "the same cells as pack01.01", false},
        {"tutorial01/01.xml", "tutorial01/03.xml", "tutorial01.03", "the same cells as tutorial01.01", false},
        {"pack01/01.xml", "pack01/15.xml", "15.xml", "the same cells as 01.xml", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const std::filesystem::path copy = CopyTutorial("twice", true);
        const std::string from = CellsOf(copy / c.from), to = CellsOf(copy / c.to);
        ASSERT_FALSE(from.empty());
        ASSERT_FALSE(to.empty());
        Replace(copy / c.to, to, from);
        const RunResult run = RunTool("check_levels.py", c.files ? std::vector<std::string>{(copy / c.from).string(), (copy / c.to).string()}
                                                               : std::vector<std::string>{copy.string()});
        EXPECT_EQ(run.status, 1) << run.output;
        // The picture itself is still a good one: only the repeat is refused.
        const std::string row = RowOf(run.output, c.label);
        EXPECT_NE(row.find("yes      yes     " + std::string(c.problem)), std::string::npos) << run.output;
        std::istringstream lines(run.output);
        std::string line;
        int refused = 0;
        while (std::getline(lines, line)) refused += line.find("same cells") != std::string::npos ||
                                                     line.find("refused:") != std::string::npos;
        EXPECT_EQ(refused, 1) << run.output;
    }
}

TEST(LevelGenerator, CommittedLevelsMatchTheirPictureSources) {
    const RunResult run = RunTool("make_levels.py", {"--check"});
    EXPECT_EQ(run.status, 0) << run.output;
}

const char kSwitch[] = "data/share/controls/check_mode.xml";
const char kBulb[] = "data/share/controls/hint_button.xml";
const char kCross[] = "data/share/controls/reset_selection.xml";
const char kFrame[] = "data/share/frame/ambient.xml";
const char kNumbers[] = "data/share/level/level_numbers.xml";

// One change at a time to a copy of the shipped tutorial: an arrow left
// where a control or the error panel was, a text that names another
// control or no longer the error panel, an arrow turned away from its
// cells or lying over its control, an arrow at the board or at another
// row's numbers where the text names the clue numbers. Each refuses that
// level only. (The arrows' places are those tools/art/tutorial_art.py
// writes.)
TEST(LevelChecker, RefusesTutorialArrowsThatMissWhatTheStepNames) {
    const struct {
        const char* file;  // below the Resources folder
        const char* from;
        const char* to;
        const char* level;
        const char* problem;
    } cases[] = {
        {kSwitch, "<POSITION>853 300</POSITION>", "<POSITION>853 160</POSITION>", "02",
         "step 2 of 3's arrow tip at (831, 323) is not at the switch"},
        {kBulb, "auto_y=\"0.55\"", "auto_y=\"0.35\"", "04", "step 1 of 3's arrow tip at (866, 444) is not at the bulb"},
        {"data/en/strings.xml", "Drag from a cell onto the X button", "Drag from a cell onto the bulb", "04",
         "step 2 of 3's arrow tip at (869, 563) is not at the bulb"},
        // Turned up about its tip, beside the middle row's right end.
        {"tutorial01/tutorial/01/02.xml", "144 -286 0 0 0 0 0 0 -1.5708", "124 -266 0 0 0 0 0 0 0", "01",
         "step 2 of 4's arrow at (608, 400) points up, past its cells"},
        // On the switch's middle.
        {"tutorial01/tutorial/02/02.xml", "333 -349 0 0 0 0 0 0 0.7629", "369 -386 0 0 0 0 0 0 0.7629", "02",
         "step 2 of 3's arrow lies over the switch"},
        // "Each number by a row or a column": back below the board.
        {"tutorial01/tutorial/01/01.xml", "-172 -286 0 0 0 0 0 0 1.5708", "0 -142 0 0 0 0 0 0 0", "01",
         "step 1 of 4's arrow tip at (484, 524) is not at the clue numbers"},
        // "The 5 beside the top row": at the second row's number.
        {"tutorial01/tutorial/03/01.xml", "-172 -382 0 0 0 0 0 0 1.5708", "-172 -334 0 0 0 0 0 0 1.5708", "03",
         "step 1 of 4's arrow tip at (332, 352) is not at the clue numbers"},
        {kFrame, "<POS>784 18</POS>", "<POS>584 18</POS>", "03",
         "step 2 of 4's arrow tip at (876, 65) is not at the error panel"},
        {"data/en/strings.xml", "this panel counts errors, cells", "this panel counts cells", "03",
         "step 2 of 4's arrow tip at (876, 65) is not at the board"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const std::filesystem::path copy = CopyTutorial("arrows");
        Replace(copy / c.file, c.from, c.to);
        const RunResult run = RunTool("check_levels.py", {copy.string()});
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string row = RowOf(run.output, std::string("tutorial01.") + c.level);
        EXPECT_NE(row.find(std::string("tutorial steps refused: ") + c.problem), std::string::npos) << run.output;
        for (const char* other : {"01", "02", "03", "04"}) {
            if (std::string(other) == c.level) continue;
            EXPECT_EQ(RowOf(run.output, std::string("tutorial01.") + other).find("refused"), std::string::npos)
                << run.output;
        }
    }
}

RunResult RunTutorialArt(const std::vector<std::string>& args) { return tooltest::RunTool("art/tutorial_art.py", args); }

TEST(TutorialGenerator, CommittedPackIsWhatItMakes) {
    const RunResult run = RunTutorialArt({"--check"});
    EXPECT_EQ(run.status, 0) << run.output;
}

// The three controls, the error panel and the rows' clue numbers that the
// steps name moved in a copy: the committed arrows no longer match what the
// tool makes there (exactly the steps naming them); re-made, they point at
// their new places.
TEST(TutorialGenerator, MovingAControlMovesItsArrow) {
    const std::filesystem::path copy = CopyTutorial("moved");
    Replace(copy / kSwitch, "<POSITION>853 300</POSITION>", "<POSITION>840 180</POSITION>");
    Replace(copy / kBulb, "auto_y=\"0.55\"", "auto_y=\"0.40\"");
    Replace(copy / kCross, "auto_x=\"0.88\"", "auto_x=\"0.80\"");
    Replace(copy / kFrame, "<POS>784 18</POS>", "<POS>700 30</POS>");
    Replace(copy / kNumbers, "interval=\"22\" shift_first=\"20 0\"", "interval=\"22\" shift_first=\"30 0\"");
    const std::vector<std::string> where = {"--resources", copy.string(), "--strings", (copy / "tutorial.tsv").string()};
    const auto checking = [&where] {
        std::vector<std::string> args = {"--check"};
        args.insert(args.end(), where.begin(), where.end());
        return args;
    };
    std::filesystem::copy_file(std::filesystem::path(VANTOR_SOURCE_DIR) / "tools/strings/en/tutorial.tsv",
                               copy / "tutorial.tsv");
    const RunResult stale = RunTutorialArt(checking());
    EXPECT_EQ(stale.status, 1) << stale.output;
    int differ = 0;
    for (char c : stale.output) differ += c == '\n';
    EXPECT_EQ(differ, 7) << stale.output;
    for (const char* step : {"02/02.xml", "02/03.xml", "04/01.xml", "04/02.xml", "03/02.xml", "01/01.xml", "03/01.xml"})
        EXPECT_NE(stale.output.find(std::string("tutorial01/tutorial/") + step), std::string::npos) << stale.output;
    EXPECT_EQ(RunTool("check_levels.py", {copy.string()}).status, 1);

    const RunResult made = RunTutorialArt(where);
    EXPECT_EQ(made.status, 0) << made.output;
    const RunResult checked = RunTool("check_levels.py", {copy.string()});
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(RunTutorialArt(checking()).status, 0);
    // The steps that name none of them kept their arrows.
    const std::filesystem::path shipped = std::filesystem::path(VANTOR_SOURCE_DIR) / "Resources";
    for (const char* step : {"02/01.xml", "03/04.xml", "04/03.xml"})
        EXPECT_EQ(ReadText(copy / "tutorial01/tutorial" / step), ReadText(shipped / "tutorial01/tutorial" / step)) << step;
}

}  // namespace
