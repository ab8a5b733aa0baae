// The built game as a program of its own, on copies of the shipped data.
// SIGTERM and SIGINT end it as the window's close button does: the profiles
// are saved and the run ends with its normal result, also while a message
// box holds the main thread (the no-sound warning, shown for real on an X
// server of the test's own, so that no other test sees the box). So does the
// loss of its X server, saving first when the game is in play. Data that
// names no screens or no in-level controls ends it with the loading error.
// A second game on a user folder that a running game holds is refused.
// The window has the game's name and class from its creation; a box's
// notices wait until the player has closed it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/engine/GameContext.h"
#include "engine/resources/FolderLock.h"
#include "engine/runtime/FatalError.h"
#include "game/app/Application.h"
#include "game/app/FileNotices.h"
#include "game/app/Game.h"
#include "game/app/GameHooks.h"
#include "game/app/Player.h"
#include "game/app/PlayerManager.h"
#include "game/app/TextKeys.h"
#include "game/screens/AppEntry.h"
#include "tests/app/notices_support.h"
#include "tests/app/program_support.h"
#include "tests/app/x_display_support.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

// Last: Xlib's macros (None, True, Bool, ...).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

// The window's class (WM_CLASS) as its name and class; empty without one.
std::pair<std::string, std::string> WindowClass(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return {};
    std::pair<std::string, std::string> names(hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

// The window is the game's: its class names the game.
bool IsGameWindow(Display* display, Window window) {
    return WindowClass(display, window).second == gcApplication::kGameName;
}

// The title (WM_NAME) of the game's window on the display: the game's name
// while it loads, the localised title once it runs. False while no such
// window is there.
bool GameWindowTitle(const std::string& displayName, std::string& title) {
    return AnyTopWindow(displayName, [&](Display* display, Window window) {
        const bool found = IsGameWindow(display, window);
        char* name = nullptr;
        if (found && XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        } else if (found) {
            title.clear();
        }
        return found;
    });
}

// The process's blocked-signal mask holds both signals: the watcher is in
// place, and a signal from now on is a close request.
bool WatcherInstalled(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1) & 1) && (mask >> (SIGINT - 1) & 1);
        }
    return false;
}

// A message box is up: SDL shows it from a child process of the game.
bool HasChildProcess(pid_t pid) {
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        if (children >> child) return true;
    }
    return false;
}

// The game's first screen is up: its window has the localised title.
bool InPlay(const std::string& displayName) {
    std::string title;
    return GameWindowTitle(displayName, title) && title == kInPlayTitle;
}

// The game in this folder (or in folder) with the environment's variables
// set, its standard error into the file; the process id, or -1.
pid_t StartGame(const std::vector<std::string>& set, const std::string& errPath, const std::string& folder = "") {
    return SpawnProgramWritingTo(errPath, {kProgram}, GameEnvironment(set), folder);
}

// Waits for the game to end (killing it after the limit); false when it
// had to be killed.
bool WaitForEnd(pid_t pid, int& status, std::chrono::seconds limit = std::chrono::seconds(90)) {
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended;
}

// The game headless on the test's display, with a fresh user folder named
// after tag, run to its end.
struct HeadlessRun {
    fs::path user;
    bool exited = false;  // ended by itself, not by a signal or the limit
    int code = -1;        // the exit status the shell sees
    std::string err;      // its standard error
};
HeadlessRun RunHeadless(const std::string& tag) {
    HeadlessRun run;
    run.user = FreshUser(tag, false);
    const std::string errPath = "stderr_" + tag + ".txt";
    const pid_t pid = StartGame(HeadlessOn(TestDisplay(), run.user), errPath);
    int status = 0;
    run.exited = pid > 0 && WaitForEnd(pid, status) && WIFEXITED(status);
    if (run.exited) run.code = WEXITSTATUS(status);
    run.err = Slurp(errPath);
    return run;
}

// Only the hold on the user folder may be there: no profile, no settings.
void ExpectNothingButTheHold(const fs::path& user) {
    std::vector<std::string> written;
    if (fs::exists(user))
        for (const auto& entry : fs::recursive_directory_iterator(user))
            if (!entry.is_directory()) written.push_back(entry.path().filename().string());
    EXPECT_TRUE(written.empty() || written == std::vector<std::string>{KCFolderLock::kFileName})
        << written.size() << " files, the first " << written.front();
}

TEST(GameProgram, SigtermAndSigintEndItWithASavedProfileAndTheNormalResult) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();

    struct Case {
        const char* name;
        int signal;
        bool realBox;  // the no-sound warning shown on screen, signalled while up
    };
    const Case cases[] = {
        {"sigterm", SIGTERM, false},
        {"sigint", SIGINT, false},
        {"sigterm_in_box", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDisplay display;
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        const fs::path user = FreshUser(c.name, false);
        std::vector<std::string> set = HeadlessOn(display.name, user);
        if (c.realBox) set.erase(std::find(set.begin(), set.end(), "VANTOR_HEADLESS=1"));
        const std::string errPath = std::string("stderr_") + c.name + ".txt";
        const pid_t pid = StartGame(set, errPath);
        ASSERT_GT(pid, 0);

        bool ready = WaitFor([&] { return WatcherInstalled(pid); });
        if (ready && c.realBox) ready = WaitFor([&] { return HasChildProcess(pid); });
        EXPECT_TRUE(ready) << (c.realBox ? "no message box came up (are X core fonts installed? scripts/setup)"
                                         : "the game never blocked the signals")
                           << "\n" << Slurp(errPath);
        kill(pid, c.signal);
        int status = 0;
        ASSERT_TRUE(WaitForEnd(pid, status)) << "the game went on after the signal\n" << Slurp(errPath);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), static_cast<uint8_t>(KEL::kRunEnded));
        const std::string players = Slurp(GameFolderIn(user) / "players.xml");
        EXPECT_NE(players.find("<Players current=\"player\">"), std::string::npos) << players;
        // The box's text still reaches standard error when the box is ended.
        if (c.realBox) {
            EXPECT_NE(Slurp(errPath).find("No sound device"), std::string::npos);
        }
    }
}

TEST(GameProgram, DataThatNamesNoScreensOrNoControlsEndsItWithTheLoadingError) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    struct Case {
        const char* reported;  // the loading error's name
        const char* file;
        const char* line;  // taken out of the shipped file
    };
    const Case cases[] = {
        {"edition.scenes", "data/share/main/other/editions.xml",
         "<param key=\"scenes\" value=\"data/share/main/other scenes.xml\"/>"},
        {"gameplay.check_mode", "data/share/main/other/gameplay.xml",
         "<param key=\"check_mode\" value=\"data/share/controls check_mode.xml\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        CopyTheGamesData();
        const fs::path file = fs::path("Resources") / c.file;
        std::string text = Slurp(file);
        const size_t at = text.find(c.line);
        ASSERT_NE(at, std::string::npos) << "the shipped " << c.file << " no longer has " << c.line;
        text.erase(at, std::string(c.line).size());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

        const HeadlessRun run = RunHeadless(c.reported);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.code, 255) << run.err;
        EXPECT_NE(run.err.find(std::string("\"") + c.reported + "\""), std::string::npos) << run.err;
    }
}

