#pragma once
// Shared set-up of the window tests: the recording renderer, a resource
// manager over the test's own Resources folder (the window fixtures, the
// game's small font and PNG textures written here), an input state driven
// frame by frame, the frame step set by hand, and a window manager over a
// creator map of the engine's types and a recording screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Input.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace wintest {

// A screen that writes down what happens to it.
class TestScreen : public KCWindow {
public:
    std::vector<std::string> log;
    std::vector<int> commands;
    int seconds = 0;
    std::string greeting;

protected:
    void OnCommand(int32_t id) override { commands.push_back(id); }
    void OnSettings(const pugi::xml_node& s) override { greeting = s.attribute("greeting").value(); }
    void OnShowBegin() override { log.push_back("showBegin"); }
    void OnShown() override { log.push_back("shown"); }
    void OnHideBegin() override { log.push_back("hideBegin"); }
    void OnHidden() override { log.push_back("hidden"); }
    void OnClosed() override { log.push_back("closed"); }
    void OnSecond() override { ++seconds; }
};

class WindowTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        gfxtest::GraphicsTest::SetUp();
        if (HasFatalFailure()) return;
        SetClock(&clock);
        const std::string res = gfxtest::ResourcesDir();
        std::filesystem::create_directories(res);
        for (const char* f : {"font_small.xml", "font_small.png"})
            std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR "/Resources/data/share/font/") + f, res + f,
                                       std::filesystem::copy_options::overwrite_existing);
        for (const auto& entry : std::filesystem::directory_iterator(VANTOR_SOURCE_DIR "/tests/windows/fixtures")) {
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), res + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        // Five 20 x 20 button columns, a 200 x 40 line box, a 64 x 64 tile
        // and a 32 x 32 background.
        gfxtest::WritePngResource("button.png", 100, 20, 0xFF336699u);
        gfxtest::WritePngResource("box.png", 200, 40, 0xFF202020u);
        gfxtest::WritePngResource("tile.png", 64, 64, 0xFFFFFFFFu);
        gfxtest::WritePngResource("bg.png", 32, 32, 0xFF000000u);
        MountMain();
        input = std::make_unique<KCInput>();
        pugi::xml_document strings;
        ASSERT_TRUE(strings.load_file((res + "strings.xml").c_str()));
        table.LoadWorkbook(strings);
        types.Register<TestScreen>("TEST_SCREEN");
        manager = std::make_unique<KCWindowManager>(&table, &types);
        g_EngineHooks.frameStep.store(0.0f);
    }
    void TearDown() override {
        manager.reset();
        input.reset();
        SetClock(nullptr);
        g_EngineHooks.frameStep.store(0.0f);
        gfxtest::GraphicsTest::TearDown();
    }

    int Uses(const std::string& name) { return Record(name)->useCount; }
    KCWindow* Create(const std::string& file) { return manager->CreateFromFile(file); }
    template <class T>
    T* CreateAs(const std::string& file) {
        return dynamic_cast<T*>(Create(file));
    }

    // One frame of dt seconds through the manager.
    void Frame(float dt = 1.0f / 60.0f) {
        g_EngineHooks.frameStep.store(dt);
        clock.Advance(static_cast<uint32_t>(dt * 1000.0f));
        input->AgeKeys();
        manager->Update();
    }
    // Frames until the condition holds, at most a number of them.
    template <class Pred>
    bool RunUntil(Pred done, int maxFrames = 600, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(dt);
        }
        return done();
    }
    bool Move(int x, int y) {
        input->AgeKeys();
        input->PointerMove(x, y);
        return manager->OnPointerMove();
    }
    bool Press(int button = 1) {
        input->AgeKeys();
        input->ButtonDown(button);
        return manager->OnPointerDown(button);
    }
    bool Release(int button = 1) {
        input->AgeKeys();
        input->ButtonUp(button);
        return manager->OnPointerUp(button);
    }
    // Pointer to (x, y), press and release; true when the release was taken.
    // The pointer arrives in two moves: a move pass ends at the first widget
    // answering, so a button left in the first one enters only in the next.
    bool Click(int x, int y) {
        Move(x, y);
        Move(x, y);
        Press();
        return Release();
    }
    // The canvas point of a widget placed at (dx, dy) in a centred window
    // (buttons are centred on their place).
    static int CentreX(int dx) { return 512 + dx; }
    static int CentreY(int dy) { return 384 + dy; }
    bool Type(int key, const std::u16string& text) {
        input->AgeKeys();
        input->KeyDown(key, text);
        const bool down = manager->OnPointerDown(key);
        input->AgeKeys();
        input->KeyUp(key);
        manager->OnPointerUp(key);
        return down;
    }

    KCManualClock clock;
    std::unique_ptr<KCInput> input;
    KCStringTable table;
    WindowCreatorMap types;  // the engine's types and the recording screen
    std::unique_ptr<KCWindowManager> manager;
};

}  // namespace wintest
