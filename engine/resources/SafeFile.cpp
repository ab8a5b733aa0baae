#include "engine/resources/SafeFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/TextUtils.h"

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

struct Failure {
    std::string* text;
    int* code;
};

bool Fail(const Failure& out, const std::string& path, const std::string& what, int err) {
    KCUserFile::Report(path, "not saved, " + what, err);
    std::string text = "cannot save \"" + path + "\": " + what;
    if (err != 0) text += std::string(": ") + std::strerror(err);
    if (out.text) *out.text = text;
    if (out.code) *out.code = err;
    return false;
}

void Warn(const std::string& path, const std::string& what, int err) { KCUserFile::Report(path, what, err); }

// Makes the folder's entries (a rename, a new name) reach the disk; when it
// cannot, says so in one line if tell.
void FlushFolder(const std::string& folder, bool tell) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        const int err = errno;
        if (tell) Warn(folder, "the folder cannot be opened to flush it", err);
        return;
    }
    if (::fsync(dir) != 0 && tell) {
        const int err = errno;
        Warn(folder, "the folder does not reach the disk", err);
    }
    ::close(dir);
}

// ---- the writer's own names ----

constexpr std::size_t kRandomDigits = 16;
constexpr const char* kTemporaryEnd = ".tmp";

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for a new file beside path that no earlier save chose:
// path + "." + 16 random hexadecimal digits + ".tmp".
std::string RandomTemporaryPath(const std::string& path) {
    static thread_local std::mt19937_64 draw {std::random_device {}()};
    static const char kHex[] = "0123456789abcdef";
    std::uint64_t bits = draw();
    std::string out = path + ".";
    for (std::size_t i = 0; i < kRandomDigits; ++i, bits >>= 4) out += kHex[bits & 15];
    return out + kTemporaryEnd;
}

// Makes a new file beside path under a random temporary name with make,
// which answers 0 or the system's error number; a name some file has
// already (EEXIST) is passed over for another. Answers the name made,
// empty with errno set when none could be.
template <class Make>
std::string MakeUnderNewName(const std::string& path, Make make) {
    int err = EEXIST;
    for (int attempt = 0; attempt < 32 && err == EEXIST; ++attempt) {
        const std::string name = RandomTemporaryPath(path);
        err = make(name);
        if (err == 0) return name;
    }
    errno = err;
    return {};
}

