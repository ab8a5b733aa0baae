#pragma once
// Shared set-up of the graphics tests: a renderer on the recording device,
// a global resource manager over the test's own Resources folder, PNG
// fixtures written by the test, and helpers to read what was drawn.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Globals.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/Image.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"

extern char** environ;

namespace gfxtest {

// The font generator built beside the tests.
inline const std::string& FontgenPath() {
    static const std::string path = VANTOR_BINARY_DIR "/fontgen";
    return path;
}

// Runs a program with an argument vector (no shell); its exit code, or -1.
inline int RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ResourcesDir() { return KCPaths::Instance().resources; }

// Copies the game's font folder into the resources and mounts it (1 when it
// mounted); answers the copy's folder.
inline std::filesystem::path MountGameFonts(int& mounted) {
    const std::filesystem::path from = VANTOR_SOURCE_DIR "/Resources/data/share/font";
    const std::filesystem::path to = ResourcesDir() + "data/share/font";
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    mounted = g_pResourceManager->MountRepository("data/share/font");
    return to;
}

inline void WriteResource(const std::string& relative, const std::string& bytes) {
    const std::string path = ResourcesDir() + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A w x h PNG below the Resources folder filled with one colour (0xAARRGGBB).
inline void WritePngResource(const std::string& relative, int w, int h, uint32_t argb) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = uint8_t(argb >> 16), rgba[i + 1] = uint8_t(argb >> 8);
        rgba[i + 2] = uint8_t(argb), rgba[i + 3] = uint8_t(argb >> 24);
    }
    const std::string path = ResourcesDir() + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WritePngFile(path, w, h, rgba.data())) << path;
}

// A renderer on a recording device and an empty resource manager, installed
// as the global ones for one test.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KCPaths::Instance();
        render = std::make_unique<KCRender>();
        auto device = std::make_unique<KCRecordingDevice>();
        dev = device.get();
        render->UseDevice(std::move(device));
        ASSERT_EQ(render->Init(nullptr, 0.1f, 0.0f), 1);
        g_pResourceManager = new KCResourceManager;
    }
    void TearDown() override {
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
        render.reset();
    }
    // Lists the files written so far as the main repository.
    void MountMain() { ASSERT_TRUE(g_pResourceManager->MountMain()); }
    KCResourceFile* Record(const std::string& name) { return g_pResourceManager->Get(name); }
    // Flushes the queue and answers the device draws made since the last call.
    std::vector<KCRecordedDraw> TakeDraws() {
        render->Flush();
        std::vector<KCRecordedDraw> out = std::move(dev->draws);
        dev->draws.clear();
        return out;
    }

    std::unique_ptr<KCRender> render;
    KCRecordingDevice* dev = nullptr;
};

}  // namespace gfxtest
