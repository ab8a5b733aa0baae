// The list screens in the real game under Xvfb: packs, levels, trophies with
// the pop-up, the help windows and the questions of the pack and level
// screens, each kept as a screenshot to look at. The game has no pack
// catalogue of its own yet, so the screens read a small one of the test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Results.h"
#include "engine/windows/WindowManager.h"
#include "engine/engine/GameContext.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "game/app/Trophies.h"
#include "game/screens/Packs.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/Title.h"
#include "game/screens/Trophy.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#include "tests/screens/lists_catalogue.h"

namespace fs = std::filesystem;

namespace {

class ListsRun : public KCGameFixture {
protected:
    void SetUp() override {
        KCGameFixture::SetUp();
        // The test catalogue's tiles use the trophy tile's picture.
        const fs::path lists = "Resources/data/share/screens/lists";
        fs::copy_file(lists / "lists_trophy_tile.png", lists / "tile.png", fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (gcGameRoot* root = gcTheGameRoot(); root && root->ScreenHost()) root->ScreenHost()->SetPacks(nullptr);
    }
    // The test's packs, made on the main thread once the game runs, and
    // handed to the pack screens that were read without them.
    void InstallCatalogue() {
        catalogue.AddPack("first", 0, true, false, 0, 6).stars = 4;
        catalogue.AddPack("second", 0, true, false, 0, 3);
        catalogue.AddPack("third", 0, false, false, 0, 3);
        catalogue.AddPack("fourth", 0, false, true, 150, 3);
        catalogue.AddPack("training", 1, true, false, 0, 2);
        catalogue.Level(0, 0).SetInt("stars", 3);
        catalogue.Level(0, 1).SetBool("is_open", true);
        catalogue.Level(0, 1).SetInt("stars", 1);
        catalogue.Level(0, 2).SetBool("is_open", true);
        gcTheGameRoot()->ScreenHost()->SetPacks(&catalogue);
        for (const char* name : {gcWindowName::Packs, gcWindowName::Tutorial}) {
            auto* list = dynamic_cast<gcWindow_PackList*>(KCGameDriver::Windows()->Find(name));
            if (!list) continue;
            for (KCPagesItem* tile : catalogue.PackTiles(std::string(name) == gcWindowName::Packs ? 0 : 1)) list->pages.AddItem(tile);
            list->pages.UpdatePageCount();
            list->pages.AttachWidgetTrees();
            // The screens were prepared while the game loaded: so are the tiles now.
            if (list->prepared) list->pages.Prepare();
        }
    }
    // The test's own pack of that name: the grid also shows the game's packs.
    static KCPagesItem* PackNamed(gcWindow_Pack* w, const std::string& name) {
        for (std::size_t i = 0; i < w->pages.ItemCount(); ++i)
            if (w->pages.ItemAt(i)->properties.GetString("name") == name) return w->pages.ItemAt(i);
        return nullptr;
    }

    // Opens a window from the main thread and waits for it to settle.
    static bool OpenAndSettle(KCGameDriver& d, const char* name) {
        d.OnMain([name] { KCGameDriver::Windows()->Open(name); });
        const bool shown = d.WaitShown(name);
        d.Frames(30);
        return shown;
    }

    listscat::FakeCatalogue catalogue;
};

TEST_F(ListsRun, EveryListScreenIsShownInARealWindow) {
    bool packs = false, levels = false, trophy = false, popup = false, help = false, questions = true;
    int shotsTaken = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        d.Frames(30);
        d.OnMain([this] { InstallCatalogue(); });
        d.Click(100, 100);
        d.WaitShown(gcWindowName::Title);
        d.WaitHidden(gcWindowName::FadeTransition);
        d.Frames(40);
        Press(d, gcWindowName::Title, gcWindow_Title::kPlay);
        packs = d.WaitShown(gcWindowName::Packs);
        d.WaitHidden(gcWindowName::FadeTransition);
        d.Frames(40);
        shotsTaken += Shot(d, "lists_packs");
        d.OnMain([] {
            auto* w = dynamic_cast<gcWindow_Pack*>(KCGameDriver::Windows()->Find(gcWindowName::Packs));
            if (w) w->OnItemClicked(PackNamed(w, "fourth"));
        });
        questions &= d.WaitShown(gcWindowName::ConfirmPackBuy);
        d.Frames(30);
        shotsTaken += Shot(d, "lists_confirm_pack_buy");
        Press(d, gcWindowName::ConfirmPackBuy, 3);
        questions &= d.WaitShown(gcWindowName::ConfirmPackBuyDontHaveMoney);
        d.Frames(30);
        shotsTaken += Shot(d, "lists_confirm_no_money");
        Press(d, gcWindowName::ConfirmPackBuyDontHaveMoney, 3);
        d.WaitHidden(gcWindowName::ConfirmPackBuyDontHaveMoney);

        d.OnMain([] {
            auto* w = dynamic_cast<gcWindow_Pack*>(KCGameDriver::Windows()->Find(gcWindowName::Packs));
            if (w) w->OnItemClicked(PackNamed(w, "first"));
        });
        levels = d.WaitShown(gcWindowName::Levels);
        d.Frames(40);
        shotsTaken += Shot(d, "lists_levels");

        d.OnMain([] { gcTheGame()->ShowTrophies(); });
        trophy = d.WaitShown(gcWindowName::Trophy);
        d.Frames(40);
        shotsTaken += Shot(d, "lists_trophy");
        d.OnMain([] {
            // Earned as the game earns it: the trophies' state, then the award.
            TrophyValue done;
            done.boolValue = true;
            if (gcApplication::Instance().Context()->trophies->Update("achievements_txt_training01_name", done))
                gcTheGame()->AwardTrophy("achievements_txt_training01_name");
        });
        popup = d.WaitShown(gcWindowName::TrophyGet);
        d.Frames(30);
        shotsTaken += Shot(d, "lists_trophy_get");
        Press(d, gcWindowName::TrophyGet, 1);
        d.WaitHidden(gcWindowName::TrophyGet);
        d.Frames(10);
        shotsTaken += Shot(d, "lists_trophy_earned");

        help = OpenAndSettle(d, gcWindowName::Help);
        shotsTaken += Shot(d, "lists_help");
        Press(d, gcWindowName::Help, 5);
        help &= d.WaitShown(gcWindowName::HelpSolving);
        d.Frames(30);
        shotsTaken += Shot(d, "lists_help_solving");
        Press(d, gcWindowName::HelpSolving, 32);  // the pager's next page
        d.Frames(40);
        shotsTaken += Shot(d, "lists_help_solving_2");
        Press(d, gcWindowName::HelpSolving, 3);
        d.WaitHidden(gcWindowName::HelpSolving);
        d.Frames(20);
        questions &= OpenAndSettle(d, gcWindowName::ConfirmHealthIsEmpty);
        shotsTaken += Shot(d, "lists_confirm_health");
        d.Close();
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(packs);
    EXPECT_TRUE(levels);
    EXPECT_TRUE(trophy);
    EXPECT_TRUE(popup);
    EXPECT_TRUE(help);
    EXPECT_TRUE(questions);
    EXPECT_EQ(shotsTaken, 11);
}

}  // namespace
