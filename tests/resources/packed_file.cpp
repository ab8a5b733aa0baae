// The packed-file reader: packed and plain files, and every way a file can
// be bad (short header, lying size, corrupt or trailing data); the kellzo
// tool and its messages.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine/resources/PackedFile.h"
#include "tests/resources/ResourceTestSupport.h"

using restest::ReadFile;
using restest::WriteFile;

namespace {

// The generator has a fixed seed, so the same size gives the same text on each run. The text is
// drawn from only seven short words, so it repeats a lot and has something to pack.
std::string SampleText(std::size_t size) {
    static const char* words[] = {"board ", "cell ", "cross ", "square ", "level ", "pack ", "\n"};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < size) s += words[rng() % 7];
    // The loop adds whole words and may run past the size, so the last word is cut to make the
    // length exact.
    s.resize(size);
    return s;
}

// A failed Pack marks the test as failed but does not stop it, and whatever reached the output is
// still returned.
std::string PackBytes(const std::string& content) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(KCPackedFile::Pack(content.data(), content.size(), out));
    return std::string(out.begin(), out.end());
}

// Overwrites the announced size, which sits in bytes 6 to 9 behind the six-letter tag, low byte
// first. A size of 4999 (0x1387) is stored as 87 13 00 00. The string must already hold at least
// ten bytes.
void SetSize(std::string& packed, uint32_t size) {
    for (int i = 0; i < 4; ++i) packed[6 + i] = char(size >> (8 * i));
}

