#pragma once
// Set-up of the list screen tests: the window test bed with the game's own
// list windows, their pictures and fonts copied flat into the test's
// Resources, the game's window factory, and a host that writes down what the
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
#include "game/screens/PacksHost.h"
#include "tests/windows/WindowTestSupport.h"

namespace liststest {

namespace fs = std::filesystem;

// Two regular packs and one tutorial pack; each pack's levels a grid of
// plain items with the level properties the level screen reads.
class FakeCatalogue : public gcScreenPacks {
public:
    struct Pack {
        std::unique_ptr<KCPagesItem> tile;
        std::unique_ptr<KCPages> levels;
        int32_t group = 0;
        uint32_t stars = 0;
    };
    std::vector<Pack> packs;
    int32_t current = -1;

    // A pack tile with open/close/active/score/required widgets 1..5.
    Pack& AddPack(const std::string& name, int32_t group, bool open, bool locked, int32_t price, int levels) {
        pugi::xml_document doc;
        doc.load_string(R"(<item size="200 150"><GUI>
            <IMAGE ID="1" TEXTURE="tile.png"/><IMAGE ID="2" TEXTURE="tile.png"/><IMAGE ID="3" TEXTURE="tile.png"/>
            <WLABEL ID="4" FONT="font_small.xml" FONT_TEXTURE="font_small.png" TEXT=""/>
            <WLABEL ID="5" FONT="font_small.xml" FONT_TEXTURE="font_small.png" TEXT=""/></GUI></item>)");
        Pack p;
        p.tile = std::make_unique<KCPagesItem>(doc.document_element(), static_cast<int32_t>(packs.size()), nullptr);
        KCPropertyMap& pr = p.tile->properties;
        pr.SetString("name", name);
        pr.SetBool("is_open", open);
        pr.SetBool("is_lock", locked);
        pr.SetInt("price", price);
        pr.SetString("condition_to_pass", "25% of 30");
        pr.SetInt("gui_open", 1), pr.SetInt("gui_close", 2), pr.SetInt("gui_active", 3);
        pr.SetInt("gui_score", 4), pr.SetInt("gui_required", 5);
        p.group = group;
        p.levels = std::make_unique<KCPages>();
        pugi::xml_document grid;
        grid.load_string(R"(<pages cols="3" rows="1" interval_x="10" interval_y="10" pos="0 0" slide_rect="0 0 1024 768"/>)");
        p.levels->LoadNode(grid.document_element(), nullptr);
        for (int i = 0; i < levels; ++i) {
            pugi::xml_document level;
            level.load_string(R"(<item size="100 100"><GUI>
                <IMAGE ID="1" TEXTURE="tile.png"/><IMAGE ID="2" TEXTURE="tile.png"/><IMAGE ID="3" TEXTURE="tile.png"/>
                <WLABEL ID="4" FONT="font_small.xml" FONT_TEXTURE="font_small.png" TEXT=""/>
                <IMAGE ID="10" TEXTURE="tile.png"/><IMAGE ID="11" TEXTURE="tile.png"/><IMAGE ID="12" TEXTURE="tile.png"/>
                </GUI></item>)");
            auto* item = new KCPagesItem(level.document_element(), i, nullptr);
            KCPropertyMap& lp = item->properties;
            lp.SetString("name", name + "_" + std::to_string(i + 1));
            lp.SetString("number", std::to_string(i + 1));
            lp.SetBool("is_open", i == 0);
            lp.SetInt("stars", 0);
            lp.SetInt("gui_open", 1), lp.SetInt("gui_close", 2), lp.SetInt("gui_active", 3);
            lp.SetInt("gui_number", 4), lp.SetInt("gui_star", 10);
            p.levels->AddItem(item);
        }
        packs.push_back(std::move(p));
        return packs.back();
    }
    KCPropertyMap& Level(int pack, int index) { return packs[pack].levels->ItemAt(index)->properties; }

    std::vector<KCPagesItem*> PackTiles(int32_t group) override {
        std::vector<KCPagesItem*> out;
        for (Pack& p : packs)
            if (p.group == group) out.push_back(p.tile.get());
        return out;
    }
    int32_t IndexOf(const std::string& name) const {
        for (int g : {0, 1})
            for (std::size_t i = 0; i < packs.size(); ++i)
                if (packs[i].group == g && packs[i].tile->properties.GetString("name") == name)
                    return static_cast<int32_t>(i);
        return -1;
    }
    KCPagesItem* FindPack(const std::string& name) override {
        const int32_t i = IndexOf(name);
        return i < 0 ? nullptr : packs[i].tile.get();
    }
    void SetCurrentPack(const std::string& name) override {
        if (IndexOf(name) >= 0) current = IndexOf(name);
    }
    KCPages* CurrentLevelPages() override { return current < 0 ? nullptr : packs[current].levels.get(); }
    int32_t CurrentPackGroup() const override { return current < 0 ? -1 : packs[current].group; }
    uint32_t PackStars(KCPagesItem* pack) override {
        for (Pack& p : packs)
            if (p.tile.get() == pack) return p.stars;
        return 0;
    }
    uint32_t PackLevelCount(KCPagesItem* pack) override {
        for (Pack& p : packs)
            if (p.tile.get() == pack) return static_cast<uint32_t>(p.levels->ItemCount());
        return 0;
    }
    KCPropertyMap* FirstLevel(KCPagesItem* pack) override {
        for (Pack& p : packs)
            if (p.tile.get() == pack && p.levels->ItemCount() > 0) return &p.levels->ItemAt(0)->properties;
        return nullptr;
    }
};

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
    FakeCatalogue catalogue;

    void ShowLevels(int32_t mode) override { calls.push_back("levels:" + std::to_string(mode)); }
    void ShowTutorials() override { calls.push_back("tutorials"); }
    void StartLevel(const std::string& level) override { calls.push_back("start:" + level); }
    void HideMenuForLevel(std::intptr_t user, HiddenFn function) override {
        calls.push_back("hideMenu");
        function(user);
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
        gcSetScreenHost(&host);
        gcGameWindows();
        manager->SetWindowFactory(&gcTheGameWindowFactory());
    }
    void TearDown() override {
        manager.reset();
        gcSetScreenHost(nullptr);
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
};

}  // namespace liststest
