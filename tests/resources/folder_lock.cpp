// Holding a folder of the user's files against other games: one holder at a
// time, and nothing keeps the hold once its holder is gone: not a kill, not
// a program it launched, not a child it forked.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/resources/FolderLock.h"
#include "tests/resources/nfs_locks.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Outcome = KCFolderLock::Outcome;

// A folder below the test's own that does not exist yet.
std::string Fresh(const std::string& name) {
    const std::string folder = fs::current_path().string() + "/" + name + "/";
    fs::remove_all(folder);
    return folder;
}

TEST(FolderLock, OneHolderAtATimeUntilItLetsGo) {
    const std::string folder = Fresh("user") + "Torvane/Lattix/";
    KCFolderLock first, second;
    ASSERT_EQ(first.Take(folder), Outcome::kHeld);
    EXPECT_TRUE(fs::is_regular_file(KCFolderLock::FilePath(folder)));
    EXPECT_EQ(first.Take(folder), Outcome::kHeld);
    EXPECT_EQ(second.Take(folder), Outcome::kHeldByAnother);
    EXPECT_FALSE(second.Held());
    // Reading the lock file elsewhere in the process drops nothing.
    { std::ifstream peek(KCFolderLock::FilePath(folder)); }
    EXPECT_EQ(second.Take(folder), Outcome::kHeldByAnother);

    // Holding another folder lets go of the first one.
    ASSERT_EQ(first.Take(Fresh("other")), Outcome::kHeld);
    EXPECT_EQ(second.Take(folder), Outcome::kHeld);
    second.Release();
    EXPECT_EQ(KCFolderLock().Take(folder), Outcome::kHeld);

    // A folder that cannot be made is no hold and says why.
    const std::string plain = Fresh("plain");
    std::ofstream(plain.substr(0, plain.size() - 1)) << "a file";
    testing::internal::CaptureStderr();
    EXPECT_EQ(KCFolderLock().Take(plain + "game/"), Outcome::kUnavailable);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("plain/game/lock"), std::string::npos);
}

// The folder is held on NFS too, where a lock needs the file open for
// writing; on a local disk the hold, which lasts the whole run, keeps the
// file open for reading only, so that the file system can still be made
// read-only under it.
TEST(FolderLock, HoldsWhereALockNeedsAFileOpenForWriting) {
    struct Disk {
        const char* what;
        bool lockNeedsWriting;
        int heldWith;  // how the held lock's file is open
    };
    const Disk disks[] = {{"a local disk", false, O_RDONLY}, {"NFS", true, O_RDWR}};
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.what);
        const std::string folder = Fresh("nfs");
        const nfslocks::Rule rule(disk.lockNeedsWriting);
        KCFolderLock first;
        ASSERT_EQ(first.Take(folder), Outcome::kHeld);
        EXPECT_EQ(KCFolderLock().Take(folder), Outcome::kHeldByAnother);
        const std::vector<nfslocks::Asked> locks = rule.Locks();
        const auto held = std::find_if(locks.begin(), locks.end(), [](const nfslocks::Asked& a) { return a.taken; });
        ASSERT_NE(held, locks.end());
        EXPECT_EQ(held->file, fs::canonical(KCFolderLock::FilePath(folder)).string());
        EXPECT_EQ(held->access, disk.heldWith);
        first.Release();
        EXPECT_EQ(KCFolderLock().Take(folder), Outcome::kHeld);
    }
}

TEST(FolderLock, NoOtherProcessKeepsTheFolderHeld) {
    const std::string folder = Fresh("children");

    // A holder killed with SIGKILL leaves the folder free at once.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        KCFolderLock mine;
        const char held = mine.Take(folder) == Outcome::kHeld ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(held, 'y');
    KCFolderLock next;
    EXPECT_EQ(next.Take(folder), Outcome::kHeldByAnother);
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    ASSERT_EQ(next.Take(folder), Outcome::kHeld);

    // A program the holder launched and a child it forked without exec
    // (as a message box's helper) still run when the holder lets go, as
    // when its process ends: neither keeps the folder held.
    pid_t launched = 0;
    char sleep[] = "sleep", minute[] = "60";
    char* args[] = {sleep, minute, nullptr};
    ASSERT_EQ(posix_spawnp(&launched, "sleep", nullptr, nullptr, args, environ), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t forked = fork();
    ASSERT_GE(forked, 0);
    if (forked == 0) {
        // Once fork has returned here, the child has let go of its copy.
        if (write(ready[1], "y", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    close(ready[1]);
    next.Release();
    EXPECT_EQ(KCFolderLock().Take(folder), Outcome::kHeld);
    kill(launched, SIGKILL);
    kill(forked, SIGKILL);
    waitpid(launched, nullptr, 0);
    waitpid(forked, nullptr, 0);
}

}  // namespace
