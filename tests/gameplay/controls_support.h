#pragma once
// Shared set-up of the in-level control tests: the level fixture with the
// game's own control files and pictures (Resources/data/share/controls) in
// the test's Resources folder, a control set installed into the level, and
// a stand-in for the window manager that records what the controls open.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/gameplay/ControlSet.h"
#include "tests/gameplay/LevelTestSupport.h"

namespace controlstest {

class FakeWindows : public gcControlWindows {
public:
    std::set<std::string> known{"GP_Menu", "Shop", "GP_FeedBack_Reset"};
    std::set<std::string> shown;
    std::vector<std::string> opened;
    std::vector<std::string> hidden;
    ShownFn onShown = nullptr;
    std::intptr_t onShownUser = 0;

    bool Open(const std::string& name, ShownFn fn, std::intptr_t user) override {
        if (!known.count(name)) return false;
        opened.push_back(name);
        shown.insert(name);
        onShown = fn;
        onShownUser = user;
        return true;
    }
    bool IsShown(const std::string& name) const override { return shown.count(name) != 0; }
    void HideShown(const std::string& name) override {
        if (!shown.erase(name)) return;
        hidden.push_back(name);
        onShown = nullptr;
    }
    // The latest window finished its show animation.
    void FinishShow() {
        if (onShown) onShown(onShownUser);
    }
};

// Counts what the controls tell their delegates.
class DelegateLog : public gcControl_Delegate {
public:
    std::vector<int32_t> actions;
    void OnControlAction(int32_t action) override { actions.push_back(action); }
};

inline const std::string& GameControlsDir() {
    static const std::string dir = std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/controls/";
    return dir;
}

class ControlsTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        // Before the level fixture mounts the folder, so the names are found.
        for (const std::string& dir : {GameControlsDir(), frametest::FixturePath("controls/")})
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                std::filesystem::copy_file(entry.path(), gfxtest::ResourcesDir() + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
        LevelTest::SetUp();
        for (const char* key : {"check_mode", "hint_button", "pause_button", "store_button", "reset_selection"})
            files.SetString(key, std::string(key) + ".xml");
    }
    void TearDown() override {
        set.reset();
        LevelTest::TearDown();
    }
    // The control set on the level, loaded; the level not yet started.
    void MakeSet() {
        gcControlServices services;
        services.bus = &bus;
        services.windows = &windows;
        set = std::make_unique<gcControlSet>(*gameplay, services);
        ASSERT_TRUE(set->Load());
        set->AddDelegate(&delegates);
    }
    // The set, then the heart level started with its resources.
    void StartLevel() {
        MakeSet();
        ASSERT_TRUE(Load());
        bus.Flush();
    }
    void PointerTo(float x, float y) { input->pointer = KEL::KS_POINT(int32_t(x), int32_t(y)); }
    // A left press and release through the level's pointer path.
    void Press(int32_t button = 1) {
        input->keys[button] = 1;
        gameplay->OnPointerDown(button);
    }
    void Release(int32_t button = 1) {
        input->keys[button] = 255;
        gameplay->OnPointerUp(button);
        input->keys[button] = 0;
    }
    // A point inside the tool switch's box.
    KEL::KS_POINT SwitchPoint() {
        auto* box = dynamic_cast<KEL::KC_GUI_CHECKBOX_IOS*>(set->CheckMode().CheckBox());
        if (!box || !box->hotSpot) return KEL::KS_POINT(-1, -1);
        for (int y = 250; y < 400; ++y)
            for (int x = 800; x < 1000; ++x)
                if (box->hotSpot->Contains(float(x), float(y))) return KEL::KS_POINT(x + 10, y + 10);
        return KEL::KS_POINT(-1, -1);
    }
    // The world centre of a sprite with its hot spot in the middle.
    static KEL::KS_VECTOR3 Centre(const KEL::G_SPRITE& sprite) { return sprite.Transform()->World().position; }

    FakeWindows windows;
    DelegateLog delegates;
    std::unique_ptr<gcControlSet> set;
};

}  // namespace controlstest
