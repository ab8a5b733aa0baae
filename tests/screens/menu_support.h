#pragma once
// The menu screens over the game object on the recording device: the game
// fixture's data with the menu's own window files in place of the simple
// stand-ins, the screens reaching this test's game and application, and
// input as a player gives it (the pointer moved onto a widget, pressed and
// released).
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/gui/GuiObject.h"
#include "engine/platform/Input.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"
#include "tests/app/game_support.h"

namespace menutest {

namespace fs = std::filesystem;

class MenuTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        gcRegisterGameWindows(windowTypes, screens);
        const std::string target = gfxtest::ResourcesDir();
        fs::copy(std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/screens", target + "data/share/screens",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The fixture's windows, with the menu's files in place of its
        // simple "Options" and "Sidebar".
        const std::string other = target + "data/share/main/other/game_scenes.xml";
        std::ifstream in(other);
        std::string line, scenes;
        while (std::getline(in, line)) {
            if (line.find("game_window_options") != std::string::npos ||
                line.find("game_window_sidebar") != std::string::npos)
                continue;
            if (line.find("</scenes>") != std::string::npos) {
                for (const char* f : {"title", "title_top", "confirm_exit", "players", "players_editbox",
                                      "players_confirm_del", "options", "credits", "offerwall", "sidebar"})
                    scenes += std::string("\t<scene file=\"data/share/screens/menu window_") + f + ".xml\"/>\n";
            }
            scenes += line + "\n";
        }
        in.close();
        std::ofstream(other) << scenes;
    }
    void TearDown() override {
        GameTest::TearDown();
        if (g_pAppSettings == &settings) g_pAppSettings = nullptr;
    }
    // The start of the game fixture, with the screens pointed at this
    // test's application and game before any window is made.
    void StartMenus() {
        if (!g_pAppSettings) g_pAppSettings = &settings;
        g_pAppSettings->running = true;
        app = std::make_unique<gcApplication>();
        ASSERT_TRUE(app->Start());
        ownedGame = std::make_unique<gcGame>(*app, *app->Context(), windowTypes);
        game = ownedGame.get();
        host = std::make_unique<gcGameScreenHost>(*game, *app);
        screens = gcScreenServices{game, app.get(), host.get()};
        game->SetPacks(&packs);
        game->SetStore(&store);
        game->SetAdRegistry(&ads);
        ASSERT_TRUE(game->Setup());
        ASSERT_TRUE(game->PrepareScreens());
        EnterFrames();
    }
    void EnterFrames() {
        for (auto& w : Windows().windows) w->Refresh();
    }

    template <class T>
    T* Window(const char* name) {
        return dynamic_cast<T*>(Windows().Find(name));
    }
    // The widget's canvas place (its world position).
    bool WidgetPlace(const char* window, int id, int& x, int& y) {
        KCWindow* w = Windows().Find(window);
        KEL::KC_GUI_OBJECT* widget = w ? w->FindWidget(id) : nullptr;
        if (!widget) return false;
        const KEL::KS_TRANSFORM3 world = widget->transform->World();
        x = static_cast<int>(world.position.x);
        y = static_cast<int>(world.position.y);
        return true;
    }
    void MoveTo(int x, int y) {
        input->AgeKeys();
        input->PointerMove(x, y);
        game->OnPointerMove();
    }
    void ClickAt(int x, int y, int button = 1) {
        // Two moves: a move pass ends at the first widget answering.
        MoveTo(x, y);
        MoveTo(x, y);
        input->AgeKeys();
        input->ButtonDown(button);
        game->OnPointerDown(button);
        input->AgeKeys();
        input->ButtonUp(button);
        game->OnPointerUp(button);
    }
    // Clicks widget id of the window, which must be settled on the stack.
    void ClickWidget(const char* window, int id, int button = 1) {
        FramesUntilSettled(window);
        int x = 0, y = 0;
        ASSERT_TRUE(WidgetPlace(window, id, x, y)) << window << " has no widget " << id;
        ClickAt(x, y, button);
    }
    void Type(const std::u16string& text) {
        for (char16_t c : text) {
            input->AgeKeys();
            input->KeyDown(65, std::u16string(1, c));
            game->OnPointerDown(65);
            input->AgeKeys();
            input->KeyUp(65);
            game->OnPointerUp(65);
        }
    }
    bool ShownSettled(const char* name) {
        KCWindow* w = Windows().FindShown(name);
        return w && !w->Hiding();
    }
    KCAppSettings settings;
    // Outlive the windows, which go in the fixture's teardown.
    std::unique_ptr<gcGameScreenHost> host;
    gcScreenServices screens;

    void FramesUntilGone(const char* name) {
        for (int i = 0; i < 600 && Windows().FindShown(name); ++i) game->Update();
        ASSERT_EQ(Windows().FindShown(name), nullptr) << name << " never left";
    }
};

}  // namespace menutest
