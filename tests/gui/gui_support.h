#pragma once
// Shared set-up of the widget tests: a renderer on the recording device, a
// resource manager over the test's own textures, the input state driven by
// hand and the manual clock, with helpers that feed a tree's passes the way
// a window does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/gui/GuiObject.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Input.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace guitest {

// Reads a file of tests/gui/fixtures.
inline std::string FixturePath(const std::string& name) {
    return std::string(VANTOR_SOURCE_DIR) + "/tests/gui/fixtures/" + name;
}

class GuiTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        gfxtest::GraphicsTest::SetUp();
        SetClock(&clock);
        g_EngineHooks.frameStep.store(0.0f);
        // Five 20 x 20 columns; a 60 x 20 switch body with a 20 x 20 knob.
        gfxtest::WritePngResource("button.png", 100, 20, 0xFF336699u);
        gfxtest::WritePngResource("box.png", 100, 20, 0xFF00FF00u);
        gfxtest::WritePngResource("body.png", 60, 20, 0xFF0000FFu);
        gfxtest::WritePngResource("knob.png", 20, 20, 0xFFFFFFFFu);
        gfxtest::WritePngResource("panel.png", 200, 100, 0xFF808080u);
        gfxtest::WriteResource("broken.png", "not an image");
        MountMain();
        input = std::make_unique<KCInput>();
    }
    void TearDown() override {
        input.reset();
        SetClock(nullptr);
        g_EngineHooks.frameStep.store(0.0f);
        gfxtest::GraphicsTest::TearDown();
    }

    // One frame of input: counters age, then the event, then the pass.
    KEL::KCGuiEvent* Move(KEL::KC_GUI_OBJECT& root, int x, int y) {
        input->AgeKeys();
        input->PointerMove(x, y);
        return root.DispatchPointerMove();
    }
    KEL::KCGuiEvent* Press(KEL::KC_GUI_OBJECT& root, int button = 1) {
        input->AgeKeys();
        input->ButtonDown(button);
        return root.DispatchPointerDown();
    }
    KEL::KCGuiEvent* Release(KEL::KC_GUI_OBJECT& root, int button = 1) {
        input->AgeKeys();
        input->ButtonUp(button);
        return root.DispatchPointerUp();
    }
    // An update pass after a frame step of dt seconds.
    KEL::KCGuiEvent* Update(KEL::KC_GUI_OBJECT& root, float dt) {
        g_EngineHooks.frameStep.store(dt);
        clock.Advance(static_cast<uint32_t>(dt * 1000.0f));
        return root.DispatchUpdate();
    }
    int Uses(const std::string& name) { return Record(name)->useCount; }

    pugi::xml_node Parse(const char* xml) {
        doc.reset();
        EXPECT_TRUE(doc.load_string(xml)) << xml;
        return doc.document_element();
    }

    KCManualClock clock;
    std::unique_ptr<KCInput> input;
    pugi::xml_document doc;
};

inline int Type(const KEL::KCGuiEvent* e) { return e ? e->type : 0; }

}  // namespace guitest
