#pragma once
// A widget tree drawn by the OpenGL device into a real window under Xvfb,
// with an empty resource manager, for one test. Without a display the
// set-up fails (it does not skip).
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/gui/GuiObject.h"
#include "engine/platform/Render.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "tests/platform/gl_test_window.h"

namespace gltest {

class GuiSceneTest : public ::testing::Test {
protected:
    explicit GuiSceneTest(const char* title) : m_title(title) {}
    void SetUp() override {
        ASSERT_TRUE(InitVideo());
        window = OpenWindow(m_title);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        KCPaths::Instance();
        g_pResourceManager = new KCResourceManager;
    }
    void TearDown() override {
        tree.reset();
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
        render.reset();
        CloseWindow(window);
        g_EngineHooks.frameStep.store(0.0f);
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<KCRender> render;
    std::unique_ptr<KEL::KCGuiTree> tree;

private:
    const char* m_title;
};

}  // namespace gltest
