// Saving user files through a temporary file and a backup: what is on disk
// after good saves, failed saves, and reads of files that do not check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/resources/SafeFile.h"
#include "tests/resources/failing_calls.h"
#include "tests/resources/nfs_locks.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::string out;
    EXPECT_TRUE(KCSafeFile::ReadAll(path, out)) << path;
    return out;
}

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> SetAsideFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
            out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool StartsWithOk(const std::string& bytes) { return bytes.rfind("ok", 0) == 0; }

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The names in folder that are the writer's own temporary names.
std::vector<std::string> WriterNames(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dot = name.rfind('.', name.size() - 5);
        if (dot != std::string::npos && KCSafeFile::IsTemporaryName(name, name.substr(0, dot))) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every name below folder that is not a folder (files and links), relative.
std::set<std::string> NamesBelow(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_symlink() || !entry.is_directory()) names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

// How many names a file has (its hard links), or 0 when it has none.
nlink_t LinksOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
}

ino_t NumberOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// A file system without hard links (vfat, some shares): link fails, so
// every second name is a copy.
int NoHardLinks(const failcalls::Asked& asked) { return asked.call == failcalls::Call::kLink ? EPERM : 0; }

// Runs work in a child process killed (ended at once, as kill -9 does)
// just before its step-th call that names a file, the rule of links
// answering first; answers true when the work ended before that step.
bool KilledAtStep(int step, bool hardLinks, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        int calls = 0;
        const failcalls::Rule rule([&](const failcalls::Asked& asked) {
            if (++calls == step) ::_exit(9);
            return hardLinks ? 0 : NoHardLinks(asked);
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a fresh folder made by setUp each time, work is killed at each step
// in turn, on a file system with hard links and on one without; check
// looks at what each kill left (killed false: work ended before the step,
// and every step was tried). At least leastKilled steps are killed.
void KillAtEachStep(const std::string& folder, const std::function<void()>& setUp, const std::function<void()>& work,
                    const std::function<void(bool hardLinks, bool killed)>& check, int leastKilled) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        int killed = 0;
        for (int step = 1; step < 20; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            fs::remove_all(folder);
            fs::create_directories(folder);
            setUp();
            const bool done = KilledAtStep(step, hardLinks, work);
            killed += done ? 0 : 1;
            check(hardLinks, !done);
            if (done) break;
        }
        EXPECT_GE(killed, leastKilled);
    }
}

class SafeFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::current_path().string() + "/safe";
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder + "/players.xml";
    }
    std::string folder;
    std::string path;
};

TEST_F(SafeFile, EachSaveKeepsThePreviousContentAsBackup) {
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("first")));
    EXPECT_EQ(Slurp(path), "first");
    EXPECT_FALSE(fs::exists(path + ".bak"));

    ASSERT_TRUE(KCSafeFile::Write(path, std::string("second")));
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("third, longer than the others")));
    EXPECT_EQ(Slurp(path), "third, longer than the others");
    EXPECT_EQ(Slurp(path + ".bak"), "second");

    // An empty save is a save too, and nothing temporary stays behind.
    ASSERT_TRUE(KCSafeFile::Write(path, std::string()));
    EXPECT_EQ(Slurp(path), "");
    EXPECT_EQ(WriterNames(folder), std::vector<std::string> {});
    EXPECT_EQ(NamesBelow(folder), (std::set<std::string> {"players.xml", "players.xml.bak"}));
    // The backup is a copy of its own: the new file does not share it.
    EXPECT_EQ(Slurp(path + ".bak"), "third, longer than the others");
}

// Failures that happen for root too: a folder that is a file, a name too
// long for a temporary file beside it, a target that is a folder.
TEST_F(SafeFile, FailedSaveIsReportedAndLeavesTheOldFile) {
    Put(folder + "/plain", "not a folder");
    std::string error;
    EXPECT_FALSE(KCSafeFile::Write(folder + "/plain/players.xml", std::string("x"), &error));
    EXPECT_NE(error.find("players.xml"), std::string::npos);
    EXPECT_EQ(Slurp(folder + "/plain"), "not a folder");

    const std::string longName = folder + "/" + std::string(240, 'p');
    Put(longName, "older? no, current");
    error.clear();
    EXPECT_FALSE(KCSafeFile::Write(longName, std::string("new"), &error));
    EXPECT_NE(error.find("temporary file"), std::string::npos) << error;
    EXPECT_EQ(Slurp(longName), "older? no, current");
    EXPECT_FALSE(fs::exists(longName + ".bak"));

    const std::string dirTarget = folder + "/target";
    fs::create_directories(dirTarget + "/inside");
    EXPECT_FALSE(KCSafeFile::Write(dirTarget, std::string("new"), &error));
    EXPECT_TRUE(fs::is_directory(dirTarget + "/inside"));
    EXPECT_EQ(WriterNames(folder), std::vector<std::string> {});
}

