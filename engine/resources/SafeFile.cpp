#include "engine/resources/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool Fail(const Failure& out, const std::string& path, const char* what, int err) {
    std::string text = "cannot save \"" + path + "\": " + what;
    if (err != 0) text += std::string(": ") + std::strerror(err);
    std::fprintf(stderr, "files: %s\n", text.c_str());
    std::fflush(stderr);
    if (out.text) *out.text = text;
    if (out.code) *out.code = err;
    return false;
}

void Warn(const std::string& path, const char* what, int err) {
    std::fprintf(stderr, "files: \"%s\": %s: %s\n", path.c_str(), what, std::strerror(err));
    std::fflush(stderr);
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

// The file a save of path replaces: path itself, or the file a link leads
// to (through every link of the chain). Empty for a link that leads nowhere.
std::string SaveTarget(const std::string& path) {
    if (!IsLink(path)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string target = real;
    std::free(real);
    return target;
}

// One spelling for every name of a file: its folder's real path and its
// own name (the name itself may be a link, which is not followed).
std::string NameInRealFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string own = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(FolderOf(path).c_str(), nullptr);
    if (!real) return path;
    std::string folder = real;
    std::free(real);
    return (folder == "/" ? "" : folder) + "/" + own;
}

// Every name a save of path goes through to reach the file it replaces:
// path, each link of the chain after it, and the file (as NameInRealFolder
// spells them). A save must not put a file of its own in any of these
// places, or the link would be cut or the file just saved replaced.
std::vector<std::string> NamesOnTheWay(const std::string& path, const std::string& target) {
    std::vector<std::string> names;
    std::string at = path;
    // A chain longer than the system follows ended in no target.
    for (int hop = 0; hop < 40 && IsLink(at); ++hop) {
        names.push_back(NameInRealFolder(at));
        char to[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), to, sizeof to);
        if (n <= 0 || std::size_t(n) >= sizeof to) break;
        const std::string next(to, std::size_t(n));
        at = next[0] == '/' ? next : FolderOf(at) + "/" + next;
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
    if (::fchmod(fd, old.st_mode & 07777) != 0) Warn(name, "the old file's permissions cannot be kept", errno);
}

// Creates name afresh (never through a link) for writing, with the owner
// and mode of the file old describes, or those of a new file.
int CreateFresh(const std::string& name, const struct stat* old) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Before any byte is written, so that what the old mode kept from
    // others is never readable in the new file.
    if (fd >= 0 && old) KeepOwnerAndMode(fd, name, *old);
    return fd;
}

// The previous content of path (the file itself, never a link to it, whose
// status is old) as backup, through the staging name. A hard link costs no
// copy and keeps the old file's owner and mode; where links are not
// supported the bytes are copied and the copy is given them. The backup is
// replaced in one rename, so an interrupted save leaves either the old or
// the new backup.
void KeepBackup(const std::string& path, const struct stat& old, const std::string& backup,
                const std::string& staging) {
    ::unlink(staging.c_str());
    if (::link(path.c_str(), staging.c_str()) != 0) {
        std::string content;
        if (!KCSafeFile::ReadAll(path, content)) {
            Warn(path, "no backup made, the old file does not read", errno);
            return;
        }
        const int fd = CreateFresh(staging, &old);
        const bool written = fd >= 0 && WriteFully(fd, content.data(), content.size()) && ::fsync(fd) == 0;
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (!written) {
            ::unlink(staging.c_str());
            Warn(backup, "no backup made", err);
            return;
        }
    }
    if (::rename(staging.c_str(), backup.c_str()) != 0) Warn(backup, "no backup made", errno);
    // A rename between two links of one file does nothing (the backup was
    // already this file, as two games saving at once can leave it): the
    // staging name must not stay behind.
    ::unlink(staging.c_str());
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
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
                       int* errorCode) {
    const Failure error {errorText, errorCode};
    if (errorCode) *errorCode = 0;
    if (path.empty()) return Fail(error, path, "no file name", 0);
    if (!data && size > 0) return Fail(error, path, "no data", 0);
    // A link is the user's choice of where the file lives: the file it leads
    // to is replaced and the link kept. One that leads nowhere is kept aside
    // as it is and a file of our own takes its name.
    std::string target = SaveTarget(path);
    if (target.empty()) {
        if (SetAside(path).empty()) return Fail(error, path, "a link that leads nowhere is in its place", ENOENT);
        target = path;
    }
    const std::vector<std::string> onTheWay = NamesOnTheWay(path, target);
    // A link named as the file's temporary file would be replaced by it.
    std::string temporary = TemporaryPath(target);
    while (IsOneOf(onTheWay, temporary)) temporary = TemporaryPath(temporary);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // A temporary file left by an interrupted save is replaced; the new one
    // is created afresh and never through a link.
    ::unlink(temporary.c_str());
    const int fd = CreateFresh(temporary, replacing ? &old : nullptr);
    if (fd < 0) return Fail(error, path, "the temporary file cannot be created", errno);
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
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return Fail(error, path, "the temporary file cannot be closed", err);
    }

    // A link to its own backup (a backup put back by a link) is saved
    // without one: the backup's name is the file being replaced, or a link
    // on the way to it.
    const std::string backup = BackupPath(path);
    const std::string staging = BackupStagingPath(path);
    if (replacing && !IsOneOf(onTheWay, backup) && !IsOneOf(onTheWay, staging))
        KeepBackup(target, old, backup, staging);

    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return Fail(error, path, "the new file cannot replace the old one", err);
    }

    // The rename itself reaches the disk only with the folder's entry.
    const std::string folder = FolderOf(target);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        if (::fsync(dir) != 0) Warn(folder, "the folder does not reach the disk", errno);
        ::close(dir);
    } else {
        Warn(folder, "the folder cannot be opened to flush it", errno);
    }
    return true;
}

bool KCSafeFile::ReadAll(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

KCSafeFile::ReadResult KCSafeFile::Read(const std::string& path, const std::function<bool(const std::string&)>& check) {
    ReadResult result;
    const auto usable = [&](const std::string& name, std::string& bytes) {
        return ReadAll(name, bytes) && (!check || check(bytes));
    };
    if (Exists(path)) {
        if (usable(path, result.data)) {
            result.source = Source::kMain;
            return result;
        }
        result.mainUnreadable = true;
        result.setAsidePath = SetAside(path);
    }
    const std::string backup = BackupPath(path);
    if (Exists(backup)) {
        if (usable(backup, result.data)) {
            result.source = Source::kBackup;
            std::fprintf(stderr, "files: \"%s\" used in place of \"%s\"\n", backup.c_str(), path.c_str());
            std::fflush(stderr);
            return result;
        }
        // Kept out of the way too: the next save would replace it.
        result.backupUnreadable = true;
        result.backupSetAsidePath = SetAside(backup);
    }
    result.data.clear();
    return result;
}

bool KCSafeFile::Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string KCSafeFile::SetAside(const std::string& path) {
    if (!Exists(path)) return {};
    const std::string base = path + ".unreadable-" + Timestamp();
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        if (Exists(candidate)) continue;
        if (MoveWithoutReplacing(path, candidate)) {
            std::fprintf(stderr, "files: \"%s\" does not read; kept as \"%s\"\n", path.c_str(), candidate.c_str());
            std::fflush(stderr);
            return candidate;
        }
        if (errno != EEXIST) break;
    }
    std::fprintf(stderr, "files: \"%s\" does not read and cannot be set aside: %s\n", path.c_str(), std::strerror(errno));
    std::fflush(stderr);
    return {};
}
