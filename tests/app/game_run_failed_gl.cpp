// The whole program with a set-up that fails (a broken trophies file in a
// copy of the game's data): the reason is reported, the existing players
// file stays as it was, and the entry answers the failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Results.h"
#include "game/app/GameHooks.h"
#include "tests/driver/GameDriver.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(GameRunFailed, ABrokenTrophiesFileEndsTheRunWithoutSaving) {
    fs::remove_all("Resources");
    fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", "Resources", fs::copy_options::recursive);
    std::ofstream(fs::path("Resources") / "data/share/main/other/trophies.xml") << "<trophies><trophy name=";
    const fs::path user = fs::absolute("user");
    fs::remove_all(user);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    const fs::path folder = user / "Torvane" / "Lattix";
    fs::create_directories(folder);
    const std::string before = "<?xml version=\"1.0\"?>\n<Players><player name=\"kept\"/></Players>\n";
    std::ofstream(folder / "players.xml", std::ios::binary) << before;

    testing::internal::CaptureStderr();
    KCGameDriver driver;
    // The hand-over still happens once; the loop ends after it.
    const int32_t result =
        driver.Run([](KCGameDriver& d) { d.WaitFor([] { return GameState() == gcGameState::Running; }); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, KEL::kResultLoadFailed);
    EXPECT_NE(err.find("trophies.xml"), std::string::npos) << err;
    EXPECT_EQ(Slurp(folder / "players.xml"), before);
}

}  // namespace