// A save makes its temporary files under names no file has and removes
// only those: the player's own files beside the save or beside a linked
// save's target stay, whatever they are called, and what a killed save left
// under the writer's own names goes at the next save of that file.
TEST_F(SafeFile, ASaveRemovesOnlyWhatTheWriterMade) {
    const std::string outside = folder + "/outside";
    Put(outside, "keep me");
    const std::string backupLeftover = path + ".bak.fedcba9876543210.tmp";
    struct Name {
        std::string name;
        bool writers;  // a leftover of the writer's own
    };
    const Name names[] = {
        {path + ".tmp", false},                       // an older build's temporary name
        {path + ".bak.new", false},                   // an older build's staging name
        {path + ".0123456789abcdef.tmp", true},
        {backupLeftover, true},
        {path + ".0123456789ABCDEF.tmp", false},      // not the writer's digits
        {path + ".0123456789abcde.tmp", false},       // one digit short
        {path + ".0123456789abcdef.tmp.old", false},  // more after it
        {folder + "/other.xml.0123456789abcdef.tmp", false},  // another file's
    };
    for (const Name& n : names) Put(n.name, "somebody's");
    // A link under the writer's own pattern is no leftover of a save either.
    fs::create_symlink(outside, path + ".1111111111111111.tmp");
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("one")));
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("two")));
    EXPECT_EQ(Slurp(path), "two");
    EXPECT_EQ(Slurp(path + ".bak"), "one");
    for (const Name& n : names) EXPECT_EQ(fs::exists(n.name), !n.writers) << n.name;
    EXPECT_TRUE(fs::is_symlink(path + ".1111111111111111.tmp"));
    EXPECT_EQ(Slurp(outside), "keep me");
    EXPECT_EQ(Slurp(path + ".tmp"), "somebody's");

    // The save lives elsewhere through a link, and the player keeps a file
    // of their own beside it under the name of an older build's temporary.
    const std::string elsewhere = folder + "/elsewhere";
    fs::create_directories(elsewhere);
    const std::string linked = folder + "/linked.xml";
    Put(elsewhere + "/save.xml", "old save");
    Put(elsewhere + "/save.xml.tmp", "the player's own");
    Put(elsewhere + "/save.xml.0000000000000000.tmp", "half a save");
    fs::create_symlink(elsewhere + "/save.xml", linked);
    ASSERT_TRUE(KCSafeFile::Write(linked, std::string("new save")));
    EXPECT_EQ(Slurp(elsewhere + "/save.xml"), "new save");
    EXPECT_EQ(Slurp(elsewhere + "/save.xml.tmp"), "the player's own");
    EXPECT_EQ(NamesBelow(elsewhere), (std::set<std::string> {"save.xml", "save.xml.tmp"}));

    // Two games saving at once can leave the backup a second link of the
    // file itself.
    fs::remove(path + ".bak");
    fs::create_hard_link(path, path + ".bak");
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("three")));
    EXPECT_EQ(Slurp(path), "three");
    EXPECT_EQ(Slurp(path + ".bak"), "two");
    EXPECT_EQ(WriterNames(folder), (std::vector<std::string> {"other.xml.0123456789abcdef.tmp",
                                                              "players.xml.1111111111111111.tmp"}));
}

TEST_F(SafeFile, ReadUsesTheFileWhenItChecks) {
    EXPECT_EQ(KCSafeFile::Read(path, StartsWithOk).source, KCSafeFile::Source::kNone);
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok 1")));
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok 2")));
    const KCSafeFile::ReadResult r = KCSafeFile::Read(path, StartsWithOk);
    EXPECT_EQ(r.source, KCSafeFile::Source::kMain);
    EXPECT_EQ(r.data, "ok 2");
    EXPECT_FALSE(r.mainUnreadable);
    EXPECT_TRUE(SetAsideFiles(folder).empty());
}

TEST_F(SafeFile, UnreadableFileIsSetAsideNeverOverwrittenAndTheBackupUsed) {
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok good")));
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("broken 1")));

    KCSafeFile::ReadResult r = KCSafeFile::Read(path, StartsWithOk);
    EXPECT_TRUE(r.mainUnreadable);
    EXPECT_EQ(r.source, KCSafeFile::Source::kBackup);
    EXPECT_EQ(r.data, "ok good");
    EXPECT_FALSE(fs::exists(path));
    ASSERT_FALSE(r.setAsidePath.empty());
    EXPECT_EQ(Slurp(r.setAsidePath), "broken 1");

    // A second broken file within the same second gets a name of its own.
    Put(path, "broken 2");
    r = KCSafeFile::Read(path, StartsWithOk);
    EXPECT_EQ(r.source, KCSafeFile::Source::kBackup);
    const std::vector<std::string> kept = SetAsideFiles(folder);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(kept[0], kept[1]);
    std::vector<std::string> contents {Slurp(kept[0]), Slurp(kept[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string> {"broken 1", "broken 2"}));

    // The next save starts a fresh file and keeps the good backup.
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok after")));
    EXPECT_EQ(Slurp(path + ".bak"), "ok good");
}

// Both copies broken: both are kept aside, so that neither this save nor
// the one after it (which would make a new backup) replaces them.
TEST_F(SafeFile, BrokenBackupIsSetAsideTooAndNothingIsRead) {
    Put(path, "broken main");
    Put(path + ".bak", "broken backup");
    const KCSafeFile::ReadResult r = KCSafeFile::Read(path, StartsWithOk);
    EXPECT_EQ(r.source, KCSafeFile::Source::kNone);
    EXPECT_TRUE(r.mainUnreadable);
    EXPECT_TRUE(r.backupUnreadable);
    EXPECT_TRUE(r.data.empty());
    EXPECT_FALSE(fs::exists(path + ".bak"));
    ASSERT_EQ(SetAsideFiles(folder).size(), 2u);
    EXPECT_EQ(Slurp(r.setAsidePath), "broken main");
    EXPECT_EQ(Slurp(r.backupSetAsidePath), "broken backup");
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok one")));
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok two")));
    EXPECT_EQ(Slurp(r.setAsidePath), "broken main");
    EXPECT_EQ(Slurp(r.backupSetAsidePath), "broken backup");
    EXPECT_EQ(Slurp(path + ".bak"), "ok one");
    fs::remove(path);
    fs::remove(path + ".bak");

    // A missing file with a good backup reads the backup.
    Put(path + ".bak", "ok from backup");
    EXPECT_EQ(KCSafeFile::Read(path, StartsWithOk).source, KCSafeFile::Source::kBackup);
    // A folder in the file's place is not read as a file.
    fs::create_directories(path);
    std::string bytes;
    EXPECT_FALSE(KCSafeFile::ReadAll(path, bytes));
}

