#pragma once
// The calls that give a file a name (link, rename, renameat2), made to fail
// or to end the process at will, in one test program: this file defines
// them for the whole program, the code under test included (its static
// libraries take the program's definition before the C library's). While a
// Rule lives, each such call is put to it first; its answer is 0 for the
// call to be made, or the error number the call fails with. A rule may also
// end the process there, as a kill at that step would.
// Include it in one source file of a test program.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace failcalls {

enum class Call { kLink, kRename, kRenameat2 };

struct Asked {
    Call call;
    std::string from, to;
    unsigned flags;  // renameat2's
};

using Answer = std::function<int(const Asked&)>;

inline Answer g_answer;

class Rule {
public:
    explicit Rule(Answer answer) { g_answer = std::move(answer); }
    ~Rule() { g_answer = nullptr; }
    Rule(const Rule&) = delete;
    Rule& operator=(const Rule&) = delete;
};

// The rule's answer (0 without a rule); a failure sets errno.
inline int Ask(Call call, const char* from, const char* to, unsigned flags = 0) {
    if (!g_answer) return 0;
    const int err = g_answer({call, from, to, flags});
    if (err != 0) errno = err;
    return err;
}

}  // namespace failcalls

extern "C" int link(const char* from, const char* to) noexcept {
    if (failcalls::Ask(failcalls::Call::kLink, from, to) != 0) return -1;
    return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (failcalls::Ask(failcalls::Call::kRename, from, to) != 0) return -1;
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    if (failcalls::Ask(failcalls::Call::kRenameat2, from, to, flags) != 0) return -1;
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}
