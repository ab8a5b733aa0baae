// Opening a data file with the desktop's handler: only regular files inside
// the folder, every link resolved, handed over as one argument (no shell).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "engine/platform/CloseSignals.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/ShellOpen.h"
#include "tests/platform/dummy_video.h"

namespace fs = std::filesystem;

namespace {

class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::absolute("shellopen");
        fs::remove_all(base);
        folder = base / "Resources";
        fs::create_directories(folder / "docs");
        fs::create_directories(base / "outside");
        Write(folder / "docs" / "readme.html", "<p>hi</p>");
        Write(folder / "docs" / "a; touch pwned $(id).txt", "odd name");
        Write(base / "outside" / "secret.txt", "no");
        fs::create_symlink(base / "outside" / "secret.txt", folder / "docs" / "link.txt");
        fs::create_symlink(base / "outside", folder / "away");
        // A stand-in for xdg-open that records the arguments it was given.
        log = base / "args.log";
        opener = base / "fake-open";
        WriteOpener(opener, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done");
    }
    void TearDown() override { fs::remove_all(base); }

    static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // A stand-in opener, beside the log, whose commands write the log: the
    // script finds it from its own path ($0), so the text holds no path.
    static void WriteOpener(const fs::path& p, const std::string& commands) {
        Write(p, "#!/bin/sh\nlog=\"${0%/*}/args.log\"\n{\n" + commands + "\n} > \"$log.tmp\"\nmv \"$log.tmp\" \"$log\"\n");
        fs::permissions(p, fs::perms::owner_all);
    }

    // The recorded arguments, waiting for the child up to a deadline.
    std::string WaitForLog() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(log) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    KCShellOpenResult Open(const std::string& name) {
        return ShellOpenResourceFile(folder.string(), name, opener.string());
    }

    fs::path base, folder, log, opener;
};

TEST_F(ShellOpenTest, OpensAFileInsideTheFolderAsOneArgument) {
    ASSERT_EQ(Open("docs/readme.html"), KCShellOpenResult::Started);
    EXPECT_EQ(WaitForLog(), (fs::canonical(folder) / "docs" / "readme.html").string() + "\n");
    fs::remove(log);
    // Shell characters in the name are only characters of the name.
    ASSERT_EQ(Open("docs/a; touch pwned $(id).txt"), KCShellOpenResult::Started);
    EXPECT_EQ(WaitForLog(), (fs::canonical(folder) / "docs" / "a; touch pwned $(id).txt").string() + "\n");
    EXPECT_FALSE(fs::exists(base / "pwned"));
}

TEST_F(ShellOpenTest, RefusesWhatIsNotARegularFileInsideTheFolder) {
    const char* refused[] = {
        "",                           // nothing named
        "docs/missing.html",          // no such file
        "docs",                       // a folder
        "../outside/secret.txt",      // climbs out
        "docs/link.txt",              // a link that leads out
        "away/secret.txt",            // through a linked folder
        "/etc/hostname",              // absolute
        "docs/../../outside/secret.txt",
    };
    for (const char* name : refused) EXPECT_EQ(Open(name), KCShellOpenResult::Refused) << name;
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(ShellOpenTest, TheGamesOwnEnvironmentStaysWithTheGame) {
    // A stand-in opener that records its whole environment.
    const fs::path envOpener = base / "env-open";
    WriteOpener(envOpener, "env");
    const auto childEnvironment = [&] {
        fs::remove(log);
        EXPECT_EQ(ShellOpenResourceFile(folder.string(), "docs/readme.html", envOpener.string()),
                  KCShellOpenResult::Started);
        return "\n" + WaitForLog();
    };
    setenv("VANTOR_SHELL_MARK", "passed on", 1);

    // Set by the user: the game and what it opens keep the user's value.
    setenv("LP_NUM_THREADS", "4", 1);
    SetGameOnlyEnvironment("LP_NUM_THREADS", "1");
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "4");
    std::string env = childEnvironment();
    EXPECT_NE(env.find("\nLP_NUM_THREADS=4\n"), std::string::npos) << env;

    // Not set: the game's window sets it for the game alone.
    unsetenv("LP_NUM_THREADS");
    {
        KCMainWindow window(1024, 768);
        window.Create("shell open");
    }
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "1");
    env = childEnvironment();
    EXPECT_EQ(env.find("\nLP_NUM_THREADS="), std::string::npos) << env;
    EXPECT_NE(env.find("\nVANTOR_SHELL_MARK=passed on\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nPATH="), std::string::npos) << env;
}

// The game ignores the write signals and blocks the close signals; the
// opener gets neither: its mask and its ignored set are empty of them.
TEST_F(ShellOpenTest, TheOpenerStartsWithTheSignalsAtTheirDefaults) {
    const fs::path statusOpener = base / "status-open";
    // The shell reads its own status with builtins before it starts any
    // command: dash blocks every signal while it forks one, and a child
    // reading the shell's status then would see that mask, not the one the
    // shell was started with.
    WriteOpener(statusOpener,
                "while read -r line; do case $line in SigBlk:*|SigIgn:*) echo \"$line\";; esac; done < /proc/$$/status");
    // A test run started in the background of a script ignores SIGINT (the
    // shell's rule for such jobs), and the opener would rightly keep that:
    // only what the game itself does to the signals is in question here.
    for (const int signal : {SIGTERM, SIGINT}) std::signal(signal, SIG_DFL);
    IgnoreWriteSignals();
    InstallCloseSignals();
    ASSERT_EQ(ShellOpenResourceFile(folder.string(), "docs/readme.html", statusOpener.string()),
              KCShellOpenResult::Started);
    std::istringstream status(WaitForLog());
    int seen = 0;
    for (std::string name, mask; status >> name >> mask; ++seen) {
        const unsigned long long bits = std::stoull(mask, nullptr, 16);
        for (const int signal : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT})
            EXPECT_EQ(bits & (1ull << (signal - 1)), 0u) << name << " " << mask << " holds signal " << signal;
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(ShellOpenTest, ReportsAHandlerThatCannotBeStarted) {
    EXPECT_EQ(ShellOpenResourceFile(folder.string(), "docs/readme.html", "no-such-opener-program-here"),
              KCShellOpenResult::SpawnFailed);
}

}  // namespace
