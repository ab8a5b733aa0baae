#include "engine/platform/ShellOpen.h"

#include "engine/platform/CloseSignals.h"

#include <climits>
#include <cstdlib>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The real path of a path, or empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::mutex g_gameOnlyLock;
// "NAME=value" of every variable the game set for itself.
std::vector<std::string> g_gameOnly;

// The game's environment without the entries it set for itself only.
std::vector<char*> ChildEnvironment() {
    std::lock_guard<std::mutex> lock(g_gameOnlyLock);
    std::vector<char*> out;
    for (char** entry = environ; *entry; ++entry) {
        bool own = false;
        for (const std::string& set : g_gameOnly) own = own || set == *entry;
        if (!own) out.push_back(*entry);
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace

void SetGameOnlyEnvironment(const char* name, const char* value) {
    std::lock_guard<std::mutex> lock(g_gameOnlyLock);
    // The user's value stays, and stays theirs.
    if (std::getenv(name)) return;
    if (setenv(name, value, 1) != 0) return;
    g_gameOnly.push_back(std::string(name) + "=" + value);
}

KCShellOpenResult ShellOpenResourceFile(const std::string& folder, const std::string& relative,
                                        const std::string& program) {
    if (relative.empty() || relative.front() == '/' || folder.empty()) return KCShellOpenResult::Refused;
    const std::string root = RealPath(folder);
    const std::string file = RealPath(folder + "/" + relative);
    if (root.empty() || file.empty()) return KCShellOpenResult::Refused;
    // Inside means below the folder, not the folder itself and not a
    // sibling whose name merely starts with the folder's.
    const std::string prefix = root == "/" ? root : root + "/";
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0)
        return KCShellOpenResult::Refused;
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return KCShellOpenResult::Refused;

    std::string name = program;
    std::string argument = file;
    std::vector<char*> argv = {name.data(), argument.data(), nullptr};
    // The opener starts with no signal blocked (the game blocks SIGTERM and
    // SIGINT in its own threads for their watcher) and none ignored (the
    // game ignores the write signals, which an exec would pass on).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t byDefault;
    sigemptyset(&byDefault);
    for (const int signal : kWriteSignals) sigaddset(&byDefault, signal);
    posix_spawnattr_setsigdefault(&attributes, &byDefault);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> environment = ChildEnvironment();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, name.c_str(), nullptr, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return KCShellOpenResult::SpawnFailed;
    return KCShellOpenResult::Started;
}