// The letterbox bars' file missing or broken fails the start: the loading
// error's box names the file, and the program ends as a failed start does,
// before anything was written to the user's folder.
TEST(GameProgram, AMissingOrBrokenBarsFileFailsTheStartWithTheLoadingError) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    struct Case {
        const char* name;
        const char* bytes;  // null: removed
    };
    const Case cases[] = {{"missing", nullptr}, {"broken", "<data><ear><ear_tile"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyTheGamesData();
        const fs::path file = fs::path("Resources") / "data" / "data.xml";
        if (c.bytes)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        else
            fs::remove(file);
        const HeadlessRun run = RunHeadless(std::string("bars_") + c.name);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.code, static_cast<uint8_t>(KEL::kStartFailed)) << run.err;
        // Headless, the box is "caption: text" on standard error.
        EXPECT_NE(run.err.find("data data.xml: " + FatalLoadErrorText("data data.xml")), std::string::npos) << run.err;
        ExpectNothingButTheHold(run.user);
    }
}

const fs::path kLoadingScreen = fs::path("Resources") / "data/share/main/other/screen_loading.xml";

// The copied loading screen shows one splash for a day, so the game stays
// in it; false when the shipped file lists its splashes otherwise now.
bool HoldTheLoadingScreen(const std::string& shipped) {
    const std::size_t from = shipped.find("<splashes"), to = shipped.find("/>", from);
    if (to == std::string::npos) return false;
    std::ofstream(kLoadingScreen, std::ios::binary | std::ios::trunc)
        << shipped.substr(0, from)
        << "<splashes time_per_splash=\"100000\"><splash><FILE>loading_logo.png</FILE></splash></splashes>"
        << shipped.substr(to + 2);
    return true;
}

// A notice of a file set aside waits in the user's folder from the moment it
// is noted: a run killed while a long splash still holds the loading screen
// (no screen could have shown it) leaves it to the next start, which shows
// it once and lets it go.
TEST(GameProgram, ANoticeOutlivesAKillBeforeItIsShown) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    const fs::path& loading = kLoadingScreen;
    const std::string shipped = Slurp(loading);
    ASSERT_TRUE(HoldTheLoadingScreen(shipped)) << "the shipped loading screen lists its splashes otherwise now";

    const fs::path user = FreshUser("killed");
    const fs::path folder = GameFolderIn(user);
    std::ofstream(folder / "players.xml", std::ios::binary) << "<Players current=\"Anna\"><player name=\"Anna\"";
    const fs::path waiting = folder / gcFileNotices::kWaitingFile;
    const std::vector<std::string> env = HeadlessOn(TestDisplay(), user);

    pid_t pid = StartGame(env, "stderr_killed.txt");
    ASSERT_GT(pid, 0);
    const bool noted = WaitFor([&] { return fs::exists(waiting); });
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(noted) << Slurp("stderr_killed.txt");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Slurp("stderr_killed.txt").find(gcFileNotices::kReadCaption), std::string::npos);

    // The notice is written before the file is moved: the kill may have
    // come between the two, and the next start moves it then.
    std::ofstream(loading, std::ios::binary | std::ios::trunc) << shipped;
    pid = StartGame(env, "stderr_after_kill.txt");
    ASSERT_GT(pid, 0);
    const bool shown = WaitFor([&] { return !fs::exists(waiting); });
    kill(pid, SIGTERM);
    ASSERT_TRUE(WaitForEnd(pid, status));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<uint8_t>(KEL::kRunEnded));
    std::string kept;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("players.xml.unreadable-", 0) == 0) kept = entry.path().string();
    ASSERT_FALSE(kept.empty());
    ExpectOneBoxNamingOnce("stderr_after_kill.txt", kept);
}

// Every name in folder below it (files, links, FIFOs) with what it is and,
// for a regular file, its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const fs::file_status st = fs::symlink_status(e.path());
        const std::string name = e.path().lexically_relative(folder).string();
        if (fs::is_symlink(st))
            out[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st))
            out[name] = Slurp(e.path());
        else if (fs::is_fifo(st))
            out[name] = "FIFO";
        else if (fs::is_directory(st))
            out[name] = "folder";
    }
    return out;
}

// The game on display until its first screen is up (its window has the
// localised title) and, when awaited is given, its standard error (in errPath)
// says that; then atFirstScreen, when given, and a close. False when that
// never came.
bool PlayToTheFirstScreenAndClose(pid_t pid, const std::string& display, int& status, const std::string& errPath = "",
                                  const std::string& awaited = "", const std::function<void()>& atFirstScreen = {}) {
    bool ended = false;
    const bool up = WaitFor([&] {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended ||
               (InPlay(display) && (awaited.empty() || Slurp(errPath).find(awaited) != std::string::npos));
    });
    if (ended) return false;
    if (up && atFirstScreen) atFirstScreen();
    kill(pid, SIGTERM);
    return WaitForEnd(pid, status) && up;
}

// A case's own user folder (user_<tag>, the game's folder in it made) and
// a folder outside it (outside_<tag>), both fresh.
struct CaseFolders {
    fs::path user, outside, folder;
};
CaseFolders FreshCaseFolders(const std::string& tag) {
    CaseFolders made {FreshUser(tag), fs::absolute("outside_" + tag), {}};
    made.folder = GameFolderIn(made.user);
    fs::remove_all(made.outside);
    fs::create_directories(made.outside);
    return made;
}

const char kDamagedProfiles[] = "<Players current=\"Anna\"><player name=\"Anna\"";