// The one rule for what a read leaves in place: a copy whose set-aside its
// notice held back, or a file that came under the name while the backup
// was read, keeps every later save off the file's names (one line) for as
// long as that very thing is there. Once the player has moved it, saves
// go on, and the file a save of this run put there is no reason to stop.
TEST_F(SafeFile, WhatAReadLeftInPlaceIsNeverSavedOver) {
    struct Case {
        const char* what;
        const char* main;    // players.xml before the read; null: none
        const char* backup;  // players.xml.bak before the read; null: none
        bool putDuringRead;  // a file put at players.xml as the backup is read
        const char* left;    // the name held; null: nothing is
        KCSafeFile::Source source;
    };
    const Case cases[] = {
        {"the file", "broken", nullptr, false, "players.xml", KCSafeFile::Source::kNone},
        {"the file, with a good backup played", "broken", "ok backup", false, "players.xml",
         KCSafeFile::Source::kBackup},
        {"the backup", nullptr, "broken backup", false, "players.xml.bak", KCSafeFile::Source::kNone},
        {"a file come while the backup was read", nullptr, "ok backup", true, "players.xml",
         KCSafeFile::Source::kBackup},
        {"nothing: the file was read", "ok file", nullptr, false, nullptr, KCSafeFile::Source::kMain},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string at = folder + "/case" + std::to_string(i);
        fs::create_directories(at);
        const std::string saved = at + "/players.xml";
        if (c.main) Put(saved, c.main);
        if (c.backup) Put(saved + ".bak", c.backup);
        testing::internal::CaptureStderr();
        const KCSafeFile::ReadResult read = KCSafeFile::Read(
            saved,
            [&](const std::string& bytes) {
                if (c.putDuringRead && !KCSafeFile::Exists(saved)) Put(saved, "somebody's");
                return StartsWithOk(bytes);
            },
            [](const KCSafeFile::ReadResult&) { return false; });  // no notice can be kept
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read.source, c.source);
        EXPECT_EQ(read.LeftInPlace(), c.left != nullptr);
        EXPECT_TRUE(SetAsideFiles(at).empty());
        if (!c.left) {
            EXPECT_TRUE(KCSafeFile::MaySaveAfter(saved, read));
            continue;
        }
        const std::string left = at + "/" + c.left;
        const std::string line = left == saved ? "not saved, what lies there was not read and is left as it is"
                                               : "not saved, its backup \"" + left + "\" was not read and is left as it is";
        for (int time = 0; time < 2; ++time) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(KCSafeFile::MaySaveAfter(saved, read));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "files: \"" + saved + "\": " + line + "\n");
        }
        // Moved away by the player and put back: the same file, held again.
        fs::rename(left, at + "/moved");
        EXPECT_TRUE(KCSafeFile::MaySaveAfter(saved, read));
        fs::rename(at + "/moved", left);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(KCSafeFile::MaySaveAfter(saved, read));
        testing::internal::GetCapturedStderr();
        // Moved for good: this run's saves go on, one after the other.
        fs::rename(left, at + "/moved");
        for (const char* content : {"ok one", "ok two"}) {
            ASSERT_TRUE(KCSafeFile::MaySaveAfter(saved, read));
            ASSERT_TRUE(KCSafeFile::Write(saved, std::string(content)));
        }
        EXPECT_EQ(Slurp(at + "/moved"), c.putDuringRead ? "somebody's" : left == saved ? c.main : c.backup);
    }
}

// A file the user put elsewhere and linked: saves go to it and the link
// stays; the backup is a copy of the old content beside the link. A link
// that leads nowhere is kept aside like a file that does not read at a
// read, and written through at a save.
TEST_F(SafeFile, LinksAreWrittenThroughAndDanglingOnesSetAsideAtARead) {
    const std::string elsewhere = folder + "/elsewhere";
    fs::create_directories(elsewhere);
    const std::string target = elsewhere + "/kept.xml";
    Put(target, "ok old");
    fs::create_symlink("elsewhere/kept.xml", folder + "/hop");  // relative, and a chain of two
    fs::create_symlink(folder + "/hop", path);
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok new")));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Slurp(target), "ok new");
    EXPECT_EQ(Slurp(path + ".bak"), "ok old");
    EXPECT_FALSE(fs::is_symlink(path + ".bak"));
    EXPECT_EQ(WriterNames(elsewhere), std::vector<std::string> {});
    const KCSafeFile::ReadResult r = KCSafeFile::Read(path, StartsWithOk);
    EXPECT_EQ(r.source, KCSafeFile::Source::kMain);
    EXPECT_EQ(r.data, "ok new");

    // Dangling, at a read: set aside (the link itself), the backup read.
    fs::remove(target);
    testing::internal::CaptureStderr();
    const KCSafeFile::ReadResult dangling = KCSafeFile::Read(path, StartsWithOk);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dangling.mainUnreadable);
    EXPECT_EQ(dangling.source, KCSafeFile::Source::kBackup);
    ASSERT_FALSE(dangling.setAsidePath.empty());
    EXPECT_TRUE(fs::is_symlink(dangling.setAsidePath));
    EXPECT_EQ(fs::read_symlink(dangling.setAsidePath), folder + "/hop");
    EXPECT_NE(said.find("does not read; kept as \"" + dangling.setAsidePath + "\""), std::string::npos) << said;

    // Dangling, at a save (the linked file removed while the game runs):
    // the file is made where the link leads, silently, and nothing moves.
    fs::create_symlink(elsewhere + "/gone.xml", path);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("ok mine")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fs::read_symlink(path), elsewhere + "/gone.xml");
    EXPECT_EQ(Slurp(elsewhere + "/gone.xml"), "ok mine");
    EXPECT_EQ(SetAsideFiles(folder).size(), 1u);
    EXPECT_EQ(KCSafeFile::Read(path, StartsWithOk).data, "ok mine");
}

