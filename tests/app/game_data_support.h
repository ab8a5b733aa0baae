#pragma once
// The game's real data copied into a test's Resources folder and read as the
// application reads it (game.xml, the edition, the share folders), and a
// level in play wired to the game's gameplay files and fonts.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/graphics/FontRegistry.h"
#include "game/app/Application.h"
#include "tests/gameplay/LevelTestSupport.h"

namespace gamedata {

inline std::filesystem::path SourceResources() { return std::filesystem::path(VANTOR_SOURCE_DIR) / "Resources"; }

class GameDataTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path source = SourceResources();
        const fs::path target = gfxtest::ResourcesDir();
        fs::copy_file(source / "game.xml", target / "game.xml", fs::copy_options::overwrite_existing);
        fs::create_directories(target / "data/share");
        for (const char* share : {"main", "level", "frame", "font"})
            fs::copy(source / "data/share" / share, target / "data/share" / share,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // Mounts the copied data and reads game.xml; call after copying more.
    void MountGameData() {
        KCResourceManager::Mount("");
        KCResourceManager::Mount("data");
        app.MountShareFolders();
        pugi::xml_document* game = g_pResourceManager->AcquireDocument("game.xml");
        ASSERT_NE(game, nullptr);
        app.gameSettings.LoadXml(game->document_element());
        g_pResourceManager->ReleaseDocument(game);
    }
    gcApplication app;
};

// A level in play over the application's gameplay files, with the game's
// fonts, its own event bus and a host that records what the level asks.
struct GamePlay {
    explicit GamePlay(gcApplication& app) {
        EXPECT_TRUE(fonts.Load("data/share/font fonts.xml"));
        services.bus = &bus;
        services.gameplayFiles = &app.gameplaySettings;
        services.fonts = &fonts;
        services.host = &host;
        gameplay = std::make_unique<gcGameplay>(services);
        gameplay->LoadSettings();
        gameplay->LoadEffects();
    }
    KCFontRegistry fonts;
    KCEventBus bus;
    leveltest::FakeHost host;
    gcGameplayServices services;
    std::unique_ptr<gcGameplay> gameplay;
};

}  // namespace gamedata