// What a player may find in the user folder: a FIFO under the name of
// each file the game opens, links that lead out of the folder under the
// names of the game's own files, and a file of the player's own beside the
// target of a linked save. None keeps the game from its first screen or
// from ending on a close, and nothing outside the folder changes.
TEST(GameProgram, OddFilesInTheUserFolderNeitherHoldTheGameNorReachOutsideIt) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    struct Case {
        const char* name;
        const char* fifo;  // a FIFO under this name
        const char* link;  // a link under this name to outside/<linkTo>
        const char* linkTo;
        const char* said;  // in a line of standard error
    };
    const Case cases[] = {
        {"fifo_lock", "lock", nullptr, nullptr, "lock\": is a FIFO, not a file"},
        {"fifo_notices", "notices.xml", nullptr, nullptr, "notices.xml\": is a FIFO, not a file, left as it is"},
        {"fifo_players", "players.xml", nullptr, nullptr, "players.xml\": is a FIFO, not a file"},
        {"fifo_settings", "game.xml", nullptr, nullptr, "game.xml\": is a FIFO, not a file"},
        {"dangling_lock", nullptr, "lock", "made", "lock\": is a link, left as it is"},
        {"linked_lock", nullptr, "lock", "mine.xml", "lock\": is a link, left as it is"},
        {"linked_notices", nullptr, "notices.xml", "mine.xml", "notices.xml\": is a link, left as it is"},
        {"linked_save", nullptr, "players.xml", "save.xml", ""},
    };
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFolders made = FreshCaseFolders(c.name);
        const fs::path &user = made.user, &outside = made.outside, &folder = made.folder;
        std::ofstream(outside / "mine.xml") << "<notices><notice>the player's own</notice></notices>";
        std::ofstream(outside / "save.xml") << "<Players current=\"Anna\"><player name=\"Anna\"/></Players>";
        std::ofstream(outside / "save.xml.tmp") << "the player's own, beside the save";
        if (c.fifo) {
            ASSERT_EQ(mkfifo((folder / c.fifo).c_str(), 0644), 0);
        }
        if (c.link) fs::create_symlink(outside / c.linkTo, folder / c.link);
        // Something to tell, so that the notices' file is wanted.
        if (std::string(c.name) == "linked_notices") std::ofstream(folder / "players.xml") << kDamagedProfiles;
        std::map<std::string, std::string> before = Contents(outside);

        const std::string errPath = std::string("stderr_") + c.name + ".txt";
        const pid_t pid = StartGame(HeadlessOn(display.name, user), errPath);
        ASSERT_GT(pid, 0);
        int status = 0;
        EXPECT_TRUE(PlayToTheFirstScreenAndClose(pid, display.name, status)) << Slurp(errPath);
        const std::string err = Slurp(errPath);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<uint8_t>(KEL::kRunEnded)) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;

        // Outside: only the linked save's own file took the new profiles.
        std::map<std::string, std::string> after = Contents(outside);
        if (std::string(c.name) == "linked_save") {
            EXPECT_NE(after["save.xml"].find("<player name=\"Anna\""), std::string::npos) << after["save.xml"];
            EXPECT_NE(after["save.xml"], before["save.xml"]);
            after.erase("save.xml");
            before.erase("save.xml");
        }
        EXPECT_EQ(after, before);
        // Inside: the odd thing stays where a file of the game's own was
        // wanted; a FIFO under a profile's or the settings' name is set
        // aside as a file that does not read is, and a fresh file saved.
        const std::map<std::string, std::string> inside = Contents(folder);
        if (c.fifo && (std::string(c.fifo) == "players.xml" || std::string(c.fifo) == "game.xml")) {
            bool setAside = false;
            for (const auto& [name, what] : inside)
                setAside = setAside || (name.rfind(std::string(c.fifo) + ".unreadable-", 0) == 0 && what == "FIFO");
            EXPECT_TRUE(setAside);
            EXPECT_NE(inside.at(c.fifo), "FIFO");
        } else if (c.fifo) {
            EXPECT_EQ(inside.at(c.fifo), "FIFO");
        } else {
            EXPECT_EQ(inside.at(c.link), "link to " + (outside / c.linkTo).string());
        }
        EXPECT_NE(Slurp(folder / "players.xml").find("<Players"), std::string::npos);
        for (const auto& [name, what] : inside) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// Whether text could drive a terminal: an ESC, a byte of no valid UTF-8
// sequence (a lone 0x9B is CSI on an 8-bit terminal), or a C1 control in
// UTF-8. Empty when it cannot; else what was found, and where.
std::string TerminalDriving(const std::string& text) {
    if (text.find('\x1b') != std::string::npos) return "an ESC at " + std::to_string(text.find('\x1b'));
    // Malformed UTF-8 does not come back the same from the round trip.
    if (WideToUtf8(Utf8ToWide(text)) != text) return "bytes that are not UTF-8";
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\xc2' && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return "a C1 control at " + std::to_string(i);
    return "";
}

// A Latin-1 byte 0x9B in the user folder's path, in a profile's name and
// in one of its values; while the game runs a FIFO is put at players.xml,
// and another in place of the file outside the folder that game.xml links
// to. Every line the game writes quotes them escaped (the players: lines,
// the files: lines of the refused saves, the box that tells the player the
// save failed), each FIFO is left a FIFO and nothing else is made outside.
TEST(GameProgram, NoByteOfAFileOrAPathDrivesTheTerminal) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    const fs::path user = FreshUser("latin1_\x9b" "2J");
    const fs::path folder = GameFolderIn(user);
    std::ofstream(folder / "players.xml", std::ios::binary)
        << "<Players current=\"Anna\x9b\"><player name=\"Anna\x9b\"><statistic>"
           "<param key=\"money\" value=\"\x9b" "2J\"/></statistic></player></Players>";
    const fs::path outside = fs::absolute("outside_latin1");
    fs::remove_all(outside);
    fs::create_directories(outside);
    const fs::path settings = outside / "settings.xml";
    std::ofstream(settings) << "<game/>";
    fs::create_symlink(settings, folder / "game.xml");
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const std::string errPath = "stderr_latin1.txt";
    const pid_t pid = StartGame(HeadlessOn(display.name, user), errPath);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    const bool up = WaitFor([&] {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended || (InPlay(display.name) && Slurp(errPath).find("players: ") != std::string::npos);
    });
    ASSERT_FALSE(ended) << Slurp(errPath);
    const fs::path players = folder / "players.xml";
    fs::remove(players);
    ASSERT_EQ(mkfifo(players.c_str(), 0600), 0);
    fs::remove(settings);
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(WaitForEnd(pid, status)) << Slurp(errPath);
    const std::string err = Slurp(errPath);
    EXPECT_TRUE(up) << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<uint8_t>(KEL::kRunEnded)) << err;

    EXPECT_EQ(TerminalDriving(err), "") << err;
    const std::string path = EscapedForLine(players.string());
    for (const std::string& line :
         {"players: \"" + path + "\": player \"Anna\\x9b\": \"statistic money\" \"\\x9b2J\" is not a whole number",
          "files: \"" + path + "\": not saved, is a FIFO, not a file, left as it is\n",
          "files: \"" + EscapedForLine(settings.string()) + "\": not saved, is a FIFO, not a file, left as it is\n",
          std::string(gcFileNotices::kSaveCaption) + ": "})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(players)));
    EXPECT_EQ(fs::read_symlink(folder / "game.xml"), settings);
    EXPECT_EQ(Contents(outside), (std::map<std::string, std::string> {{"settings.xml", "FIFO"}}));
}

// The game's process below a tracer: its first child.
pid_t ChildOf(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = 0;
    return children >> child ? child : 0;
}

