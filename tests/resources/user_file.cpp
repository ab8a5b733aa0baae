// Whatever lies under the name of a user file (a FIFO, a folder, a socket,
// a device, a link) is refused without blocking, and the game's own files
// are never made, written or removed through a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources/FolderLock.h"
#include "engine/resources/SafeFile.h"
#include "engine/resources/UserFile.h"
#include "tests/app/immutable_folder.h"

namespace fs = std::filesystem;

namespace {

using Outcome = KCUserFile::Outcome;
using Links = KCUserFile::Links;

std::string Fresh(const std::string& name) {
    const std::string folder = fs::current_path().string() + "/" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A socket bound at path, kept until the test ends. A socket's name holds
// at most 107 bytes, which the absolute path of a folder below a deep clone
// passes: it is bound by its name relative to the working folder.
struct BoundSocket {
    int fd = -1;
    explicit BoundSocket(const std::string& path) {
        const std::string name = fs::path(path).lexically_relative(fs::current_path()).string();
        sockaddr_un at {};
        at.sun_family = AF_UNIX;
        if (name.empty() || name.size() >= sizeof at.sun_path) return;
        name.copy(at.sun_path, name.size());
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~BoundSocket() {
        if (fd >= 0) ::close(fd);
    }
};

// A FIFO with no writer would hold a blocking open for ever: each read
// here returns, with what the name is.
TEST(UserFile, NothingButARegularFileIsReadAndNothingBlocks) {
    const std::string folder = Fresh("odd");
    Put(folder + "/file", "bytes");
    Put(folder + "/outside", "outside");
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
    fs::create_directories(folder + "/folder");
    fs::create_symlink(folder + "/outside", folder + "/link");
    fs::create_symlink(folder + "/fifo", folder + "/link_to_fifo");
    fs::create_symlink(folder + "/gone", folder + "/dangling");
    fs::create_symlink("/dev/null", folder + "/device");
    const BoundSocket socket(folder + "/socket");
    ASSERT_GE(socket.fd, 0);
    Put(folder + "/big", std::string(4097, 'x'));

    struct Case {
        const char* name;
        Links links;
        Outcome outcome;
        const char* said;  // Describe's words
    };
    const Case cases[] = {
        {"file", Links::kRefuse, Outcome::kOpened, ""},
        {"missing", Links::kFollow, Outcome::kMissing, ""},
        {"fifo", Links::kFollow, Outcome::kNotAFile, "is a FIFO, not a file"},
        {"fifo", Links::kRefuse, Outcome::kNotAFile, "is a FIFO, not a file"},
        {"link_to_fifo", Links::kFollow, Outcome::kNotAFile, "is a FIFO, not a file"},
        {"folder", Links::kFollow, Outcome::kNotAFile, "is a folder, not a file"},
        {"socket", Links::kFollow, Outcome::kNotAFile, "is a socket, not a file"},
        {"device", Links::kFollow, Outcome::kNotAFile, "is a character device, not a file"},
        {"link", Links::kFollow, Outcome::kOpened, ""},
        {"link", Links::kRefuse, Outcome::kLink, "is a link"},
        {"dangling", Links::kRefuse, Outcome::kLink, "is a link"},
        {"dangling", Links::kFollow, Outcome::kMissing, ""},
        {"big", Links::kFollow, Outcome::kTooLarge, "is larger than any such file the game writes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.links == Links::kRefuse ? ", links refused" : ", links followed"));
        std::string bytes = "stale";
        const KCUserFile::Opened got = KCUserFile::ReadWhole(folder + "/" + c.name, bytes, c.links, 4096);
        EXPECT_EQ(got.outcome, c.outcome);
        EXPECT_EQ(KCUserFile::Describe(got), c.said);
        EXPECT_EQ(got.fd, -1);
        EXPECT_EQ(bytes, got.outcome == Outcome::kOpened ? std::string(c.name[0] == 'f' ? "bytes" : "outside") : "");
    }
    // The safe writer's reader says what lies there and never waits either.
    std::string bytes;
    EXPECT_FALSE(KCSafeFile::ReadAll(folder + "/fifo", bytes));
    testing::internal::CaptureStderr();
    const KCSafeFile::ReadResult read = KCSafeFile::Read(folder + "/link_to_fifo");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(read.mainUnreadable);
    EXPECT_NE(said.find("files: \"" + folder + "/link_to_fifo\": is a FIFO, not a file\n"), std::string::npos) << said;
}

// A file opened to be locked is opened for writing (as a lock on NFS needs)
// but never made, truncated or changed, and nothing but a regular file of
// the folder's own is opened, without waiting on a FIFO. A file that cannot
// be written is opened for reading.
TEST(UserFile, AFileToLockIsOpenedForWritingAndLeftAsItIs) {
    const std::string folder = Fresh("to_lock");
    Put(folder + "/file", "bytes");
    Put(folder + "/kept", "kept");
    Put(folder + "/outside", "outside");
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
    fs::create_directories(folder + "/folder");
    fs::create_symlink(folder + "/outside", folder + "/link");
    fs::create_symlink(folder + "/made", folder + "/dangling");
    const ImmutableFolder immutable(folder + "/kept");
    struct Case {
        const char* name;
        Outcome outcome;
        int access;  // how an opened file is open
    };
    const Case cases[] = {
        {"file", Outcome::kOpened, O_WRONLY},   {"missing", Outcome::kMissing, -1},
        {"fifo", Outcome::kNotAFile, -1},       {"folder", Outcome::kNotAFile, -1},
        {"link", Outcome::kLink, -1},           {"dangling", Outcome::kLink, -1},
        {"kept", Outcome::kOpened, O_RDONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        if (std::string(c.name) == "kept" && !immutable.taken) continue;  // no chattr here
        struct stat before {};
        ::lstat(path.c_str(), &before);
        const KCUserFile::Opened got = KCUserFile::OpenToLock(path, Links::kRefuse);
        EXPECT_EQ(got.outcome, c.outcome);
        if (got.fd >= 0) {
            EXPECT_EQ(::fcntl(got.fd, F_GETFL) & O_ACCMODE, c.access);
            ::close(got.fd);
        }
        struct stat after {};
        if (c.outcome == Outcome::kMissing) {
            EXPECT_NE(::lstat(path.c_str(), &after), 0);
            continue;
        }
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    }
    EXPECT_EQ(Slurp(folder + "/file"), "bytes");
    EXPECT_EQ(Slurp(folder + "/outside"), "outside");
    EXPECT_FALSE(fs::exists(folder + "/made"));
}

// The lock file and the notices' file are the game's own: a link, a FIFO or
// a folder under the lock's name stops nothing and is left as it is, and
// nothing is made, written or removed where a link leads.
TEST(UserFile, TheGamesOwnFilesAreNeverReachedThroughALink) {
    const std::string outside = Fresh("outside");
    Put(outside + "/mine", "the player's");
    struct Case {
        const char* what;
        const char* said;
    };
    const Case cases[] = {
        {"dangling link", "is a link, left as it is, so the folder is not kept from other games"},
        {"link", "is a link, left as it is, so the folder is not kept from other games"},
        {"fifo", "is a FIFO, not a file, so the folder is not kept from other games"},
        {"folder", "is a folder, not a file, so the folder is not kept from other games"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Fresh("lock_" + std::string(c.what).substr(0, 4)) + "/";
        const std::string lock = KCFolderLock::FilePath(folder);
        const std::string what = c.what;
        if (what == "dangling link") fs::create_symlink(outside + "/made", lock);
        if (what == "link") fs::create_symlink(outside + "/mine", lock);
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
        }
        if (what == "folder") fs::create_directories(lock);
        testing::internal::CaptureStderr();
        KCFolderLock hold;
        EXPECT_EQ(hold.Take(folder), KCFolderLock::Outcome::kUnavailable);
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line, "files: \"" + lock + "\": " + c.said + "\n");
        EXPECT_EQ(fs::symlink_status(lock).type(),
                  what == "fifo" ? fs::file_type::fifo
                                 : what == "folder" ? fs::file_type::directory : fs::file_type::symlink);
    }
    EXPECT_FALSE(fs::exists(outside + "/made"));
    EXPECT_EQ(Slurp(outside + "/mine"), "the player's");

    // Written with links refused, a link stays and its target is not
    // touched; removing removes only a file of the folder's own.
    const std::string folder = Fresh("own");
    fs::create_symlink(outside + "/mine", folder + "/notices.xml");
    std::string error;
    EXPECT_FALSE(KCSafeFile::Write(folder + "/notices.xml", std::string("<notices/>"), &error, nullptr,
                                   {Links::kRefuse, false}));
    EXPECT_NE(error.find("is a link, left as it is"), std::string::npos) << error;
    EXPECT_FALSE(KCUserFile::RemoveIfFile(folder + "/notices.xml"));
    EXPECT_TRUE(fs::is_symlink(folder + "/notices.xml"));
    EXPECT_EQ(Slurp(outside + "/mine"), "the player's");
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "notices.xml");
    Put(folder + "/plain", "x");
    EXPECT_TRUE(KCUserFile::RemoveIfFile(folder + "/plain"));
    EXPECT_TRUE(KCUserFile::RemoveIfFile(folder + "/plain"));  // gone is what was asked
}

}  // namespace
