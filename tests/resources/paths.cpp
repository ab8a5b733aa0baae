// The Resources folder, listings, archive sniffing and the name checks that
// keep data-given names inside the Resources folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/core/Hooks.h"
#include "tests/resources/ResourceTestSupport.h"

using restest::WriteFile;

namespace {

// Raised by CountReady while it is hooked to ResourcesReady.
int g_readyCount = 0;
int32_t CountReady(std::intptr_t) {
    ++g_readyCount;
    return 0;
}

// First in this file: the paths record is built once per process.
TEST(Paths, FirstUseCreatesResourcesAndEntersIt) {
    // Read before the first use of KCPaths, because building the record changes the working
    // directory to Resources.
    const std::string start = GetWorkingDirectory();
    const bool existed = std::filesystem::exists(start + "/Resources");
    // Set hands back the callback that was there, so only the counter runs while the record is
    // built.
    KCCallback* old = g_EngineHooks.Set(KCHookId::ResourcesReady, nullptr);
    KCCallback* mine = g_EngineHooks.Register(KCHookId::ResourcesReady, CountReady);
    const KCPaths& paths = KCPaths::Instance();
    // The old callback goes back before the counter is deleted, so the hook does not point at a
    // deleted object. Both happen before the skip, which leaves the test at once.
    g_EngineHooks.Set(KCHookId::ResourcesReady, old);
    delete mine;
    if (existed) GTEST_SKIP() << "the paths record was built earlier in this process";
    EXPECT_EQ(g_readyCount, 1);
    EXPECT_EQ(paths.root, start + "/");
    EXPECT_EQ(paths.resources, start + "/Resources/");
    EXPECT_EQ(paths.current, paths.resources);
    EXPECT_TRUE(std::filesystem::is_directory(paths.resources));
    EXPECT_EQ(GetWorkingDirectory() + "/", paths.resources);
    EXPECT_EQ(&KCPaths::Instance(), &paths);
}

// A closing slash makes no difference, and a backslash separates folders as a slash does, so a\b\d
// ends up as a/b/d.
TEST(Paths, CreateDirectoryPathMakesEveryParent) {
    const std::string base = restest::ResourcesDir() + "mk/";
    EXPECT_TRUE(CreateDirectoryPath(base + "a/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "a/b/c"));
    EXPECT_TRUE(CreateDirectoryPath(base + "a\\b\\d"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "a/b/d"));
    WriteFile(base + "file", "x");
    EXPECT_TRUE(CreateDirectoryPath(base + "file/below/it")) << "a parent that cannot be made still answers true";
    // The answer true is therefore no proof that the folder exists; a caller that needs to know
    // has to look.
    EXPECT_FALSE(std::filesystem::exists(base + "file/below"));
}

TEST(Paths, ListingsAreSortedAndStayInTheFolder) {
    const std::string dir = restest::ResourcesDir() + "listing/";
    for (const char* name : {"b.xml", "B.xml", "a.png", "_z", ".hidden", "ä.txt", "10.txt", "9.txt"}) WriteFile(dir + name, "x");
    std::filesystem::create_directories(dir + "folder");
    std::filesystem::create_directories(dir + ".git");
    WriteFile(restest::ResourcesDir() + "outside.txt", "secret");
    // Links are judged by where they lead. link_in stays inside the listed folder and is shown as
    // a file; link_out leads to a file in Resources but outside this folder, and link_root to a
    // folder outside, so neither is listed.
    std::filesystem::create_symlink(dir + "b.xml", dir + "link_in");
    std::filesystem::create_symlink(restest::ResourcesDir() + "outside.txt", dir + "link_out");
    std::filesystem::create_symlink("/", dir + "link_root");

    std::vector<std::string> files, folders;
    ListDirectory(dir, 0, "*", files);
    ListDirectory(dir, 1, "*", folders);
    // The order is by byte value: digits, capitals, underscore, small letters, then the first
    // UTF-8 byte of ä. Hence 10.txt comes before 9.txt. Names starting with a dot are left out,
    // for folders too.
    EXPECT_EQ(files, (std::vector<std::string>{"10.txt", "9.txt", "B.xml", "_z", "a.png", "b.xml", "link_in", "ä.txt"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"folder"}));
    EXPECT_EQ(ListFiles(dir), files);
    std::vector<std::string> xml;
    // The filter is the extension without its dot.
    ListDirectory(dir, 0, "xml", xml);
    EXPECT_EQ(xml, (std::vector<std::string>{"B.xml", "b.xml"}));
    std::vector<std::string> none;
    ListDirectory(dir + "missing", 0, "*", none);
    EXPECT_TRUE(none.empty());
}

// The kind is told by the first four bytes, not by the name. A file that is too short or starts
// otherwise answers 0, and one that cannot be read answers -1, so callers must not treat the
// answer as a plain yes or no.
TEST(Paths, SniffArchive) {
    const std::string dir = restest::ResourcesDir();
    WriteFile(dir + "zip_like", std::string("PK\x03\x04", 4));
    WriteFile(dir + "pk_only", "PK");
    WriteFile(dir + "pk_other", std::string("PK\x05\x06", 4));
    EXPECT_EQ(SniffArchive(dir + "zip_like"), kZipArchiveKind);
    EXPECT_EQ(SniffArchive(dir + "pk_only"), 0);
    EXPECT_EQ(SniffArchive(dir + "pk_other"), 0);
    EXPECT_EQ(SniffArchive(dir + "missing"), -1);
}

// The text of the name is checked and links are followed. A name need not exist, so data/missing
// passes. A dot or dot-dot piece is refused even where it would stay inside, as in data/en/.., and
// a link counts by its target: alias passes, escape does not.
TEST(Paths, DataNamesMustStayInsideResources) {
    const std::string dir = restest::ResourcesDir();
    std::filesystem::create_directories(dir + "data/en");
    std::filesystem::create_symlink("/tmp", dir + "escape");
    std::filesystem::create_symlink(dir + "data", dir + "alias");
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"data", true},          {"data/en", true},        {"data/missing", true}, {"alias/en", true},
        {"", false},             {"/etc", false},          {"\\etc", false},       {"C:/x", false},
        {"..", false},           {"../x", false},          {"data/../../x", false}, {"data/./en", false},
        {"data\\..\\..\\x", false}, {"escape", false},     {"escape/x", false},    {"data/en/..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeResourceName(c.name), c.safe) << c.name;
}

}  // namespace