// A damaged players.xml is set aside, and the notice that tells of it is
// on disk before it moves; so is a damaged notices.xml, whose notice takes
// its name as its bytes get the set-aside name (a hard link first). The
// game is killed at each link and rename of its start in turn (the
// notices' file put in place, the set-aside, the notices' file again), and
// the next start tells the player once, whichever step the kill hit. The
// tracer counts each system call of each thread apart, so the steps are
// taken per call.
TEST(GameProgram, AKillAtAnyStepOfASetAsideLosesNoNotice) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    const pid_t probe = SpawnProgram({"strace", "-f", "-o", "/dev/null", "true"}, GameEnvironment({}));
    int probed = -1;
    if (probe > 0) waitpid(probe, &probed, 0);
    if (probe <= 0 || !WIFEXITED(probed) || WEXITSTATUS(probed) != 0)
        GTEST_SKIP() << "strace cannot trace here (scripts/setup installs it)";
    CopyTheGamesData();
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    struct Damaged {
        const char* file;
        const char* bytes;
    };
    const Damaged damagedFiles[] = {{"players.xml", kDamagedProfiles}, {"notices.xml", "<notices><notice>cut"}};
    int killedSteps = 0;
    for (const Damaged& damaged : damagedFiles)
    for (const std::string call : {"link", "rename", "renameat2"})
    for (int when = 1; when < 10; ++when) {
        const std::string step = std::string(damaged.file) + "_" + call + "_" + std::to_string(when);
        SCOPED_TRACE("killed at " + step);
        const fs::path user = FreshUser(step);
        const fs::path folder = GameFolderIn(user);
        std::ofstream(folder / damaged.file) << damaged.bytes;

        const std::string killedErr = "stderr_" + step + ".txt";
        const std::string inject = "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(when);
        const pid_t tracer = SpawnProgramWritingTo(
            killedErr,
            {"strace", "-f", "-o", "/dev/null", "-e", "trace=link,linkat,rename,renameat,renameat2", "-e", inject, kProgram},
            GameEnvironment(HeadlessOn(display.name, user)));
        ASSERT_GT(tracer, 0);
        int status = 0;
        // Killed on its way, or up at its first screen when the step lies
        // beyond the start's renames: then every step was tried.
        bool up = false;
        ASSERT_TRUE(WaitFor([&] {
            if (waitpid(tracer, &status, WNOHANG) == tracer) return true;
            up = InPlay(display.name);
            return up;
        }));
        if (up) {
            if (const pid_t game = ChildOf(tracer)) kill(game, SIGKILL);
            waitpid(tracer, &status, 0);
            break;
        }
        ++killedSteps;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << Slurp(killedErr);

        // The next start, plain.
        const std::string nextErr = "stderr_after_" + step + ".txt";
        const pid_t pid = StartGame(HeadlessOn(display.name, user), nextErr);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(PlayToTheFirstScreenAndClose(pid, display.name, status, nextErr, gcFileNotices::kReadCaption))
            << Slurp(nextErr);
        std::string kept;
        int setAside = 0;
        for (const auto& [name, what] : Contents(folder))
            if (name.rfind(std::string(damaged.file) + ".unreadable-", 0) == 0) {
                ++setAside;
                if (what == damaged.bytes) kept = name;
            }
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(setAside, 1);
        ExpectOneBoxNamingOnce(nextErr, (folder / kept).string());
        // Shown: nothing of the notices is left but the damaged one kept,
        // not even a killed save's.
        for (const auto& [name, what] : Contents(folder))
            if (name != kept) {
                EXPECT_EQ(name.find("notices.xml"), std::string::npos) << name;
            }
    }
    EXPECT_GE(killedSteps, 6);
}

// Where the top-level window titled title lies on the display, shown, and
// the screen's height; false while there is none.
bool WindowPlace(const std::string& displayName, const std::string& title, XWindowAttributes& place, int& screenHeight) {
    return AnyTopWindow(displayName, [&](Display* display, Window window) {
        screenHeight = DisplayHeight(display, DefaultScreen(display));
        return WindowName(display, window) == title && XGetWindowAttributes(display, window, &place) &&
               place.map_state == IsViewable;
    });
}