// Removes a leftover under one of the writer's own names unless a running
// save holds it: every save holds a lock on its temporary files from the
// moment it makes them until they have taken their places, so one that is
// locked without waiting belongs to no save any more (its save was killed,
// or it has just been renamed away). Only a regular file is removed, never
// a link, and only the file that was locked; one that cannot be opened
// stays. It is opened for writing, as a lock on NFS needs, but never made,
// truncated or waited on (a FIFO under the name is not opened at all).
void RemoveIfNoSaveHolds(const std::string& leftover) {
    const KCUserFile::Opened opened = KCUserFile::OpenToLock(leftover, KCUserFile::Links::kRefuse);
    if (opened.outcome != KCUserFile::Outcome::kOpened) return;
    struct stat held {}, named {};
    if (::flock(opened.fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(opened.fd, &held) == 0 &&
        ::lstat(leftover.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(leftover.c_str());
    ::close(opened.fd);
}

// Removes what killed saves left beside each of paths (all in one folder):
// regular files whose names are the writer's own temporary names for
// them and that no running save holds, and nothing else.
void RemoveLeftoversIn(const std::string& folder, const std::vector<std::string>& paths) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        for (const std::string& path : paths)
            if (KCSafeFile::IsTemporaryName(name, NameOf(path))) found.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& leftover : found) RemoveIfNoSaveHolds(leftover);
}

// A descriptor closed when it goes, and with it the lock it holds.
struct HeldFile {
    int fd;
    explicit HeldFile(int held) : fd(held) {}
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { Reset(-1); }
    void Reset(int held) {
        if (fd >= 0) ::close(fd);
        fd = held;
    }
};

// What a save finds where it lands and leaves as it is: anything but a
// regular file or nothing (a link there is one to the game's own file).
bool IsNotToBeReplaced(const KCUserFile::Opened& found) {
    return found.outcome == KCUserFile::Outcome::kLink || found.outcome == KCUserFile::Outcome::kNotAFile;
}

// Writes every byte, retrying short writes and interruptions.
bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// One spelling for every name of a file: its folder's real path and its
// own name (the name itself may be a link, which is not followed). False,
// with errno, when the folder cannot be reached.
bool InRealFolder(const std::string& path, std::string& spelt) {
    char* real = ::realpath(FolderOf(path).c_str(), nullptr);
    if (!real) return false;
    const std::string folder = real;
    std::free(real);
    spelt = (folder == "/" ? "" : folder) + "/" + NameOf(path);
    return true;
}

std::string NameInRealFolder(const std::string& path) {
    std::string spelt;
    return InRealFolder(path, spelt) ? spelt : path;
}

// The longest chain of links the system follows.
constexpr int kMostHops = 40;

// The name the link at leads to, relative to its folder when it is
// written so; false when at is no link (any more).
bool NextInChain(std::string& at) {
    char to[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), to, sizeof to);
    if (n <= 0 || std::size_t(n) >= sizeof to) return false;
    const std::string next(to, std::size_t(n));
    at = next[0] == '/' ? next : FolderOf(at) + "/" + next;
    return true;
}

// Where a save of path lands: path itself, or, where links are followed,
// the end of its chain of links spelt in its folder's real path, whether
// a file is there yet or not (a link that leads nowhere is written
// through). Empty target, with the words and the system's error for the
// line, where no file can be made (a circle of links, a folder that
// cannot be reached).
struct Landing {
    std::string target;
    std::string why;
    int err = 0;
};
Landing LandingOf(const std::string& path, KCUserFile::Links links) {
    if (links == KCUserFile::Links::kRefuse || !IsLink(path)) return {path, {}, 0};
    std::string at = path;
    for (int hop = 0; hop < kMostHops && IsLink(at); ++hop)
        if (!NextInChain(at)) break;
    if (IsLink(at)) return {{}, "its links go round in a circle", ELOOP};
    Landing landing;
    if (!InRealFolder(at, landing.target)) {
        const int err = errno;
        return {{}, "is a link to \"" + EscapedForLine(at) + "\", where no file can be made", err};
    }
    return landing;
}

// Every name a save of path goes through to reach the file it replaces:
// path, each link of the chain after it, and the file (as NameInRealFolder
// spells them). A save must not put a file of its own in any of these
// places, or the link would be cut or the file just saved replaced.
std::vector<std::string> NamesOnTheWay(const std::string& path, const std::string& target) {
    std::vector<std::string> names;
    std::string at = path;
    // A chain longer than the system follows ended in no target.
    for (int hop = 0; hop < kMostHops && IsLink(at); ++hop) {
        names.push_back(NameInRealFolder(at));
        if (!NextInChain(at)) break;
    }
    names.push_back(NameInRealFolder(target));
    return names;
}

bool IsOneOf(const std::vector<std::string>& names, const std::string& path) {
    return std::find(names.begin(), names.end(), NameInRealFolder(path)) != names.end();
}

// A new copy of a file keeps who may read and write it: the owner and the
// group as far as the system lets us, then the mode, which a change of
// owner may clear.
void KeepOwnerAndMode(int fd, const std::string& name, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        // Only root gives a file away; a group of our own may still be
        // kept. Either way the save goes on.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
            errno = 0;
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        const int err = errno;
        Warn(name, "the old file's permissions cannot be kept", err);
    }
}

