#pragma once
// Shared set-up of the game object tests: a scratch Resources folder made
// of the game's own data with the game fixture's files over it (an edition
// with every optional layer on, screens, in-app items, the overlay), the
// application started over it on the recording device, the game object
// made over the fixture's window types, a fake pack catalogue with one tutorial and one
// regular pack, and a per-user folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine/GameContext.h"
#include "engine/core/Hooks.h"
#include "engine/platform/Input.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/gameplay/Element.h"
#include "tests/app/players_support.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace gametest {

namespace fs = std::filesystem;

// One tutorial pack ("tutorial": level "t1") and one regular pack ("gold",
// sold as "pack_gold": levels "g1", "g2"); every level plays the heart.
class FakePacks : public gcGamePacks {
public:
    struct Level {
        std::string pack;
        KCPropertyMap properties;
    };
    std::vector<gcPackInfo> packs{{"tutorial", 1, 0.0f, ""}, {"gold", 0, 0.0f, "pack_gold"}};
    std::map<std::string, Level> levels;
    std::string current;
    std::vector<std::string> calls;
    std::map<std::string, bool> locked{{"gold", true}};
    std::map<std::string, bool> firstOpen;

    FakePacks() {
        for (const char* name : {"t1", "g1", "g2"}) {
            Level& level = levels[name];
            level.pack = name[0] == 't' ? "tutorial" : "gold";
            level.properties.SetString("name", name);
            level.properties.SetString("path", "heart.xml");
        }
    }
    bool Load(const std::string&) override { return true; }
    void LoadProgress(KCPlayer* player) override { calls.push_back("load:" + player->GetNameUtf8()); }
    void SaveProgress(KCPlayer* player) override { calls.push_back("save:" + player->GetNameUtf8()); }
    std::vector<gcPackInfo> Packs() const override { return packs; }
    bool SetCurrentLevel(const std::string& level) override {
        if (!levels.count(level)) return false;
        current = level;
        return true;
    }
    KCPropertyMap* CurrentLevel() override { return current.empty() ? nullptr : &levels[current].properties; }
    std::string CurrentPackBackground() const override { return std::string(); }
    bool CurrentPackIsTutorial() const override { return !current.empty() && levels.at(current).pack == "tutorial"; }
    bool CurrentLevelIsFirstRegular() const override { return current == "g1"; }
    void RecordWin(int32_t stars, float) override { calls.push_back("win:" + std::to_string(stars)); }
    uint32_t TotalStars() const override { return 7; }
    uint32_t TotalThreeStars() const override { return 1; }
    void UnlockInApp(const std::string& item, bool openFirst) override {
        for (const gcPackInfo& pack : packs) {
            if (pack.inapp != item) continue;
            locked[pack.name] = false;
            if (openFirst) firstOpen[pack.name] = true;
        }
    }
};

struct FakeTutorial : gcGameTutorial {
    std::vector<std::string> calls;
    void Build(const std::string& postfix) override { calls.push_back("build:" + postfix); }
    void ShowStep(const std::string& level, int32_t step) override {
        calls.push_back("step:" + level + ":" + std::to_string(step));
    }
};

class GameTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        const std::string source = std::string(VANTOR_SOURCE_DIR) + "/Resources/";
        const std::string target = gfxtest::ResourcesDir();
        fs::copy_file(source + "game.xml", target + "game.xml", fs::copy_options::overwrite_existing);
        fs::create_directories(target + "data/share");
        fs::copy(source + "data/en", target + "data/en", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Every share folder of the game (the gameplay file names files in several).
        for (const auto& share : fs::directory_iterator(source + "data/share"))
            if (share.is_directory())
                fs::copy(share.path(), target + "data/share/" + share.path().filename().string(),
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(std::string(VANTOR_SOURCE_DIR) + "/tests/app/fixtures/game", target,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(std::string(VANTOR_SOURCE_DIR) + "/tests/gameplay/fixtures/heart_5x5.xml", target + "heart.xml",
                      fs::copy_options::overwrite_existing);
        userHome = fs::current_path().string() + "/user_data";
        setenv("XDG_DATA_HOME", userHome.c_str(), 1);
        input = std::make_unique<KCInput>();
        SetFrameStep(1.0f / 60.0f);
    }
    void TearDown() override {
        game = nullptr;
        if (app) {
            // The windows go before the game they were made around, as the
            // composition root's teardown has them (a pop-up unhooks itself
            // from the game when it goes).
            if (KCGameContext* context = app->Context(); context && context->windowManager)
                context->windowManager->DestroyAll();
            ownedGame.reset();
            app->Shutdown();
        }
        app.reset();
        input.reset();
        GraphicsTest::TearDown();
    }

    // Starts the application, then makes the game object over its context
    // with this fixture's stand-ins.
    bool Start() {
        app = std::make_unique<gcApplication>();
        if (!app->Start()) return false;
        ownedGame = std::make_unique<gcGame>(*app, *app->Context(), windowTypes);
        game = ownedGame.get();
        game->SetPacks(&packs);
        if (withTutorial) game->SetTutorial(&tutorial);
        game->SetStore(&store);
        game->SetAdRegistry(&ads);
        return true;
    }
    // Start, set-up and preparation as the loader thread runs them.
    void StartAndSetUp() {
        ASSERT_TRUE(Start());
        ASSERT_TRUE(game->Setup());
        ASSERT_TRUE(game->PrepareScreens());
    }

    std::string PlayersFile() const { return app->UserFolder() + KCPlayerManager::kFileName; }
    KCWindowManager& Windows() { return game->Windows(); }
    bool Shown(const std::string& name) { return Windows().FindShown(name) != nullptr; }
    static void SetFrameStep(float seconds) { g_EngineHooks.frameStep.store(seconds); }
    // Frames of the running game.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Update();
    }
    // Frames until the window is shown and no longer animating (at most 10 s).
    void FramesUntilSettled(const std::string& name) {
        for (int i = 0; i < 600; ++i) {
            KCWindow* w = Windows().FindShown(name);
            if (w && !w->animating) return;
            game->Update();
        }
        FAIL() << name << " never settled";
    }
    // Answers the confirm window as its button would.
    void Answer(const std::string& name, int32_t answer) {
        auto* confirm = dynamic_cast<KCWindow_Confirm*>(Windows().Find(name));
        ASSERT_NE(confirm, nullptr) << name;
        ASSERT_TRUE(confirm->onAnswer) << name << " has no answer callback";
        auto handler = confirm->onAnswer;
        confirm->onAnswer.Reset();
        handler.function(handler.user, answer);
    }

    // Presses and releases through the game's input path.
    gcElement* Cell(int column, int row) { return game->Gameplay().Board().CellAt(KEL::KS_POINT(column, row)); }
    void PointAt(int column, int row) {
        const gcElement* c = Cell(column, row);
        input->pointer = KEL::KS_POINT(int32_t(c->transform.position.x), int32_t(c->transform.position.y));
        game->OnPointerMove();
    }
    void Click(int column, int row) {
        PointAt(column, row);
        input->keys[1] = 1;
        game->OnPointerDown(1);
        input->keys[1] = 255;
        game->OnPointerUp(1);
        input->keys[1] = 0;
    }

    // The engine's window types; fixtures with game screens add theirs.
    WindowCreatorMap windowTypes;
    std::unique_ptr<gcApplication> app;
    std::unique_ptr<gcGame> ownedGame;
    gcGame* game = nullptr;
    FakePacks packs;
    FakeTutorial tutorial;
    bool withTutorial = false;
    KCIgpStore store;
    KCAdRegistry ads;
    std::unique_ptr<KCInput> input;
    std::string userHome;
};

}  // namespace gametest
