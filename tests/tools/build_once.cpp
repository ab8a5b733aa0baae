// The project's build path (scripts/configure, then cmake --build) on a small
// project written here, below a folder whose name holds what a user's may:
// blanks, non-ASCII letters, an apostrophe, "$", backquotes, "&" and
// parentheses, characters Debian 12's Ninja splits dependency files at. A
// second build builds nothing; a changed file rebuilds only what depends on
// it, through the compiler's dependency files and a custom command's own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using tooltest::RunResult;

const char* const kFolder = "Mis Juegos/Ñandú's $5 `best` & (x) puzzles/once";

// app links low; app.cpp includes app.h, low.h and table.h, which a custom
// command makes from table.txt and names in a dependency file of its own.
const std::vector<std::pair<std::string, std::string>> kProject = {
    {"CMakeLists.txt",
     "cmake_minimum_required(VERSION 3.25)\n"
     "project(once LANGUAGES CXX)\n"
     "add_library(low STATIC low.cpp)\n"
     "add_custom_command(OUTPUT table.h\n"
     "  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/table.txt -DOUT=table.h -DDEP=table.d\n"
     "    -P ${CMAKE_CURRENT_SOURCE_DIR}/table.cmake\n"
     "  DEPFILE table.d VERBATIM)\n"
     "add_executable(app app.cpp table.h)\n"
     "target_include_directories(app PRIVATE ${CMAKE_CURRENT_BINARY_DIR})\n"
     "target_link_libraries(app PRIVATE low)\n"},
    // Writes the depfile as a compiler would: blanks escaped, "$" doubled.
    {"table.cmake",
     "file(READ \"${IN}\" rows)\n"
     "file(WRITE \"${OUT}\" \"inline int Rows() { return ${rows}; }\\n\")\n"
     "string(REPLACE \"$\" \"$$\" in \"${IN}\")\n"
     "string(REPLACE \" \" \"\\\\ \" in \"${in}\")\n"
     "file(WRITE \"${DEP}\" \"${OUT}: ${in}\\n\")\n"},
    {"table.txt", "3"},
    {"low.h", "#pragma once\nint Low();\n"},
    {"low.cpp", "#include \"low.h\"\nint Low() { return 1; }\n"},
    {"app.h", "#pragma once\ninline int App() { return 2; }\n"},
    {"app.cpp", "#include \"app.h\"\n#include \"low.h\"\n#include \"table.h\"\nauto main() -> int { return Low() + App() + Rows() - 6; }\n"},
};

class BuildOnce : public testing::Test {
protected:
    void SetUp() override {
        source_ = fs::current_path() / kFolder;
        build_ = source_ / "build";
        for (const auto& [path, text] : kProject) Write(path, text);
    }

    void Write(const std::string& name, const std::string& text) {
        fs::create_directories(source_);
        std::ofstream(source_ / name, std::ios::binary) << text;
    }

    // Writes the file again until its time is later than the last build's
    // output, so that the build cannot take it for unchanged.
    void Change(const std::string& name) {
        const fs::file_time_type built = fs::last_write_time(build_ / "app");
        std::ifstream in(source_ / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            Write(name, text);
        } while (fs::last_write_time(source_ / name) <= built && std::chrono::steady_clock::now() < until);
        ASSERT_GT(fs::last_write_time(source_ / name), built);
    }

    RunResult Configure() {
        return tooltest::RunProgram({std::string(VANTOR_SOURCE_DIR) + "/scripts/configure", source_.string(),
                                     build_.string(), std::string("-DCMAKE_CXX_COMPILER=") + VANTOR_CXX_COMPILER});
    }

    RunResult Build() { return tooltest::RunProgram({VANTOR_CMAKE, "--build", build_.string()}); }

    fs::path source_;
    fs::path build_;
};

bool Says(const RunResult& run, const std::string& what) { return run.output.find(what) != std::string::npos; }

// Nothing compiled, generated or linked.
void ExpectNothingBuilt(const RunResult& run) {
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* step : {"Building", "Generating", "Linking"}) EXPECT_FALSE(Says(run, step)) << step << "\n" << run.output;
}

TEST_F(BuildOnce, ASecondBuildBuildsNothingAndAChangeOnlyItsDependents) {
    const RunResult configured = Configure();
    ASSERT_EQ(configured.status, 0) << configured.output;
    const RunResult first = Build();
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(Says(first, "low.cpp.o") && Says(first, "app.cpp.o")) << first.output;
    ExpectNothingBuilt(Build());

    struct Step {
        const char* changed;
        std::vector<std::string> built;
        std::vector<std::string> kept;
    };
    const std::vector<Step> steps = {
        {"app.h", {"app.cpp.o"}, {"low.cpp.o", "Generating"}},
        {"low.h", {"low.cpp.o", "app.cpp.o"}, {"Generating"}},
        {"table.txt", {"Generating table.h", "app.cpp.o"}, {"low.cpp.o"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.changed);
        Change(step.changed);
        const RunResult run = Build();
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& what : step.built) EXPECT_TRUE(Says(run, what)) << what << "\n" << run.output;
        for (const std::string& what : step.kept) EXPECT_FALSE(Says(run, what)) << what << "\n" << run.output;
        ExpectNothingBuilt(Build());
    }
}

// A folder configured with Ninja (as the scripts did before) is configured
// afresh, not refused for its generator.
TEST_F(BuildOnce, AFolderConfiguredWithNinjaIsTakenOver) {
    const RunResult ninja = tooltest::RunProgram({VANTOR_CMAKE, "-S", source_.string(), "-B", build_.string(), "-G",
                                                  "Ninja", std::string("-DCMAKE_CXX_COMPILER=") + VANTOR_CXX_COMPILER});
    ASSERT_EQ(ninja.status, 0) << ninja.output;
    ASSERT_EQ(Build().status, 0);
    const RunResult configured = Configure();
    EXPECT_EQ(configured.status, 0) << configured.output;
    EXPECT_TRUE(Says(configured, "configuring it afresh for Unix Makefiles")) << configured.output;
    EXPECT_FALSE(fs::exists(build_ / "build.ninja"));
    EXPECT_EQ(Build().status, 0);
    ExpectNothingBuilt(Build());
}

}  // namespace
