#include "engine/resources/FolderLock.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/resources/Paths.h"
#include "engine/resources/UserFile.h"

namespace {

void Warn(const std::string& path, const std::string& what, int err = 0) {
    KCUserFile::Report(path, what + ", so the folder is not kept from other games", err);
}

// The lock file is the game's own: never made through a link (that would
// make a file wherever the link leads), and nothing but a file of its own
// is opened (a FIFO would block the open).
int OpenLockFile(const std::string& path, int flags) {
    const KCUserFile::Opened opened = KCUserFile::Open(path, flags, KCUserFile::Links::kRefuse);
    if (opened.outcome == KCUserFile::Outcome::kOpened) return opened.fd;
    if (opened.outcome == KCUserFile::Outcome::kLink)
        Warn(path, "is a link, left as it is");
    else if (opened.outcome == KCUserFile::Outcome::kFailed)
        Warn(path, "cannot be made", opened.err);
    else
        Warn(path, KCUserFile::Describe(opened));
    return -1;
}

// The descriptors that hold a folder in this process, for the fork handler
// (the game has one holder; a few more are covered).
std::atomic<int> g_held[4] = {-1, -1, -1, -1};

// In a forked child: each held descriptor is pointed at /dev/null, which
// gives up the child's share of the lock (its parent keeps its own) and
// leaves the number valid for a Release in the child.
void LetGoInForkedChild() {
    for (std::atomic<int>& slot : g_held) {
        const int fd = slot.load();
        if (fd < 0) continue;
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0 && ::dup3(null, fd, O_CLOEXEC) >= 0) {
            ::close(null);
        } else {
            ::close(fd);
            slot.store(-1);
        }
    }
}

void Remember(int fd) {
    static const bool handled = ::pthread_atfork(nullptr, nullptr, &LetGoInForkedChild) == 0;
    (void)handled;
    for (std::atomic<int>& slot : g_held) {
        int free = -1;
        if (slot.compare_exchange_strong(free, fd)) return;
    }
}

void Forget(int fd) {
    for (std::atomic<int>& slot : g_held) {
        int held = fd;
        if (slot.compare_exchange_strong(held, -1)) return;
    }
}

}  // namespace

std::string KCFolderLock::FilePath(const std::string& folder) {
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + kFileName;
}

KCFolderLock::Outcome KCFolderLock::Take(const std::string& folder) {
    if (Held() && folder == m_folder) return Outcome::kHeld;
    Release();
    CreateDirectoryPath(folder);
    const std::string path = FilePath(folder);
    int fd = OpenLockFile(path, O_RDONLY | O_CREAT);
    if (fd < 0) return Outcome::kUnavailable;
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EBADF) {
        // NFS turns the lock into a byte-range lock, which wants a file
        // open for writing.
        ::close(fd);
        fd = OpenLockFile(path, O_RDWR);
        if (fd < 0) return Outcome::kUnavailable;
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    }
    if (locked == 0) {
        m_fd = fd;
        m_folder = folder;
        Remember(fd);
        return Outcome::kHeld;
    }
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (err == EWOULDBLOCK) return Outcome::kHeldByAnother;
    Warn(path, "cannot be locked", err);
    return Outcome::kUnavailable;
}

void KCFolderLock::Release() {
    if (m_fd >= 0) {
        Forget(m_fd);
        ::close(m_fd);
    }
    m_fd = -1;
    m_folder.clear();
}
