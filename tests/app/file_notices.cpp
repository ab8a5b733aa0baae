// The notices' file in the user folder: odd things under its name are left
// as they are and said once, a damaged or oversized one is set aside once,
// what it holds is bounded, and a note made before a file is set aside is
// on disk before the move.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/TextUtils.h"
#include "engine/platform/MessageBox.h"
#include "game/app/FileNotices.h"
#include "game/app/PlayerManager.h"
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

// A damaged one is set aside as every file is, its notice on disk first:
// its bytes get the set-aside name while a file holding the notice takes
// its name, so it is never gone from both. A kill between the two leaves
// it under both names (the second a copy where the file system has no hard
// links); the next start keeps the name it has. One that
// cannot be set aside stays as it was, and the box of a file held back by
// it says so.
TEST_F(FileNotices, ADamagedFileIsSetAsideWithItsNoticeInItsPlace) {
    const std::string damaged = "<notices><notice>cut he";
    const std::string keptName = waiting.string() + ".unreadable-20250101-000000";
    const auto putDamaged = [&] {
        Put(waiting, damaged);
        const struct timespec times[2] = {{1735689600, 0}, {1735689600, 0}};  // 2025-01-01 00:00:00 UTC
        ASSERT_EQ(::utimensat(AT_FDCWD, waiting.c_str(), times, 0), 0);
    };
    // A start killed after the second name was made left it as a hard
    // link, or as a copy where the file system has no hard links.
    enum class Left { kNothing, kLink, kCopy };
    struct Case {
        const char* what;
        Left left;
    };
    for (const Case& c : {Case {"plain", Left::kNothing}, Case {"killed between the two names", Left::kLink},
                          Case {"killed between the two names, no hard links", Left::kCopy}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        putDamaged();
        if (c.left == Left::kLink) fs::create_hard_link(waiting, keptName);
        if (c.left == Left::kCopy) fs::copy_file(waiting, keptName);
        testing::internal::CaptureStderr();
        notices.Reset();
        notices.KeepIn(folder.string() + "/");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(SetAside(folder), std::vector<std::string> {keptName});
        EXPECT_EQ(Slurp(keptName), damaged);
        EXPECT_EQ(fs::hard_link_count(keptName), 1u);
        std::vector<std::string> onDisk;
        ASSERT_TRUE(gcFileNotices::ParseWaiting(Slurp(waiting), onDisk)) << Slurp(waiting);
        ASSERT_EQ(onDisk.size(), 1u);
        EXPECT_NE(onDisk[0].find("\"" + gcFileNotices::ShortenedPath(keptName) + "\""), std::string::npos) << onDisk[0];
        EXPECT_EQ(notices.PendingReadNotices(), onDisk);
        EXPECT_EQ(Count(err, "files: \"" + waiting.string() + "\": does not read; kept as \"" + keptName + "\""), 1u)
            << err;
    }

    // A folder that lets nothing be made or moved.
    fs::remove_all(folder);
    fs::create_directories(folder);
    putDamaged();
    Put(folder / "players.xml", "<Players><player");
    testing::internal::CaptureStderr();
    {
        ImmutableFolder frozen(folder.string());
        if (!frozen.taken) {
            testing::internal::GetCapturedStderr();
            GTEST_SKIP() << "this file system cannot make a folder immutable";
        }
        notices.Reset();
        notices.KeepIn(folder.string() + "/");
        KCPlayerManager manager;
        manager.Load(folder.string() + "/");
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Slurp(waiting), damaged);
    EXPECT_TRUE(SetAside(folder).empty());
    const std::vector<std::string> pending = notices.PendingReadNotices();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].find("\"" + gcFileNotices::ShortenedPath(waiting.string()) +
                              "\", where the notices are kept, does not read and cannot be set aside: " +
                              std::strerror(EPERM) + ". Move it out of the way and start the game again."),
              std::string::npos)
        << pending[0];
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

// Characters of a UTF-8 text (each byte that begins a character).
std::size_t Characters(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find('\n', at);
        lines.push_back(text.substr(at, next - at));
        if (next == std::string::npos) return lines;
        at = next + 1;
    }
}

