// The layer check (tools/layercheck/layer_check.py) on small CMake projects
// written here, one a case: it passes when the declared links cover every
// include and fails, naming the fault, on a cycle, an include that no link
// covers (in a file of any suffix, in a benchmark, in a project of its own),
// a header of no library, a source that no target compiles, or a graph it
// cannot read. The real tree is checked by the layer_check test of every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using tooltest::RunResult;

// Runs the check on the project in `tree` (an argument vector, no shell),
// with `more` arguments before the folders.
RunResult Check(const fs::path& tree, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--cmake", VANTOR_CMAKE, "--generator", VANTOR_CMAKE_GENERATOR, "-D",
                                     std::string("CMAKE_CXX_COMPILER=") + VANTOR_CXX_COMPILER, "--layer", "layers"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(tree.string());
    args.push_back(tree.string() + ".build");
    return tooltest::RunTool("layercheck/layer_check.py", args);
}

// Every case's CMakeLists.txt starts with this: layer(NAME LINKS...) is a
// static library of layers/NAME/*.cpp that links LINKS.
const char* const kPrologue =
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(fixture LANGUAGES CXX)\n"
    "function(layer name)\n"
    "  file(GLOB srcs \"${PROJECT_SOURCE_DIR}/layers/${name}/*.cpp\")\n"
    "  add_library(${name} STATIC ${srcs})\n"
    "  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})\n"
    "  target_link_libraries(${name} PUBLIC ${ARGN})\n"
    "endfunction()\n";

// Three layers, each linking the one below; each has a header and a source.
const std::vector<std::pair<std::string, std::string>> kThreeLayers = {
    {"layers/low/Low.h", "#pragma once\nint Low();\n"},
    {"layers/low/Low.cpp", "#include \"layers/low/Low.h\"\nint Low() { return 1; }\n"},
    {"layers/mid/Mid.h", "#pragma once\n#include \"layers/low/Low.h\"\nint Mid();\n"},
    {"layers/mid/Mid.cpp", "#include \"Mid.h\"\nint Mid() { return Low(); }\n"},
    {"layers/top/Top.h", "#pragma once\nint Top();\n"},
    {"layers/top/Top.cpp", "#include \"layers/top/Top.h\"\n#include \"layers/low/Low.h\"\nint Top() { return Low(); }\n"},
};

struct Case {
    const char* name;
    std::string cmake;  // after the prologue
    std::vector<std::pair<std::string, std::string>> files;  // on top of the three layers
    int status;
    std::vector<std::string> says;  // each is in the output
    std::vector<std::string> args = {};  // more arguments of the check
};

const std::string kLayered = "layer(low)\nlayer(mid low)\nlayer(top mid)\n";

// A benchmark that links low and reaches top, built only when asked for.
const std::string kOptionalBench = kLayered +
                                   "if(FIXTURE_BENCH)\n"
                                   "  add_executable(bench_low bench/low.cpp)\n"
                                   "  target_link_libraries(bench_low PRIVATE low)\n"
                                   "endif()\n";
const std::pair<std::string, std::string> kBenchSource = {
    "bench/low.cpp", "#include <layers/top/Top.h>\nauto main() -> int { return Top(); }\n"};