// Where a link that leads nowhere takes a save: to the name at the end of
// its chain, which gets a file of its own and no backup, the links all
// staying. Where no file can be made there (its folder is gone, the links
// go round) the save fails with one line and the player's error, and
// nothing is made or moved.
TEST_F(SafeFile, ASaveThroughALinkThatLeadsNowhereLandsWhereItLeads) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, where it leads; the last is players.xml's
        const char* lands;  // relative to the folder; empty: the save fails
        const char* said;   // the failure's words
    };
    const Case cases[] = {
        {"absolute", {{"players.xml", "@/elsewhere/new.xml"}}, "elsewhere/new.xml", ""},
        {"relative, through a hop", {{"hop", "elsewhere/new.xml"}, {"players.xml", "hop"}}, "elsewhere/new.xml", ""},
        {"through a linked folder", {{"linked", "elsewhere"}, {"players.xml", "linked/new.xml"}}, "elsewhere/new.xml",
         ""},
        {"into a folder that is gone", {{"players.xml", "gone/new.xml"}}, "", "where no file can be made"},
        {"round in a circle", {{"hop", "players.xml"}, {"players.xml", "hop"}}, "", "its links go round in a circle"},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string at = folder + "/case" + std::to_string(i);
        fs::create_directories(at + "/elsewhere");
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to[0] == '@' ? at + to.substr(1) : to, at + "/" + name);
        const std::set<std::string> before = NamesBelow(at);
        const std::string saved = at + "/players.xml";
        std::string error;
        int code = -1;
        testing::internal::CaptureStderr();
        const bool written = KCSafeFile::Write(saved, std::string("ok new"), &error, &code);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::is_symlink(saved));
        std::set<std::string> after = NamesBelow(at);
        if (*c.lands) {
            EXPECT_TRUE(written) << error;
            EXPECT_EQ(said, "");
            EXPECT_EQ(Slurp(at + "/" + c.lands), "ok new");
            EXPECT_EQ(after.erase(c.lands), 1u);
            EXPECT_EQ(after, before);
            EXPECT_EQ(KCSafeFile::Read(saved, StartsWithOk).data, "ok new");
            // The next save replaces it there, and keeps the backup beside the link.
            ASSERT_TRUE(KCSafeFile::Write(saved, std::string("ok newer")));
            EXPECT_EQ(Slurp(at + "/" + c.lands), "ok newer");
            EXPECT_EQ(Slurp(saved + ".bak"), "ok new");
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(after, before);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_NE(code, 0);
        EXPECT_EQ(said.rfind("files: \"" + saved + "\": not saved, ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// The backup's name obeys the rule of the file's own. A link there is
// followed as one at the file's name is (the old content lands where it
// leads, made there when it leads nowhere, and the link stays), or refused
// where links are; anything else that is not a regular file where the
// backup lands stays as it is, and the save, which goes on, keeps no
// backup and says so in one line.
TEST_F(SafeFile, TheBackupsNameObeysTheRuleOfTheFilesOwn) {
    enum Kind { kNothing, kFile, kFifo, kFolder, kLink };
    struct Case {
        const char* what;
        Kind there;             // at players.xml.bak
        std::string to;         // for a link: where it leads, "@" the case's folder
        Kind atEnd;             // what the link leads to
        KCUserFile::Links links;
        std::string lands;      // where the old content is kept; empty: no backup
        std::string said;       // the line, "@" the case's folder; empty: none
    };
    const auto follow = KCUserFile::Links::kFollow;
    const Case cases[] = {
        {"nothing", kNothing, "", kNothing, follow, "players.xml.bak", ""},
        {"an older backup", kFile, "", kNothing, follow, "players.xml.bak", ""},
        {"a FIFO", kFifo, "", kNothing, follow, "",
         "\"@/players.xml.bak\": is a FIFO, not a file, left as it is; no backup kept"},
        {"a folder", kFolder, "", kNothing, follow, "",
         "\"@/players.xml.bak\": is a folder, not a file, left as it is; no backup kept"},
        {"a link to the player's file elsewhere", kLink, "@/elsewhere/mine.xml", kFile, follow, "elsewhere/mine.xml",
         ""},
        {"a relative link that leads nowhere", kLink, "elsewhere/made.xml", kNothing, follow, "elsewhere/made.xml", ""},
        {"a link to a FIFO elsewhere", kLink, "@/elsewhere/fifo", kFifo, follow, "",
         "\"@/elsewhere/fifo\": is a FIFO, not a file, left as it is; no backup kept"},
        {"a link to the file itself", kLink, "players.xml", kFile, follow, "",
         "\"@/players.xml.bak\": leads to the file itself; no backup kept"},
        {"a link into a folder that is gone", kLink, "gone/made.xml", kNothing, follow, "",
         "\"@/players.xml.bak\": is a link to \"@/gone/made.xml\", where no file can be made; no backup kept: "
         "No such file or directory"},
        {"a link where links are refused", kLink, "@/elsewhere/mine.xml", kFile, KCUserFile::Links::kRefuse, "",
         "\"@/players.xml.bak\": is a link, left as it is; no backup kept"},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string at = folder + "/case" + std::to_string(i);
        const auto in = [&](const std::string& text) {
            std::string out = text;
            for (std::size_t p = out.find('@'); p != std::string::npos; p = out.find('@', p + at.size()))
                out.replace(p, 1, at);
            return out;
        };
        fs::create_directories(at + "/elsewhere");
        const std::string saved = at + "/players.xml", backup = saved + ".bak";
        KSWriteOptions options;
        options.links = c.links;
        ASSERT_TRUE(KCSafeFile::Write(saved, std::string("old"), nullptr, nullptr, options));
        ASSERT_EQ(::chmod(saved.c_str(), 0600), 0);
        const std::string end = c.there == kLink ? in(c.to[0] == '@' ? c.to : "@/" + c.to) : backup;
        const Kind made = c.there == kLink ? c.atEnd : c.there;
        if (made == kFile && end != saved) Put(end, "the player's own");
        if (made == kFifo) {
            ASSERT_EQ(::mkfifo(end.c_str(), 0600), 0);
        }
        if (made == kFolder) fs::create_directories(end + "/inside");
        if (c.there == kLink) fs::create_symlink(in(c.to), backup);
        std::set<std::string> expected = NamesBelow(at);
        if (!c.lands.empty()) expected.insert(c.lands);

        testing::internal::CaptureStderr();
        std::string error;
        const bool written = KCSafeFile::Write(saved, std::string("new"), &error, nullptr, options);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(written) << error;
        EXPECT_EQ(Slurp(saved), "new");
        EXPECT_EQ(said, c.said.empty() ? "" : "files: " + in(c.said) + "\n");
        EXPECT_EQ(NamesBelow(at), expected);
        if (!c.lands.empty()) {
            EXPECT_EQ(Slurp(at + "/" + c.lands), "old");
            EXPECT_EQ(ModeOf(at + "/" + c.lands), 0600u);
        }
        if (c.there == kLink) {
            EXPECT_EQ(fs::read_symlink(backup), in(c.to));
        }
        // What was there is there as it was.
        struct stat st {};
        ASSERT_EQ(::lstat(end.c_str(), &st), made == kNothing && c.lands.empty() ? -1 : 0) << end;
        if (made == kFifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        if (made == kFolder) {
            EXPECT_TRUE(fs::exists(end + "/inside"));
        }
        if (made == kFile && c.lands.empty() && end != saved) {
            EXPECT_EQ(Slurp(end), "the player's own");
        }
    }
}

// chmod 600 and a link's 640 target survive saves, and so does the backup
// made of them: as a hard link of the old file, and as a copy where the
// target lies on another file system.
TEST_F(SafeFile, SavesKeepTheModeOfTheFileTheyReplace) {
    // A file made for the first time gets 0644 less the umask, as before.
    const mode_t mask = ::umask(027);
    const bool made = KCSafeFile::Write(path, std::string("first"));
    ::umask(mask);
    ASSERT_TRUE(made);
    EXPECT_EQ(ModeOf(path), 0640u);

    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("second")));
    ASSERT_TRUE(KCSafeFile::Write(path, std::string("third")));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(path + ".bak"), 0600u);
    EXPECT_EQ(Slurp(path + ".bak"), "second");

    // Only root may give a file to someone else: then the owner stays too.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
        ASSERT_TRUE(KCSafeFile::Write(path, std::string("fourth")));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    std::vector<std::string> places = {folder + "/elsewhere"};
    struct RemovedAtTheEnd {
        std::string folder = "/dev/shm/vantor-safe-XXXXXX";
        bool made = false;
        ~RemovedAtTheEnd() {
            if (made) fs::remove_all(folder);
        }
    } shm;
    struct stat here {}, there {};
    if (::stat(folder.c_str(), &here) == 0 && ::stat("/dev/shm", &there) == 0 && here.st_dev != there.st_dev)
        shm.made = ::mkdtemp(shm.folder.data()) != nullptr;
    if (shm.made)
        places.push_back(shm.folder);
    else
        std::printf("no second file system at /dev/shm: the copied backup is not tried\n");
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(places[i]);
        fs::create_directories(places[i]);
        const std::string target = places[i] + "/kept.xml";
        const std::string link = folder + "/linked" + std::to_string(i) + ".xml";
        Put(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        fs::create_symlink(target, link);
        ASSERT_TRUE(KCSafeFile::Write(link, std::string("new")));
        ASSERT_TRUE(KCSafeFile::Write(link, std::string("newer")));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Slurp(target), "newer");
        EXPECT_EQ(ModeOf(target), 0640u);
        EXPECT_EQ(Slurp(link + ".bak"), "new");
        EXPECT_EQ(ModeOf(link + ".bak"), 0640u);
    }
}

