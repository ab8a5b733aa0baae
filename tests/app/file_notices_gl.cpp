// The whole game with user files it cannot read or write: the player is
// told once, at the first screen, what was set aside and where it lies, and
// once per kind of failed save, with the system's reason; the game goes on.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/TextUtils.h"
#include "engine/platform/MessageBox.h"
#include "game/app/FileNotices.h"
#include "game/app/Game.h"
#include "game/app/GameHooks.h"
#include "game/screens/AppEntry.h"
#include "tests/app/notices_support.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace fs = std::filesystem;

namespace {

struct Box {
    std::string caption, text;
    bool titleOpen;  // the first screen was there when it came
};

std::mutex g_lock;
std::vector<Box> g_boxes;

bool Record(const std::string& caption, const std::string& text, void*) {
    KCWindowManager* windows = KCGameDriver::Windows();
    const bool title = windows && windows->FindShown("Title");
    std::lock_guard<std::mutex> hold(g_lock);
    g_boxes.push_back({caption, text, title});
    return true;
}

// A box's text as one line: the box breaks long lines, and where it breaks
// them depends on how long the checkout's path is. It keeps every blank,
// so taking its breaks out gives the words back.
std::string Flat(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

std::vector<Box> Boxes(const std::string& caption) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<Box> out;
    for (const Box& b : g_boxes)
        if (b.caption == caption) out.push_back(b);
    return out;
}

// Boxes are shown (to the recorder) rather than written to standard error.
class FileNoticesRun : public KCGameFixture {
protected:
    void SetUp() override {
        KCGameFixture::SetUp();
        unsetenv("VANTOR_HEADLESS");
        SetMessageBoxPresenter(&Record);
        std::lock_guard<std::mutex> hold(g_lock);
        g_boxes.clear();
    }
    void TearDown() override {
        SetMessageBoxPresenter(nullptr);
        setenv("VANTOR_HEADLESS", "1", 1);
    }
    std::vector<std::string> Kept() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(SaveFolder()))
            if (e.path().filename().string().find(".unreadable-") != std::string::npos) out.push_back(e.path().string());
        return out;
    }
    static void Put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    // The user folder on a file system of its own, in a mount namespace of
    // this test's own; empty when that worked, else why not.
    std::string OwnUserFileSystem() const {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("no mount namespace here: ") + std::strerror(errno);
        fs::create_directories(user);
        if (mount("tmpfs", user.c_str(), "tmpfs", 0, "size=256k") != 0)
            return std::string("no tmpfs here: ") + std::strerror(errno);
        return {};
    }
    bool MakeUserFolderReadOnly() const {
        return mount(nullptr, user.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    static void SaveTwice(KCGameDriver& d) {
        for (int i = 0; i < 2; ++i) {
            d.OnMain([] { gcTheGame()->SaveAll(); });
            d.Frames(5);
        }
    }
};

TEST_F(FileNoticesRun, FilesSetAsideAreToldOnceAtTheFirstScreen) {
    fs::create_directories(SaveFolder());
    Put(SaveFolder() / "players.xml", "<Players><player name=\"Anna\"");
    Put(SaveFolder() / "players.xml.bak", "\x01\x02 not a profile");
    Put(SaveFolder() / "game.xml", "<game><param key=\"fullscreen\"");
    bool atTitle = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        atTitle = ToTitle(d);
        d.Frames(30);
        SaveTwice(d);
        d.Close();
    });
    EXPECT_EQ(result, 100500);
    EXPECT_TRUE(atTitle);
    const std::vector<Box> told = Boxes(gcFileNotices::kReadCaption);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].titleOpen);
    const std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), 3u);  // both profile copies and the settings
    // Each path once, whole, in a notice whose lines are what the wrapper
    // makes of it.
    for (const std::string& k : kept) EXPECT_EQ(TimesNamed({told[0].text}, k), 1) << k << "\n" << told[0].text;
    ExpectLinesOfTheBoxWidth(told[0].text);
    EXPECT_NE(Flat(told[0].text).find("saved profiles"), std::string::npos) << told[0].text;
    EXPECT_NE(Flat(told[0].text).find("settings"), std::string::npos) << told[0].text;
    EXPECT_TRUE(Boxes(gcFileNotices::kSaveCaption).empty());
    // The game saved fresh files beside the kept ones.
    EXPECT_NE(SavedText("players.xml").find("<Players"), std::string::npos);
    EXPECT_NE(SavedText("game.xml").find("fullscreen"), std::string::npos);
}