// Every byte a notice may hold takes in the file what WrittenSize counts,
// so the bound on a notice is a bound on the file.
TEST_F(FileNotices, WrittenSizeIsWhatTheFileTakes) {
    const std::size_t frame = gcFileNotices::SerialiseWaiting({"x"}).size() - 1;
    for (int b = 1; b < 256; ++b) {
        const std::string text = "x" + std::string(1, static_cast<char>(b)) + "x";
        EXPECT_EQ(gcFileNotices::SerialiseWaiting({text}).size(), frame + gcFileNotices::WrittenSize(text)) << b;
    }
}

// A made-up read of a file whose folder is folder: both copies broken,
// each kept under a set-aside name.
KCSafeFile::ReadResult BothCopiesKept(const std::string& folder, const std::string& name) {
    KCSafeFile::ReadResult read;
    read.mainUnreadable = read.backupUnreadable = true;
    read.setAsidePath = folder + name + ".unreadable-20250101-000000";
    read.backupSetAsidePath = folder + name + ".bak.unreadable-20250101-000000-2";
    return read;
}

// The run: a user folder named with 1,650 "&" (5 bytes each once
// written), three broken files. Each notice keeps the start of the folder
// and every file name whole; the three fit in the file together; and more
// of them than the file keeps leave the newest there, in the bound.
TEST_F(FileNotices, NoNoticeIsLostBecauseAnotherIsLong) {
    const std::string longFolder = "/home/" + std::string(1650, '&') + "/Torvane/Lattix/";
    notices.KeepIn(folder.string() + "/");
    const char* files[] = {"players.xml", "game.xml", "trophies.xml"};
    for (const char* name : files)
        notices.NoteRead("saved profiles", longFolder + name, BothCopiesKept(longFolder, name));
    const std::vector<std::string> pending = notices.PendingReadNotices();
    ASSERT_EQ(pending.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_LE(gcFileNotices::WrittenSize(pending[i]), gcFileNotices::kMostNoticeBytes);
        for (const std::string& name : {std::string("/") + files[i] + "\"", std::string("/") + files[i] + ".unreadable-20250101-000000\"",
                                       std::string("/") + files[i] + ".bak.unreadable-20250101-000000-2\""})
            EXPECT_NE(pending[i].find("..." + name), std::string::npos) << name << "\n" << pending[i];
        EXPECT_NE(pending[i].find("\"/home/&&&"), std::string::npos) << pending[i];
    }
    std::vector<std::string> onDisk;
    ASSERT_TRUE(gcFileNotices::ParseWaiting(Slurp(waiting), onDisk));
    EXPECT_EQ(onDisk, pending);

    // Many more, each as long as a notice may be once written.
    std::vector<std::string> expected = pending;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "file" + std::to_string(i) + ".xml";
        notices.NoteKept(std::string(4000, '<'), longFolder + name);
        expected.push_back(notices.PendingReadNotices().back());
        EXPECT_NE(expected.back().find(name + "\""), std::string::npos);
    }
    expected.erase(expected.begin(), expected.end() - gcFileNotices::kMostNotices);
    EXPECT_EQ(notices.PendingReadNotices(), expected);
    EXPECT_LE(fs::file_size(waiting), gcFileNotices::kMostBytes);
    ASSERT_TRUE(gcFileNotices::ParseWaiting(Slurp(waiting), onDisk));
    EXPECT_EQ(onDisk, expected);
}

