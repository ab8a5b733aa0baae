/*
 * Opens, reads and removes files by name, letting only regular files through. Open is the centre:
 * it asks Look what lies under the name, opens it with non-blocking flags, then checks the
 * descriptor it got; OpenToLock and ReadWhole both go through it. Results travel as an Opened
 * value, which Describe turns into words that Report can print. The caller closes a descriptor
 * that Open or OpenToLock hands out, while ReadWhole closes its own on each path.
 */
#include "engine/resources/UserFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/TextUtils.h"

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    // Look answers links before asking here, so this is met only after Open's own lstat, which
    // does not follow them.
    if (S_ISLNK(mode)) return "a link";
    return "not a regular file";
}

KCUserFile::Opened Answer(KCUserFile::Outcome outcome, int err = 0, const char* kind = "") {
    KCUserFile::Opened opened;
    opened.outcome = outcome;
    opened.err = err;
    opened.kind = kind;
    return opened;
}

}  // namespace

KCUserFile::Opened KCUserFile::Look(const std::string& path, Links links) {
    struct stat st {};
    const int looked = links == Links::kRefuse ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
    if (looked != 0) return errno == ENOENT ? Answer(Outcome::kMissing) : Answer(Outcome::kFailed, errno);
    // Only lstat can report a link; with kFollow this test does not fire and the target's type is
    // judged next.
    if (S_ISLNK(st.st_mode)) return Answer(Outcome::kLink);
    if (!S_ISREG(st.st_mode)) return Answer(Outcome::kNotAFile, 0, KindOf(st.st_mode));
    return Answer(Outcome::kOpened);
}

KCUserFile::Opened KCUserFile::Open(const std::string& path, int flags, Links links, unsigned mode) {
    const bool refuseLinks = links == Links::kRefuse;
    // What has the name is looked at first, so that a device or a FIFO is
    // never opened at all (opening some devices does something).
    const Opened seen = Look(path, links);
    // A missing name goes on to the open only with O_CREAT; otherwise Look's answer is final.
    if (seen.outcome != Outcome::kOpened && !(seen.outcome == Outcome::kMissing && (flags & O_CREAT))) return seen;
    // The checks again, on what is really opened: the name may have
    // changed since. O_NONBLOCK makes an open of a FIFO that appeared in
    // between return at once instead of waiting for its other end.
    int all = flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (refuseLinks) all |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), all, static_cast<mode_t>(mode));
    if (fd < 0) {
        // Kept at once, because the lstat below may overwrite errno.
        const int err = errno;
        if (err == ENOENT) return Answer(Outcome::kMissing);
        // O_NOFOLLOW makes the open of a link fail with ELOOP. When links are followed, the same
        // number means a chain too long to resolve, and it stays kFailed.
        if (refuseLinks && err == ELOOP) return Answer(Outcome::kLink);
        // A socket, or a FIFO opened for writing with no reader, gives ENXIO; a folder opened for
        // writing gives EISDIR. A second look finds the kind to report.
        if (err == ENXIO || err == EISDIR) {
            struct stat now {};
            if (::lstat(path.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
                return Answer(Outcome::kNotAFile, 0, KindOf(now.st_mode));
        }
        return Answer(Outcome::kFailed, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Answer(Outcome::kFailed, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Answer(Outcome::kNotAFile, 0, KindOf(st.st_mode));
    }
    Opened opened = Answer(Outcome::kOpened);
    opened.fd = fd;
    return opened;
}

KCUserFile::Opened KCUserFile::OpenToLock(const std::string& path, Links links) {
    Opened opened = Open(path, O_WRONLY, links);
    const int err = opened.err;
    // These refusals can concern writing alone, so reading is tried. Other failures, such as
    // running out of descriptors, are returned as they are.
    if (opened.outcome == Outcome::kFailed && (err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY))
        opened = Open(path, O_RDONLY, links);
    return opened;
}

KCUserFile::Opened KCUserFile::ReadWhole(const std::string& path, std::string& out, Links links, std::size_t most) {
    out.clear();
    Opened opened = Open(path, O_RDONLY, links);
    if (opened.outcome != Outcome::kOpened) return opened;
    const int fd = opened.fd;
    // The descriptor is closed before this returns, so the answer must not carry its number.
    opened.fd = -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > most) {
        ::close(fd);
        return Answer(Outcome::kTooLarge);
    }
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal came before any byte was read, so trying again loses nothing.
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            out.clear();
            return Answer(Outcome::kFailed, err);
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the bound too.
        if (out.size() + static_cast<std::size_t>(n) > most) {
            ::close(fd);
            // With most at 10, a file seen at 8 bytes that has grown to 12 passes the first test
            // but stops here.
            out.clear();
            return Answer(Outcome::kTooLarge);
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return opened;
}

std::string KCUserFile::Describe(const Opened& opened) {
    switch (opened.outcome) {
        case Outcome::kOpened:
        case Outcome::kMissing: return {};
        case Outcome::kLink: return "is a link";
        case Outcome::kNotAFile: return std::string("is ") + opened.kind + ", not a file";
        case Outcome::kTooLarge: return "is larger than any such file the game writes";
        case Outcome::kFailed: break;
    }
    // The reason stays in err, which Report can append.
    return "cannot be opened";
}

bool KCUserFile::RemoveIfFile(const std::string& path, int* err) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    // ENOENT here means the name vanished after the lstat, which is the wanted end as well.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (err) *err = errno;
    return false;
}

void KCUserFile::Report(const std::string& path, const std::string& what, int err) {
    std::string line = "files: \"" + EscapedForLine(path) + "\": " + what;
    if (err != 0) line += std::string(": ") + std::strerror(err);
    // The line is passed as an argument, so a percent sign in a file name is not read as a format.
    ErrorLine("%s", line.c_str());
}
