// A child process saves the profiles in a loop and is killed with SIGKILL at
// random moments. After every kill the players file must parse and hold one
// whole state: the last save the child reported, or the one it was writing.
// The next child starts from the file the last one left, as a new run of the
// game would. VANTOR_KILLS sets the number of kills (40 by default, so the
// suite stays quick; scripts/killtest runs hundreds).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "tests/app/players_support.h"

using namespace playertest;

namespace {

constexpr int kProfiles = 10;

// The whole state of save number n: every field that changes is derived from
// n, so a file mixing two saves shows up.
void FillState(KCPlayerManager& manager, int n) {
    manager.Clear();
    for (int i = 0; i < kProfiles; ++i) {
        auto p = RichPlayer(u"Игрок " + Utf8ToWide(std::to_string(i)), i);
        p->items["save"] = n;
        p->statistic.SetInt("money", n * 10 + i);
        for (int level = 0; level < 40; ++level)
            p->SetLevelRecord("pack0" + std::to_string(level / 10) + "." + std::to_string(level),
                              LevelRecord(true, static_cast<unsigned>((n + level) % 4), static_cast<float>(n)));
        manager.players.push_back(std::move(p));
    }
    manager.SelectByName(u"Игрок " + Utf8ToWide(std::to_string(n % kProfiles)));
}

// The save number the file holds, or -1 when it is not one whole state.
int StateOf(const std::string& bytes) {
    KCPlayerManager read;
    if (!read.ReadDocument(bytes) || read.players.size() != kProfiles) return -1;
    const int n = read.players.front()->GetItemCount("save");
    KCPlayerManager expected;
    FillState(expected, n);
    if (read.Serialise() != expected.Serialise()) return -1;
    return n;
}

// Loads what the last run left, then saves n+1, n+2, ... for ever, writing
// each finished number to the pipe.
[[noreturn]] void SaveForever(const std::string& folder, int out) {
    KCPlayerManager manager;
    manager.Load(folder);
    int n = manager.players.empty() ? 0 : manager.players.front()->GetItemCount("save");
    for (;;) {
        ++n;
        FillState(manager, n);
        if (!manager.Save(folder)) _exit(3);
        if (write(out, &n, sizeof n) != sizeof n) _exit(4);
    }
}

TEST(PlayersKill, EveryKillLeavesOneWholeState) {
    int kills = 40;
    if (const char* env = std::getenv("VANTOR_KILLS")) kills = std::max(1, std::atoi(env));
    const std::string folder = Folder("killed");
    const std::string path = folder + "players.xml";
    gcManualWallClock clock(kClockNow);
    SetWallClock(&clock);
    std::mt19937 random(std::random_device {}());

    // One save's length on this disk, so that the kills spread over whole
    // saves rather than over their first microseconds.
    const auto timedStart = std::chrono::steady_clock::now();
    {
        KCPlayerManager timed;
        timed.MarkLoaded();
        const std::string scratch = Folder("timed");
        for (int n = 1; n <= 3; ++n) {
            FillState(timed, n);
            ASSERT_TRUE(timed.Save(scratch));
        }
    }
    const int saveMicros = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timedStart).count() / 3);
    int lastSeen = 0;
    int moved = 0;  // kills after which the file held the save in flight

    for (int round = 0; round < kills; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            SaveForever(folder, pipeEnds[1]);
        }
        close(pipeEnds[1]);

        // Wait for the child's first finished save, then let it run on for a
        // random while, so the kill lands anywhere inside a save.
        pollfd ready {pipeEnds[0], POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 20000), 1) << "the saving child never finished a save";
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3 * saveMicros)(random));
        while (std::chrono::steady_clock::now() < until) {
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

        int reported = lastSeen;
        for (int n; read(pipeEnds[0], &n, sizeof n) == sizeof n;) reported = n;
        close(pipeEnds[0]);
        ASSERT_GT(reported, lastSeen);

        std::string bytes;
        ASSERT_TRUE(KCSafeFile::ReadAll(path, bytes)) << "round " << round << ": no players file";
        const int state = StateOf(bytes);
        ASSERT_TRUE(state == reported || state == reported + 1)
            << "round " << round << ": the file holds state " << state << ", the last reported save was " << reported;
        if (state == reported + 1) ++moved;
        lastSeen = state;
        std::string backup;
        if (KCSafeFile::ReadAll(path + ".bak", backup)) {
            const int previous = StateOf(backup);
            EXPECT_TRUE(previous >= 1 && previous <= state) << "round " << round << ": backup state " << previous;
        }
    }
    SetWallClock(nullptr);
    std::printf("%d kills, %d of them after the save in flight had replaced the file, %d saves in all, "
                "one save %d us\n", kills, moved, lastSeen, saveMicros);
}

}  // namespace
