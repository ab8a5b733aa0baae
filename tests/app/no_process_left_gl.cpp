// No process of the game's outlives it, however it ends: the built game on
// the shipped data shows a real message box (the "Saved files" notice for a
// damaged players.xml, on an X server of the test's own so that no other
// test sees it), and is killed, crashes, is asked to close or loses its X
// server while the box is up. The box's helper process holds a copy of the
// game's X connection; one that stayed would keep the box and the frozen
// game window on screen. It starts with none of the signal settings the
// game made for itself.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Results.h"
#include "game/app/FileNotices.h"
#include "tests/app/program_support.h"
#include "tests/app/x_display_support.h"

// Last: Xlib's macros (None, True, Bool, ...).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

// A process as /proc tells it: its parent, its start (so that a later
// process under a reused number is not taken for it) and its state.
struct ProcessStat {
    pid_t parent = 0;
    unsigned long long start = 0;
    char state = 0;
};
bool ReadStat(pid_t pid, ProcessStat& out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // The name may hold spaces and parentheses: the fields follow the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    fields >> out.state >> out.parent;
    for (int field = 5; field < 22; ++field) fields >> skip;
    return static_cast<bool>(fields >> out.start);
}

// Every process below pid, with its start.
std::map<pid_t, unsigned long long> Descendants(pid_t pid) {
    std::map<pid_t, ProcessStat> all;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        ProcessStat stat;
        if (name.find_first_not_of("0123456789") == std::string::npos && ReadStat(std::stoi(name), stat))
            all[std::stoi(name)] = stat;
    }
    std::map<pid_t, unsigned long long> below;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [child, stat] : all)
            if ((stat.parent == pid || below.count(stat.parent)) && !below.count(child)) {
                below[child] = stat.start;
                grew = true;
            }
    }
    return below;
}

// Still running (a zombie has let go of everything; this test, their
// reaper, collects it).
bool Running(pid_t pid, unsigned long long start) {
    waitpid(pid, nullptr, WNOHANG);
    ProcessStat stat;
    return ReadStat(pid, stat) && stat.start == start && stat.state != 'Z' && stat.state != 'X';
}

// What the game left is ended and collected, whatever the test found.
struct Leftovers {
    std::map<pid_t, unsigned long long> processes;
    ~Leftovers() {
        for (const auto& [pid, start] : processes)
            if (Running(pid, start)) kill(pid, SIGKILL);
        for (const auto& [pid, start] : processes) WaitFor([&] { return !Running(pid, start); }, std::chrono::seconds(10));
    }
};

// The signals of those given that the process ignores ("SigIgn") or
// blocks ("SigBlk"), as /proc tells; -1 when it cannot be read.
long long SignalsIn(pid_t pid, const std::string& field, std::initializer_list<int> signals) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
            long long found = 0;
            for (const int signal : signals) found |= static_cast<long long>(mask & (1ull << (signal - 1)));
            return found;
        }
    return -1;
}

TEST(NoProcessLeft, NoneOutlivesTheGameEndedWhileABoxIsUp) {
    ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram << " is not built";
    // The game's orphans come to this process, which collects them; a crash
    // writes no core file here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    CopyTheGamesData();

    struct Case {
        const char* name;
        int signal;   // sent to the game; 0: its X server goes instead
        bool closes;  // the game ends itself, with its normal result
    };
    const Case cases[] = {
        {"kill", SIGKILL, false},
        {"crash", SIGSEGV, false},
        {"close", SIGTERM, true},
        {"interrupt", SIGINT, true},
        {"display_lost", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDisplay display;
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        const fs::path user = FreshUser(c.name);
        std::ofstream(GameFolderIn(user) / "players.xml") << "<Players current=\"Anna\"><player name=\"Anna\"";
        const std::string errPath = std::string("stderr_") + c.name + ".txt";
        // A sound device, so that the first box is the notice. A desktop has
        // its session bus: without one, libdbus would start one for the X
        // display (when dbus-launch is installed), the session's and meant
        // to outlive the game.
        const pid_t game = SpawnProgramWritingTo(
            errPath, {kProgram},
            GameEnvironment({"DISPLAY=" + display.name, "ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + user.string(),
                             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + fs::absolute("no_session_bus").string()}));
        ASSERT_GT(game, 0);
        // The game, and what it left, are ended here if the test stops early.
        Leftovers left;
        ProcessStat stat;
        const unsigned long long gameStart = ReadStat(game, stat) ? stat.start : 0;
        left.processes[game] = gameStart;

        // The box is up: its window is on the display and its process below the game.
        const bool up = WaitFor(
            [&] {
                for (const auto& found : Descendants(game)) left.processes.insert(found);
                return left.processes.size() > 1 && WindowNamed(display.name, gcFileNotices::kReadCaption);
            },
            std::chrono::seconds(90));
        ASSERT_TRUE(up) << "no \"" << gcFileNotices::kReadCaption << "\" box came up\n"
                        << std::ifstream(errPath).rdbuf();
        for (const auto& found : Descendants(game)) left.processes.insert(found);
        // The box's process starts as a program started from a shell would
        // (it may exec a dialog tool): none of the signals the game ignores
        // or blocks for itself.
        EXPECT_EQ(SignalsIn(game, "SigIgn", {SIGPIPE, SIGXFSZ}),
                  static_cast<long long>((1ull << (SIGPIPE - 1)) | (1ull << (SIGXFSZ - 1))));
        for (const auto& [pid, start] : left.processes) {
            if (pid == game || !Running(pid, start)) continue;
            EXPECT_EQ(SignalsIn(pid, "SigIgn", {SIGPIPE, SIGXFSZ}), 0) << "process " << pid;
            EXPECT_EQ(SignalsIn(pid, "SigBlk", {SIGTERM, SIGINT}), 0) << "process " << pid;
        }

        if (c.signal)
            kill(game, c.signal);
        else
            display.Stop();
        int status = 0;
        ASSERT_TRUE(WaitFor([&] { return waitpid(game, &status, WNOHANG) == game; }, std::chrono::seconds(90)))
            << "the game went on after its end was asked for";
        if (c.closes) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == static_cast<uint8_t>(KEL::kRunEnded)) << status;
        } else {
            // A sanitizer's build reports the crash and exits with its own code.
            const bool sanitizerReport = c.signal == SIGSEGV && WIFEXITED(status) && WEXITSTATUS(status) != 0;
            EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == c.signal) || sanitizerReport) << status;
        }
        // The game's own end is there; what it left must go within a second
        // on an idle machine (ten allow for a loaded one).
        left.processes.erase(game);
        for (const auto& [pid, start] : left.processes)
            EXPECT_TRUE(WaitFor([&] { return !Running(pid, start); }, std::chrono::seconds(10)))
                << "process " << pid << " outlived the game";
        if (c.signal) {
            EXPECT_TRUE(WaitFor([&] { return !WindowNamed(display.name, gcFileNotices::kReadCaption); },
                                  std::chrono::seconds(10)))
                << "the box stayed on screen";
        }
    }
}

}  // namespace
