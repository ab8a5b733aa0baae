// The notices' file in the user folder: odd things under its name are left
// as they are and said once, a damaged or oversized one is set aside once,
// what it holds is bounded, and a note made before a file is set aside is
// on disk before the move.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/FileNotices.h"
#include "tests/app/immutable_folder.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<std::string> SetAside(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("notices.xml.unreadable-", 0) == 0) out.push_back(e.path().string());
    return out;
}

class FileNotices : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::current_path() / "user";
        fs::remove_all(folder);
        fs::create_directories(folder);
        waiting = folder / gcFileNotices::kWaitingFile;
        notices.Reset();
    }
    void TearDown() override { notices.Reset(); }
    // One start of the game as far as the notices go: the folder's notices
    // read, one of this run's noted, the box shown. Its standard error.
    std::string Start(bool note = true) {
        testing::internal::CaptureStderr();
        notices.Reset();
        notices.KeepIn(folder.string() + "/");
        if (note) notices.NoteKept("settings", (folder / "game.xml").string());
        notices.ShowReadNotices();
        return testing::internal::GetCapturedStderr();
    }
    gcFileNotices& notices = gcFileNotices::Instance();
    fs::path folder, waiting;
};

TEST_F(FileNotices, OddThingsUnderItsNameAreLeftAsTheyAreAndSaidOnce) {
    const fs::path outside = fs::current_path() / "outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    Put(outside / "mine.xml", "<notices><notice>the player's own</notice></notices>");
    struct Case {
        const char* what;
        const char* said;
    };
    const Case cases[] = {
        {"link", "is a link, left as it is"},
        {"dangling", "is a link, left as it is"},
        {"fifo", "is a FIFO, not a file, left as it is"},
        {"folder", "is a folder, not a file, left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string what = c.what;
        if (what == "link") fs::create_symlink(outside / "mine.xml", waiting);
        if (what == "dangling") fs::create_symlink(outside / "made.xml", waiting);
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(waiting.c_str(), 0644), 0);
        }
        if (what == "folder") fs::create_directories(waiting);
        const fs::file_type before = fs::symlink_status(waiting).type();
        for (int start = 0; start < 2; ++start) {
            const std::string err = Start();
            // This run's notice is shown all the same.
            EXPECT_EQ(Count(err, gcFileNotices::kReadCaption), 1u) << err;
            EXPECT_EQ(Count(err, "files: \"" + waiting.string() + "\": " + c.said), 1u) << err;
            EXPECT_EQ(Count(err, "files: \""), 1u) << err;
        }
        EXPECT_EQ(fs::symlink_status(waiting).type(), before);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string> {gcFileNotices::kWaitingFile});
    }
    EXPECT_EQ(Slurp(outside / "mine.xml"), "<notices><notice>the player's own</notice></notices>");
    EXPECT_FALSE(fs::exists(outside / "made.xml"));
}

// Damaged, or larger than any the game writes (50 MB without a blank, 3 MB
// of short notices): set aside once with its bytes, said once, and the
// start goes on with this run's notices.
TEST_F(FileNotices, ADamagedOrOversizedFileIsSetAsideOnce) {
    std::string shortNotices = "<notices>";
    while (shortNotices.size() < 3'000'000) shortNotices += "<notice>n" + std::to_string(shortNotices.size()) + "</notice>";
    shortNotices += "</notices>";
    const std::string cases[] = {
        "<notices><notice>cut he",
        "<other><notice>not ours</notice></other>",
        std::string(50'000'000, 'x'),
        shortNotices,
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 30));
        fs::remove_all(folder);
        fs::create_directories(folder);
        Put(waiting, bytes);
        std::string err = Start();
        ASSERT_EQ(SetAside(folder).size(), 1u) << err;
        EXPECT_EQ(fs::file_size(SetAside(folder)[0]), bytes.size());
        EXPECT_EQ(Count(err, "files: \"" + waiting.string() + "\": does not read; kept as"), 1u) << err;
        EXPECT_EQ(Count(err, gcFileNotices::kReadCaption), 1u) << err;
        EXPECT_FALSE(fs::exists(waiting));  // this run's notice was shown
        err = Start(false);
        EXPECT_EQ(err, "");
        EXPECT_EQ(SetAside(folder).size(), 1u);
    }
}