// A players file that is a link to its own backup (a backup put back by
// `ln -s players.xml.bak players.xml`), and other links whose names are the
// ones a save works with: every save succeeds, each link stays as it was,
// the file the links lead to gets the new content and keeps its mode, and
// nothing of the save's own is left behind. Where the backup's name is on
// the way to the file, no backup is kept.
TEST_F(SafeFile, LinksAmongTheSavesOwnNamesSaveAndStay) {
    struct Link {
        std::string name, to;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;  // made in this order, relative to the case's folder
        std::string file;         // where the content lives
        bool backup;              // players.xml.bak gets the old content
    };
    const Case cases[] = {
        {"a link to its own backup", {{"players.xml", "players.xml.bak"}}, "players.xml.bak", false},
        {"the same, written absolute", {{"players.xml", "@/players.xml.bak"}}, "players.xml.bak", false},
        {"to its own backup through a hop", {{"hop", "players.xml.bak"}, {"players.xml", "hop"}}, "players.xml.bak",
         false},
        {"through the backup to another folder",
         {{"players.xml.bak", "elsewhere/real.xml"}, {"players.xml", "players.xml.bak"}}, "elsewhere/real.xml", false},
        {"through the backup's folder by another way",
         {{"same", "."}, {"players.xml", "same/players.xml.bak"}}, "players.xml.bak", false},
        {"through a link named as the temporary file",
         {{"elsewhere/real.xml.tmp", "real.xml"}, {"players.xml", "elsewhere/real.xml.tmp"}}, "elsewhere/real.xml",
         true},
        {"through a link named as an older build's backup copy",
         {{"players.xml.bak.new", "elsewhere/real.xml"}, {"players.xml", "players.xml.bak.new"}},
         "elsewhere/real.xml", true},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string at = folder + "/case" + std::to_string(i);
        fs::create_directories(at + "/elsewhere");
        Put(at + "/" + c.file, "ok old");
        ASSERT_EQ(::chmod((at + "/" + c.file).c_str(), 0600), 0);
        std::set<std::string> expected {c.file};
        for (const Link& link : c.links) {
            const std::string to = link.to[0] == '@' ? at + link.to.substr(1) : link.to;
            fs::create_symlink(to, at + "/" + link.name);
            expected.insert(link.name);
        }
        // What a killed save would have left beside the file.
        Put(at + "/" + c.file + ".00000000deadbeef.tmp", "half a save");
        const std::string saved = at + "/players.xml";
        if (c.backup) expected.insert("players.xml.bak");

        for (const char* content : {"ok new", "ok newer"}) {
            SCOPED_TRACE(content);
            std::string error;
            ASSERT_TRUE(KCSafeFile::Write(saved, std::string(content), &error)) << error;
            EXPECT_EQ(Slurp(at + "/" + c.file), content);
            EXPECT_EQ(ModeOf(at + "/" + c.file), 0600u);
            const KCSafeFile::ReadResult read = KCSafeFile::Read(saved, StartsWithOk);
            EXPECT_EQ(read.source, KCSafeFile::Source::kMain);
            EXPECT_EQ(read.data, content);
            for (const Link& link : c.links) {
                const std::string to = link.to[0] == '@' ? at + link.to.substr(1) : link.to;
                EXPECT_TRUE(fs::is_symlink(at + "/" + link.name)) << link.name;
                EXPECT_EQ(fs::read_symlink(at + "/" + link.name).string(), to) << link.name;
            }
            EXPECT_EQ(NamesBelow(at), expected);
        }
        if (c.backup) {
            EXPECT_EQ(Slurp(at + "/players.xml.bak"), "ok new");
        }
    }
}