std::vector<Case> Cases() {
    return {
        // top includes low, which it links only through mid.
        {"TransitiveLinksCoverTheIncludes", kLayered, {}, 0,
         {"layers: 3 libraries, 2 links, 0 cycles, 0 uncovered includes"}},
        // The links are CMake's own: one made in an included file, through a
        // variable, counts as any other.
        {"ALinkMadeElsewhereCounts",
         "layer(low)\nlayer(mid)\nlayer(top mid)\ninclude(links.cmake)\n",
         {{"links.cmake", "set(below low)\ntarget_link_libraries(mid PRIVATE ${below})\n"}}, 0,
         {"0 uncovered includes"}},
        {"ACycleFails", "layer(low top)\nlayer(mid low)\nlayer(top mid)\n", {}, 1,
         {"cycle: low -> top -> mid -> low", "1 cycles"}},
        {"AnUpwardIncludeFails", kLayered,
         {{"layers/low/Up.cpp", "#include \"layers/top/Top.h\"\nint Up() { return Top(); }\n"}}, 1,
         {"uncovered: low includes top", "layers/low/Up.cpp -> layers/top/Top.h", "1 uncovered includes"}},
        // A header is checked as part of its library, whether or not a
        // source includes it.
        {"AnUpwardIncludeInAHeaderNoSourceUsesFails", kLayered,
         {{"layers/mid/Unused.h", "#pragma once\n#include \"../top/Top.h\"\n"}}, 1,
         {"uncovered: mid includes top", "layers/mid/Unused.h -> layers/top/Top.h"}},
        // A helper header of no library is checked as part of what includes
        // it: the program links only low, but reaches top through it.
        {"AnIncludeThroughAHelperOfNoLibraryFails",
         kLayered + "add_executable(app app/main.cpp)\ntarget_link_libraries(app PRIVATE low)\n"
                    "target_include_directories(app PRIVATE ${CMAKE_SOURCE_DIR})\n",
         {{"app/main.cpp", "#include <app/Helper.h>\nauto main() -> int { return Helper(); }\n"},
          {"app/Helper.h", "#pragma once\n#include \"layers/low/Low.h\"\n#include \"layers/top/Top.h\"\n"
                           "inline int Helper() { return Low() + Top(); }\n"}},
         1, {"uncovered: app includes top", "app/Helper.h -> layers/top/Top.h"}},
        // Every file an include reaches is read, whatever its suffix, as
        // part of the library whose folder holds it.
        {"AnUpwardIncludeInAnIppFails", kLayered,
         {{"layers/low/Low.ipp", "#pragma once\n#include \"layers/top/Top.h\"\n"},
          {"layers/low/Inline.cpp", "#include \"Low.ipp\"\nint Inline() { return Top(); }\n"}},
         1, {"uncovered: low includes top", "layers/low/Low.ipp -> layers/top/Top.h"}},
        {"AnUpwardIncludeInAnIncThroughAHeaderFails", kLayered,
         {{"layers/low/Table.inc", "#include \"layers/mid/Mid.h\"\n"},
          {"layers/low/Tables.h", "#pragma once\n#include \"Table.inc\"\n"},
          {"layers/low/Tables.cpp", "#include \"layers/low/Tables.h\"\nint Tables() { return Mid(); }\n"}},
         1, {"uncovered: low includes mid", "layers/low/Table.inc -> layers/mid/Mid.h"}},
        {"AnUpwardIncludeInAFileOfAnySuffixFails", kLayered,
         {{"layers/low/Part.impl", "#include \"../top/Top.h\"\n"},
          {"layers/low/Part.cpp", "#include \"Part.impl\"\nint Part() { return Top(); }\n"}},
         1, {"uncovered: low includes top", "layers/low/Part.impl -> layers/top/Top.h"}},
        // Benchmarks are checked as every program is, when the configure
        // builds them; a source that no target compiles is a fault, so that
        // an option left off cannot hide one.
        {"ABenchmarkIncludingAnUpperLayerFails", kOptionalBench, {kBenchSource}, 1,
         {"uncovered: bench_low includes top", "bench/low.cpp -> layers/top/Top.h"},
         {"-D", "FIXTURE_BENCH=ON", "--compiled", "bench"}},
        {"ABenchmarkTheConfigureLeavesOutFails", kOptionalBench, {kBenchSource}, 1,
         {"not compiled: bench/low.cpp is compiled by no target the check configures"}, {"--compiled", "bench"}},
        // A project of its own around the checkout's (as the startup
        // figures are) is configured and checked too.
        {"AProgramOfAProjectOfItsOwnIsChecked", kLayered,
         {{"extra/CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(extra LANGUAGES CXX)\n"
                                   "add_subdirectory(.. fixture)\nadd_executable(probe probe.cpp)\n"
                                   "target_link_libraries(probe PRIVATE low)\n"},
          {"extra/probe.cpp", "#include \"layers/top/Top.h\"\nauto main() -> int { return Top(); }\n"}},
         1, {"uncovered: probe includes top", "extra/probe.cpp -> layers/top/Top.h"},
         {"--project", "extra", "--compiled", "extra"}},
        // Includes in comments are no includes.
        {"ACommentedIncludeIsNone", kLayered,
         {{"layers/low/Note.cpp", "// #include \"layers/top/Top.h\"\n/*\n#include \"layers/top/Top.h\"\n*/\n"
                                  "const char* kNote = \"#include \\\"layers/top/Top.h\\\"\";\n"}},
         0, {"0 uncovered includes"}},
        // A folder below a layer folder that no library compiles escapes
        // the check: that is a fault of its own.
        {"AHeaderOfNoLibraryFails", kLayered, {{"layers/loose/Loose.h", "#pragma once\n"}}, 1,
         {"no library: layers/loose/Loose.h belongs to no library"}},
        // When CMake fails the check fails, and says why: it is never skipped.
        {"AGraphThatCannotBeReadFailsLoudly", kLayered + "message(FATAL_ERROR \"no graph today\")\n", {}, 2,
         {"layer check: cannot read the graph: CMake failed", "no graph today"}},
    };
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LayerCheck : public testing::TestWithParam<Case> {};

TEST_P(LayerCheck, AnswersWhatTheTreeHolds) {
    const Case& c = GetParam();
    const fs::path tree = fs::current_path() / c.name;
    fs::remove_all(tree);
    std::vector<std::pair<std::string, std::string>> files = kThreeLayers;
    files.insert(files.end(), c.files.begin(), c.files.end());
    files.push_back({"CMakeLists.txt", kPrologue + c.cmake});
    for (const auto& [path, text] : files) {
        fs::create_directories((tree / path).parent_path());
        std::ofstream(tree / path, std::ios::binary) << text;
    }
    const RunResult run = Check(tree, c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const std::string& line : c.says) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Trees, LayerCheck, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LayerCheck, ACheckoutWithoutBuildFilesFailsLoudly) {
    const fs::path tree = fs::current_path() / "empty";
    fs::create_directories(tree);
    const RunResult run = Check(tree);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("cannot read the graph: no CMakeLists.txt"), std::string::npos) << run.output;
}

}  // namespace
