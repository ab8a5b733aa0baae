#pragma once
// Runs a program (one of the Python tools of tools/ with the build's
// interpreter, or any other) and answers its exit status and everything it
// printed. The arguments go to the program as they are, one each, through
// no shell: a path may hold any character a user's folder may.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tooltest {

struct RunResult {
    int status = -1;
    std::string output;
};

// all[0] is the program's path (no search of PATH), the rest its arguments.
inline RunResult RunProgram(std::vector<std::string> all) {
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    // Standard output and standard error both into the pipe, as "2>&1".
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

#ifdef VANTOR_PYTHON
// tool is a path below tools/ ("levels/check_levels.py"), run with the
// build's interpreter.
inline RunResult RunTool(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> all = {VANTOR_PYTHON, std::string(VANTOR_SOURCE_DIR) + "/tools/" + tool};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(std::move(all));
}
#endif

}  // namespace tooltest