// Whatever else lies where a save lands is the user's: a FIFO put under the
// name while the game runs, a linked file outside the folder that became a
// FIFO or a folder, a FIFO under a name that refuses links. The save fails
// with one line naming what is there and an error for the player; the thing
// stays what it was, and nothing is made beside it or in the link's folder.
TEST_F(SafeFile, ASaveNeverReplacesWhatIsNotAFile) {
    struct Case {
        const char* what;
        bool linked;  // players.xml leads to outside/game.xml
        bool folderThere;  // a folder where the save lands, not a FIFO
        KCUserFile::Links links;
    };
    const Case cases[] = {
        {"a FIFO put at the name", false, false, KCUserFile::Links::kFollow},
        {"the linked file outside became a FIFO", true, false, KCUserFile::Links::kFollow},
        {"the linked file outside became a folder", true, true, KCUserFile::Links::kFollow},
        {"a FIFO under a name that refuses links", false, false, KCUserFile::Links::kRefuse},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string at = folder + "/case" + std::to_string(i);
        const std::string outside = folder + "/outside" + std::to_string(i);
        fs::create_directories(at);
        fs::create_directories(outside);
        const std::string saved = at + "/players.xml";
        const std::string lands = c.linked ? outside + "/game.xml" : saved;
        KSWriteOptions options;
        options.links = c.links;
        // A first save that works, so that the FIFO replaces a saved file.
        if (c.linked) {
            Put(lands, "zero");
            fs::create_symlink(lands, saved);
        }
        ASSERT_TRUE(KCSafeFile::Write(saved, std::string("first"), nullptr, nullptr, options));
        ASSERT_TRUE(KCSafeFile::Write(saved, std::string("second"), nullptr, nullptr, options));
        fs::remove(lands);
        if (c.folderThere)
            fs::create_directories(lands + "/inside");
        else
            ASSERT_EQ(::mkfifo(lands.c_str(), 0600), 0);
        const std::set<std::string> before = NamesBelow(at), outsideBefore = NamesBelow(outside);

        std::string error;
        int code = -1;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(KCSafeFile::Write(saved, std::string("third"), &error, &code, options));
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string kind = c.folderThere ? "is a folder, not a file" : "is a FIFO, not a file";
        EXPECT_EQ(said, "files: \"" + lands + "\": not saved, " + kind + ", left as it is\n");
        EXPECT_EQ(error, "cannot save \"" + lands + "\": " + kind + ", left as it is");
        EXPECT_EQ(code, 0);

        struct stat st {};
        ASSERT_EQ(::lstat(lands.c_str(), &st), 0);
        EXPECT_TRUE(c.folderThere ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
        EXPECT_EQ(NamesBelow(at), before);
        EXPECT_EQ(NamesBelow(outside), outsideBefore);
        EXPECT_EQ(fs::is_symlink(saved), c.linked);
        EXPECT_EQ(Slurp(at + "/players.xml.bak"), "first");
        // A read refuses the same name as the save does.
        std::string bytes;
        EXPECT_NE(KCUserFile::ReadWhole(saved, bytes, c.links).outcome, KCUserFile::Outcome::kOpened);
    }
}

// A save's sweep of leftovers passes over a temporary that a running save
// holds (here: a lock the test holds, as the writer holds one on each
// temporary it makes), also when that save writes the same file through a
// link from another folder, and removes it once it is let go.
TEST_F(SafeFile, TheSweepLeavesWhatARunningSaveHolds) {
    const std::string shared = folder + "/shared";
    fs::create_directories(shared);
    const std::string file = shared + "/players.xml";
    Put(file, "old");
    struct Writer {
        const char* what;
        std::string saved;  // the name this save writes
    };
    const Writer writers[] = {{"the file itself", file}, {"another folder's link", folder + "/a/players.xml"}};
    fs::create_directories(folder + "/a");
    fs::create_symlink(file, folder + "/a/players.xml");
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        const std::string held = file + ".0123456789abcdef.tmp", heldStaging = file + ".bak.0123456789abcdef.tmp";
        const std::string loose = file + ".fedcba9876543210.tmp", looseStaging = file + ".bak.fedcba9876543210.tmp";
        for (const std::string& name : {held, heldStaging, loose, looseStaging}) Put(name, "half a save");
        std::vector<int> locks;
        for (const std::string& name : {held, heldStaging}) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            locks.push_back(fd);
        }
        const std::string backup = w.saved + ".bak";
        ASSERT_TRUE(KCSafeFile::Write(w.saved, std::string("new")));
        EXPECT_TRUE(fs::exists(held));
        EXPECT_TRUE(fs::exists(heldStaging));
        EXPECT_FALSE(fs::exists(loose));
        EXPECT_EQ(fs::exists(looseStaging), backup != file + ".bak");  // another backup's, not swept here
        EXPECT_EQ(Slurp(file), "new");
        EXPECT_EQ(Slurp(held), "half a save");

        for (int fd : locks) ::close(fd);
        ASSERT_TRUE(KCSafeFile::Write(w.saved, std::string("newer")));
        EXPECT_FALSE(fs::exists(held));
        EXPECT_EQ(fs::exists(heldStaging), backup != file + ".bak");
        fs::remove(heldStaging);
        fs::remove(looseStaging);
        EXPECT_EQ(WriterNames(shared), std::vector<std::string> {});
        EXPECT_EQ(Slurp(file), "newer");
    }
}

