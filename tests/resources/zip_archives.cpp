// Archive repositories: zips written by Info-ZIP's zip and by Python's
// zipfile at test time and a committed one written by bsdtar, read through
// the resource manager, and damaged or protected archives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include <pugixml.hpp>

#include "engine/resources/Repository.h"
#include "engine/resources/ZipArchive.h"
#include "tests/resources/ResourceTestSupport.h"

using restest::ReadFile;
using restest::RunProgram;
using restest::WriteFile;
using restest::WriteResource;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

std::string Repeated(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "row " + std::to_string(s.size() % 977) + ";";
    s.resize(n);
    return s;
}

// The member's raw bytes as the manager reads them; empty with rc != 1.
int ReadMember(const std::string& resourceName, std::string& bytes) {
    KCResourceFile* file = g_pResourceManager->Get(resourceName);
    if (!file) return -1000;
    int rc = KCPaths::ReadResource(*file);
    bytes.clear();
    if (rc == 1) {
        bytes.assign(static_cast<const char*>(file->Data()), std::size_t(file->size));
        EXPECT_EQ(static_cast<const char*>(file->Data())[file->size], '\0');
        file->FreeBytes();
    }
    return rc;
}

// Writes a zip with Python's zipfile: members as (name, content, deflated).
void PythonZip(const std::string& path, const std::vector<std::tuple<std::string, std::string, bool>>& members) {
    std::string script = "import sys, warnings, zipfile\nwarnings.simplefilter('ignore')\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        WriteFile("py_member_" + std::to_string(i), std::get<1>(members[i]));
        script += "z.write('py_member_" + std::to_string(i) + "', " + "arcname=" + "'" + std::get<0>(members[i]) +
                  "', compress_type=" + (std::get<2>(members[i]) ? "zipfile.ZIP_DEFLATED" : "zipfile.ZIP_STORED") + ")\n";
    }
    script += "z.close()\n";
    ASSERT_EQ(RunProgram({"python3", "-c", script, path}), 0);
}

// The same through a stream that cannot seek: the sizes follow each
// member's data and the local headers hold none.
void PythonStreamedZip(const std::string& path, const std::string& member, const std::string& content) {
    WriteFile("py_streamed", content);
    const std::string script =
        "import io, sys, zipfile\n"
        "class Sink(io.RawIOBase):\n"
        "    def __init__(self): self.data = bytearray()\n"
        "    def writable(self): return True\n"
        "    def write(self, b): self.data += b; return len(b)\n"
        "sink = Sink()\n"
        "with zipfile.ZipFile(sink, 'w') as z:\n"
        "    z.writestr(sys.argv[2], open('py_streamed', 'rb').read(), compress_type=zipfile.ZIP_DEFLATED)\n"
        "open(sys.argv[1], 'wb').write(sink.data)\n";
    ASSERT_EQ(RunProgram({"python3", "-c", script, path, member}), 0);
}

class ZipRepository : public restest::ManagerTest {
protected:
    // An Info-ZIP archive in Resources/<name> of a folder with a stored
    // file, a deflated file, a random file and a sub-folder.
    void MakeInfoZip(const std::string& name, const std::vector<std::string>& extraArgs = {}) {
        WriteFile("src/plain.txt", "0123456789");
        WriteFile("src/sub/deep.xml", "<root><item value=\"1\"/></root>");
        WriteFile("src/big.txt", Repeated(300000));
        WriteFile("src/noise.bin", RandomBytes(150000, 3));
        std::vector<std::string> args = {"zip", "-q", "-r"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        args.push_back(restest::ResourcesDir() + name);
        for (const char* f : {"plain.txt", "sub", "big.txt", "noise.bin"}) args.push_back(f);
        ASSERT_EQ(RunProgram(args, "src"), 0);
    }
};

TEST_F(ZipRepository, InfoZipMembersStoredAndDeflated) {
    MakeInfoZip("info.zip");
    WriteFile("src/stored.txt", "stored as it is");
    ASSERT_EQ(RunProgram({"zip", "-q", "-0", restest::ResourcesDir() + "info.zip", "stored.txt"}, "src"), 0);
    ASSERT_EQ(KCResourceManager::Mount("info.zip"), 1);
    KCRepository* repo = rm().FindRepository("info.zip");
    ASSERT_NE(repo, nullptr);
    EXPECT_TRUE(repo->Find("sub/deep.xml"));
    std::string bytes;
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"info.zip plain.txt", "0123456789"},
        {"info.zip sub/deep.xml", "<root><item value=\"1\"/></root>"},
        {"info.zip big.txt", Repeated(300000)},
        {"info.zip noise.bin", RandomBytes(150000, 3)},
        {"info.zip stored.txt", "stored as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ReadMember(c.name, bytes), 1);
        EXPECT_EQ(bytes.size(), c.content.size()) << "an archive member has no terminator in its size";
        EXPECT_TRUE(bytes == c.content);
    }
    // Typed loading goes through the same reader.
    KCResourceFile* xml = rm().Get("info.zip sub/deep.xml");
    ASSERT_NE(xml->LoadXml(), nullptr);
    EXPECT_EQ(xml->Kind(), KCResourceKind::XmlDocument);
}