// The run: real profiles cut to 6,000 bytes, and the window closed
// a third of a second after it appeared. The file is set aside and a fresh
// profile saved before the first screen could show the notice; the next
// start shows it, once, and the start after that is silent.
TEST_F(FileNoticesRun, ANoticeTheRunEndedBeforeIsShownAtTheNextStart) {
    ASSERT_EQ(driver.Run([](KCGameDriver& d) { ToTitle(d); }), 100500);
    const std::string players = SavedText("players.xml");
    ASSERT_GT(players.size(), 6000u);
    Put(SaveFolder() / "players.xml", players.substr(0, 6000));
    fs::remove(SaveFolder() / "players.xml.bak");
    const fs::path waiting = SaveFolder() / gcFileNotices::kWaitingFile;

    EXPECT_EQ(KCGameDriver().Run([](KCGameDriver& d) { d.Frames(18); }), 100500);
    EXPECT_TRUE(Boxes(gcFileNotices::kReadCaption).empty());
    const std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(SavedText("players.xml").find("<Players current=\"player\">"), std::string::npos);
    EXPECT_TRUE(fs::exists(waiting));
    std::vector<std::string> waited;
    ASSERT_TRUE(gcFileNotices::ParseWaiting(SavedText(gcFileNotices::kWaitingFile), waited));
    ASSERT_EQ(waited.size(), 1u);

    for (int start = 0; start < 2; ++start) {
        bool atTitle = false;
        EXPECT_EQ(KCGameDriver().Run([&](KCGameDriver& d) {
            atTitle = ToTitle(d);
            d.Frames(30);
        }),
                  100500);
        EXPECT_TRUE(atTitle);
        EXPECT_FALSE(fs::exists(waiting)) << "start " << start;
    }
    const std::vector<Box> told = Boxes(gcFileNotices::kReadCaption);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].titleOpen);
    // The box shows the notice that waited, as the wrapper breaks it.
    EXPECT_EQ(told[0].text, Utf8Wrapped(waited[0], gcFileNotices::kBoxWidth));
    EXPECT_NE(waited[0].find("saved profiles"), std::string::npos) << waited[0];
    EXPECT_EQ(TimesNamed({told[0].text}, kept[0]), 1) << told[0].text;
}

// A folder that cannot be written keeps no notice for later: the run shows
// it at its own first screen. The damaged file stays, as no move was
// tried, and the box names notices.xml and what keeps it from being kept.
TEST_F(FileNoticesRun, ANoticeAReadOnlyFolderCannotKeepIsShownThisRun) {
    if (const std::string why = OwnUserFileSystem(); !why.empty()) GTEST_SKIP() << why;
    fs::create_directories(SaveFolder());
    Put(SaveFolder() / "players.xml", "<Players><player name=\"Anna\"");
    ASSERT_TRUE(MakeUserFolderReadOnly());
    bool atTitle = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        atTitle = ToTitle(d);
        d.Frames(30);
    });
    const std::string players = SavedText("players.xml");
    umount2(user.c_str(), MNT_DETACH);
    EXPECT_EQ(result, 100500);
    EXPECT_TRUE(atTitle);
    const std::vector<Box> told = Boxes(gcFileNotices::kReadCaption);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].titleOpen);
    EXPECT_EQ(Flat(told[0].text).find("could not be moved aside"), std::string::npos) << told[0].text;
    EXPECT_NE(Flat(told[0].text).find(std::string("notices.xml\", where the notices are kept, cannot be written: the "
                                                  "temporary file cannot be created: ") +
                                      std::strerror(EROFS) + "."),
              std::string::npos)
        << told[0].text;
    EXPECT_EQ(players, "<Players><player name=\"Anna\"");
}

// The user folder full first, then read-only.
TEST_F(FileNoticesRun, FailedSavesAreToldOncePerKindAndTheGameGoesOn) {
    if (const std::string why = OwnUserFileSystem(); !why.empty()) GTEST_SKIP() << why;
    fs::create_directories(SaveFolder());
    {
        std::ofstream filler(user / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 256 && filler; ++i) filler << block << std::flush;
    }
    bool running = false;
    int framesAfter = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToTitle(d);
        SaveTwice(d);
        d.OnMain([&] { ASSERT_TRUE(MakeUserFolderReadOnly()); });
        SaveTwice(d);
        const int before = d.FrameCount();
        d.Frames(20);
        framesAfter = d.FrameCount() - before;
        running = GameState() == gcGameState::Running && KCGameDriver::FindShown("Title");
        d.Close();
    });
    umount2(user.c_str(), MNT_DETACH);
    EXPECT_EQ(result, 100500);
    EXPECT_TRUE(running);
    EXPECT_GE(framesAfter, 20);
    const std::vector<Box> told = Boxes(gcFileNotices::kSaveCaption);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(Flat(told[0].text).find(std::strerror(ENOSPC)), std::string::npos) << told[0].text;
    EXPECT_NE(Flat(told[1].text).find(std::strerror(EROFS)), std::string::npos) << told[1].text;
    EXPECT_NE(Flat(told[0].text).find("players.xml"), std::string::npos) << told[0].text;
}

}  // namespace