// Whatever the reader takes, the writer writes within the read bound, and
// it reads back as the same notices: blanks written as references or
// CDATA are no notices on either side; bytes that grow once written (a
// control byte or "&" in CDATA, a ">" left bare) are bounded, not dropped.
TEST_F(FileNotices, TheReaderAndTheWriterAgree) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t notices;
    };
    const auto inCdata = [](char c, std::size_t n) { return "<notice><![CDATA[" + std::string(n, c) + "]]></notice>"; };
    std::string paragraphs;
    for (int i = 0; i < 3000; ++i) paragraphs += "a\n";
    const Case cases[] = {
        {"blanks", "<notices><notice>&#32;</notice><notice>&#9;&#13;&#10;</notice><notice><![CDATA[ ]]></notice>"
                   "<notice>kept</notice></notices>",
         1},
        {"growing", "<notices>" + inCdata('\x01', 30000) + inCdata('&', 30000) + "<notice>" + std::string(4000, '>') +
                        "</notice></notices>",
         3},
        {"lines", "<notices><notice>" + paragraphs + "</notice></notices>", 1},
        {"twenty-one", [&] {
             std::string b = "<notices>";
             for (int i = 0; i < 21; ++i) b += inCdata(static_cast<char>('a' + i), 3000);
             return b + "</notices>";
         }(),
         gcFileNotices::kMostNotices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.bytes.size(), gcFileNotices::kMostBytes);
        std::vector<std::string> read, again;
        ASSERT_TRUE(gcFileNotices::ParseWaiting(c.bytes, read));
        EXPECT_EQ(read.size(), c.notices);
        const std::string written = gcFileNotices::SerialiseWaiting(read);
        EXPECT_LE(written.size(), gcFileNotices::kMostBytes);
        ASSERT_TRUE(gcFileNotices::ParseWaiting(written, again));
        EXPECT_EQ(again, read);
        for (const std::string& text : read)
            EXPECT_LE(Lines(Utf8Wrapped(text, gcFileNotices::kBoxWidth)).size(), gcFileNotices::kMostNoticeLines);
    }
}

// Boxes shown to a recorder (as on a display) instead of standard error.
class RecordedBoxes {
public:
    RecordedBoxes() {
        const char* display = std::getenv("DISPLAY");
        if (display) m_display = display;
        setenv("DISPLAY", ":0", 1);  // any: the recorder shows the box
        unsetenv("VANTOR_HEADLESS");
        SetMessageBoxPresenter(&Record);
    }
    ~RecordedBoxes() {
        SetMessageBoxPresenter(nullptr);
        setenv("VANTOR_HEADLESS", "1", 1);
        if (m_display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_display.c_str(), 1);
        s_whileUp = nullptr;
    }
    struct Box {
        std::string caption, text;
    };
    static std::vector<Box> s_boxes;
    static std::function<void()> s_whileUp;  // runs while each box is up

private:
    static bool Record(const std::string& caption, const std::string& text, void*) {
        s_boxes.push_back({caption, text});
        if (s_whileUp) s_whileUp();
        return true;
    }
    std::string m_display;
};
std::vector<RecordedBoxes::Box> RecordedBoxes::s_boxes;
std::function<void()> RecordedBoxes::s_whileUp;