// Every lock a save takes (on its temporary, on the backup's staging file
// through the old file, on each leftover its sweep looks at) is taken on a
// descriptor open for writing, so that it holds where flock needs one, as
// on NFS. The sweep keeps its rule there: it removes only a regular file
// under the writer's own names that it can lock at once, and leaves a
// temporary a running save holds, a FIFO (never waiting on it), a link and
// its target, and a folder.
TEST_F(SafeFile, EveryLockIsTakenOnAFileOpenForWriting) {
    struct Disk {
        const char* what;
        bool lockNeedsWriting;
    };
    const Disk disks[] = {{"a local disk", false}, {"NFS", true}};
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        Put(path, "old");
        Put(folder + "/elsewhere", "the player's");
        const std::string loose = path + ".0123456789abcdef.tmp", looseStaging = path + ".bak.1111111111111111.tmp";
        const std::string held = path + ".fedcba9876543210.tmp", fifo = path + ".00000000000000ff.tmp";
        const std::string link = path + ".aaaaaaaaaaaaaaaa.tmp", folderThere = path + ".bbbbbbbbbbbbbbbb.tmp";
        for (const std::string& name : {loose, looseStaging, held}) Put(name, "half a save");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        fs::create_symlink(folder + "/elsewhere", link);
        fs::create_directories(folderThere);
        const int holding = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holding, 0);
        ASSERT_EQ(::flock(holding, LOCK_EX | LOCK_NB), 0);

        std::vector<nfslocks::Asked> locks;
        {
            const nfslocks::Rule rule(disk.lockNeedsWriting);
            ASSERT_TRUE(KCSafeFile::Write(path, std::string("new")));
            locks = rule.Locks();
        }
        ::close(holding);
        EXPECT_EQ(Slurp(path), "new");
        EXPECT_EQ(Slurp(path + ".bak"), "old");
        EXPECT_FALSE(KCSafeFile::Exists(loose));
        EXPECT_FALSE(KCSafeFile::Exists(looseStaging));
        EXPECT_EQ(Slurp(held), "half a save");
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Slurp(folder + "/elsewhere"), "the player's");
        EXPECT_TRUE(fs::is_directory(folderThere));

        // What was locked, by the name each descriptor had then: the new
        // file, the old one (which the staging file is a link of), the
        // leftovers, and none of them read-only.
        const std::string heldName = fs::path(held).filename().string();
        const std::set<std::string> leftovers {fs::path(loose).filename().string(),
                                               fs::path(looseStaging).filename().string(), heldName};
        std::multiset<std::string> names;
        for (const nfslocks::Asked& lock : locks) {
            const std::string name = fs::path(lock.file).filename().string();
            SCOPED_TRACE(name);
            const bool ownTemporary = KCSafeFile::IsTemporaryName(name, "players.xml") && !leftovers.count(name);
            names.insert(ownTemporary ? std::string("the new file") : name);
            EXPECT_NE(lock.access, O_RDONLY);
            EXPECT_EQ(lock.taken, name != heldName);
        }
        std::multiset<std::string> expected {"the new file", "players.xml"};
        expected.insert(leftovers.begin(), leftovers.end());
        EXPECT_EQ(names, expected);
    }
}

// The last step of a save, on its own: the new file takes the place of a
// regular file or of nothing; anything else there comes out of it as it
// was, and the new file goes.
TEST_F(SafeFile, TheNewFileTakesOnlyTheDeadFilesPlace) {
    enum Kind { kNothing, kFile, kFifo, kFolder, kLink };
    struct Case {
        const char* what;
        Kind there;
        KCSafeFile::Placed placed;
    };
    const Case cases[] = {
        {"nothing", kNothing, KCSafeFile::Placed::kDone},
        {"a file", kFile, KCSafeFile::Placed::kDone},
        {"a FIFO", kFifo, KCSafeFile::Placed::kRefused},
        {"a folder", kFolder, KCSafeFile::Placed::kRefused},
        {"a link to a file", kLink, KCSafeFile::Placed::kRefused},
    };
    Put(folder + "/linked", "the link's");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = folder + "/target", temporary = target + ".0123456789abcdef.tmp";
        fs::remove_all(target);
        if (c.there == kFile) Put(target, "old");
        if (c.there == kFifo) {
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        }
        if (c.there == kFolder) fs::create_directories(target + "/inside");
        if (c.there == kLink) fs::create_symlink(folder + "/linked", target);
        struct stat before {};
        const bool existed = ::lstat(target.c_str(), &before) == 0;
        Put(temporary, "new");

        KCUserFile::Opened found;
        int err = 0;
        EXPECT_EQ(KCSafeFile::PutInPlace(temporary, target, found, err), c.placed);
        EXPECT_FALSE(KCSafeFile::Exists(temporary));
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        if (c.placed == KCSafeFile::Placed::kDone) {
            EXPECT_EQ(Slurp(target), "new");
            continue;
        }
        // The very same thing, back where it was.
        EXPECT_EQ(err, 0);
        EXPECT_NE(KCUserFile::Describe(found), "");
        ASSERT_TRUE(existed);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(fs::exists(target + "/inside"), c.there == kFolder);
    }
    EXPECT_EQ(Slurp(folder + "/linked"), "the link's");
}