// "bsdtar.zip" was written by bsdtar (see fixtures/README): every stored name
// begins with "./", the folders have entries of their own, and the sizes
// follow the deflated data.
TEST_F(ZipRepository, BsdtarMembersByPlainNames) {
    WriteFile(restest::ResourcesDir() + "bsd.zip", ReadFile(VANTOR_SOURCE_DIR "/tests/resources/fixtures/bsdtar.zip"));
    ASSERT_EQ(KCResourceManager::Mount("bsd.zip"), 1);
    KCRepository* repo = rm().FindRepository("bsd.zip");
    ASSERT_NE(repo, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : repo->entries) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"empty.txt", "sub/big.txt", "sub/deep.xml", "top.txt"}))
        << "no folder entries, no leading ./";
    std::string row;
    for (int i = 0; i < 3000; ++i) row += "row;";
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"bsd.zip top.txt", "top level\n"},
        {"bsd.zip empty.txt", ""},
        {"bsd.zip sub/big.txt", row + "\n"},
        {"bsd.zip sub/deep.xml", "<root><item value=\"1\"/></root>\n"},
    };
    std::string bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ReadMember(c.name, bytes), 1);
        EXPECT_TRUE(bytes == c.content);
    }
    ASSERT_NE(rm().Get("sub/deep.xml"), nullptr) << "found without naming the repository";
    EXPECT_NE(rm().Get("sub/deep.xml")->LoadXml(), nullptr);

    KCZipArchive zip;
    ASSERT_TRUE(zip.OpenFile(restest::ResourcesDir() + "bsd.zip"));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(zip.ReadMember("./top.txt", "", data, size), 1) << "the stored spelling finds it too";
    std::free(data);
    for (const char* folder : {"sub/", "./sub/", "./", ""}) {
        EXPECT_EQ(zip.ReadMember(folder, "", data, size), -1) << "folder entry '" << folder << "' is no member";
        EXPECT_EQ(data, nullptr);
    }
}

TEST_F(ZipRepository, FolderEntriesOfInfoZipAndPython) {
    MakeInfoZip("info.zip");  // zip -r adds "sub/" before its files
    PythonZip(restest::ResourcesDir() + "pyd.zip", {{"a/", "", false}, {"a/x.txt", "x", true}, {"./b.txt", "b", false}});
    for (const char* archive : {"info.zip", "pyd.zip"}) {
        SCOPED_TRACE(archive);
        ASSERT_EQ(KCResourceManager::Mount(archive), 1);
        KCRepository* repo = rm().FindRepository(archive);
        ASSERT_NE(repo, nullptr);
        for (const auto& entry : repo->entries) EXPECT_NE(entry.first.back(), '/') << entry.first;
    }
    EXPECT_NE(rm().FindRepository("info.zip")->Find("sub/deep.xml"), nullptr);
    std::string bytes;
    ASSERT_EQ(ReadMember("pyd.zip a/x.txt", bytes), 1);
    EXPECT_EQ(bytes, "x");
    ASSERT_EQ(ReadMember("pyd.zip b.txt", bytes), 1);
    EXPECT_EQ(bytes, "b");
}

TEST_F(ZipRepository, PythonZipfileMembers) {
    PythonZip(restest::ResourcesDir() + "py.zip", {{"top.txt", "top level", false},
                                                   {"a/b/c.txt", Repeated(70000), true},
                                                   {"a/empty.txt", "", true},
                                                   {"a/empty_stored.txt", "", false},
                                                   {"../../escape.txt", "not a path", true}});
    ASSERT_EQ(KCResourceManager::Mount("py.zip"), 1);
    std::string bytes;
    ASSERT_EQ(ReadMember("py.zip top.txt", bytes), 1);
    EXPECT_EQ(bytes, "top level");
    ASSERT_EQ(ReadMember("py.zip a/b/c.txt", bytes), 1);
    EXPECT_TRUE(bytes == Repeated(70000));
    for (const char* empty : {"py.zip a/empty.txt", "py.zip a/empty_stored.txt"}) {
        EXPECT_EQ(ReadMember(empty, bytes), 1) << empty;
        EXPECT_TRUE(bytes.empty());
    }
    // A member name is only a name: reading it touches no such path.
    ASSERT_EQ(ReadMember("py.zip ../../escape.txt", bytes), 1);
    EXPECT_EQ(bytes, "not a path");
    EXPECT_FALSE(std::filesystem::exists(restest::ResourcesDir() + "../../escape.txt"));
}

