#pragma once
// The lock rule of NFS, in one test program: an NFS client turns flock into
// a byte-range lock, and an exclusive one needs a descriptor open for
// writing (flock answers EBADF on one open for reading only). This file
// defines flock for the whole program, the code under test included (its
// static libraries take the program's definition before the C library's).
// While a Rule lives, each exclusive lock asked for is noted (the file, how
// its descriptor was opened, the answer), and with the rule on each one
// keeps it.
// Include it in one source file of a test program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

namespace nfslocks {

struct Asked {
    std::string file;  // the descriptor's file, as /proc/self/fd names it
    int access;        // O_RDONLY, O_WRONLY or O_RDWR
    bool taken;
};

inline std::atomic<bool> g_noting{false};
inline std::atomic<bool> g_on{false};
inline std::mutex g_noted;
inline std::vector<Asked> g_asked;

// The locks asked for during the life of the object, with the rule on
// (onNfs) or as a local disk answers them.
class Rule {
public:
    explicit Rule(bool onNfs) {
        std::lock_guard<std::mutex> hold(g_noted);
        g_asked.clear();
        g_on = onNfs;
        g_noting = true;
    }
    ~Rule() {
        g_noting = false;
        g_on = false;
    }
    Rule(const Rule&) = delete;
    Rule& operator=(const Rule&) = delete;
    std::vector<Asked> Locks() const {
        std::lock_guard<std::mutex> hold(g_noted);
        return g_asked;
    }
};

inline std::string FileOf(int fd) {
    char name[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    return n > 0 ? std::string(name, std::size_t(n)) : std::string();
}

}  // namespace nfslocks

extern "C" int flock(int fd, int operation) noexcept {
    if (nfslocks::g_noting && (operation & LOCK_EX)) {
        const int flags = ::fcntl(fd, F_GETFL);
        const int access = flags < 0 ? -1 : flags & O_ACCMODE;
        int answer = -1;
        if (nfslocks::g_on && access == O_RDONLY)
            errno = EBADF;
        else
            answer = static_cast<int>(::syscall(SYS_flock, fd, operation));
        const int err = errno;
        {
            std::lock_guard<std::mutex> hold(nfslocks::g_noted);
            nfslocks::g_asked.push_back({nfslocks::FileOf(fd), access, answer == 0});
        }
        errno = err;
        return answer;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}
