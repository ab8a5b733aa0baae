// The whole game under the driver, over a copy of its data in which a
// shipped level has sizes no screen can show: opening it ends the game with
// the loading error that names the file, as a level that does not parse
// does, after a line that says which size broke the rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/app/Game.h"
#include "game/screens/AppEntry.h"
#include "engine/windows/WindowManager.h"
#include "game/gameplay/Gameplay.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace fs = std::filesystem;

namespace {

// The second level of the small pack: the first would ask whether to play
// the tutorial first.
const char* kLevel = "pack01.02";
const char* kFile = "Resources/pack01/02.xml";

class LevelSizes : public KCGameFixture {
protected:
    // Replaces the first occurrence in the copy's level file.
    void Edit(const std::string& from, const std::string& to) {
        std::ifstream in(kFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(kFile, std::ios::binary) << text;
    }
    // Play on the title leads to the packs; the level starts as its list
    // starts it, and its start screen's button begins it. The game should
    // end on the way.
    void OpenTheLevel() {
        driver.Run([&](KCGameDriver& d) {
            ToTitle(d);
            if (!d.ClickWidget("Title", 1) || !d.WaitShown("Packs")) return;
            d.WaitHidden("Fade_Transition");
            bool started = false;
            d.OnMain([&] {
                for (const char* name : {"Packs", "Pack_Title", "Back", "Sidebar", "Sumie", "Stars", "Heart"})
                    if (KCWindow* w = KCGameDriver::Windows()->FindShown(name)) w->Hide(KCShowMode::Immediate);
                started = gcTheGame()->StartLevel(kLevel);
            });
            if (started && d.WaitShown("GP_Start")) {
                d.ClickWidget("GP_Start", 1);
                d.WaitHidden("GP_Start");
            }
            // Before the rule, the level ran here as an empty screen.
            d.WaitFor([] { return gcTheGame()->Gameplay().Running() && !gcTheGame()->Gameplay().Paused(); });
        });
    }
};

TEST_F(LevelSizes, OpeningALevelOfAbsurdSizesEndsWithTheLoadingErrorNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char *from, *to, *fault;
    } cases[] = {
        {"block=\"5 5\"", "block=\"5 100000000\"", "block 5 100000000 is outside"},
        {"elSize=\"48 48\"", "elSize=\"2147483647 2147483647\"", "elSize 2147483647 2147483647 is outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        SetUp();  // a fresh copy of the data and user folder for each
        // The block picture of no size, as the issue found it.
        Edit(c.from, c.to);
        Edit("<block TEXTURE=\"pack01/image block.png\"><HOT_SPOT>HS_UL</HOT_SPOT></block>", "<block/>");
        EXPECT_EXIT(OpenTheLevel(), ::testing::ExitedWithCode(255),
                    std::string("level \"pack01 02\\.xml\": ") + c.fault + "(.|\n)*pack01 02\\.xml: ");
    }
}

}  // namespace