// Reads the file through the reader into a buffer with a guard area after
// Size() bytes, and checks that the guard is untouched.
bool ReadWhole(const std::string& path, std::string& content, bool& opened, KCPackedFailure* failure = nullptr) {
    KCPackedFile file;
    opened = file.Open(path);
    // Taken before the early return, so a caller also learns why Open refused. After a successful
    // Open the answer of Read replaces it.
    if (failure) *failure = file.Failure();
    if (!opened) return false;
    const std::size_t guard = 64;
    // The fill value shows up any write past Size(), because a stray byte would have to equal 0xA5
    // to go unnoticed.
    std::vector<uint8_t> buffer(file.Size() + guard, 0xA5);
    bool ok = file.Read(buffer.data());
    if (failure) *failure = file.Failure();
    for (std::size_t i = file.Size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << "written past the size";
    // Filled even when Read failed, so the content means something only if the function answers
    // true.
    content.assign(buffer.begin(), buffer.begin() + file.Size());
    EXPECT_TRUE(file.Close());
    return ok;
}

// Each case goes through the reader twice: a probe checks what Open alone reports, then ReadWhole
// checks the bytes. A file without the exact tag, down to its letter case, is plain and comes back
// as it is on disk.
TEST(PackedFile, PackedRoundTripAndPlainFiles) {
    struct Case {
        const char* what;
        std::string onDisk;
        std::string content;
        bool packed;
    };
    const std::string text = SampleText(200000);
    const std::string zeros(1 << 20, '\0');
    const Case cases[] = {
        {"packed text", PackBytes(text), text, true},
        {"packed zeros", PackBytes(zeros), zeros, true},
        {"packed empty", PackBytes(""), "", true},
        {"plain text", "hello, world", "hello, world", false},
        {"empty file", "", "", false},
        {"part of the tag", "kellz and more", "kellz and more", false},
        {"short file", "kel", "kel", false},
        {"tag in another case", "KELLZO1234data", "KELLZO1234data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("case.bin", c.onDisk);
        KCPackedFile probe;
        ASSERT_TRUE(probe.Open("case.bin"));
        EXPECT_EQ(probe.IsPacked(), c.packed);
        EXPECT_EQ(probe.Size(), c.content.size());
        // Length() is the size on disk and Size() the size of the content, so the two differ for
        // packed files and agree for plain ones.
        EXPECT_EQ(probe.Length(), (long long)c.onDisk.size());
        probe.Close();
        std::string content;
        bool opened = false;
        EXPECT_TRUE(ReadWhole("case.bin", content, opened));
        // Compared as a bool, so a mismatch does not print up to a megabyte of content.
        EXPECT_TRUE(content == c.content);
    }
}

// Bad files are caught at two points. What the header and the file length already give away is
// refused by Open, while wrong data shows only when Read unpacks it. The opens column says which
// of the two is expected.
TEST(PackedFile, BadFilesFail) {
    const std::string text = SampleText(5000);
    const std::string good = PackBytes(text);
    std::string lyingLess = good, lyingMore = good, lyingHuge = good, corrupt = good;
    // The stream still unpacks to 5000 bytes while the header announces 4999, then 5001 in the
    // next line. Both must fail, and in the first case the guard in ReadWhole also checks that the
    // extra byte is not written.
    SetSize(lyingLess, uint32_t(text.size() - 1));
    SetSize(lyingMore, uint32_t(text.size() + 1));
    SetSize(lyingHuge, 0xFFFFFFF0u);
    // Starts behind the ten header bytes, so the tag and size stay valid and Open succeeds. XOR
    // with a value other than zero changes each byte it touches.
    for (std::size_t i = 12; i < corrupt.size(); i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
    std::string lyingRatio = good;
    // The largest size the cap lets through, so this is refused as damaged and not as too large:
    // so short a file cannot unpack to that much.
    SetSize(lyingRatio, KCPackedFile::kMaxSize);
    struct Case {
        const char* what;
        std::string onDisk;
        bool opens;
        KCPackedFailure failure;
    };
    const KCPackedFailure damaged = KCPackedFailure::Damaged;
    const Case cases[] = {
        {"tag only", "kellzo", false, damaged},
        {"short size", std::string("kellzo\x01\x02", 8), false, damaged},
        {"size beyond the cap", lyingHuge, false, KCPackedFailure::TooLarge},
        {"size beyond any ratio", lyingRatio, false, damaged},
        {"unpacks to more than announced", lyingLess, true, damaged},
        {"unpacks to less than announced", lyingMore, true, damaged},
        {"truncated data", good.substr(0, good.size() / 2), true, damaged},
        {"header without data", good.substr(0, 10), false, damaged},
        {"corrupt data", corrupt, true, damaged},
        {"data after the stream", good + "trailing", true, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("bad.bin", c.onDisk);
        std::string content;
        bool opened = false;
        KCPackedFailure failure = KCPackedFailure::None;
        // ReadWhole answers false for a refused Open and for a failed Read alike, so opened is
        // checked separately.
        EXPECT_FALSE(ReadWhole("bad.bin", content, opened, &failure));
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(failure, c.failure);
    }
}

// One reader object goes through all the steps, so this also shows that a failed Open leaves it
// fit for another try.
TEST(PackedFile, OpenAndCloseRules) {
    KCPackedFile file;
    EXPECT_FALSE(file.Open("missing.bin"));
    EXPECT_EQ(file.Failure(), KCPackedFailure::CannotOpen);
    EXPECT_EQ(file.SystemError(), ENOENT);
    std::filesystem::create_directories("a_folder");
    EXPECT_FALSE(file.Open("a_folder")) << "a folder opens for reading but is no file";
    EXPECT_EQ(file.SystemError(), EISDIR);
    // The failed Open left nothing open, so there is nothing to close or read.
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.Read(nullptr));
    WriteFile("a.bin", "abc");
    ASSERT_TRUE(file.Open("a.bin"));
    EXPECT_FALSE(file.Open("a.bin")) << "already open";
    // The file is open now, so it is the null buffer that is refused.
    EXPECT_FALSE(file.Read(nullptr));
    // Close succeeds, so the refused second Open did not disturb the file that was already open.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.Length(), -1);
}

// The first argument is the packed length, the second the announced size. 4100 bytes may announce
// 1 << 20, a ratio of about 256, but one byte may not. In the last line the packed length is far
// larger than the announced size, so only the cap can refuse it.
TEST(PackedFile, SizeLimits) {
    EXPECT_TRUE(KCPackedFile::SizeAllowed(3, 0));
    EXPECT_TRUE(KCPackedFile::SizeAllowed(4100, 1 << 20));
    EXPECT_FALSE(KCPackedFile::SizeAllowed(1, 1 << 20));
    EXPECT_FALSE(KCPackedFile::SizeAllowed(uint64_t(1) << 40, KCPackedFile::kMaxSize + 1ull));
}

// Runs kellzo with its standard error in "kellzo.err"; answers the exit code.
int Kellzo(const std::string& command, const std::string& in, const std::string& out) {
    const std::string tool = std::string(VANTOR_BINARY_DIR) + "/kellzo";
    EXPECT_TRUE(std::filesystem::exists(tool)) << "the kellzo tool is built with the tests";
    // The tool and its arguments reach the shell as $0 to $3 and are quoted there, so blanks in a
    // name do not split it. With exec the shell becomes the tool, and the exit code is the tool's
    // own.
    return restest::RunProgram({"sh", "-c", "exec \"$0\" \"$1\" \"$2\" \"$3\" 2>kellzo.err", tool, command, in, out});
}

// The packer tool writes what the reader reads and unpacks it again.
TEST(PackedFile, PackerToolRoundTrip) {
    const std::string text = SampleText(70000);
    WriteFile("in.txt", text);
    ASSERT_EQ(Kellzo("pack", "in.txt", "packed.bin"), 0);
    std::string content;
    bool opened = false;
    // The tool's output is checked with the reader before the tool unpacks it, so two matching
    // mistakes in pack and unpack would not pass.
    EXPECT_TRUE(ReadWhole("packed.bin", content, opened));
    EXPECT_TRUE(content == text);
    ASSERT_EQ(Kellzo("unpack", "packed.bin", "out.txt"), 0);
    EXPECT_TRUE(ReadFile("out.txt") == text);
}

// Every failure is a clean exit 1 with the reason, and leaves no output.
TEST(PackedFile, PackerToolReasons) {
    WriteFile("in.txt", "some text");
    WriteFile("cut.bin", std::string("kellzo\x01\x02", 8));
    std::filesystem::create_directories("folder");
    struct Case {
        const char* command;
        const char* in;
        const char* out;
        const char* message;
    } cases[] = {
        {"pack", "folder", "out.bin", "kellzo: cannot read folder: Is a directory\n"},
        {"pack", "missing.txt", "out.bin", "kellzo: cannot read missing.txt: No such file or directory\n"},
        {"pack", "in.txt", "folder", "kellzo: cannot write folder: Is a directory\n"},
        {"pack", "in.txt", "no/such/out.bin", "kellzo: cannot write no/such/out.bin: No such file or directory\n"},
        {"unpack", "folder", "out.bin", "kellzo: cannot open folder: Is a directory\n"},
        {"unpack", "missing.bin", "out.bin", "kellzo: cannot open missing.bin: No such file or directory\n"},
        {"unpack", "cut.bin", "out.bin", "kellzo: damaged packed file cut.bin\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.in + " " + c.out);
        EXPECT_EQ(Kellzo(c.command, c.in, c.out), 1);
        // The redirection empties kellzo.err on each run, so the whole file can be compared with
        // one message.
        EXPECT_EQ(ReadFile("kellzo.err"), c.message);
        EXPECT_FALSE(std::filesystem::exists("out.bin"));
        // The temporary name beside the output must be gone too, also where the output itself is a
        // folder or lies in a missing one.
        EXPECT_FALSE(std::filesystem::exists(std::string(c.out) + ".tmp"));
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

}  // namespace