// The run: the notices' file cannot be written (a file-size limit,
// as a full disk or a quota gives), with twenty long notices of earlier
// runs waiting. The damaged profiles are left where they are and nothing
// is saved over them; the box that tells it, shown for real, stays on the
// 768-pixel screen; a kill while it is up leaves the profiles for the next
// plain start, which sets them aside and tells the player.
TEST(GameProgram, AFileWhoseNoticeCannotBeWrittenStaysAndIsToldAtTheNextStart) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    const fs::path user = FreshUser("no_notice");
    const fs::path folder = GameFolderIn(user);
    std::ofstream(folder / "players.xml", std::ios::binary) << kDamagedProfiles;
    std::vector<std::string> earlier;
    for (int i = 0; i < 20; ++i) {
        std::string text = "An earlier notice, " + std::to_string(i) + ".";
        for (int line = 0; line < 60; ++line) text += "\n" + std::string(64, 'W');
        earlier.push_back(text);
    }
    const fs::path waiting = folder / gcFileNotices::kWaitingFile;
    std::ofstream(waiting, std::ios::binary) << gcFileNotices::SerialiseWaiting(earlier);
    const std::string waitingBefore = Slurp(waiting);
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";

    // Started with SIGXFSZ at its default: the game itself ignores it, so a
    // write past 1,000 bytes fails with EFBIG rather than ending the game.
    const pid_t pid = SpawnProgramWritingTo(
        "stderr_no_notice.txt", {"prlimit", "--fsize=1000", kProgram},
        GameEnvironment({"DISPLAY=" + display.name, "ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + user.string()}));
    ASSERT_GT(pid, 0);
    XWindowAttributes box {};
    int screenHeight = 0;
    const bool up = WaitFor([&] { return WindowPlace(display.name, gcFileNotices::kReadCaption, box, screenHeight); });
    // The box runs in a process of its own, a child of the game's.
    const pid_t boxProcess = ChildOf(pid);
    kill(pid, SIGKILL);
    if (boxProcess > 0) kill(boxProcess, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string err = Slurp("stderr_no_notice.txt");
    ASSERT_TRUE(up) << "no box came up\n" << err;
    EXPECT_EQ(screenHeight, 768);
    EXPECT_GE(box.y, 0) << box.height;
    EXPECT_LE(box.y + box.height, screenHeight) << box.height;
    EXPECT_LE(box.x + box.width, 1024) << box.width;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(Slurp(folder / "players.xml"), kDamagedProfiles) << err;
    EXPECT_EQ(Slurp(waiting), waitingBefore);
    for (const auto& [name, what] : Contents(folder)) EXPECT_EQ(name.find("unreadable"), std::string::npos) << name;

    const std::string nextErr = "stderr_after_no_notice.txt";
    const pid_t next = StartGame(HeadlessOn(display.name, user), nextErr);
    ASSERT_GT(next, 0);
    EXPECT_TRUE(PlayToTheFirstScreenAndClose(next, display.name, status, nextErr, "Your saved profiles in"))
        << Slurp(nextErr);
    std::string kept;
    for (const auto& [name, what] : Contents(folder))
        if (name.rfind("players.xml.unreadable-", 0) == 0 && what == kDamagedProfiles) kept = (folder / name).string();
    ASSERT_FALSE(kept.empty()) << Slurp(nextErr);
    EXPECT_EQ(TimesNamed(ReadBoxes(Slurp(nextErr)), kept), 1) << kept << "\n" << Slurp(nextErr);
}

// What lies beside the saves, as a player may leave it, under one rule in
// the real game, closed from its first screen (a close saves): a FIFO or
// the player's link at players.xml.bak stays as it is (the link's file
// takes the backup); a linked save removed while the game runs is made
// again where the link leads, and the next start reads it; a folder at
// notices.xml keeps a damaged players.xml where it is, and every start's
// box names notices.xml and what to do, until the player has done it.
TEST(GameProgram, WhatLiesBesideTheSavesIsLeftAsItIsAndTold) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    const std::string profiles = "<Players current=\"Anna\"><player name=\"Anna\"/></Players>";
    const std::string mended = std::string("notices.xml\", where the notices are kept, is a folder, not a file. Move it "
                                           "out of the way and start the game again.");
    struct Case {
        const char* name;
        bool damaged;         // players.xml damaged, else a good one (or the link's file)
        const char* fifo;     // a FIFO under this name
        const char* link;     // a link under this name to outside/<linkTo>
        const char* linkTo;
        const char* folder;   // a folder under this name
        bool removeLinked;    // outside/<linkTo> removed at the first screen
        std::string said;     // in a line of standard error, or in the box
    };
    const Case cases[] = {
        {"fifo_backup", false, "players.xml.bak", nullptr, nullptr, nullptr, false,
         "players.xml.bak\": is a FIFO, not a file, left as it is; no backup kept"},
        {"linked_backup", false, nullptr, "players.xml.bak", "mine.xml", nullptr, false, ""},
        {"dangling_save", false, nullptr, "players.xml", "save.xml", nullptr, true, ""},
        {"folder_notices", true, nullptr, nullptr, nullptr, "notices.xml", false, mended},
    };
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFolders made = FreshCaseFolders(std::string("beside_") + c.name);
        const fs::path &user = made.user, &outside = made.outside, &folder = made.folder;
        std::ofstream(outside / "mine.xml") << "the player's own";
        std::ofstream(outside / "save.xml") << profiles;
        if (!c.link || std::string(c.link) != "players.xml")
            std::ofstream(folder / "players.xml", std::ios::binary) << (c.damaged ? kDamagedProfiles : profiles);
        if (c.fifo) {
            ASSERT_EQ(mkfifo((folder / c.fifo).c_str(), 0644), 0);
        }
        if (c.link) fs::create_symlink(outside / c.linkTo, folder / c.link);
        if (c.folder) fs::create_directories(folder / c.folder / "inside");
        const std::vector<std::string> env = {"DISPLAY=" + display.name, "VANTOR_HEADLESS=1", "ALSOFT_DRIVERS=none",
                                              "XDG_DATA_HOME=" + user.string()};
        // A start, closed once its first screen is up and (for a box) the
        // box was told; its standard error, without its line ends.
        const auto start = [&](const std::string& errPath, bool removeLinked) {
            const pid_t pid = StartGame(env, errPath);
            EXPECT_GT(pid, 0);
            int status = 0;
            EXPECT_TRUE(PlayToTheFirstScreenAndClose(pid, display.name, status, errPath,
                                                     c.damaged ? gcFileNotices::kReadCaption : "", [&] {
                                                         if (removeLinked) fs::remove(outside / c.linkTo);
                                                     }));
            std::string err = Slurp(errPath);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<uint8_t>(KEL::kRunEnded)) << err;
            // The wrapper keeps every character, so without the line ends
            // the box's text is whole again.
            err.erase(std::remove(err.begin(), err.end(), '\n'), err.end());
            return err;
        };
        const std::string err = start(std::string("stderr_beside_") + c.name + ".txt", c.removeLinked);
        if (!c.said.empty()) {
            EXPECT_NE(err.find(c.said), std::string::npos) << err;
        }
        EXPECT_EQ(err.find("could not be moved aside"), std::string::npos) << err;

        // Nothing was set aside, nothing of a save's own is left, and each
        // odd thing is what it was.
        const std::map<std::string, std::string> inside = Contents(folder);
        for (const auto& [name, what] : inside) {
            EXPECT_EQ(name.find("unreadable"), std::string::npos) << name;
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        }
        const auto what = [&](const char* name) { return name ? inside.at(name) : std::string(); };
        EXPECT_EQ(what(c.fifo), c.fifo ? "FIFO" : "");
        EXPECT_EQ(what(c.link), c.link ? "link to " + (outside / c.linkTo).string() : "");
        EXPECT_EQ(what(c.folder), c.folder ? "folder" : "");
        const fs::path saved = c.link && std::string(c.link) == "players.xml" ? outside / c.linkTo : folder / "players.xml";
        if (c.damaged) {
            EXPECT_EQ(Slurp(saved), kDamagedProfiles);
        } else {
            EXPECT_NE(Slurp(saved).find("<player name=\"Anna\""), std::string::npos) << Slurp(saved);
        }
        // The linked backup's file took the old profiles; nothing else
        // outside changed.
        std::map<std::string, std::string> outsideNow = Contents(outside);
        if (c.link && std::string(c.link) == "players.xml.bak") {
            EXPECT_NE(outsideNow["mine.xml"].find("<player name=\"Anna\""), std::string::npos) << outsideNow["mine.xml"];
        } else {
            EXPECT_EQ(outsideNow["mine.xml"], "the player's own");
        }

        if (c.removeLinked) {
            // The next start reads the save made where the link leads: nothing to tell.
            const std::string next = start(std::string("stderr_beside_next_") + c.name + ".txt", false);
            EXPECT_EQ(next.find(gcFileNotices::kReadCaption), std::string::npos) << next;
            EXPECT_EQ(Contents(folder).at("players.xml"), "link to " + (outside / c.linkTo).string());
        }
        if (c.folder) {
            // Every start tells it, until the player moves the folder away;
            // then the damaged file is set aside and told.
            const std::string again = start(std::string("stderr_beside_again_") + c.name + ".txt", false);
            EXPECT_NE(again.find(c.said), std::string::npos) << again;
            EXPECT_EQ(Slurp(folder / "players.xml"), kDamagedProfiles);
            fs::rename(folder / c.folder, user / "moved");
            const std::string mendedRun = start(std::string("stderr_beside_mended_") + c.name + ".txt", false);
            EXPECT_EQ(mendedRun.find(c.said), std::string::npos) << mendedRun;
            bool kept = false;
            for (const auto& [name, what] : Contents(folder))
                kept = kept || (name.rfind("players.xml.unreadable-", 0) == 0 && what == kDamagedProfiles);
            EXPECT_TRUE(kept);
            EXPECT_NE(mendedRun.find("The file is kept as it was"), std::string::npos) << mendedRun;
        }
    }
}

// The process that holds the user folder (a lock on its lock file), 0 when
// none does. Read from the system's list of locks: trying the lock here could
// refuse a game that starts at that moment.
pid_t FolderHolder(const fs::path& folder) {
    struct stat st {};
    if (stat(KCFolderLock::FilePath(folder.string()).c_str(), &st) != 0) return 0;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, where;
        pid_t pid = 0;
        if (fields >> number >> kind >> advisory >> mode >> pid >> where && kind == "FLOCK" && where == file) return pid;
    }
    return 0;
}

// What a save changes: every name in the folder, with its file (a save
// puts a new one in place) and its bytes.
std::map<std::string, std::string> FolderState(const fs::path& folder) {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        state[entry.path().filename().string()] = std::to_string(st.st_ino) + " " + Slurp(entry.path());
    }
    return state;
}

