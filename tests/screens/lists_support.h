#pragma once
// Set-up of the list screen tests: the window test bed with the game's own
// list windows, their pictures and fonts copied flat into the test's
// Resources, the game's window types, and a host that writes down what the
// screens ask of the game, with a small pack catalogue of its own.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/GuiObject.h"
#include "engine/windows/Pages.h"
#include "game/app/GamePlayer.h"
#include "game/app/Trophies.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"
#include "tests/screens/lists_catalogue.h"
#include "tests/windows/WindowTestSupport.h"

namespace liststest {

namespace fs = std::filesystem;

class RecordingHost : public gcScreenHost {
public:
    std::vector<std::string> calls;
    gcPlayer player;
    bool hasPlayer = true;
    int32_t lives = 5;
    bool running = false, paused = false;
    const KCStringTable* strings = nullptr;
    KCTrophyManager* trophies = nullptr;
    KCEventBus* bus = nullptr;
    listscat::FakeCatalogue catalogue;

    void ShowLevels(int32_t mode) override { calls.push_back("levels:" + std::to_string(mode)); }
    void ShowTutorials() override { calls.push_back("tutorials"); }
    void StartLevel(const std::string& level) override { calls.push_back("start:" + level); }
    void HideMenuForLevel(Closure<> then) override {
        calls.push_back("hideMenu");
        then();
    }
    // The fade over the test's own window manager, as the game runs it.
    std::unique_ptr<gcFadeTransition> fade;
    void RunFadeTransition(Closure<> work, gcFadeEnd end) override {
        if (fade) fade->Run(work, end);
    }
    gcPlayer* CurrentPlayer() override { return hasPlayer ? &player : nullptr; }
    int32_t PlayerLives() override { return lives; }
    void SaveAll() override { calls.push_back("save"); }
    void Command(const std::string& text) override {
        calls.push_back(text);
        if (text == "gameplay::pause") paused = true;
        if (text == "gameplay::resume") paused = false;
    }
    bool LevelRunning() override { return running; }
    bool LevelPaused() override { return paused; }
    bool IsMobile() override { return false; }
    const KCStringTable* Strings() override { return strings; }
    KCTrophyManager* Trophies() override { return trophies; }
    KCFontRegistry* Fonts() override { return nullptr; }
    gcScreenPacks* Packs() override { return &catalogue; }
    KCEventBus* Bus() override { return bus; }
    bool ShowOfferwall(int32_t id) override {
        calls.push_back("offerwall:" + std::to_string(id));
        return false;
    }
};

class ListsTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string res = gfxtest::ResourcesDir();
        const std::string share = VANTOR_SOURCE_DIR "/Resources/data/share/";
        for (const char* folder : {"screens/lists", "screens/menu", "font"})
            for (const auto& e : fs::directory_iterator(share + folder))
                fs::copy_file(e.path(), res + e.path().filename().string(), fs::copy_options::overwrite_existing);
        fs::copy_file(share + "main/other/fade_black.png", res + "fade_black.png", fs::copy_options::overwrite_existing);
        MountMain();
        // The game's own texts, so labels read as the player sees them.
        pugi::xml_document strings;
        ASSERT_TRUE(strings.load_file(VANTOR_SOURCE_DIR "/Resources/data/en/strings.xml"));
        table.Clear();
        table.LoadWorkbook(strings);
        host.strings = &table;
        host.bus = &bus;
        host.fade = std::make_unique<gcFadeTransition>(*manager);
        gcRegisterGameWindows(types, screens);
    }
    void TearDown() override {
        host.fade.reset();
        manager.reset();
        WindowTest::TearDown();
    }
    // A window file of the game's list screens.
    template <class T = KCWindow>
    T* Load(const std::string& file) {
        T* w = dynamic_cast<T*>(Create(file));
        EXPECT_NE(w, nullptr) << file;
        return w;
    }
    // A stand-in for a window of another screen.
    KCWindow* Simple(const std::string& name, const char* extra = "") {
        pugi::xml_document doc;
        const std::string xml = "<w _type=\"G_WINDOW_SIMPLE\" _name=\"" + name + "\" _typeOpen=\"SH_FADE\" _typeClose=\"SH_FADE\" _timeShow=\"0.2\" _timeHide=\"0.2\" " + extra + "/>";
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        return manager->CreateFromDocument(doc, name + ".xml");
    }
    bool Settled(const std::string& name) {
        return RunUntil([&] {
            KCWindow* w = manager->FindShown(name);
            return w && !w->animating;
        });
    }
    bool Gone(const std::string& name) {
        return RunUntil([&] { return manager->FindShown(name) == nullptr; });
    }
    // The canvas point of a widget once its window has settled.
    static void WidgetPoint(KEL::KC_GUI_OBJECT* widget, int& x, int& y) {
        const KEL::KS_TRANSFORM3 world = widget->transform->World();
        x = static_cast<int>(world.position.x + 0.5f);
        y = static_cast<int>(world.position.y + 0.5f);
    }
    // A click on the centre of the window's widget.
    bool ClickWidget(const std::string& window, int32_t id) {
        KCWindow* w = manager->FindShown(window);
        if (!w) return false;
        KEL::KC_GUI_OBJECT* widget = w->FindWidget(id);
        if (!widget) return false;
        int x = 0, y = 0;
        WidgetPoint(widget, x, y);
        return Click(x, y);
    }
    bool Called(const std::string& call) const {
        for (const std::string& c : host.calls)
            if (c == call) return true;
        return false;
    }

    KCEventBus bus;
    RecordingHost host;
    // The list screens hosted alone: no game, no application.
    gcScreenServices screens{nullptr, nullptr, &host};
};

}  // namespace liststest