// Creates name afresh (never through a link) for writing, with the owner
// and mode of the file old describes, or those of a new file, and holds a
// lock on it at once, so that no other save's sweep takes it for a
// leftover (see RemoveIfNoSaveHolds). A sweep that opens it in the moment
// between the two steps can still remove it: that save then fails when it
// renames, and the old file stays. The lock goes with the last descriptor.
int CreateFresh(const std::string& name, const struct stat* old) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A sweep holds it in that moment and is removing it: another name.
        ::close(fd);
        fd = -1;
        errno = EEXIST;
    }
    // Before any byte is written, so that what the old mode kept from
    // others is never readable in the new file.
    if (fd >= 0 && old) KeepOwnerAndMode(fd, name, *old);
    return fd;
}

// Holds a lock on the regular file path (never through a link), which its
// hard links under the writer's own names share, so that no other save's
// sweep takes them for leftovers; none when another save holds it already.
void HoldLockOn(const std::string& path, HeldFile& held) {
    held.Reset(KCUserFile::OpenToLock(path, KCUserFile::Links::kRefuse).fd);
    if (held.fd >= 0 && ::flock(held.fd, LOCK_EX | LOCK_NB) != 0) held.Reset(-1);
}

// Gives the regular file at path (whose status is old) the new name name,
// made afresh: a hard link, which costs no copy and keeps the owner and
// mode; where the file system has none, a copy given them that has
// reached the disk (held then holds its descriptor, and with it the lock
// on it). 0, or the system's error number (EEXIST: the name is taken).
int SecondName(const std::string& path, const struct stat& old, const std::string& name, HeldFile& held) {
    if (::link(path.c_str(), name.c_str()) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    std::string content;
    const KCUserFile::Opened read = KCUserFile::ReadWhole(path, content, KCUserFile::Links::kFollow);
    if (read.outcome != KCUserFile::Outcome::kOpened) return read.err != 0 ? read.err : EIO;
    const int fd = CreateFresh(name, &old);
    if (fd < 0) return errno;
    if (!WriteFully(fd, content.data(), content.size()) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(name.c_str());
        return err;
    }
    held.Reset(fd);
    return 0;
}

// The previous content of path (the file itself, never a link to it), made
// ready as its backup before the new file takes path's place and put in
// place only once it has, so that a save that fails leaves the backup as it
// was. Its name obeys the rule of the file's own: a link there is followed
// (or refused) as links at the file's name are, and only a regular file or
// nothing where it lands is replaced, through PutInPlace; anything else
// stays, with one line, and no backup is kept, nor where the backup would
// land on a name the save of the file goes through (onTheWay). It waits
// under a staging name of its own beside where it lands (SecondName: a hard
// link of the old file, or a copy), so a save killed at any step leaves a
// good file under the file's name and the old or the new backup under the
// backup's. The staging file is held by a lock until it is in place, as the
// new file is (a hard link through the old file's lock, unless another save
// holds that one too; its sweep then leaves the staging file). A staged
// backup that is not put in place is removed when it goes.
class StagedBackup {
public:
    StagedBackup() = default;
    StagedBackup(const StagedBackup&) = delete;
    StagedBackup& operator=(const StagedBackup&) = delete;
    ~StagedBackup() {
        if (!m_staging.empty()) ::unlink(m_staging.c_str());
    }

    // Makes the staging file of path (whose status is old) for backup.
    void Stage(const std::string& path, const struct stat& old, const std::string& backup, KCUserFile::Links links,
               const std::vector<std::string>& onTheWay) {
        const Landing landing = LandingOf(backup, links);
        if (landing.target.empty()) {
            Warn(backup, landing.why + "; no backup kept", landing.err);
            return;
        }
        if (IsOneOf(onTheWay, landing.target)) {
            Warn(backup, "leads to the file itself; no backup kept", 0);
            return;
        }
        const KCUserFile::Opened found = KCUserFile::Look(landing.target, KCUserFile::Links::kRefuse);
        if (IsNotToBeReplaced(found)) {
            Warn(landing.target, KCUserFile::Describe(found) + ", left as it is; no backup kept", 0);
            return;
        }
        HoldLockOn(path, m_held);
        m_staging = MakeUnderNewName(
            landing.target, [&](const std::string& name) { return SecondName(path, old, name, m_held); });
        if (m_staging.empty()) {
            const int err = errno;
            Warn(landing.target, "no backup made", err);
            return;
        }
        m_target = landing.target;
    }

    // Once the new file is in place: the staged backup takes the backup's
    // name. Answers where it landed, empty when no backup was kept.
    std::string PutInPlace() {
        if (m_staging.empty()) return {};
        const std::string staging = m_staging;
        m_staging.clear();  // PutInPlace removes it unless it is in place
        KCUserFile::Opened there;
        int err = 0;
        const KCSafeFile::Placed placed = KCSafeFile::PutInPlace(staging, m_target, there, err);
        m_held.Reset(-1);
        switch (placed) {
            case KCSafeFile::Placed::kDone: return m_target;
            case KCSafeFile::Placed::kRefused:
                Warn(m_target, KCUserFile::Describe(there) + ", left as it is; no backup kept", 0);
                return {};
            case KCSafeFile::Placed::kFailed: break;
        }
        Warn(m_target, "no backup made", err);
        return {};
    }

private:
    std::string m_target;   // where the backup lands
    std::string m_staging;  // the staging file, while it waits
    HeldFile m_held {-1};
};

std::string Timestamp(std::time_t when) {
    std::tm parts {};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// The names a file (whose status is st) is set aside under, the first to
// try first: path + ".unreadable-" + its last change, then "-2", "-3"...
constexpr int kMostSetAsideNames = 999;
std::string SetAsideName(const std::string& path, const struct stat& st, int n) {
    const std::string base = path + ".unreadable-" + Timestamp(st.st_mtime);
    return n == 1 ? base : base + "-" + std::to_string(n);
}

// Moves from to to unless to exists. renameat2 refuses atomically; file
// systems without it get link + unlink, which refuses an existing name too.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

bool KCSafeFile::Write(const std::string& path, const void* data, std::size_t size, std::string* errorText,
                       int* errorCode, const KSWriteOptions& options) {
    const Failure error {errorText, errorCode};
    if (errorCode) *errorCode = 0;
    if (path.empty()) return Fail(error, path, "no file name", 0);
    if (!data && size > 0) return Fail(error, path, "no data", 0);
    // A link is the user's choice of where the file lives: the file it
    // leads to is replaced, or made there when it is gone, and the link kept.
    const Landing landing = LandingOf(path, options.links);
    if (landing.target.empty()) return Fail(error, path, landing.why, landing.err);
    const std::string& target = landing.target;
    // Only a regular file, or nothing, is replaced: whatever else lies where
    // the save lands (a FIFO, a folder, a link to the game's own file) is
    // the user's and stays as it is. Looked at again as the new file takes
    // its place (PutInPlace).
    const KCUserFile::Opened found = KCUserFile::Look(target, KCUserFile::Links::kRefuse);
    if (IsNotToBeReplaced(found)) return Fail(error, target, KCUserFile::Describe(found) + ", left as it is", 0);
    const std::vector<std::string> onTheWay = NamesOnTheWay(path, target);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // Made afresh under a name no file has, never through a link.
    int fd = -1;
    const std::string temporary = MakeUnderNewName(target, [&](const std::string& name) {
        fd = CreateFresh(name, replacing ? &old : nullptr);
        return fd >= 0 ? 0 : errno;
    });
    if (fd < 0) {
        const int err = errno;
        return Fail(error, path, "the temporary file cannot be created", err);
    }
    if (!WriteFully(fd, static_cast<const char*>(data), size)) {
        const int err = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Fail(error, path, "the temporary file cannot be written", err);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Fail(error, path, "the temporary file does not reach the disk", err);
    }
    // A second descriptor keeps the temporary's lock until it has taken
    // the file's place; the first is closed here to hear its error.
    const HeldFile held(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return Fail(error, path, "the temporary file cannot be closed", err);
    }

    // The backup waits beside its name until the new file is in place, so
    // that a save that fails leaves both names as they were. A link to its
    // own backup (a backup put back by a link) is saved without one: the
    // backup's name is the file being replaced, or a link on the way to it.
    const std::string backup = BackupPath(path);
    StagedBackup staged;
    if (options.backup && replacing && !IsOneOf(onTheWay, backup))
        staged.Stage(target, old, backup, options.links, onTheWay);

    KCUserFile::Opened there;
    int err = 0;
    const Placed placed = PutInPlace(temporary, target, there, err);
    if (placed == Placed::kRefused) return Fail(error, target, KCUserFile::Describe(there) + ", left as it is", 0);
    if (placed == Placed::kFailed) return Fail(error, path, "the new file cannot replace the old one", err);
    const std::string backupAt = staged.PutInPlace();

    // The renames reach the disk only with the folder's entries.
    const std::string folder = FolderOf(target);
    FlushFolder(folder, true);

    // What saves killed half way left under this file's own temporary
    // names goes now; nothing of another name is touched.
    std::vector<std::string> leftBeside {target};
    if (!backupAt.empty() && FolderOf(backupAt) == folder)
        leftBeside.push_back(backupAt);
    else if (!backupAt.empty())
        RemoveLeftoversIn(FolderOf(backupAt), {backupAt});
    RemoveLeftoversIn(folder, leftBeside);
    return true;
}

KCSafeFile::Placed KCSafeFile::PutInPlace(const std::string& temporary, const std::string& target,
                                          KCUserFile::Opened& found, int& err) {
    const char* const from = temporary.c_str();
    const char* const to = target.c_str();
    const auto unsupported = [](int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; };
    // A name that comes and goes under the save between the tries is
    // tried a few times, then looked at as the plain rename does.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
            found = KCUserFile::Look(temporary, KCUserFile::Links::kRefuse);
            if (found.outcome == KCUserFile::Outcome::kOpened) {
                ::unlink(from);
                return Placed::kDone;
            }
            if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
                ::unlink(from);  // the new file, back under its own name
            } else {
                // Cannot be: the same two names were just swapped. What
                // came out stays under the temporary's name, untouched.
                const int swapErr = errno;
                KCUserFile::Report(target, KCUserFile::Describe(found) + "; it was moved to \"" +
                                               EscapedForLine(temporary) + "\" and cannot be put back", swapErr);
            }
            return Placed::kRefused;
        }
        int failed = errno;
        if (failed == ENOENT) {
            // Nothing there: a new name, never over what comes in between.
            if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return Placed::kDone;
            failed = errno;
            if (failed == EEXIST) continue;
        }
        if (!unsupported(failed)) {
            err = failed;
            ::unlink(from);
            return Placed::kFailed;
        }
        break;
    }
    found = KCUserFile::Look(target, KCUserFile::Links::kRefuse);
    if (IsNotToBeReplaced(found)) {
        ::unlink(from);
        return Placed::kRefused;
    }
    if (::rename(from, to) == 0) return Placed::kDone;
    err = errno;
    ::unlink(from);
    return Placed::kFailed;
}