// One that cannot be read (mode 000 for its owner; for root, whom modes do
// not stop, no descriptor left to open it with) keeps its notices for a
// later start: said, left as it is, and this run's notice shown all the same.
TEST_F(FileNotices, AFileThatCannotBeReadIsSaidAndLeft) {
    const std::string bytes = "<notices><notice>from an earlier run</notice></notices>";
    Put(waiting, bytes);
    testing::internal::CaptureStderr();
    notices.Reset();
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(waiting.c_str(), 0), 0);
        notices.KeepIn(folder.string() + "/");
        ASSERT_EQ(::chmod(waiting.c_str(), 0644), 0);
    } else {
        struct rlimit was {};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
        const int lowest = ::dup(0);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        struct rlimit none = was;
        none.rlim_cur = static_cast<rlim_t>(lowest);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        notices.KeepIn(folder.string() + "/");
        setrlimit(RLIMIT_NOFILE, &was);
    }
    notices.NoteKept("settings", (folder / "game.xml").string());
    notices.ShowReadNotices();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "files: \"" + waiting.string() + "\": cannot be read, so the notices it holds wait for a later "
                         "start"),
              1u)
        << err;
    EXPECT_EQ(Count(err, gcFileNotices::kReadCaption), 1u) << err;
    EXPECT_EQ(Count(err, "earlier run"), 0u) << err;
    EXPECT_EQ(Slurp(waiting), bytes);
    // Readable again: the next start shows what it kept.
    EXPECT_EQ(Count(Start(false), "from an earlier run"), 1u);
    EXPECT_FALSE(fs::exists(waiting));
}

// Shown, but the folder lets nothing be removed: said once for the run.
TEST_F(FileNotices, AFileThatCannotBeRemovedOnceShownIsSaidOnce) {
    notices.KeepIn(folder.string() + "/");
    notices.NoteKept("settings", (folder / "game.xml").string());
    ASSERT_TRUE(fs::exists(waiting));
    testing::internal::CaptureStderr();
    {
        ImmutableFolder frozen(folder.string());
        if (!frozen.taken) {
            testing::internal::GetCapturedStderr();
            GTEST_SKIP() << "this file system cannot make a folder immutable";
        }
        notices.ShowReadNotices();
        notices.NoteKept("saved profiles", (folder / "players.xml").string());
        notices.ShowReadNotices();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "files: \"" + waiting.string() + "\": cannot be removed; the notices it holds, shown now, are "
                         "shown again at the next start"),
              1u)
        << err;
    EXPECT_EQ(Count(err, gcFileNotices::kReadCaption), 2u) << err;
    EXPECT_TRUE(fs::exists(waiting));
}

TEST_F(FileNotices, TheNewestAreKeptEachOnce) {
    std::string bytes = "<?xml version=\"1.0\"?><notices>";
    for (int i = 0; i < 30; ++i) bytes += "<notice>notice " + std::to_string(i % 25) + "</notice><notice/>";
    bytes += "</notices>";
    std::vector<std::string> read;
    ASSERT_TRUE(gcFileNotices::ParseWaiting(bytes, read));
    // 0..4 come again at the end: each is kept at its last place, and the
    // 20 newest are 10..24, 0..4.
    std::vector<std::string> expected;
    for (int i = 10; i < 25; ++i) expected.push_back("notice " + std::to_string(i));
    for (int i = 0; i < 5; ++i) expected.push_back("notice " + std::to_string(i));
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(gcFileNotices::ParseWaiting(std::string(gcFileNotices::kMostBytes + 1, ' '), read));

    // A start keeps at most that many, with this run's own last.
    Put(waiting, bytes);
    notices.KeepIn(folder.string() + "/");
    notices.NoteKept("settings", (folder / "game.xml").string());
    const std::vector<std::string> pending = notices.PendingReadNotices();
    ASSERT_EQ(pending.size(), gcFileNotices::kMostNotices);
    EXPECT_EQ(pending.front(), "notice 11");
    EXPECT_NE(pending.back().find("game.xml"), std::string::npos);
    std::vector<std::string> onDisk;
    ASSERT_TRUE(gcFileNotices::ParseWaiting(Slurp(waiting), onDisk));
    EXPECT_EQ(onDisk, pending);
}

