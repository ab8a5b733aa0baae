#pragma once
// Runs one of the Python tools of tools/ with the build's interpreter and
// answers its exit status and everything it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tooltest {

struct RunResult {
    int status = -1;
    std::string output;
};

// tool is a path below tools/ ("levels/check_levels.py").
inline RunResult RunTool(const std::string& tool, const std::string& args) {
    const std::string command = std::string("\"") + VANTOR_PYTHON + "\" \"" + VANTOR_SOURCE_DIR + "/tools/" + tool +
                                "\" " + args + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

}  // namespace tooltest
