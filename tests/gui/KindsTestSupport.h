#pragma once
// Shared set-up of the widget-kind tests: the recording renderer and a
// resource manager over the test's own Resources folder (textures written by
// the test, the game's small font copied in, the XML fixtures of
// fixtures/kinds/), an input state driven frame by frame, and helpers that
// run the tree passes the way a window does.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/gui/GuiObject.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/platform/Input.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace kindstest {

inline const char* kFont = "font_small.xml";
inline const char* kFontTexture = "font_small.png";

class KindsTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        gfxtest::GraphicsTest::SetUp();
        if (HasFatalFailure()) return;
        input = std::make_unique<KCInput>();
        const std::string res = gfxtest::ResourcesDir();
        std::filesystem::create_directories(res);
        for (const char* f : {kFont, kFontTexture})
            std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR "/Resources/data/share/font/") + f, res + f,
                                       std::filesystem::copy_options::overwrite_existing);
        const std::string fixtures = VANTOR_SOURCE_DIR "/tests/gui/fixtures/kinds";
        for (const auto& entry : std::filesystem::directory_iterator(fixtures))
            std::filesystem::copy_file(entry.path(), res + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        // Textures: a 64 x 32 panel, 16 x 16 pieces, a 390 x 30 13-cell strip,
        // a 200 x 20 track with a 20 x 20 runner, a 200 x 10 bar, 20 x 10 dots.
        gfxtest::WritePngResource("panel.png", 64, 32, 0xFF808080u);
        gfxtest::WritePngResource("corner.png", 16, 16, 0xFF0000FFu);
        gfxtest::WritePngResource("edge.png", 16, 16, 0xFF00FF00u);
        gfxtest::WritePngResource("mid.png", 8, 8, 0xFFFFFF00u);
        gfxtest::WritePngResource("slider13.png", 390, 30, 0xFFFFFFFFu);
        gfxtest::WritePngResource("track.png", 200, 20, 0xFF404040u);
        gfxtest::WritePngResource("runner.png", 20, 20, 0xFFFF0000u);
        gfxtest::WritePngResource("bar.png", 400, 10, 0xFF00FFFFu);
        gfxtest::WritePngResource("dots.png", 40, 10, 0xFFFFFFFFu);
        gfxtest::WritePngResource("box.png", 200, 40, 0xFF202020u);
        gfxtest::WritePngResource("button.png", 100, 20, 0xFFFF00FFu);
        gfxtest::WritePngResource("select.png", 100, 20, 0xFF0000FFu);
        MountMain();
        g_EngineHooks.frameStep.store(1.0f / 60.0f);
    }
    void TearDown() override {
        input.reset();
        g_EngineHooks.frameStep.store(0.0f);
        gfxtest::GraphicsTest::TearDown();
    }

    // A widget made from XML text (null when the factory refused it).
    static std::unique_ptr<KEL::KC_GUI_OBJECT> Make(const char* xml) {
        pugi::xml_document doc;
        if (!doc.load_string(xml)) return nullptr;
        return KEL::CreateWidget(doc.document_element());
    }
    template <typename T>
    static T* As(const std::unique_ptr<KEL::KC_GUI_OBJECT>& w) {
        return dynamic_cast<T*>(w.get());
    }

    // One frame of input: what the pump does before the passes.
    void NextFrame() { input->AgeKeys(); }
    KEL::KCGuiEvent* Move(KEL::KC_GUI_OBJECT& w, int x, int y) {
        input->PointerMove(x, y);
        return w.DispatchPointerMove();
    }
    KEL::KCGuiEvent* Press(KEL::KC_GUI_OBJECT& w, int button = 1) {
        input->ButtonDown(button);
        return w.DispatchPointerDown();
    }
    KEL::KCGuiEvent* Release(KEL::KC_GUI_OBJECT& w, int button = 1) {
        input->ButtonUp(button);
        return w.DispatchPointerUp();
    }
    KEL::KCGuiEvent* Key(KEL::KC_GUI_OBJECT& w, int key, const std::u16string& text = std::u16string()) {
        input->KeyDown(key, text);
        return w.DispatchPointerDown();
    }
    KEL::KCGuiEvent* KeyUp(KEL::KC_GUI_OBJECT& w, int key) {
        input->KeyUp(key);
        return w.DispatchPointerUp();
    }
    static int Type(const KEL::KCGuiEvent* e) { return e ? e->type : -1; }

    std::unique_ptr<KCInput> input;
};

}  // namespace kindstest