// Twenty notices as long as a box lets one be, and this run's: each box
// stays within its lines and width, the notices come in order, each once,
// and while a box is up the file still holds it and those to come (a kill
// then loses none).
TEST_F(FileNotices, EachBoxStaysWithinTheScreenAndTheRestComeNext) {
    std::vector<std::string> earlier;
    for (int i = 0; i < 20; ++i) {
        std::string text = "Notice " + std::to_string(i) + ".";
        for (int line = 0; line < 60; ++line) text += "\n" + std::string(30 + i, 'W');
        earlier.push_back(text);
    }
    Put(waiting, gcFileNotices::SerialiseWaiting(earlier));
    RecordedBoxes recorded;
    RecordedBoxes::s_boxes.clear();
    notices.KeepIn(folder.string() + "/");
    notices.NoteKept("settings", (folder / "game.xml").string());
    std::vector<std::string> all = notices.PendingReadNotices();
    ASSERT_EQ(all.size(), gcFileNotices::kMostNotices);
    std::vector<std::string> shown;
    RecordedBoxes::s_whileUp = [&] {
        std::vector<std::string> onDisk;
        ASSERT_TRUE(gcFileNotices::ParseWaiting(Slurp(waiting), onDisk));
        EXPECT_EQ(onDisk, std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(shown.size()), all.end()));
        const std::string& text = RecordedBoxes::s_boxes.back().text;
        // Its notices: the paragraphs before the closing line, in order.
        std::string body = text;
        const std::string more = std::string("\n\n") + gcFileNotices::kMoreFollow;
        if (body.size() >= more.size() && body.compare(body.size() - more.size(), more.size(), more) == 0)
            body.erase(body.size() - more.size());
        for (std::size_t n = shown.size(); n < all.size(); ++n) {
            const std::string wrapped = Utf8Wrapped(all[n], gcFileNotices::kBoxWidth);
            if (body.compare(0, wrapped.size(), wrapped) != 0) break;
            shown.push_back(all[n]);
            body.erase(0, std::min(body.size(), wrapped.size() + 2));
        }
        EXPECT_EQ(body, "") << text;
    };
    notices.ShowReadNotices();
    EXPECT_EQ(shown, all);
    ASSERT_GT(RecordedBoxes::s_boxes.size(), 1u);
    for (const RecordedBoxes::Box& box : RecordedBoxes::s_boxes) {
        EXPECT_EQ(box.caption, gcFileNotices::kReadCaption);
        const std::vector<std::string> lines = Lines(box.text);
        EXPECT_LE(lines.size(), gcFileNotices::kMostBoxLines) << box.text;
        for (const std::string& line : lines) EXPECT_LE(Characters(line), gcFileNotices::kBoxWidth) << line;
    }
    EXPECT_FALSE(fs::exists(waiting));
}

// Boxes the player closes until g_closedByPlayer is 0; the next is not
// closed by the player (the run ends while it is up, or it cannot be shown).
int g_closedByPlayer = 0;
int g_boxesUp = 0;
bool PlayerClosesSome(const std::string&, const std::string&, void*) {
    ++g_boxesUp;
    return g_closedByPlayer-- > 0;
}

// Five notices, a box each. The player closes the first box only: its
// notice leaves the file, the second box's and the later ones' stay there
// in order and no later box comes up; the next start shows them all.
TEST_F(FileNotices, ABoxThePlayerDidNotCloseWaitsWithTheBoxesAfterIt) {
    std::vector<std::string> earlier;
    for (int i = 0; i < 5; ++i) {
        std::string text = "Notice " + std::to_string(i) + ".";
        for (int line = 0; line < 40; ++line) text += "\nW";
        earlier.push_back(text);
    }
    Put(waiting, gcFileNotices::SerialiseWaiting(earlier));
    RecordedBoxes recorded;
    SetMessageBoxPresenter(&PlayerClosesSome);
    notices.KeepIn(folder.string() + "/");
    const std::vector<std::string> all = notices.PendingReadNotices();
    ASSERT_EQ(all.size(), 5u);
    g_closedByPlayer = 1;
    g_boxesUp = 0;
    testing::internal::CaptureStderr();
    notices.ShowReadNotices();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_boxesUp, 2);
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    EXPECT_EQ(notices.PendingReadNotices(), rest);
    std::vector<std::string> onDisk;
    ASSERT_TRUE(gcFileNotices::ParseWaiting(Slurp(waiting), onDisk));
    EXPECT_EQ(onDisk, rest);
    // The box's words reached standard error at least.
    EXPECT_EQ(Count(err, std::string(gcFileNotices::kReadCaption) + ": Notice 1."), 1u) << err;
    EXPECT_EQ(Count(err, "Notice 2."), 0u) << err;

    g_closedByPlayer = 100;
    g_boxesUp = 0;
    notices.Reset();
    notices.KeepIn(folder.string() + "/");
    notices.ShowReadNotices();
    EXPECT_EQ(g_boxesUp, 4);
    EXPECT_TRUE(notices.PendingReadNotices().empty());
    EXPECT_FALSE(fs::exists(waiting));
}