// A game killed with SIGKILL leaves no hold behind: the next game on the
// folder starts at once, runs and saves.
TEST(GameProgram, AKilledGameLeavesTheFolderFreeAtOnce) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    const fs::path user = FreshUser("killed", false);
    const fs::path folder = GameFolderIn(user);
    const std::vector<std::string> set = HeadlessOn(TestDisplay(), user);
    const pid_t first = StartGame(set, "stderr_first.txt");
    ASSERT_GT(first, 0);
    const bool held = WaitFor([&] { return FolderHolder(folder) == first; });
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    ASSERT_TRUE(held) << "the first game never held its folder\n" << Slurp("stderr_first.txt");
    EXPECT_EQ(FolderHolder(folder), 0);

    const pid_t next = StartGame(set, "stderr_next.txt");
    ASSERT_GT(next, 0);
    EXPECT_TRUE(WaitFor([&] { return FolderHolder(folder) == next && WatcherInstalled(next); }))
        << Slurp("stderr_next.txt");
    kill(next, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitForEnd(next, status)) << Slurp("stderr_next.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), static_cast<uint8_t>(KEL::kRunEnded)) << Slurp("stderr_next.txt");
    EXPECT_NE(Slurp(folder / "players.xml").find("<Players current=\"player\">"), std::string::npos);
    EXPECT_EQ(Slurp("stderr_next.txt").find("Already running"), std::string::npos);
}

// A display that no X server serves: a new server would take the lowest
// free number, so one high up that has neither a socket nor a lock file.
std::string AbsentDisplay() {
    for (int n = 64999; n > 1000; --n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
    return "";
}

// Without a display the game refuses to start unseen: SDL's drivers that
// show nothing (its "offscreen" one first) are used only when
// SDL_VIDEODRIVER names them. The start fails with the window's error
// before the game reads or writes the user's files.
TEST(GameProgram, NoDisplayReachedEndsTheStartWithTheWindowError) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    const std::string display = AbsentDisplay();
    ASSERT_FALSE(display.empty());
    const fs::path user = FreshUser("no_display", false);
    const fs::path folder = GameFolderIn(user);
    const pid_t pid = StartGame({"DISPLAY=" + display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ALSOFT_DRIVERS=none",
                                 "XDG_DATA_HOME=" + user.string()},
                                "stderr_no_display.txt");
    ASSERT_GT(pid, 0);
    // The game holds its folder in its set-up, which runs once its window is
    // made: a game holding it runs unseen (and would until killed).
    int status = 0;
    bool ended = false;
    WaitFor([&] {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended || FolderHolder(folder) == pid;
    });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the game started without a display\n" << Slurp("stderr_no_display.txt");
    const std::string err = Slurp("stderr_no_display.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), static_cast<uint8_t>(KEL::kStartFailed)) << err;
    // No box can be shown there: the box is "caption: text" on standard error.
    EXPECT_NE(err.find("Error: The game window could not be created (no display to show the window on"),
              std::string::npos)
        << err;
    ExpectNothingButTheHold(user);
}

// Another client destroys the game's window, as xdotool's windowclose or
// a desktop tool may: a connection of the test's own. False when there was
// no game window to destroy.
bool DestroyTheGameWindow(const std::string& displayName) {
    Window game = 0;
    AnyTopWindow(displayName, [&](Display* display, Window window) {
        if (IsGameWindow(display, window)) game = window;
        return game != 0;
    });
    Display* display = game ? XOpenDisplay(displayName.c_str()) : nullptr;
    if (!display) return false;
    XDestroyWindow(display, game);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// The X server goes away under the game (the session ends, the server is
// killed), or another client destroys the game's window. In play, the
// profiles and settings are saved on the way out; while loading nothing is
// (nothing was played yet). Either way the game says so in one line and ends
// at once with the normal result, instead of waiting on the dead connection
// or taking Xlib's exit() (which freed the run's objects twice). A first
// run: nothing was saved before the loss.
TEST(GameProgram, ALostDisplayEndsItWithTheProgressSavedInPlay) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    enum class Loss { kServer, kWindow };
    struct Case {
        const char* name;
        Loss loss;
        bool loading;  // lost while the loading screen holds
        const char* said;
    };
    const char* const kServerLost = "the display connection was lost";
    const char* const kWindowLost = "the window was destroyed by another program";
    const Case cases[] = {
        {"lost_in_play", Loss::kServer, false, "the display connection was lost; saved players.xml and game.xml in "},
        {"lost_loading", Loss::kServer, true, "the display connection was lost; nothing was saved (it was still loading"},
        {"window_in_play", Loss::kWindow, false,
         "the window was destroyed by another program; saved players.xml and game.xml in "},
        {"window_loading", Loss::kWindow, true,
         "the window was destroyed by another program; nothing was saved (it was still loading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyTheGamesData();
        if (c.loading) {
            ASSERT_TRUE(HoldTheLoadingScreen(Slurp(kLoadingScreen)));
        }
        PrivateDisplay display;
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        const fs::path user = FreshUser(c.name, false);
        const fs::path folder = GameFolderIn(user);
        const std::string errPath = std::string("stderr_") + c.name + ".txt";
        const pid_t pid = StartGame(HeadlessOn(display.name, user), errPath);
        ASSERT_GT(pid, 0);
        // In play once the window has the localised title; loading once
        // the game holds its folder (its start-up, after the window and its
        // OpenGL device are made) and its window has the game's name.
        const bool ready = WaitFor([&] {
            std::string title;
            return GameWindowTitle(display.name, title) &&
                   title == (c.loading ? gcApplication::kGameName : kInPlayTitle) && FolderHolder(folder) == pid;
        });
        EXPECT_TRUE(ready) << Slurp(errPath);
        EXPECT_FALSE(fs::exists(folder / "players.xml"));

        if (c.loss == Loss::kServer) {
            display.Stop();
        } else {
            EXPECT_TRUE(DestroyTheGameWindow(display.name));
        }
        int status = 0;
        ASSERT_TRUE(WaitForEnd(pid, status, std::chrono::seconds(20)))
            << "the game went on without its display\n" << Slurp(errPath);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << Slurp(errPath);
        EXPECT_EQ(WEXITSTATUS(status), static_cast<uint8_t>(KEL::kRunEnded));
        const std::string err = Slurp(errPath);
        const std::string said = std::string("game: ") + c.said;
        const std::size_t line = err.find(said);
        ASSERT_NE(line, std::string::npos) << err;
        for (const char* lost : {kServerLost, kWindowLost})
            EXPECT_EQ(err.find(lost, line + said.size()), std::string::npos) << err;
        // Xlib's own ends
        EXPECT_EQ(err.find("X connection to"), std::string::npos) << err;
        EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
        if (c.loading) {
            EXPECT_FALSE(fs::exists(folder / "players.xml"));
        } else {
            const std::string players = Slurp(folder / "players.xml");
            EXPECT_NE(players.find("<Players current=\"player\">"), std::string::npos) << players;
            EXPECT_TRUE(fs::exists(folder / "game.xml"));
            EXPECT_NE(err.find(folder.string() + "/", line), std::string::npos) << err;
        }
    }
}

// The player presses Return in the box titled caption, as SDL's box takes
// its button's key: a key press and its release sent to the box's window
// by a client of the test's own. False while no such box is there.
bool PressReturnInTheBox(const std::string& displayName, const std::string& caption) {
    return AnyTopWindow(displayName, [&](Display* display, Window window) {
        if (WindowName(display, window) != caption) return false;
        XKeyEvent key{};
        key.display = display;
        key.window = window;
        key.root = DefaultRootWindow(display);
        key.time = CurrentTime;
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(display, XK_Return);
        key.type = KeyPress;
        XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
        key.type = KeyRelease;
        XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
        XSync(display, False);
        return true;
    });
}

// The notices the user folder keeps for the next start; none without the file.
std::vector<std::string> WaitingNotices(const fs::path& folder) {
    std::vector<std::string> notices;
    gcFileNotices::ParseWaiting(Slurp(folder / gcFileNotices::kWaitingFile), notices);
    return notices;
}

// The box breaks its lines at blanks: its words are compared without them.
std::string WithoutBlanks(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == ' ' || ch == '\n'; }), text.end());
    return text;
}

