#pragma once
// Shared set-up of the trophy, shop, in-app, advertising and leaderboard
// tests: a resource manager over the test's own Resources folder, files
// written into it, and the game's own data mounted as the application mounts
// it, with the edition that names the services' files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "game/app/Application.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace shoptest {

class ShopTest : public gfxtest::GraphicsTest {
protected:
    // Files written with gfxtest::WriteResource are found after MountMain();
    // a test uses either those or the game's data below.

    // The game's start-up data and the chosen edition; answers the edition
    // setting key (a resource name).
    std::string GameFile(const char* key) {
        if (!m_gameMounted) MountGame();
        return m_app->editionSettings.GetString(key);
    }

    // A parsed text (the test fails when it is not XML).
    static pugi::xml_document Parse(const std::string& text) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(text.c_str())) << text;
        return doc;
    }

private:
    void MountGame() {
        namespace fs = std::filesystem;
        const std::string source = std::string(VANTOR_SOURCE_DIR) + "/Resources/";
        const std::string target = gfxtest::ResourcesDir();
        fs::create_directories(target + "data/share");
        fs::copy_file(source + "game.xml", target + "game.xml", fs::copy_options::overwrite_existing);
        fs::copy(source + "data/share/main", target + "data/share/main",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        KCResourceManager::Mount("");
        KCResourceManager::Mount("data");
        m_app = std::make_unique<gcApplication>();
        m_app->MountShareFolders();
        pugi::xml_document* game = g_pResourceManager->AcquireDocument("game.xml");
        ASSERT_NE(game, nullptr);
        m_app->gameSettings.LoadXml(game->document_element());
        g_pResourceManager->ReleaseDocument(game);
        ASSERT_TRUE(m_app->LoadEdition());
        m_gameMounted = true;
    }

    std::unique_ptr<gcApplication> m_app;
    bool m_gameMounted = false;
};

}  // namespace shoptest