// A document as UTF-16LE: every character's high byte is 0, so the last
// byte of the file is a zero that belongs to the document.
std::string Utf16Le(const std::string& ascii, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST_F(ZipRepository, Utf16DocumentsFromArchivesAndFolders) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><doc>text</doc>";
    PythonZip(restest::ResourcesDir() + "wide.zip", {{"bom.xml", Utf16Le(xml, true), true},
                                                     {"plain.xml", Utf16Le("<doc>text</doc>", false), false}});
    WriteResource("wide/bom.xml", Utf16Le(xml, true));
    WriteResource("wide/plain.xml", Utf16Le("<doc>text</doc>", false));
    ASSERT_EQ(KCResourceManager::Mount("wide.zip"), 1);
    ASSERT_EQ(KCResourceManager::Mount("wide"), 1);
    for (const char* name : {"wide.zip bom.xml", "wide.zip plain.xml", "wide bom.xml", "wide plain.xml"}) {
        SCOPED_TRACE(name);
        pugi::xml_document* doc = rm().Get(name)->LoadXml();
        ASSERT_NE(doc, nullptr);
        EXPECT_STREQ(doc->child("doc").child_value(), "text");
    }
}

// Offsets of the first member in a zip image made by Python: local header
// at 0, name length at 26, data after the 30-byte header and the name.
std::size_t FirstMemberData(const std::string& zip) {
    std::size_t nameLen = uint8_t(zip[26]) | uint8_t(zip[27]) << 8;
    std::size_t extraLen = uint8_t(zip[28]) | uint8_t(zip[29]) << 8;
    return 30 + nameLen + extraLen;
}