// How often the notice's words stand in said (WithoutBlanks already).
std::size_t TimesTold(const std::string& said, const std::string& notice) {
    const std::string words = WithoutBlanks(notice);
    std::size_t times = 0;
    for (std::size_t at = said.find(words); at != std::string::npos; at = said.find(words, at + 1)) ++times;
    return times;
}

// The "Saved files" box, shown for real, tells of the damaged profiles,
// their backup and the settings, after two notices an earlier run left
// (a box each). A box's words leave notices.xml only once the player has
// closed it: the run ending while it is up (SIGTERM as at a logout,
// SIGINT, the display lost) or the box's process ending on its own keeps
// its notices and those of the boxes not shown yet, and the next start
// tells each once. The player closing the first box lets only its own go.
TEST(GameProgram, ABoxsWordsLeaveTheFileOnlyWhenThePlayerClosesIt) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    enum class End { kSignal, kDisplayLost, kBoxEnded };
    struct Case {
        const char* name;
        End end;
        int signal;        // sent to the game (and at the last to end the run)
        bool closesFirst;  // the player closes the first box, the second is up
    };
    const Case cases[] = {
        {"sigterm", End::kSignal, SIGTERM, false},
        {"sigint", End::kSignal, SIGINT, false},
        {"display_lost", End::kDisplayLost, 0, false},
        {"box_ended", End::kBoxEnded, SIGTERM, false},
        {"closed_first", End::kSignal, SIGTERM, true},
    };
    const std::vector<std::string> earlier = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < 2; ++i) {
            std::string text = "An earlier notice, " + std::to_string(i) + ".";
            for (int line = 0; line < 40; ++line) text += "\nW";
            texts.push_back(text);
        }
        return gcFileNotices::Kept(texts);
    }();
    const std::string unread = "could not be read";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDisplay display;
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        const fs::path user = fs::absolute(std::string("user_words_") + c.name);
        fs::remove_all(user);
        const fs::path folder = user / "Torvane" / "Lattix";
        fs::create_directories(folder);
        for (const char* name : {"players.xml", "players.xml.bak"})
            std::ofstream(folder / name, std::ios::binary) << kDamagedProfiles;
        std::ofstream(folder / "game.xml", std::ios::binary) << "<game><param key=";
        std::ofstream(folder / gcFileNotices::kWaitingFile, std::ios::binary) << gcFileNotices::SerialiseWaiting(earlier);
        // A sound device, so that the first box is the notice; no session
        // bus, which libdbus would start for the display.
        const std::string errPath = std::string("stderr_words_") + c.name + ".txt";
        const pid_t pid = StartGame({"DISPLAY=" + display.name, "ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + user.string(),
                                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + fs::absolute("no_session_bus").string()},
                                    errPath);
        ASSERT_GT(pid, 0);
        const auto boxUp = [&] { return HasChildProcess(pid) && WindowNamed(display.name, gcFileNotices::kReadCaption); };
        bool up = WaitFor(boxUp);
        // All four wait in the file while the first box is up.
        const std::vector<std::string> all = WaitingNotices(folder);
        EXPECT_EQ(all.size(), 4u);
        if (up && c.closesFirst) {
            EXPECT_TRUE(PressReturnInTheBox(display.name, gcFileNotices::kReadCaption));
            // Closed: its notice leaves the file, and the next box comes up.
            up = WaitFor([&] { return WaitingNotices(folder).size() == 3 && boxUp(); });
        }
        if (up && c.end == End::kBoxEnded) {
            kill(ChildOf(pid), SIGKILL);
            // The game goes on; the box's words reach standard error at least.
            up = WaitFor([&] { return Slurp(errPath).find(gcFileNotices::kReadCaption) != std::string::npos; });
        }
        if (c.end == End::kDisplayLost)
            display.Stop();
        else
            kill(pid, c.signal);
        int status = 0;
        ASSERT_TRUE(WaitForEnd(pid, status)) << "the game went on after its end was asked for\n" << Slurp(errPath);
        ASSERT_TRUE(up) << "no \"" << gcFileNotices::kReadCaption << "\" box came up (are X core fonts installed? "
                        << "scripts/setup)\n" << Slurp(errPath);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<uint8_t>(KEL::kRunEnded))
            << status << "\n" << Slurp(errPath);

        ASSERT_EQ(all.size(), 4u);
        // The box up when the run ended has its words on standard error
        // once, however the run ended; the one the player closed has none.
        const std::string said = WithoutBlanks(Slurp(errPath));
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(TimesTold(said, all[i]), i == (c.closesFirst ? 1u : 0u) ? 1u : 0u) << all[i] << "\n"
                                                                                     << Slurp(errPath);
        const std::vector<std::string> kept(all.begin() + (c.closesFirst ? 1 : 0), all.end());
        EXPECT_EQ(WaitingNotices(folder), kept);
        std::size_t unreadTold = 0;
        for (const std::string& notice : kept)
            for (std::size_t at = notice.find(unread); at != std::string::npos; at = notice.find(unread, at + 1))
                ++unreadTold;
        EXPECT_EQ(unreadTold, 3u);  // the profiles, their backup, the settings

        // The next start tells each kept notice once (headless: on standard
        // error), and then keeps none.
        PrivateDisplay next;
        ASSERT_FALSE(next.name.empty()) << "Xvfb did not start";
        const std::string nextErr = std::string("stderr_words_after_") + c.name + ".txt";
        const pid_t again = StartGame({"DISPLAY=" + next.name, "VANTOR_HEADLESS=1", "ALSOFT_DRIVERS=none",
                                       "XDG_DATA_HOME=" + user.string()},
                                      nextErr);
        ASSERT_GT(again, 0);
        EXPECT_TRUE(PlayToTheFirstScreenAndClose(again, next.name, status, nextErr, gcFileNotices::kReadCaption))
            << Slurp(nextErr);
        const std::string told = WithoutBlanks(Slurp(nextErr));
        for (const std::string& notice : all) {
            const bool wasKept = std::find(kept.begin(), kept.end(), notice) != kept.end();
            EXPECT_EQ(TimesTold(told, notice), wasKept ? 1u : 0u) << notice << "\n" << told;
        }
        EXPECT_FALSE(fs::exists(folder / gcFileNotices::kWaitingFile));
    }
}