// A file whose notice cannot be put on disk (the notices file is the
// player's link, a FIFO, a folder, a file that cannot be read, or a
// file-size limit stops its write) is left where it is, said so in this
// run's notice, and nothing is saved over it or over a backup left with
// it. The notice names the notices' file, what is wrong with it and what
// the player can do, and says no move was tried; the next start that can
// keep the notice moves it and tells.
TEST_F(FileNotices, AFileWhoseNoticeCannotBeKeptStaysAndNothingIsSavedOverIt) {
    const std::string damaged = "<Players><player name=\"Anna\"";
    struct Case {
        const char* what;
        bool backupOnly;  // the profiles missing, their backup broken
        std::string why;  // after the notices' file's name
        const char* remedy;
    };
    const std::string where = "\", where the notices are kept, ";
    const char* moveIt = "Move it out of the way and start the game again.";
    const Case cases[] = {
        {"link", false, where + "is a link.", moveIt},
        {"fifo", false, where + "is a FIFO, not a file.", moveIt},
        {"folder", false, where + "is a folder, not a file.", moveIt},
        {"unreadable", false, where + "cannot be read: " + std::strerror(EACCES) + ".",
         "Let the game read it, or move it out of the way, and start the game again."},
        {"size limit", false, where + "cannot be written: the temporary file cannot be written: " + std::strerror(EFBIG),
         "Once it can be (room on the disk, leave to write in its folder), start the game again."},
        {"size limit", true, where + "cannot be written: the temporary file cannot be written: " + std::strerror(EFBIG),
         "Once it can be (room on the disk, leave to write in its folder), start the game again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.backupOnly ? ", backup only" : ""));
        const std::string what = c.what;
        // Modes do not stop root.
        if (what == "unreadable" && ::geteuid() == 0) continue;
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path broken = folder / (c.backupOnly ? "players.xml.bak" : "players.xml");
        Put(broken, damaged);
        if (what == "link") fs::create_symlink(folder / "elsewhere.xml", waiting);
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(waiting.c_str(), 0644), 0);
        }
        if (what == "folder") fs::create_directories(waiting / "inside");
        if (what == "unreadable") {
            Put(waiting, "<notices/>");
            ASSERT_EQ(::chmod(waiting.c_str(), 0), 0);
        }
        testing::internal::CaptureStderr();
        notices.Reset();
        KCPlayerManager manager;
        struct rlimit was {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (what == "size limit") {
            struct rlimit small = was;
            small.rlim_cur = 100;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        notices.KeepIn(folder.string() + "/");
        manager.Load(folder.string() + "/");
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, oldHandler);
        manager.AddPlayer(std::make_unique<KCPlayer>());
        EXPECT_FALSE(manager.Save(folder.string() + "/"));
        EXPECT_FALSE(manager.Save(folder.string() + "/"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Slurp(broken), damaged) << err;
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
        const std::vector<std::string> pending = notices.PendingReadNotices();
        ASSERT_EQ(pending.size(), 1u) << err;
        EXPECT_NE(pending[0].find("nothing is saved over it in this run"), std::string::npos) << pending[0];
        EXPECT_EQ(pending[0].find("could not be moved aside"), std::string::npos) << pending[0];
        EXPECT_NE(pending[0].find("\"" + gcFileNotices::ShortenedPath(waiting.string()) + c.why), std::string::npos)
            << pending[0];
        EXPECT_NE(pending[0].find(c.remedy), std::string::npos) << pending[0];

        // A start that can keep it.
        fs::remove_all(waiting);
        testing::internal::CaptureStderr();
        notices.Reset();
        notices.KeepIn(folder.string() + "/");
        KCPlayerManager next;
        next.Load(folder.string() + "/");
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(broken));
        std::vector<std::string> onDisk;
        ASSERT_TRUE(gcFileNotices::ParseWaiting(Slurp(waiting), onDisk));
        ASSERT_EQ(onDisk.size(), 1u);
        EXPECT_NE(onDisk[0].find(".unreadable-"), std::string::npos) << onDisk[0];
    }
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
    EXPECT_NE(seenBeforeMove[0].find(gcFileNotices::ShortenedPath(read.setAsidePath)), std::string::npos)
        << seenBeforeMove[0];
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
