// Runs of the game one after another in one process, as a test binary run
// whole makes them: each run reads the data its test has just laid out, and
// the test's working folder is the same after a run as before it (the game
// enters its Resources folder, once per process).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Results.h"
#include "game/app/Application.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace {

using DriverRuns = KCGameFixture;

// Gives the edition the game plays ("desktop") a mark the game reads in.
void MarkEdition(const std::string& mark) {
    const char* file = "Resources/data/share/main/other/editions.xml";
    pugi::xml_document editions;
    ASSERT_TRUE(editions.load_file(file));
    pugi::xml_node desktop = editions.document_element().find_child([](pugi::xml_node e) {
        return std::string(e.find_child_by_attribute("param", "key", "type").attribute("value").value()) == "desktop";
    });
    ASSERT_TRUE(desktop);
    pugi::xml_node param = desktop.append_child("param");
    param.append_attribute("key") = "driver_mark";
    param.append_attribute("value") = mark.c_str();
    ASSERT_TRUE(editions.save_file(file));
}

TEST_F(DriverRuns, EachRunReadsTheDataItsTestLaidOut) {
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    for (const std::string mark : {"first", "second", "third"}) {
        SCOPED_TRACE(mark);
        // As the fixture does before each test of a process.
        if (mark != "first") SetUp();
        MarkEdition(mark);
        std::string read = "<no frame>";
        KCGameDriver run;  // a driver drives one run
        const int32_t result = run.Run([&](KCGameDriver& d) {
            d.OnMain([&] { read = gcApplication::Instance().editionSettings.GetString("driver_mark"); });
        });
        EXPECT_EQ(result, KEL::kRunEnded);
        EXPECT_EQ(read, mark);
        EXPECT_EQ(fs::current_path(), start);
    }
}

}  // namespace