// The text of a window's UTF-8 property (as _NET_WM_NAME is); empty
// without one.
std::string Utf8Property(Display* display, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

// The process that made the window, as its _NET_WM_PID says; 0 without one.
pid_t WindowProcess(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// What a window manager and a desktop read of the game's window, found by
// its process rather than by what is checked.
struct WindowNames {
    std::string wmName, netWmName, className, classClass;
};
bool NamesOfTheWindowOf(pid_t game, const std::string& displayName, WindowNames& names) {
    return AnyTopWindow(displayName, [&](Display* display, Window window) {
        if (WindowProcess(display, window) != game) return false;
        names.wmName = WindowName(display, window);
        names.netWmName = Utf8Property(display, window, "_NET_WM_NAME");
        std::tie(names.className, names.classClass) = WindowClass(display, window);
        return true;
    });
}

// With no sound device the "Warning" box comes up while the game starts,
// over its window: the window has the game's name (WM_NAME, _NET_WM_NAME)
// and class (WM_CLASS, as a desktop file's StartupWMClass names it) from
// its creation, where a window manager showed "Unnamed Window". The player
// closes the box; once loading has ended the window has the localised
// title, and the same class.
TEST(GameProgram, TheWindowHasTheGamesNameAndClassFromItsCreation) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    CopyTheGamesData();
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const fs::path user = fs::absolute("user_window_name");
    fs::remove_all(user);
    const std::string errPath = "stderr_window_name.txt";
    const pid_t pid = StartGame({"DISPLAY=" + display.name, "ALSOFT_DRIVERS=none", "XDG_DATA_HOME=" + user.string(),
                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=" + fs::absolute("no_session_bus").string()},
                                errPath);
    ASSERT_GT(pid, 0);
    const char* const warning = "Warning";
    WindowNames loading, played;
    const bool boxUp = WaitFor([&] {
        return HasChildProcess(pid) && WindowNamed(display.name, warning) && NamesOfTheWindowOf(pid, display.name, loading);
    });
    const bool closed = boxUp && PressReturnInTheBox(display.name, warning);
    const bool inPlay = closed && WaitFor([&] {
        return NamesOfTheWindowOf(pid, display.name, played) && played.wmName == kInPlayTitle;
    });
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitForEnd(pid, status)) << Slurp(errPath);
    ASSERT_TRUE(boxUp) << "no \"" << warning << "\" box came up over the game's window\n" << Slurp(errPath);
    for (const std::string& name : {loading.wmName, loading.netWmName, loading.className, loading.classClass})
        EXPECT_EQ(name, gcApplication::kGameName);
    ASSERT_TRUE(inPlay) << "the game never came to its first screen after the box\n" << Slurp(errPath);
    EXPECT_EQ(played.netWmName, kInPlayTitle);
    EXPECT_EQ(played.className, gcApplication::kGameName);
    EXPECT_EQ(played.classClass, gcApplication::kGameName);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<uint8_t>(KEL::kRunEnded)) << status;
}

// In play, through the driver: the signal arrives while the first screen is
// up, and the profiles and the settings are saved on the way out.
class GameProgramInPlay : public KCGameFixture {};

// This process plays; the built game started on the same user folder says
// that the game is already running and ends with the start-up failure,
// without writing anything there. What this game changed before and after
// is what its saves keep.
TEST_F(GameProgramInPlay, ASecondGameOnTheSameFolderIsRefusedAndTouchesNothing) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    const auto player = [] { return gcApplication::Instance().Context()->playerManager->currentPlayer; };
    bool atTitle = false;
    std::map<std::string, std::string> before, after;
    int status = -1;
    // The game in play works in its Resources folder; the second one starts
    // where this one did.
    const std::string here = fs::current_path().string();
    const std::string errPath = here + "/stderr_second.txt";
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        atTitle = ToTitle(d);
        d.OnMain([&] {
            player()->soundVolume = 17.0f;
            gcTheGame()->SaveAll();
        });
        before = FolderState(SaveFolder());
        // The game stands still while this script waits: nothing of its own
        // is saved until the second one has ended.
        const pid_t second = StartGame(HeadlessOn(TestDisplay(), user), errPath, here);
        if (second > 0) WaitForEnd(second, status);
        after = FolderState(SaveFolder());
        d.OnMain([&] { player()->musicVolume = 23.0f; });
        d.Close();
    });
    EXPECT_TRUE(atTitle);
    EXPECT_EQ(result, KEL::kRunEnded);
    const std::string said = Slurp(errPath);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), static_cast<uint8_t>(KEL::kStartFailed)) << said;
    EXPECT_NE(said.find("Already running: The game is already running."), std::string::npos) << said;
    EXPECT_NE(said.find(SaveFolder().string()), std::string::npos) << said;
    ASSERT_TRUE(before.count("players.xml") && before.count("game.xml"));
    EXPECT_EQ(after, before);
    const std::string players = SavedText("players.xml");
    EXPECT_NE(players.find("sound_volume=\"17\""), std::string::npos) << players;
    EXPECT_NE(players.find("music_volume=\"23\""), std::string::npos) << players;
}

TEST_F(GameProgramInPlay, SigtermAtTheFirstScreenSavesAndEndsTheRun) {
    bool atTitle = false, endedBySignal = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        atTitle = ToTitle(d);
        kill(getpid(), SIGTERM);
        // The program ends by itself: the wait answers false then.
        endedBySignal = !d.WaitFor([] { return false; }) && d.Ended();
    });
    EXPECT_TRUE(atTitle);
    EXPECT_TRUE(endedBySignal);
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_NE(SavedText("players.xml").find("<Players current=\"player\">"), std::string::npos);
    EXPECT_FALSE(SavedText("game.xml").empty());
}

// The display lost in play, as the platform's handler answers it on the
// main thread: the change made just before is in the saved profiles, one
// line says what was saved, and the answer (the program's result) is the
// normal one.
TEST_F(GameProgramInPlay, ALostDisplaySavesTheChangeJustMade) {
    bool atTitle = false;
    int32_t answer = 0;
    std::string said, saved;
    driver.Run([&](KCGameDriver& d) {
        atTitle = ToTitle(d);
        d.OnMain([&] {
            gcTheGame()->CurrentPlayer()->statistic.SetInt("money", 4242);
            testing::internal::CaptureStderr();
            answer = GameOnDisplayLost();
            said = testing::internal::GetCapturedStderr();
            saved = SavedText("players.xml");
        });
    });
    EXPECT_TRUE(atTitle);
    EXPECT_EQ(answer, KEL::kRunEnded);
    EXPECT_NE(saved.find("4242"), std::string::npos) << saved;
    EXPECT_EQ(said, "game: the display connection was lost; saved players.xml and game.xml in " +
                        SaveFolder().string() + "/\n");
}

}  // namespace