TEST_F(ZipRepository, DamagedArchivesFail) {
    const std::string content = Repeated(5000);
    PythonZip("clean_stored.zip", {{"m.txt", content, false}, {"other.txt", "fine", false}});
    PythonZip("clean_deflated.zip", {{"m.txt", content, true}});
    const std::string stored = ReadFile("clean_stored.zip");
    const std::string deflated = ReadFile("clean_deflated.zip");

    std::string storedFlip = stored;
    storedFlip[FirstMemberData(stored) + 100] ^= 0x01;  // CRC no longer matches
    std::string deflatedFlip = deflated;
    for (std::size_t i = FirstMemberData(deflated) + 5; i < FirstMemberData(deflated) + 40; ++i) deflatedFlip[i] ^= 0x33;
    // The central directory's uncompressed size (offset 24 of its record)
    // announces one byte less than the member holds.
    std::string lyingSize = deflated;
    std::size_t central = lyingSize.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    lyingSize[central + 24] = char(uint8_t(lyingSize[central + 24]) - 1);
    std::string hugeSize = deflated;
    hugeSize[central + 27] = char(0x7F);  // about 2 GiB
    // Without sizes in the local header only the reader's own checks see it.
    PythonStreamedZip("streamed.zip", "m.txt", content);
    std::string streamedLie = ReadFile("streamed.zip");
    std::size_t streamedCentral = streamedLie.find("PK\x01\x02");
    ASSERT_NE(streamedCentral, std::string::npos);
    std::string streamedLess = streamedLie, streamedMore = streamedLie;
    streamedLess[streamedCentral + 24] = char(uint8_t(streamedLess[streamedCentral + 24]) - 1);
    streamedMore[streamedCentral + 24] = char(uint8_t(streamedMore[streamedCentral + 24]) + 1);

    struct Case {
        const char* what;
        std::string bytes;
        int mount;     // the mount's answer
        int read;      // the read of m.txt, when mounted
    } cases[] = {
        {"corrupted stored member", storedFlip, 1, -109},
        {"corrupted deflated member", deflatedFlip, 1, -109},
        // The local header disagrees with the central directory: unopenable.
        {"size one less than the data", lyingSize, 1, -1},
        {"size beyond the cap", hugeSize, 1, -109},
        {"sizes after the data, one byte less", streamedLess, 1, -109},
        {"sizes after the data, one byte more", streamedMore, 1, -109},
        {"sizes after the data, intact", streamedLie, 1, 1},
        {"truncated archive", stored.substr(0, stored.size() / 2), -1, 0},
        {"only the zip signature", "PK\x03\x04 not really a zip", -1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "damaged" + std::to_string(n++) + ".zip";
        WriteResource(name, c.bytes);
        ASSERT_EQ(KCResourceManager::Mount(name), c.mount);
        if (c.mount != 1) {
            EXPECT_EQ(rm().FindRepository(name), nullptr);
            continue;
        }
        std::string bytes;
        EXPECT_EQ(ReadMember(name + " m.txt", bytes), c.read);
        EXPECT_EQ(rm().Get(name + " m.txt")->Data(), nullptr);
        if (c.read == 1) {
            EXPECT_TRUE(bytes == content);
        }
    }
    // The good member of a damaged archive is still readable.
    std::string bytes;
    EXPECT_EQ(ReadMember("damaged0.zip other.txt", bytes), 1);
    EXPECT_EQ(bytes, "fine");
}

TEST_F(ZipRepository, EncryptedMembersNeedThePassword) {
    MakeInfoZip("locked.zip", {"-P", "secret"});
    WriteFile("src/stored.txt", "stored and locked");
    ASSERT_EQ(RunProgram({"zip", "-q", "-0", "-P", "secret", restest::ResourcesDir() + "locked.zip", "stored.txt"}, "src"), 0);
    // Python's zipfile cannot encrypt; a stream written through stdin gets
    // the sizes after the data, which changes the password check byte.
    ASSERT_EQ(RunProgram({"sh", "-c", "printf 'from a pipe' | zip -q -P secret \"$1\" -", "sh", restest::ResourcesDir() + "locked.zip"}, "src"), 0);

    struct Case {
        const char* password;
        int read;
    } cases[] = {{"", -1}, {"wrong", -1}, {"secret", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        delete g_pResourceManager;
        g_pResourceManager = new KCResourceManager;
        rm().password = c.password;
        ASSERT_EQ(KCResourceManager::Mount("locked.zip"), 1);
        std::string bytes;
        for (const char* member : {"plain.txt", "sub/deep.xml", "big.txt", "noise.bin", "stored.txt", "-"}) {
            SCOPED_TRACE(member);
            const int rc = ReadMember(std::string("locked.zip ") + member, bytes);
            if (c.read == 1 || !*c.password) {
                EXPECT_EQ(rc, c.read);
            } else {
                // A wrong password passes the one-byte check with the chance
                // 1/256 (the header bytes are random); the CRC refuses it then.
                EXPECT_TRUE(rc == -1 || rc == -109) << rc;
                EXPECT_TRUE(bytes.empty());
            }
        }
        if (c.read == 1) {
            ReadMember("locked.zip big.txt", bytes);
            EXPECT_TRUE(bytes == Repeated(300000));
            ReadMember("locked.zip noise.bin", bytes);
            EXPECT_TRUE(bytes == RandomBytes(150000, 3));
            ReadMember("locked.zip stored.txt", bytes);
            EXPECT_EQ(bytes, "stored and locked");
            ReadMember("locked.zip -", bytes);
            EXPECT_EQ(bytes, "from a pipe");
        }
    }

    // Many wrong passwords: some pass the check byte, none reads a member.
    KCZipArchive zip;
    ASSERT_TRUE(zip.OpenFile(restest::ResourcesDir() + "locked.zip"));
    for (int i = 0; i < 400; ++i) {
        const std::string password = "wrong" + std::to_string(i);
        for (const char* member : {"stored.txt", "plain.txt"}) {
            uint8_t* data = nullptr;
            uint32_t size = 0;
            const int rc = zip.ReadMember(member, password, data, size);
            EXPECT_TRUE(rc == -1 || rc == -109) << member << " with " << password << ": " << rc;
            EXPECT_EQ(data, nullptr);
            std::free(data);
        }
    }
}

TEST(ZipArchiveMemory, ReadsTheSameAsFromAFile) {
    PythonZip("mem.zip", {{"x.txt", Repeated(1000), true}, {"x.txt", "second of that name", false}});
    const std::string image = ReadFile("mem.zip");
    KCZipArchive zip;
    ASSERT_TRUE(zip.OpenMemory(image.data(), image.size()));
    std::vector<std::string> names;
    zip.ListMembers(names);
    EXPECT_EQ(names, (std::vector<std::string>{"x.txt", "x.txt"}));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(zip.ReadMember("x.txt", "", data, size), 1);
    EXPECT_TRUE(restest::Bytes(data, size) == Repeated(1000)) << "the first member of a name is read";
    std::free(data);
    EXPECT_EQ(zip.ReadMember("y.txt", "", data, size), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(zip.OpenMemory(image.data(), 10));
    EXPECT_FALSE(zip.OpenMemory(nullptr, 0));
}

}  // namespace
