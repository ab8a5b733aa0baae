#pragma once
// The shipped Resources/ read once, as the game's start and set-up read
// them: "game.xml", the edition it names, the edition's player template and
// its shop, whose largest counts bound what a profile may hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "engine/core/Globals.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/Application.h"
#include "game/app/GamePlayer.h"
#include "game/app/Store.h"

namespace fuzzdata {

struct ShippedGame {
    gcApplication app;  // its game settings as "game.xml" gives them
    gcPlayer profileTemplate;
    std::map<std::string, int32_t> largestSold;
};

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz set-up: %s\n", what.c_str());
    std::abort();
}

inline const ShippedGame& Shipped() {
    static const ShippedGame* shipped = [] {
        namespace fs = std::filesystem;
        // The Resources folder is the one below the working directory when
        // it is first asked for, and asking moves into it. The fuzzer's own
        // paths (corpus, artefacts) are relative to where it started, so
        // the start is given back at once.
        std::error_code ec;
        const fs::path start = fs::current_path(ec);
        fs::current_path(VANTOR_SOURCE_DIR, ec);
        if (ec) Fail(std::string("cannot enter ") + VANTOR_SOURCE_DIR);
        const std::string resources = KCPaths::Instance().resources;
        fs::current_path(start, ec);
        if (!fs::equivalent(resources, fs::path(VANTOR_SOURCE_DIR) / "Resources", ec))
            Fail("the Resources folder is " + resources + ", not the shipped one");

        auto* game = new ShippedGame;
        g_pResourceManager = new KCResourceManager;
        KCResourceManager::Mount("");
        KCResourceManager::Mount("data");
        game->app.MountShareFolders();
        {
            KCDocumentRef settings = ResourceDocument("game.xml");
            if (!settings) Fail("game.xml does not read");
            game->app.gameSettings.LoadXml(settings->document_element());
        }
        if (!game->app.LoadEdition()) Fail("no edition matches game.xml");
        const std::string& player = game->app.editionSettings.GetString("player");
        {
            KCDocumentRef doc = ResourceDocument(player);
            if (!doc) Fail("the player template \"" + player + "\" does not read");
            game->profileTemplate.LoadXml(doc->document_element());
        }
        KCStoreCatalogue shop;
        if (!LoadStoreFile(shop, game->app.editionSettings.GetString("store"))) Fail("the shop does not read");
        game->largestSold = LargestValuesSold(shop);
        if (game->largestSold.empty()) Fail("the shop sells nothing");
        return game;
    }();
    return *shipped;
}

}  // namespace fuzzdata