bool KCSafeFile::IsTemporaryName(const std::string& name, const std::string& file) {
    const std::size_t end = std::char_traits<char>::length(kTemporaryEnd);
    if (name.size() != file.size() + 1 + kRandomDigits + end) return false;
    if (name.compare(0, file.size(), file) != 0 || name[file.size()] != '.') return false;
    for (std::size_t i = file.size() + 1; i < file.size() + 1 + kRandomDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return name.compare(name.size() - end, end, kTemporaryEnd) == 0;
}

void KCSafeFile::RemoveLeftovers(const std::string& path) { RemoveLeftoversIn(FolderOf(path), {path}); }

bool KCSafeFile::ReadAll(const std::string& path, std::string& out) {
    return KCUserFile::ReadWhole(path, out, KCUserFile::Links::kFollow).outcome == KCUserFile::Outcome::kOpened;
}

namespace {

// What lies under name now, as a read leaves it (nothing when nothing does).
KCSafeFile::ReadResult::Left LeftUnder(const std::string& name) {
    KCSafeFile::ReadResult::Left left;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return left;
    left.there = true;
    left.device = st.st_dev;
    left.number = st.st_ino;
    return left;
}

}  // namespace

KCSafeFile::ReadResult KCSafeFile::Read(const std::string& path, const std::function<bool(const std::string&)>& check,
                                        const BeforeSetAside& before) {
    ReadResult result;
    const auto usable = [&](const std::string& name, std::string& bytes) {
        const KCUserFile::Opened got = KCUserFile::ReadWhole(name, bytes, KCUserFile::Links::kFollow);
        if (got.outcome == KCUserFile::Outcome::kOpened) return !check || check(bytes);
        // A FIFO or a folder under the name is said as what it is.
        if (got.outcome != KCUserFile::Outcome::kMissing) KCUserFile::Report(name, KCUserFile::Describe(got), got.err);
        return false;
    };
    // Sets name aside with the read's notice first; true when its notice
    // held it back.
    const auto setAside = [&](const std::string& name, std::string& setAsidePath) {
        bool heldBack = false;
        setAsidePath = SetAside(name, [&](const std::string& planned) {
            setAsidePath = planned;
            heldBack = before && !before(result);
            return !heldBack;
        });
        return heldBack;
    };
    // Whatever did not read and stayed, or came under the file's name
    // while the backup was read, is left for the next start.
    const auto done = [&] {
        if (result.source != Source::kMain && !result.mainLeft.there) result.mainLeft = LeftUnder(path);
        return result;
    };
    if (Exists(path)) {
        if (usable(path, result.data)) {
            result.source = Source::kMain;
            return result;
        }
        result.mainUnreadable = true;
        result.backupPending = true;
        result.mainHeldBack = setAside(path, result.setAsidePath);
        result.backupPending = false;
        if (result.setAsidePath.empty()) result.mainLeft = LeftUnder(path);
    }
    const std::string backup = BackupPath(path);
    if (Exists(backup)) {
        if (usable(backup, result.data)) {
            result.source = Source::kBackup;
            Warn(backup, "used in place of \"" + EscapedForLine(path) + "\"", 0);
            return done();
        }
        // Kept out of the way too: the next save would replace it.
        result.backupUnreadable = true;
        result.backupHeldBack = setAside(backup, result.backupSetAsidePath);
        if (result.backupSetAsidePath.empty()) result.backupLeft = LeftUnder(backup);
    }
    result.data.clear();
    return done();
}

bool KCSafeFile::MaySaveAfter(const std::string& path, const ReadResult& read) {
    const auto still = [](const std::string& name, const ReadResult::Left& left) {
        const ReadResult::Left now = LeftUnder(name);
        return left.there && now.there && now.device == left.device && now.number == left.number;
    };
    if (still(path, read.mainLeft)) {
        KCUserFile::Report(path, "not saved, what lies there was not read and is left as it is");
        return false;
    }
    const std::string backup = BackupPath(path);
    if (still(backup, read.backupLeft)) {
        KCUserFile::Report(path, "not saved, its backup \"" + EscapedForLine(backup) +
                                     "\" was not read and is left as it is");
        return false;
    }
    return true;
}

bool KCSafeFile::Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string KCSafeFile::SetAside(const std::string& path, const std::function<bool(const std::string& name)>& beforeMove) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    int err = 0;
    for (int n = 1; n <= kMostSetAsideNames; ++n) {
        const std::string candidate = SetAsideName(path, st, n);
        if (Exists(candidate)) continue;
        if (beforeMove && !beforeMove(candidate)) {
            Warn(path, "does not read and is left where it is", 0);
            return {};
        }
        if (MoveWithoutReplacing(path, candidate)) {
            Warn(path, "does not read; kept as \"" + EscapedForLine(candidate) + "\"", 0);
            return candidate;
        }
        err = errno;
        if (err != EEXIST) break;
    }
    Warn(path, "does not read and cannot be set aside", err);
    return {};
}

