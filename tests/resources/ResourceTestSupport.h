#pragma once
// Helpers shared by the resource tests: files under the Resources folder,
// a manager installed as the global one, and running fixture tools.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Globals.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"

extern char** environ;

namespace restest {

inline std::string ResourcesDir() { return KCPaths::Instance().resources; }

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file below the Resources folder.
inline void WriteResource(const std::string& relative, const std::string& bytes) {
    WriteFile(ResourcesDir() + relative, bytes);
}

// Runs a program with an argument vector (no shell) in the given folder;
// answers its exit code, or -1 when it could not run.
inline int RunProgram(const std::vector<std::string>& args, const std::string& folder = std::string()) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Bytes(const void* data, std::size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

// A 2 x 2 24-bit BMP with the given blue channel.
inline std::string TinyBmp(uint8_t blue) {
    std::string b(70, '\0');
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 70);
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    b[26] = 1;
    b[28] = 24;
    put32(34, 16);
    for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t px = 0; px < 2; ++px) b[54 + row * 8 + px * 3] = char(blue);
    return b;
}

// Installs a fresh global resource manager for each test.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KCPaths::Instance();
        g_pResourceManager = new KCResourceManager;
    }
    void TearDown() override {
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
    }
    KCResourceManager& rm() { return *g_pResourceManager; }
};

}  // namespace restest