// A box breaks lines only at blanks and, in words longer than a line,
// after a "/" (or at the width where there is none); nothing is lost.
TEST_F(FileNotices, WrapKeepsEveryCharacterInLinesOfTheWidth) {
    const std::string cases[] = {
        "Your saved profiles in \"/home/a/.local/share/Torvane/Lattix/players.xml\" could not be read.",
        std::string(200'000, 'w'),
        "short " + std::string(130, 'a') + "/" + std::string(10, 'b') + "\n\nnext paragraph",
    };
    for (const std::string& text : cases) {
        const std::string wrapped = gcFileNotices::Wrap(text, 64);
        std::string joined, line;
        std::size_t longest = 0;
        for (char c : wrapped + "\n") {
            if (c == '\n') {
                longest = std::max(longest, line.size());
                line.clear();
            } else {
                line += c;
            }
            if (c != '\n' && c != ' ') joined += c;
        }
        std::string plain;
        for (char c : text)
            if (c != '\n' && c != ' ') plain += c;
        EXPECT_LE(longest, 64u);
        EXPECT_EQ(joined, plain);
    }
    EXPECT_EQ(gcFileNotices::Wrap("a/b/c " + std::string(70, 'x'), 8).substr(0, 6), "a/b/c\n");
}

// What tells of a file set aside is in notices.xml before the file moves;
// noted again after, it replaces the plan, and one of an earlier run with
// the same words is kept once.
TEST_F(FileNotices, TheNoteOfASetAsideIsOnDiskBeforeTheMove) {
    notices.KeepIn(folder.string() + "/");
    const fs::path players = folder / "players.xml";
    Put(players, "<Players><player");
    std::vector<std::string> seenBeforeMove;
    const auto before = notices.NoteBeforeSetAside("saved profiles", players.string());
    const KCSafeFile::ReadResult read =
        KCSafeFile::Read(players.string(), [](const std::string&) { return false; },
                         [&](const KCSafeFile::ReadResult& planned) {
                             const bool kept = before(planned);
                             EXPECT_TRUE(kept);
                             EXPECT_TRUE(fs::exists(players));  // not moved yet
                             seenBeforeMove.push_back(Slurp(waiting));
                             return kept;
                         });
    ASSERT_EQ(seenBeforeMove.size(), 1u);
    EXPECT_NE(seenBeforeMove[0].find(read.setAsidePath), std::string::npos) << seenBeforeMove[0];
    notices.NoteRead("saved profiles", players.string(), read);
    const std::vector<std::string> pending = notices.PendingReadNotices();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].find("There is no backup"), std::string::npos);

    // A kill between the note and the move: the next start sets the same
    // file aside under the same name, and tells it once.
    fs::rename(read.setAsidePath, players);
    notices.Reset();
    notices.KeepIn(folder.string() + "/");
    const KCSafeFile::ReadResult again = KCSafeFile::Read(players.string(), [](const std::string&) { return false; },
                                                          notices.NoteBeforeSetAside("saved profiles", players.string()));
    EXPECT_EQ(again.setAsidePath, read.setAsidePath);
    notices.NoteRead("saved profiles", players.string(), again);
    EXPECT_EQ(notices.PendingReadNotices(), pending);
}

}  // namespace