std::string KCSafeFile::SetAsideReplacing(const std::string& path,
                                          const std::function<std::string(const std::string& name)>& replacement,
                                          std::string* errorText, int* errorCode) {
    if (errorCode) *errorCode = 0;
    const auto refuse = [&](const std::string& what, int err) {
        KCUserFile::Report(path, "does not read and " + what, err);
        std::string text = "\"" + path + "\" does not read and " + what;
        if (err != 0) text += std::string(": ") + std::strerror(err);
        if (errorText) *errorText = text;
        if (errorCode) *errorCode = err;
        return std::string();
    };
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int err = errno;
        return refuse("cannot be set aside", err);
    }
    if (!S_ISREG(st.st_mode)) return refuse("is not a file, left as it is", 0);
    // A name an earlier try gave the file: the file itself (a hard link),
    // or a copy of it, which holds its very bytes.
    std::string bytes;
    bool haveBytes = false;
    const auto isTheFile = [&](const std::string& name, const struct stat& there) {
        if (there.st_dev == st.st_dev && there.st_ino == st.st_ino) return true;
        if (!S_ISREG(there.st_mode) || there.st_size != st.st_size) return false;
        if (!haveBytes)
            haveBytes = KCUserFile::ReadWhole(path, bytes, KCUserFile::Links::kRefuse).outcome ==
                        KCUserFile::Outcome::kOpened;
        std::string theirs;
        return haveBytes &&
               KCUserFile::ReadWhole(name, theirs, KCUserFile::Links::kRefuse).outcome == KCUserFile::Outcome::kOpened &&
               theirs == bytes;
    };
    std::string kept, staging;
    bool made = false;
    int err = EEXIST;
    HeldFile held(-1);
    for (int n = 1; n <= kMostSetAsideNames; ++n) {
        const std::string candidate = SetAsideName(path, st, n);
        struct stat there {};
        if (::lstat(candidate.c_str(), &there) == 0) {
            if (!isTheFile(candidate, there)) continue;
            kept = candidate;  // the second name a killed try left
            break;
        }
        // Made whole under one of the writer's own names first, so that no
        // kill leaves part of a copy under the set-aside name.
        if (staging.empty()) {
            HoldLockOn(path, held);
            staging = MakeUnderNewName(path, [&](const std::string& name) { return SecondName(path, st, name, held); });
            if (staging.empty()) {
                err = errno;
                break;
            }
        }
        if (MoveWithoutReplacing(staging, candidate)) {
            staging.clear();
            kept = candidate;
            made = true;
            break;
        }
        err = errno;
        if (err != EEXIST) break;
    }
    if (!staging.empty()) ::unlink(staging.c_str());
    if (kept.empty()) return refuse("cannot be set aside", err);
    // The second name reaches the disk before the first name is given up.
    FlushFolder(FolderOf(path), false);
    held.Reset(-1);
    const KSWriteOptions own {KCUserFile::Links::kRefuse, false};
    if (!Write(path, replacement(kept), errorText, errorCode, own)) {
        // The file is untouched under its name: the second name goes.
        if (made) ::unlink(kept.c_str());
        return {};
    }
    Warn(path, "does not read; kept as \"" + EscapedForLine(kept) + "\"", 0);
    return kept;
}
