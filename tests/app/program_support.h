#pragma once
// Starting the built game (and the X servers and tools around it) as a
// program of its own, from a test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

// Starts args[0] (found on PATH) with the environment and file actions; the
// process id, or -1. The program starts as it would from a shell: no
// signal blocked and every one at its default, whatever this process did to
// its own (a driven game in it blocks the close signals and ignores the
// write signals; a test runner may ignore SIGPIPE, or SIGINT in a script's
// background). What the started game then does to them is its own doing.
inline pid_t SpawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (std::string& s : a) argv.push_back(s.data());
    for (std::string& s : e) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigemptyset(&all);
    for (int signal = 1; signal < SIGRTMIN; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) sigaddset(&all, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

// SpawnProgram with its standard error into the file errPath (made
// afresh) and, when folder is given, started there.
inline pid_t SpawnProgramWritingTo(const std::string& errPath, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, const std::string& folder = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const pid_t pid = SpawnProgram(args, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// This process talks to X servers it stops and reads pipes of programs it
// kills: a write to one that is gone must fail with EPIPE, not end the test
// before it can say what it saw. (SpawnProgram gives the programs it starts
// SIGPIPE at its default again.)
inline const bool kTestIgnoresSigpipe = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Polls until done answers true; false after the limit (a bound for a
// broken run only: the outcome never depends on how soon it comes).
template <class F>
bool WaitFor(F done, std::chrono::seconds limit = std::chrono::seconds(90)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The environment of the test for a game a case starts: without the
// variables the cases set for the game themselves (the display, whether
// boxes are shown, the sound output, the user folder) and without those
// set names, then set's "NAME=value" entries. An entry of set without "="
// names a variable the game does not get at all.
inline std::vector<std::string> GameEnvironment(const std::vector<std::string>& set) {
    std::vector<std::string> dropped = {"DISPLAY=", "VANTOR_HEADLESS=", "ALSOFT_DRIVERS=", "XDG_DATA_HOME="};
    for (const std::string& entry : set) dropped.push_back(entry.substr(0, entry.find('=')) + "=");
    std::vector<std::string> env;
    for (char** v = environ; *v; ++v) {
        const std::string entry = *v;
        bool replaced = false;
        for (const std::string& name : dropped) replaced = replaced || entry.rfind(name, 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const std::string& entry : set)
        if (entry.find('=') != std::string::npos) env.push_back(entry);
    return env;
}

// The whole file's bytes; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The built game.
inline const std::string kProgram = std::string(VANTOR_BINARY_DIR) + "/nonogram";

// The English window title of the copied data (CopyTheGamesData): the
// window has it once loading has ended, and the game's name from its start,
// so the window tells from outside when loading has ended.
inline constexpr char kInPlayTitle[] = "Lattix, in play";
// The string table's key of that title (gcTextKey::WindowTitle).
inline constexpr char kWindowTitleKey[] = "windowname_txt_premium";

// A copy of the shipped data in the working folder, where the game reads
// it, with its English window title made kInPlayTitle (the shipped title
// is the game's name, which the window has from its creation).
inline void CopyTheGamesData() {
    std::filesystem::remove_all("Resources");
    std::filesystem::copy(std::filesystem::path(VANTOR_SOURCE_DIR) / "Resources", "Resources",
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path strings = std::filesystem::path("Resources") / "data" / "en" / "strings.xml";
    std::string text = Slurp(strings);
    const std::string key = std::string(kWindowTitleKey) + "</Data></Cell><Cell><Data ss:Type=\"String\">";
    const std::size_t at = text.find(key);
    const std::size_t end = at == std::string::npos ? at : text.find('<', at + key.size());
    if (end == std::string::npos) {
        ADD_FAILURE() << "the shipped " << strings << " no longer has its window title as a plain cell";
        return;
    }
    text.replace(at + key.size(), end - at - key.size(), kInPlayTitle);
    std::ofstream(strings, std::ios::binary | std::ios::trunc) << text;
}

// The game's own folder in a user folder (an XDG_DATA_HOME).
inline std::filesystem::path GameFolderIn(const std::filesystem::path& user) { return user / "Torvane" / "Lattix"; }

// A user folder of its own for a run of the game: "user_<tag>" in the
// working folder, emptied, with the game's folder made in it unless the
// case wants none there.
inline std::filesystem::path FreshUser(const std::string& tag, bool makeFolder = true) {
    const std::filesystem::path user = std::filesystem::absolute("user_" + tag);
    std::filesystem::remove_all(user);
    if (makeFolder) std::filesystem::create_directories(GameFolderIn(user));
    return user;
}

// The display the test runs on (xvfb-run's).
inline std::string TestDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

// What a headless game on display with that user folder is given: its
// boxes go to standard error, and it plays no sound.
inline std::vector<std::string> HeadlessOn(const std::string& display, const std::filesystem::path& user) {
    return {"DISPLAY=" + display, "VANTOR_HEADLESS=1", "ALSOFT_DRIVERS=none", "XDG_DATA_HOME=" + user.string()};
}
