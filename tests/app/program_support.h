#pragma once
// Starting the built game (and the X servers and tools around it) as a
// program of its own, from a test.
#include <signal.h>
#include <spawn.h>

#include <csignal>
#include <string>
#include <vector>

// Starts args[0] (found on PATH) with the environment and file actions; the
// process id, or -1. The program starts as it would from a shell: no
// signal blocked and every one at its default, whatever this process did to
// its own (a driven game in it blocks the close signals and ignores the
// write signals; a test runner may ignore SIGPIPE, or SIGINT in a script's
// background). What the started game then does to them is its own doing.
inline pid_t SpawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (std::string& s : a) argv.push_back(s.data());
    for (std::string& s : e) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigemptyset(&all);
    for (int signal = 1; signal < SIGRTMIN; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) sigaddset(&all, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

// This process talks to X servers it stops and reads pipes of programs it
// kills: a write to one that is gone must fail with EPIPE, not end the test
// before it can say what it saw. (SpawnProgram gives the programs it starts
// SIGPIPE at its default again.)
inline const bool kTestIgnoresSigpipe = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