// The last step of a save fails (the system's EIO as the new file takes the
// file's place, by the swap or by the plain rename where no swap exists):
// the save says so, and the file and its backup are left byte for byte as
// they were, the very same files, with nothing of the save beside them;
// where the step that fails is the backup's own, the save is made and the
// old backup stays. Alike on a file system without hard links, where the
// staged backup is a copy.
TEST_F(SafeFile, AFailedSaveLeavesTheFileAndItsBackupAsTheyWere) {
    struct Case {
        const char* what;
        bool onTheBackup;  // the backup's step fails, not the file's
        bool noSwap;       // renameat2 cannot swap here (EINVAL)
    };
    const Case cases[] = {
        {"the swap onto the file", false, false},
        {"the rename onto the file", false, true},
        {"the swap onto the backup", true, false},
        {"the rename onto the backup", true, true},
    };
    const std::string backup = path + ".bak";
    for (const bool hardLinks : {true, false})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (hardLinks ? "" : ", no hard links"));
        fs::remove_all(folder);
        fs::create_directories(folder);
        Put(path, "the profile");
        Put(backup, "an older profile");
        const ino_t file = NumberOf(path), kept = NumberOf(backup);
        const std::string failing = c.onTheBackup ? backup : path;
        std::string error;
        int code = 0;
        bool saved = false;
        testing::internal::CaptureStderr();
        {
            const failcalls::Rule rule([&](const failcalls::Asked& asked) {
                if (!hardLinks && asked.call == failcalls::Call::kLink) return EPERM;
                if (asked.to != failing) return 0;
                if (asked.call == failcalls::Call::kRenameat2 && (asked.flags & RENAME_EXCHANGE))
                    return c.noSwap ? EINVAL : EIO;
                return asked.call == failcalls::Call::kRename ? EIO : 0;
            });
            saved = KCSafeFile::Write(path, std::string("the new profile"), &error, &code);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(WriterNames(folder), std::vector<std::string> {});
        EXPECT_EQ(NamesBelow(folder), (std::set<std::string> {"players.xml", "players.xml.bak"}));
        if (c.onTheBackup) {
            EXPECT_TRUE(saved) << error;
            EXPECT_EQ(Slurp(path), "the new profile");
            EXPECT_NE(err.find("\"" + backup + "\": no backup made: " + std::strerror(EIO)), std::string::npos) << err;
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(code, EIO);
            EXPECT_NE(error.find(std::string("the new file cannot replace the old one: ") + std::strerror(EIO)),
                      std::string::npos)
                << error;
            EXPECT_EQ(Slurp(path), "the profile");
            EXPECT_EQ(NumberOf(path), file);
        }
        EXPECT_EQ(Slurp(backup), "an older profile");
        EXPECT_EQ(NumberOf(backup), kept);
        EXPECT_EQ(LinksOf(backup), 1u);
    }
}

// A save killed at any step that names a file (the staged backup's link,
// the new file's and the backup's renames) leaves a whole file under the
// file's name, the old or the new, and the old or the new backup, never
// the new backup before the new file; the next save sweeps what the killed
// one left and keeps the file it replaces as the backup.
TEST_F(SafeFile, ASaveKilledAtAnyStepLeavesAGoodFileAndBackup) {
    const std::string backup = path + ".bak";
    const auto setUp = [&] {
        Put(path, "old");
        Put(backup, "older");
    };
    const auto check = [&](bool hardLinks, bool killed) {
        if (!killed) return;
        const std::string file = Slurp(path), kept = Slurp(backup);
        EXPECT_TRUE(file == "old" || file == "new") << file;
        if (file == "old") {
            EXPECT_EQ(kept, "older");
        } else {
            EXPECT_TRUE(kept == "old" || kept == "older") << kept;
        }
        const failcalls::Rule rule(hardLinks ? failcalls::Answer() : failcalls::Answer(&NoHardLinks));
        ASSERT_TRUE(KCSafeFile::Write(path, std::string("newer")));
        EXPECT_EQ(Slurp(backup), file);
        EXPECT_EQ(WriterNames(folder), std::vector<std::string> {});
    };
    // The staged backup, the new file, the backup.
    KillAtEachStep(folder, setUp, [&] { KCSafeFile::Write(path, std::string("new")); }, check, 3);
}

// A damaged file set aside with its replacement in its place, killed at
// every step that names a file, with and without hard links (the second
// name then a copy): the next try takes the second name a killed try left,
// so one set-aside copy holds the file's bytes and the replacement names
// it; nothing else of the tries stays.
TEST_F(SafeFile, ASetAsideKilledAtAnyStepLeavesOneCopyThatTheNextTryNames) {
    const std::string damaged = "<notices><notice>cut";
    const auto replacement = [](const std::string& name) { return "kept as " + name; };
    const auto check = [&](bool hardLinks, bool killed) {
        testing::internal::CaptureStderr();
        std::string kept;
        {
            const failcalls::Rule rule(hardLinks ? failcalls::Answer() : failcalls::Answer(&NoHardLinks));
            kept = killed ? KCSafeFile::SetAsideReplacing(path, replacement) : SetAsideFiles(folder).at(0);
        }
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(SetAsideFiles(folder), std::vector<std::string> {kept});
        EXPECT_EQ(Slurp(kept), damaged);
        EXPECT_EQ(LinksOf(kept), 1u);
        EXPECT_EQ(Slurp(path), "kept as " + kept);
        EXPECT_EQ(WriterNames(folder), std::vector<std::string> {});
    };
    // The second name, the replacement.
    KillAtEachStep(
        folder, [&] { Put(path, damaged); }, [&] { KCSafeFile::SetAsideReplacing(path, replacement); }, check, 2);
}

// The name an earlier try would have given the file holds something else
// of the same time: it is passed over and stays; only the file itself or
// its very bytes count as the second name.
TEST_F(SafeFile, ASetAsideTakesOnlyANameThatHoldsTheFile) {
    const std::string damaged = "<notices><notice>cut";
    struct Case {
        const char* what;
        const char* there;  // under the first set-aside name; null: a hard link of the file
        bool taken;
    };
    const Case cases[] = {
        {"the file itself", nullptr, true},
        {"a copy of its bytes", damaged.c_str(), true},
        {"part of a copy", "<notices><noti", false},
        {"another file of that size", "<players><player>cut", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        Put(path, damaged);
        const struct timespec times[2] = {{1735689600, 0}, {1735689600, 0}};  // 2025-01-01 00:00:00 UTC
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        const std::string first = path + ".unreadable-20250101-000000";
        if (c.there)
            Put(first, c.there);
        else
            fs::create_hard_link(path, first);
        testing::internal::CaptureStderr();
        const std::string kept =
            KCSafeFile::SetAsideReplacing(path, [](const std::string& name) { return "kept as " + name; });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(kept, c.taken ? first : first + "-2");
        EXPECT_EQ(Slurp(kept), damaged);
        EXPECT_EQ(Slurp(first), c.there ? c.there : damaged);
        EXPECT_EQ(Slurp(path), "kept as " + kept);
        EXPECT_EQ(SetAsideFiles(folder).size(), c.taken ? 1u : 2u);
    }
}

}  // namespace
