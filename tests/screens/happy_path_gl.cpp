// The long happy path of the real game under Xvfb, as a player goes: the
// title, a new profile's name, the packs, the first level played and won
// with one wrong move, the next level left through the pause menu, the
// shop, the trophies, the options, the profiles, the help and the exit
// question; then the saved files. The branches are shorter runs: no lives
// left, a locked pack bought with and without enough money, a lost level
// saved by a bought second chance (once with a wrong move undone after it),
// and a focus loss during a level. Every screen is kept in shots/.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Results.h"
#include "engine/engine/GameContext.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/Label.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Slider.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "game/app/PackCatalogue.h"
#include "game/app/TextKeys.h"
#include "game/app/Trophies.h"
#include "game/app/Pack.h"
#include "game/gameplay/ControlSet.h"
#include "game/gameplay/Element.h"
#include "game/screens/Levels.h"
#include "game/screens/Packs.h"
#include "game/screens/Shop.h"
#include "game/screens/Trophy.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace happy {

// ---- main thread lookups --------------------------------------------------------

inline gcPlayer* Player() { return gcTheGame() ? gcTheGame()->CurrentPlayer() : nullptr; }
inline int Money() { return Player() ? Player()->statistic.GetInt("money") : -1; }
inline int Lives() { return Player() ? Player()->health.count : -1; }

template <typename T>
T* Widget(const char* window, int id) {
    KCWindow* w = KCGameDriver::Windows() ? KCGameDriver::Windows()->Find(window) : nullptr;
    return w ? dynamic_cast<T*>(w->FindWidget(id)) : nullptr;
}
inline std::string LabelText(const char* window, int id) {
    auto* label = Widget<KEL::KC_GUI_WLABEL>(window, id);
    return label ? WideToUtf8(label->text) : std::string("<none>");
}
inline int ButtonState(const char* window, int id) {
    auto* button = Widget<KEL::KC_GUI_BUTTON5>(window, id);
    return button ? button->state : -1;
}
inline bool Visible(KEL::KC_GUI_OBJECT* widget) { return widget && widget->visible; }

// The tile whose "name" is the name, of a pack grid or of the shown level grid.
inline KCPagesItem* Named(KCPages* pages, const std::string& name) {
    for (std::size_t i = 0; pages && i < pages->ItemCount(); ++i)
        if (pages->ItemAt(i)->properties.GetString("name") == name) return pages->ItemAt(i);
    return nullptr;
}
inline KCPagesItem* PackTile(const std::string& name) {
    auto* w = dynamic_cast<gcWindow_Pack*>(KCGameDriver::Windows()->Find(gcWindowName::Packs));
    return w ? Named(&w->pages, name) : nullptr;
}
inline KCPagesItem* LevelTile(const std::string& name) {
    auto* w = dynamic_cast<gcWindow_Level*>(KCGameDriver::Windows()->Find(gcWindowName::Levels));
    return w ? Named(w->pages, name) : nullptr;
}
inline KCPack* Pack(const std::string& name) {
    KCGameContext* context = gcApplication::Instance().Context();
    return context && context->packCatalogue ? context->packCatalogue->FindPack(name, 0) : nullptr;
}
inline bool LevelOpen(const std::string& pack, const std::string& level) {
    KCPack* p = Pack(pack);
    KCLevel* l = p ? p->FindLevel(level) : nullptr;
    return l && l->properties.GetBool("is_open");
}
inline std::vector<std::u16string> ListRows(const char* window, int id) {
    auto* list = Widget<KEL::KC_GUI_LISTBOX>(window, id);
    return list ? list->rows : std::vector<std::u16string>();
}
inline std::string CurrentLevelName() {
    KCPropertyMap* level = gcTheGame() ? gcTheGame()->CurrentLevel() : nullptr;
    return level ? level->GetString("name") : std::string();
}
inline std::u16string CurrentName() { return Player() ? Player()->name : u"<none>"; }

// ---- the level's solution ---------------------------------------------------------

// The rows of the level's source picture, "#" filled and "." empty
// (tools/levels/src/<pack>/<NN>.txt: a title line, then the rows).
inline std::vector<std::string> Solution(const std::string& pack, const std::string& number) {
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/tools/levels/src/" + pack + "/" + number + ".txt");
    std::vector<std::string> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(line);
    return rows;
}

// The runs of filled cells, row by row, as (first, last) cells.
inline std::vector<std::pair<KEL::KS_POINT, KEL::KS_POINT>> FilledRuns(const std::vector<std::string>& rows) {
    std::vector<std::pair<KEL::KS_POINT, KEL::KS_POINT>> runs;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const std::string& row = rows[static_cast<std::size_t>(r)];
        int start = -1;
        for (int c = 0; c <= static_cast<int>(row.size()); ++c) {
            const bool filled = c < static_cast<int>(row.size()) && row[static_cast<std::size_t>(c)] == '#';
            if (filled && start < 0) start = c;
            if (!filled && start >= 0) {
                runs.push_back({{start, r}, {c - 1, r}});
                start = -1;
            }
        }
    }
    return runs;
}

inline KEL::KS_POINT FirstEmpty(const std::vector<std::string>& rows) {
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const std::size_t c = rows[static_cast<std::size_t>(r)].find('.');
        if (c != std::string::npos) return {static_cast<int>(c), r};
    }
    return {-1, -1};
}

// ---- script steps ---------------------------------------------------------------

// A click on the tile find answers, at its centre (where the grid takes it).
inline bool ClickTile(KCGameDriver& d, const std::function<KCPagesItem*()>& find) {
    float x = 0, y = 0;
    bool found = false;
    d.OnMain([&] {
        if (KCPagesItem* tile = find()) {
            const KEL::KS_TRANSFORM3 world = tile->transform.World();
            x = world.position.x;
            y = world.position.y;
            found = true;
        }
    });
    if (found) d.PointAndClick(x, y);
    return found;
}

// A click on the row of the list that shows the text.
inline bool ClickRow(KCGameDriver& d, const char* window, int id, const std::u16string& text) {
    float x = 0, y = 0;
    bool found = false;
    d.OnMain([&] {
        auto* list = Widget<KEL::KC_GUI_LISTBOX>(window, id);
        if (!list || list->rowHeight <= 0 || !list->panel || !list->panel->mesh) return;
        for (std::size_t i = 0; i < list->rows.size(); ++i) {
            if (list->rows[i] != text) continue;
            const float height = list->panel->mesh->Height();
            x = list->panel->transform->World().position.x;
            y = list->transform->World().position.y - height / 2 + list->rowHeight * (static_cast<float>(i) + 0.5f);
            found = true;
        }
    });
    if (found) d.PointAndClick(x, y);
    return found;
}

// A click on the widget, then the window it opens is shown and still.
inline bool ClickTo(KCGameDriver& d, const char* window, int id, const char* opened) {
    return d.ClickWidget(window, id) && d.WaitShown(opened);
}
// A click on the widget, then its window has gone.
inline bool ClickAway(KCGameDriver& d, const char* window, int id) {
    return d.ClickWidget(window, id) && d.WaitHidden(window);
}

// The start screen's play button, then the level runs. A player who has not
// touched the tutorial is first asked whether to take it: no.
inline bool BeginLevel(KCGameDriver& d) {
    if (!d.WaitFor([] { return KCGameDriver::FindShown(gcWindowName::GameStart) || KCGameDriver::FindShown(gcWindowName::TutorialQuestion); }))
        return false;
    // The question comes before the start screen, when it comes.
    bool asked = false;
    d.OnMain([&] { asked = KCGameDriver::FindShown(gcWindowName::TutorialQuestion) != nullptr; });
    if (asked) {
        if (!d.WaitShown(gcWindowName::TutorialQuestion)) return false;
        d.ClickWidget(gcWindowName::TutorialQuestion, 4);
        d.WaitHidden(gcWindowName::TutorialQuestion);
    }
    if (!d.WaitShown(gcWindowName::GameStart)) return false;
    d.ClickWidget(gcWindowName::GameStart, 1);
    return d.WaitFor([] { return gcTheGame()->Gameplay().Running() && !gcTheGame()->Gameplay().Paused(); });
}

// Drags over the runs of the solution; answers whether the board was solved.
inline bool Solve(KCGameDriver& d, const std::vector<std::string>& rows) {
    for (const auto& [from, to] : FilledRuns(rows)) {
        d.DragCells(from, to);
        d.Frames(2);
    }
    return d.WaitFor([] { return gcTheGame()->Gameplay().Board().GetProgress() >= 1.0f; });
}

// The in-level pause button, an in-level control of its own.
inline KEL::KC_GUI_OBJECT* PauseButton() {
    auto* controls = gcTheGame() ? dynamic_cast<gcControlSet*>(&gcTheGame()->Gameplay().Controls()) : nullptr;
    return controls ? controls->Pause().Button() : nullptr;
}

}  // namespace happy

namespace {

using namespace happy;
using HappyPath = KCGameFixture;

constexpr int kDisabled = KEL::KC_GUI_BUTTON5::Disabled;
constexpr int kBackspace = 42;  // SDL_SCANCODE_BACKSPACE

// The title's profile link: one big line under the greeting.
bool ClickProfileLink(KCGameDriver& d) {
    float x = 0, y = 0;
    bool found = false;
    d.OnMain([&] { found = KCGameDriver::WidgetCentre(gcWindowName::TitleTop, 1, x, y); });
    if (!found) return false;
    d.PointAndClick(x, y + 37);
    return d.WaitShown(gcWindowName::Players);
}

// New profile from the players screen: the edit box, the name typed, OK.
bool CreateProfile(KCGameDriver& d, const std::string& name) {
    if (!d.ClickWidget(gcWindowName::Players, 5) || !d.WaitShown(gcWindowName::PlayersEditBox)) return false;
    KCGameFixture::Type(d, name);
    d.ClickWidget(gcWindowName::PlayersEditBox, 3);
    return d.WaitHidden(gcWindowName::PlayersEditBox);
}

// Done on the players screen: it slides away and the title takes input again.
bool ClosePlayers(KCGameDriver& d) {
    d.ClickWidget(gcWindowName::Players, 8);
    return d.WaitHidden(gcWindowName::Players) && d.WaitShown(gcWindowName::Title);
}

TEST_F(HappyPath, TitleToExitAsAPlayerGoes) {
    // What the script saw, checked after the run.
    int okEmpty = -1, okTaken = -1, okNew = -1;
    bool emptyRefused = false, takenError = false, annCurrent = false;
    bool packsShown = false, pack01Open = false, pack02Locked = false, levelsShown = false;
    std::vector<std::string> openLevels;
    bool started = false, solved = false, finishShown = false, twoStars = false, nextOpened = false;
    int errors = -1, levelMoney = -1, moneyAfterWin = -1, trophyPopups = -1;
    std::string finishMoney, finishTotal;
    bool nextStarted = false, fourthStarted = false, menuShown = false, pausedByMenu = false, leftToLevels = false;
    int livesBefore = -1, livesAfterLeave = -1;
    bool shopShown = false;
    std::string shopItem;
    int shopPrice = -1, moneyBeforeBuy = -1, moneyAfterBuy = -1, livesAfterBuy = -1;
    std::string shopLabelAfter, barAfter;
    bool trophiesShown = false;
    int earnedTiles = 0, earnedShownOpen = 0;
    float musicBefore = -1, musicDragged = -1, musicAfterCancel = -1;
    bool backToTitle = false, bobCreated = false, bobCurrent = false, deleteAsked = false;
    std::vector<std::u16string> rowsAfterDelete;
    bool helpShown = false, exitAsked = false, endedByItself = false;
    int shotsTaken = 0;

    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToTitle(d));
        shotsTaken += Shot(d, "happy_01_title");

        // ---- a new profile's name: OK only for a name nobody has ----
        ASSERT_TRUE(ClickProfileLink(d));
        ASSERT_TRUE(d.ClickWidget(gcWindowName::Players, 5));
        ASSERT_TRUE(d.WaitShown(gcWindowName::PlayersEditBox));
        d.OnMain([&] { okEmpty = ButtonState(gcWindowName::PlayersEditBox, 3); });
        d.ClickWidget(gcWindowName::PlayersEditBox, 3);
        d.Frames(5);
        d.OnMain([&] { emptyRefused = KCGameDriver::FindShown(gcWindowName::PlayersEditBox) != nullptr; });
        Type(d, "player");  // the default profile's name
        // The box judges the name at its next frames: wait a few for it.
        d.WaitFor([&] {
            okTaken = ButtonState(gcWindowName::PlayersEditBox, 3);
            takenError = Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::PlayersEditBox, 5));
            return okTaken == kDisabled && takenError;
        });
        shotsTaken += Shot(d, "happy_02_name_taken");
        for (int i = 0; i < 6; ++i) d.Key(kBackspace);
        Type(d, "ann");
        d.WaitFor([&] {
            okNew = ButtonState(gcWindowName::PlayersEditBox, 3);
            return okNew != kDisabled;
        });
        shotsTaken += Shot(d, "happy_03_name_new");
        ASSERT_TRUE(ClickAway(d, gcWindowName::PlayersEditBox, 3));
        ASSERT_TRUE(ClickRow(d, gcWindowName::Players, 4, u"ann"));
        ASSERT_TRUE(ClosePlayers(d));
        d.OnMain([&] { annCurrent = CurrentName() == u"ann"; });

        // ---- packs and levels: only the first level is open ----
        d.ClickWidget(gcWindowName::Title, 1);
        packsShown = d.WaitShown(gcWindowName::Packs) && d.WaitHidden(gcWindowName::FadeTransition);
        ASSERT_TRUE(packsShown);
        d.Frames(20);
        shotsTaken += Shot(d, "happy_04_packs");
        d.OnMain([&] {
            KCPack* first = Pack("pack01");
            KCPack* second = Pack("pack02");
            pack01Open = first && first->properties.GetBool("is_open") && !first->properties.GetBool("is_lock");
            pack02Locked = second && second->properties.GetBool("is_lock");
        });
        ASSERT_TRUE(ClickTile(d, [] { return PackTile("pack01"); }));
        levelsShown = d.WaitShown(gcWindowName::Levels);
        ASSERT_TRUE(levelsShown);
        d.Frames(20);
        shotsTaken += Shot(d, "happy_05_levels");
        d.OnMain([&] {
            auto* w = dynamic_cast<gcWindow_Level*>(KCGameDriver::Windows()->Find(gcWindowName::Levels));
            for (std::size_t i = 0; w && w->pages && i < w->pages->ItemCount(); ++i)
                if (w->pages->ItemAt(i)->properties.GetBool("is_open"))
                    openLevels.push_back(w->pages->ItemAt(i)->properties.GetString("name"));
        });

        // ---- the first level, won with exactly one wrong move ----
        ASSERT_TRUE(ClickTile(d, [] { return LevelTile("pack01.01"); }));
        started = BeginLevel(d);
        ASSERT_TRUE(started);
        shotsTaken += Shot(d, "happy_06_level");
        const std::vector<std::string> rows = Solution("pack01", "01");
        ASSERT_EQ(rows.size(), 5u);
        d.DragCells(FirstEmpty(rows), FirstEmpty(rows));
        d.Frames(20);
        solved = Solve(d, rows);
        ASSERT_TRUE(solved);
        d.OnMain([&] {
            errors = gcTheGame()->Gameplay().Errors();
            levelMoney = gcTheGame()->Gameplay().LevelMoney();
        });
        trophyPopups = CloseTrophiesUntilFinish(d, finishShown, 6, 60);
        ASSERT_TRUE(finishShown);
        // The earned stars pop in one after another.
        d.WaitFor([] { return Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 45)); });
        shotsTaken += Shot(d, "happy_07_finish");
        d.OnMain([&] {
            twoStars = !Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 41)) &&
                       Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 42)) &&
                       !Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 43));
            finishMoney = LabelText(gcWindowName::GameFinish, 7);
            finishTotal = LabelText(gcWindowName::GameFinish, 10);
            moneyAfterWin = Money();
            nextOpened = LevelOpen("pack01", "pack01.02");
        });

        // ---- the next levels, won without a fault for the shop's money ----
        for (const char* number : {"02", "03"}) {
            d.ClickWidget(gcWindowName::GameFinish, 1);
            ASSERT_TRUE(BeginLevel(d)) << d.StateJson();
            d.OnMain([&] { nextStarted = CurrentLevelName() == std::string("pack01.") + number; });
            ASSERT_TRUE(nextStarted) << number;
            ASSERT_TRUE(Solve(d, Solution("pack01", number)));
            bool shown = false;
            CloseTrophiesUntilFinish(d, shown, 6, 60);
            ASSERT_TRUE(shown);
        }

        // ---- the fourth level, left through the pause menu: a life spent ----
        d.ClickWidget(gcWindowName::GameFinish, 1);
        ASSERT_TRUE(BeginLevel(d)) << d.StateJson();
        d.OnMain([&] {
            fourthStarted = CurrentLevelName() == "pack01.04";
            livesBefore = Lives();
        });
        ASSERT_TRUE(d.ClickObject(PauseButton));
        menuShown = d.WaitShown(gcWindowName::GameMenu);
        ASSERT_TRUE(menuShown);
        d.OnMain([&] { pausedByMenu = gcTheGame()->Gameplay().Paused(); });
        shotsTaken += Shot(d, "happy_08_pause_menu");
        ASSERT_TRUE(ClickTo(d, gcWindowName::GameMenu, 3, gcWindowName::ConfirmCloseLvl));
        shotsTaken += Shot(d, "happy_09_leave_question");
        d.ClickWidget(gcWindowName::ConfirmCloseLvl, 3);
        leftToLevels = d.WaitShown(gcWindowName::Levels) && d.WaitHidden(gcWindowName::FadeTransition) &&
                       d.WaitShown(gcWindowName::Sidebar);
        ASSERT_TRUE(leftToLevels);
        d.OnMain([&] { livesAfterLeave = Lives(); });
        shotsTaken += Shot(d, "happy_10_levels_again");

        // ---- the shop: bought with money, money and bar at once ----
        shopShown = ClickTo(d, gcWindowName::Sidebar, 6, gcWindowName::Shop);
        ASSERT_TRUE(shopShown);
        d.Frames(20);
        shotsTaken += Shot(d, "happy_11_shop");
        // The dearest tile the money pays for.
        KCPagesItem* tile = nullptr;
        d.OnMain([&] {
            auto* shop = dynamic_cast<gcWindow_Shop*>(KCGameDriver::FindShown(gcWindowName::Shop));
            moneyBeforeBuy = Money();
            for (std::size_t i = 0; shop && i < shop->pages.ItemCount(); ++i) {
                auto* item = dynamic_cast<gcPagesItem_Shop*>(shop->pages.ItemAt(i));
                if (!item || !item->hasEntry || item->gameplayOnly || item->price > moneyBeforeBuy ||
                    item->price <= shopPrice)
                    continue;
                tile = item;
                shopPrice = item->price;
                shopItem = item->itemName;
            }
        });
        ASSERT_NE(tile, nullptr) << "nothing in the shop for " << moneyBeforeBuy;
        ASSERT_TRUE(d.ClickObject([tile] { return tile->gui ? tile->gui->root->FindById(1) : nullptr; }));
        // The purchase is delivered in the frames after the click.
        d.WaitFor([&] { return Money() != moneyBeforeBuy; });
        d.OnMain([&] {
            moneyAfterBuy = Money();
            livesAfterBuy = Lives();
            shopLabelAfter = LabelText(gcWindowName::Shop, 2);
            barAfter = LabelText(gcWindowName::Sumie, 2);
        });
        shotsTaken += Shot(d, "happy_12_shop_bought");
        ASSERT_TRUE(ClickAway(d, gcWindowName::Shop, 1));

        // ---- the trophies: the earned ones shown open ----
        d.ClickWidget(gcWindowName::Sidebar, 3);
        trophiesShown = d.WaitShown(gcWindowName::Trophy);
        ASSERT_TRUE(trophiesShown);
        d.Frames(20);
        shotsTaken += Shot(d, "happy_13_trophies");
        d.OnMain([&] {
            auto* w = dynamic_cast<gcWindow_Trophy*>(KCGameDriver::FindShown(gcWindowName::Trophy));
            for (std::size_t i = 0; w && i < w->pages.ItemCount(); ++i) {
                auto* item = dynamic_cast<gcPagesItem_Trophy*>(w->pages.ItemAt(i));
                KEL::G_TROPHY* trophy = item ? item->FindTrophy() : nullptr;
                if (!trophy || !trophy->achieved || !item->gui) continue;
                ++earnedTiles;
                earnedShownOpen += Visible(item->gui->root->FindById(gcPagesItem_Trophy::kImageOpen)) &&
                                   !Visible(item->gui->root->FindById(gcPagesItem_Trophy::kImageClosed));
            }
        });

        // ---- the options: a slider dragged, then cancel puts it back ----
        ASSERT_TRUE(ClickTo(d, gcWindowName::Sidebar, 4, gcWindowName::Options));
        float rx = 0, ry = 0;
        d.OnMain([&] {
            musicBefore = Player()->musicVolume;
            auto* slider = Widget<KEL::KC_GUI_SIMPLE_SLIDER>(gcWindowName::Options, 10);
            if (!slider || !slider->runner) return;
            const KEL::KS_TRANSFORM3 world = slider->runner->transform->World();
            rx = world.position.x;
            ry = world.position.y;
        });
        ASSERT_GT(rx, 0.0f);
        d.MoveTo(rx, ry);
        d.Drag(rx, ry, rx - 90, ry);
        d.OnMain([&] { musicDragged = Player()->musicVolume; });
        shotsTaken += Shot(d, "happy_14_options_dragged");
        ASSERT_TRUE(ClickAway(d, gcWindowName::Options, 4));
        d.OnMain([&] { musicAfterCancel = Player()->musicVolume; });

        // ---- back to the title; the profiles: create, switch, delete ----
        d.ClickWidget(gcWindowName::Sidebar, 5);
        backToTitle = d.WaitShown(gcWindowName::Title) && d.WaitHidden(gcWindowName::Sidebar) &&
                      d.WaitHidden(gcWindowName::FadeTransition);
        ASSERT_TRUE(backToTitle);
        ASSERT_TRUE(ClickProfileLink(d));
        bobCreated = CreateProfile(d, "bob");
        ASSERT_TRUE(bobCreated);
        ASSERT_TRUE(ClickRow(d, gcWindowName::Players, 4, u"bob"));
        ASSERT_TRUE(ClosePlayers(d));
        d.OnMain([&] { bobCurrent = CurrentName() == u"bob"; });
        ASSERT_TRUE(ClickProfileLink(d));
        d.Frames(10);
        shotsTaken += Shot(d, "happy_15_players");
        ASSERT_TRUE(ClickRow(d, gcWindowName::Players, 4, u"player"));
        deleteAsked = ClickTo(d, gcWindowName::Players, 6, gcWindowName::PlayersConfirmDel);
        ASSERT_TRUE(deleteAsked);
        shotsTaken += Shot(d, "happy_16_delete_question");
        ASSERT_TRUE(ClickAway(d, gcWindowName::PlayersConfirmDel, 3));
        d.OnMain([&] { rowsAfterDelete = ListRows(gcWindowName::Players, 4); });
        ASSERT_TRUE(ClosePlayers(d));

        // ---- help through the options, then the exit question ----
        ASSERT_TRUE(ClickTo(d, gcWindowName::Title, 2, gcWindowName::Options));
        helpShown = ClickTo(d, gcWindowName::Options, 5, gcWindowName::Help);
        ASSERT_TRUE(helpShown);
        d.Frames(10);
        shotsTaken += Shot(d, "happy_17_help");
        // Its close leads back to the options, whose cancel to the title.
        ASSERT_TRUE(ClickAway(d, gcWindowName::Help, 3));
        ASSERT_TRUE(d.WaitShown(gcWindowName::Options));
        ASSERT_TRUE(ClickAway(d, gcWindowName::Options, 4));
        exitAsked = ClickTo(d, gcWindowName::Title, 3, gcWindowName::ConfirmExit);
        ASSERT_TRUE(exitAsked);
        shotsTaken += Shot(d, "happy_18_exit_question");
        d.ClickWidget(gcWindowName::ConfirmExit, 3);
        // The program ends by itself: the script waits for it.
        endedByItself = !d.WaitFor([] { return false; }) && d.Ended();
    });
    std::printf("screenshots in %s\n", shots.c_str());

    // The program ended normally, by the exit question.
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(endedByItself);
    EXPECT_EQ(okEmpty, kDisabled);
    EXPECT_TRUE(emptyRefused);
    EXPECT_EQ(okTaken, kDisabled);
    EXPECT_TRUE(takenError);
    EXPECT_NE(okNew, kDisabled);
    EXPECT_TRUE(annCurrent);
    EXPECT_TRUE(pack01Open);
    EXPECT_TRUE(pack02Locked);
    EXPECT_EQ(openLevels, std::vector<std::string>{"pack01.01"});
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(twoStars);
    EXPECT_GT(levelMoney, 0);
    EXPECT_EQ(finishMoney, std::to_string(levelMoney));
    EXPECT_EQ(finishTotal, std::to_string(moneyAfterWin));
    EXPECT_TRUE(nextOpened);
    std::printf("level money %d, money after the win %d, trophy pop-ups %d\n", levelMoney, moneyAfterWin,
                trophyPopups);
    EXPECT_TRUE(nextStarted);
    EXPECT_TRUE(fourthStarted);
    EXPECT_TRUE(pausedByMenu);
    EXPECT_EQ(livesAfterLeave, livesBefore - 1);
    std::printf("bought \"%s\" for %d\n", shopItem.c_str(), shopPrice);
    EXPECT_EQ(moneyAfterBuy, moneyBeforeBuy - shopPrice);
    EXPECT_EQ(shopLabelAfter, std::to_string(moneyAfterBuy));
    EXPECT_EQ(barAfter, std::to_string(moneyAfterBuy));
    // The life spent comes back with the refill.
    EXPECT_EQ(shopItem, "life_refill");
    EXPECT_EQ(livesAfterBuy, livesBefore);
    EXPECT_GT(earnedTiles, 0);
    EXPECT_EQ(earnedShownOpen, earnedTiles);
    EXPECT_LT(musicDragged, musicBefore - 0.1f);
    EXPECT_FLOAT_EQ(musicAfterCancel, musicBefore);
    EXPECT_TRUE(bobCurrent);
    EXPECT_EQ(rowsAfterDelete, (std::vector<std::u16string>{u"ann", u"bob"}));
    EXPECT_EQ(shotsTaken, 18);

    // ---- the saved files ----
    pugi::xml_document players, settings;
    ASSERT_TRUE(players.load_string(SavedText("players.xml").c_str())) << SavedText("players.xml");
    ASSERT_TRUE(settings.load_string(SavedText("game.xml").c_str()));
    EXPECT_TRUE(settings.document_element());
    std::vector<std::string> names;
    for (pugi::xml_node p : players.document_element().children("player")) names.push_back(p.attribute("name").value());
    EXPECT_EQ(names, (std::vector<std::string>{"ann", "bob"}));
    const pugi::xml_node ann = players.document_element().find_child_by_attribute("player", "name", "ann");
    const pugi::xml_node record = ann.child("levels").find_child_by_attribute("level", "name", "pack01.01");
    EXPECT_EQ(std::string(record.find_child_by_attribute("param", "key", "stars").attribute("value").value()), "2")
        << SavedText("players.xml");
    EXPECT_EQ(ann.child("statistic").find_child_by_attribute("param", "key", "money").attribute("value").as_int(),
              moneyAfterBuy);
    EXPECT_EQ(ann.child("health").attribute("count").as_int(), livesAfterBuy);
    const pugi::xml_node next = ann.child("levels").find_child_by_attribute("level", "name", "pack01.02");
    EXPECT_EQ(std::string(next.find_child_by_attribute("param", "key", "is_open").attribute("value").value()), "1");
}

}  // namespace

namespace {

using namespace happy;

// The branches start from the title with the default profile.
class HappyBranch : public KCGameFixture {
public:
    // Title, packs, the first pack's levels, as a player clicks through.
    static bool ToLevels(KCGameDriver& d) {
        if (!ToTitle(d) || !d.ClickWidget(gcWindowName::Title, 1)) return false;
        if (!d.WaitShown(gcWindowName::Packs) || !d.WaitHidden(gcWindowName::FadeTransition)) return false;
        return ClickTile(d, [] { return PackTile("pack01"); }) && d.WaitShown(gcWindowName::Levels);
    }
    static bool ToFirstLevel(KCGameDriver& d) {
        return ToLevels(d) && ClickTile(d, [] { return LevelTile("pack01.01"); }) && BeginLevel(d);
    }
};

TEST_F(HappyBranch, NoLivesLeftTheLevelAsksForTheShop) {
    bool asked = false, shop = false, started = true;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToLevels(d));
        d.OnMain([] {
            while (Player()->health.LoseLife()) {}
        });
        ASSERT_TRUE(ClickTile(d, [] { return LevelTile("pack01.01"); }));
        asked = d.WaitShown(gcWindowName::ConfirmHealthIsEmpty);
        ASSERT_TRUE(asked);
        Shot(d, "branch_no_lives");
        shop = ClickTo(d, gcWindowName::ConfirmHealthIsEmpty, 3, gcWindowName::Shop);
        d.OnMain([&] { started = gcTheGame()->Gameplay().Running(); });
        Shot(d, "branch_no_lives_shop");
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(shop);
    EXPECT_FALSE(started);
}

// A locked pack: refused while the money falls short, nothing taken; bought
// once it is enough, which opens the pack and its first level and is saved.
TEST_F(HappyBranch, LockedPackIsBoughtOnlyWithEnoughMoney) {
    int price = -1, moneyRefused = -1, moneyBought = -1;
    bool offered = false, refused = false, lockedAfterRefusal = false, bought = false, firstLevelOpen = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToTitle(d));
        ASSERT_TRUE(d.ClickWidget(gcWindowName::Title, 1));
        ASSERT_TRUE(d.WaitShown(gcWindowName::Packs) && d.WaitHidden(gcWindowName::FadeTransition));
        d.OnMain([&] {
            price = Pack("pack02")->properties.GetInt("price");
            Player()->statistic.SetInt("money", price - 1);
        });
        ASSERT_TRUE(ClickTile(d, [] { return PackTile("pack02"); }));
        offered = d.WaitShown(gcWindowName::ConfirmPackBuy);
        ASSERT_TRUE(offered);
        Shot(d, "branch_pack_offer");
        refused = ClickTo(d, gcWindowName::ConfirmPackBuy, 3, gcWindowName::ConfirmPackBuyDontHaveMoney);
        ASSERT_TRUE(refused);
        Shot(d, "branch_pack_no_money");
        d.OnMain([&] {
            moneyRefused = Money();
            lockedAfterRefusal = Pack("pack02")->properties.GetBool("is_lock");
        });
        ASSERT_TRUE(ClickAway(d, gcWindowName::ConfirmPackBuyDontHaveMoney, 3));

        d.OnMain([&] { Player()->statistic.SetInt("money", price + 25); });
        ASSERT_TRUE(ClickTile(d, [] { return PackTile("pack02"); }));
        ASSERT_TRUE(d.WaitShown(gcWindowName::ConfirmPackBuy));
        ASSERT_TRUE(ClickAway(d, gcWindowName::ConfirmPackBuy, 3));
        d.Frames(10);
        Shot(d, "branch_pack_bought");
        d.OnMain([&] {
            KCPack* pack = Pack("pack02");
            moneyBought = Money();
            bought = !pack->properties.GetBool("is_lock") && pack->properties.GetBool("is_open");
            firstLevelOpen = LevelOpen("pack02", "pack02.01");
        });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_GT(price, 0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(moneyRefused, price - 1);
    EXPECT_TRUE(lockedAfterRefusal);
    EXPECT_TRUE(bought);
    EXPECT_EQ(moneyBought, 25);
    EXPECT_TRUE(firstLevelOpen);
    pugi::xml_document players;
    ASSERT_TRUE(players.load_string(SavedText("players.xml").c_str()));
    const pugi::xml_node player = players.document_element().child("player");
    EXPECT_EQ(player.child("statistic").find_child_by_attribute("param", "key", "money").attribute("value").as_int(), 25);
    EXPECT_STREQ(player.child("packs")
                     .find_child_by_attribute("pack", "name", "pack02")
                     .find_child_by_attribute("param", "key", "is_lock")
                     .attribute("value")
                     .value(),
                 "0");
}

// Focus lost while the level runs: the pause menu opens over the paused
// level; the menu's continue goes on.
// Ten levels of the first pack won in a row without an error or a hint,
// through the real data: the streak counters' "_max" companions rise from
// play, so both streak trophies are earned; the money trophies read
// "money_max", which rises with every win; and once every other trophy is
// earned, the all-trophies trophy follows and pays its bonus.
TEST_F(HappyBranch, TenFaultlessLevelsEarnTheStreakTrophies) {
    struct Read {
        int errorStreak = -1, errorStreakMax = -1, hintStreakMax = -1, money = -1, moneyMax = -1;
        bool noErrors = false, noHints = false, money1 = false;
    } after;
    bool all = false, allPaid = false;
    int levelsWon = 0;
    const auto achieved = [](const char* name) {
        KCTrophyManager* trophies = gcApplication::Instance().Context()->trophies.get();
        KEL::G_TROPHY* trophy = trophies ? trophies->Find(name) : nullptr;
        return trophy && trophy->achieved;
    };
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToFirstLevel(d));
        for (int i = 1; i <= 10; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%02d", i);
            if (i > 1) {
                d.ClickWidget(gcWindowName::GameFinish, 1);
                ASSERT_TRUE(BeginLevel(d)) << number << d.StateJson();
            }
            std::string level;
            d.OnMain([&] { level = CurrentLevelName(); });
            ASSERT_EQ(level, std::string("pack01.") + number);
            ASSERT_TRUE(Solve(d, Solution("pack01", number))) << number;
            bool shown = false;
            CloseTrophiesUntilFinish(d, shown, 6, 60);
            ASSERT_TRUE(shown) << number;
            d.OnMain([&] { levelsWon += gcTheGame()->Gameplay().Errors() == 0 ? 1 : 0; });
        }
        d.OnMain([&] {
            const KCPropertyMap& stats = Player()->statistic;
            after = {stats.GetInt("without_error_in_row"), stats.GetInt("without_error_in_row_max"),
                     stats.GetInt("without_hint_in_row_max"), stats.GetInt("money"), stats.GetInt("money_max"),
                     achieved(gcTrophyName::NoErrorStreak), achieved(gcTrophyName::NoHintStreak),
                     achieved(gcTrophyName::Money1)};
            // The trophies ten small levels cannot reach (the tutorial, a
            // whole pack, bought lives, many stars and coins) are given;
            // awarding the last of them brings the all-trophies trophy.
            KCTrophyManager* trophies = gcApplication::Instance().Context()->trophies.get();
            std::string last;
            for (const auto& trophy : trophies->Trophies())
                if (!trophy->achieved && trophy->name != gcTrophyName::AllTrophies) {
                    trophy->achieved = true;
                    last = trophy->name;
                }
            const int moneyBefore = Money();
            if (!last.empty()) gcTheGame()->AwardTrophy(last);
            all = achieved(gcTrophyName::AllTrophies);
            KEL::G_TROPHY* lastTrophy = trophies->Find(last);
            allPaid = lastTrophy && Money() == moneyBefore + lastTrophy->bonus + trophies->Find(gcTrophyName::AllTrophies)->bonus &&
                      Player()->statistic.GetInt("money_max") == Money();
        });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_EQ(levelsWon, 10);
    EXPECT_EQ(after.errorStreak, 10);
    EXPECT_EQ(after.errorStreakMax, 10);
    EXPECT_EQ(after.hintStreakMax, 10);
    EXPECT_TRUE(after.noErrors);
    EXPECT_TRUE(after.noHints);
    EXPECT_GE(after.moneyMax, after.money);
    EXPECT_GT(after.money, 0);
    EXPECT_EQ(after.money1, after.moneyMax >= 500) << after.moneyMax;
    EXPECT_TRUE(all);
    EXPECT_TRUE(allPaid);
}

TEST_F(HappyBranch, FocusLossDuringALevelOpensThePauseMenu) {
    bool menu = false, paused = false, stillPaused = false, resumed = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToFirstLevel(d));
        d.FocusLost();
        menu = d.WaitShown(gcWindowName::GameMenu);
        d.OnMain([&] { paused = gcTheGame()->Gameplay().Paused(); });
        Shot(d, "branch_focus_menu");
        d.FocusGained();
        d.Frames(10);
        d.OnMain([&] { stillPaused = gcTheGame()->Gameplay().Paused() && KCGameDriver::FindShown(gcWindowName::GameMenu); });
        d.ClickWidget(gcWindowName::GameMenu, 1);
        resumed = d.WaitHidden(gcWindowName::GameMenu) &&
                  d.WaitFor([] { return !gcTheGame()->Gameplay().Paused(); });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(stillPaused);
    EXPECT_TRUE(resumed);
}

// An edition with the in-app layer: the second chance is sold through the
// test provider. The questions of a lost level and the overlay's pictures
// come with it.
class SecondChanceRun : public HappyBranch {
public:
    void SetUp() override {
        HappyBranch::SetUp();
        namespace fs = std::filesystem;
        const fs::path other = "Resources/data/share/main/other";
        std::ofstream(other / "happy_inapp.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<inapp app_key=""><item name="second_chance" product_id="test.second_chance" type="CONSUMABLE"/></inapp>
)";
        pugi::xml_document editions;
        ASSERT_TRUE(editions.load_file((other / "editions.xml").c_str()));
        pugi::xml_node desktop = editions.document_element().find_child([](pugi::xml_node e) {
            return std::string(e.find_child_by_attribute("param", "key", "type").attribute("value").value()) == "desktop";
        });
        ASSERT_TRUE(desktop);
        pugi::xml_node inapp = desktop.append_child("param");
        inapp.append_attribute("key") = "inapp";
        inapp.append_attribute("value") = "data/share/main/other happy_inapp.xml";
        ASSERT_TRUE(editions.save_file((other / "editions.xml").c_str()));

        pugi::xml_document data;
        ASSERT_TRUE(data.load_file("Resources/data/data.xml"));
        const std::string purchase = R"(<purchase>
  <background TEXTURE="fade_black.png"/>
  <animation TEXTURE="fade_black.png"><ANIMATION grid="1 1" frames="1" fps="10" loop="1"/></animation>
</purchase>)";
        ASSERT_TRUE(data.document_element().append_buffer(purchase.data(), purchase.size()));
        ASSERT_TRUE(data.save_file("Resources/data/data.xml"));

        pugi::xml_document scenes;
        ASSERT_TRUE(scenes.load_file((other / "scenes.xml").c_str()));
        for (const char* name : {"Confirm_SecondChance", "Confirm_SecondChanceBuy"}) {
            const std::string file = std::string("happy_") + name + ".xml";
            std::ofstream(other / file) << R"(<?xml version="1.0" encoding="utf-8"?>
<window _type="G_WINDOW_CONFIRM" _name=")" << name << R"(" _typeOpen="SH_FADE" _typeClose="SH_FADE" _timeShow="0.2" _timeHide="0.2" _modal="1" layer="50">
  <GUI>
    <IMAGE ID="20" TEXTURE="menu_panel_small.png">
      <CONTEXT>
        <BUTTON5 ID="3" TEXTURE="menu_button_coral.png"><POSITION>-100 65</POSITION></BUTTON5>
        <BUTTON5 ID="4" TEXTURE="menu_button_small.png"><POSITION>100 65</POSITION></BUTTON5>
      </CONTEXT>
    </IMAGE>
  </GUI>
</window>
)";
            scenes.document_element().append_child("scene").append_attribute("file") =
                ("data/share/main/other " + file).c_str();
        }
        ASSERT_TRUE(scenes.save_file((other / "scenes.xml").c_str()));
    }

    // What losing the level and buying the second chance saw.
    struct Bought {
        bool offered = false, buyAsked = false, overlay = false, granted = false;
        int livesAfterLoss = -1, livesAfterPurchase = -1, errorsAfterPurchase = -1;
    };
    // Three wrong moves on empty cells of the first row, the player's error
    // limit, lose the level; the second chance is then bought through its
    // two questions and the test provider. False at the first step that
    // does not come; the shots are named after shot.
    bool LoseAndBuy(KCGameDriver& d, const std::vector<std::string>& rows, Bought& b, const std::string& shot) {
        for (const KEL::KS_POINT cell : {KEL::KS_POINT{0, 0}, KEL::KS_POINT{2, 0}, KEL::KS_POINT{4, 0}}) {
            EXPECT_EQ(rows[static_cast<std::size_t>(cell.y)][static_cast<std::size_t>(cell.x)], '.');
            d.DragCells(cell, cell);
            d.Frames(20);
        }
        b.offered = d.WaitShown("Confirm_SecondChance");
        if (!b.offered) return false;
        d.OnMain([&] { b.livesAfterLoss = Lives(); });
        Shot(d, shot);
        b.buyAsked = ClickTo(d, "Confirm_SecondChance", 4, "Confirm_SecondChanceBuy");
        if (!b.buyAsked) return false;
        d.ClickWidget("Confirm_SecondChanceBuy", 3);
        b.overlay = d.WaitFor([] { return gcTheGame()->OverlayShown(); });
        Shot(d, shot + "_buying");
        b.granted = d.WaitFor([] { return !gcTheGame()->OverlayShown() && !gcTheGame()->Gameplay().Finished() &&
                                          !gcTheGame()->Gameplay().Paused(); });
        d.OnMain([&] {
            b.livesAfterPurchase = Lives();
            b.errorsAfterPurchase = gcTheGame()->Gameplay().Errors();
        });
        return b.granted;
    }
};

TEST_F(SecondChanceRun, LostLevelIsSavedByABoughtSecondChance) {
    Bought bought;
    bool won = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToFirstLevel(d));
        const std::vector<std::string> rows = Solution("pack01", "01");
        ASSERT_TRUE(LoseAndBuy(d, rows, bought, "branch_second_chance")) << d.StateJson();
        won = Solve(d, rows);
        bool finish = false;
        CloseTrophiesUntilFinish(d, finish, 6, 60);
        won = won && finish;
        Shot(d, "branch_second_chance_won");
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(bought.offered);
    EXPECT_TRUE(bought.buyAsked);
    EXPECT_TRUE(bought.overlay);
    EXPECT_TRUE(bought.granted);
    EXPECT_EQ(bought.livesAfterLoss, 4);
    EXPECT_EQ(bought.livesAfterPurchase, 5);
    EXPECT_EQ(bought.errorsAfterPurchase, 0);
    EXPECT_TRUE(won);
}

// A wrong move made before the second chance, undone after it: the chance
// has already forgiven it, so the count stays at 0 and the level is won
// without an error, with three stars on the finish screen and in the
// profile.
TEST_F(SecondChanceRun, WrongMoveUndoneAfterTheSecondChanceLeavesThreeStars) {
    Bought bought;
    int errorsAfterUndo = -9, errorsAtWin = -9;
    bool undone = false, won = false, threePopped = false, threePicture = false;
    std::string finishErrors;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ASSERT_TRUE(ToFirstLevel(d));
        const std::vector<std::string> rows = Solution("pack01", "01");
        ASSERT_TRUE(LoseAndBuy(d, rows, bought, "branch_undo_chance")) << d.StateJson();
        // The undo the tutorial sends for a rejected move.
        d.OnMain([&] {
            const KEL::KS_POINT last{4, 0};
            gcTheGame()->OnCommand("gameplay::process::undo");
            undone = !gcTheGame()->Gameplay().Board().CellAt(last)->opened;
        });
        d.Frames(5);
        d.OnMain([&] { errorsAfterUndo = gcTheGame()->Gameplay().Errors(); });
        won = Solve(d, rows);
        d.OnMain([&] { errorsAtWin = gcTheGame()->Gameplay().Errors(); });
        bool finish = false;
        CloseTrophiesUntilFinish(d, finish, 6, 60);
        won = won && finish;
        ASSERT_TRUE(won) << d.StateJson();
        threePopped = d.WaitFor([] { return Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 46)); });
        Shot(d, "branch_undo_chance_won");
        d.OnMain([&] {
            threePicture = !Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 41)) &&
                           !Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 42)) &&
                           Visible(Widget<KEL::KC_GUI_OBJECT>(gcWindowName::GameFinish, 43));
            finishErrors = LabelText(gcWindowName::GameFinish, 6);
        });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(bought.granted);
    EXPECT_EQ(bought.errorsAfterPurchase, 0);
    EXPECT_TRUE(undone);
    EXPECT_EQ(errorsAfterUndo, 0);
    EXPECT_EQ(errorsAtWin, 0);
    EXPECT_TRUE(won);
    EXPECT_TRUE(threePopped);
    EXPECT_TRUE(threePicture);
    EXPECT_EQ(finishErrors, "0");
    pugi::xml_document players;
    ASSERT_TRUE(players.load_string(SavedText("players.xml").c_str()));
    const pugi::xml_node record = players.document_element().child("player").child("levels").find_child_by_attribute(
        "level", "name", "pack01.01");
    EXPECT_STREQ(record.find_child_by_attribute("param", "key", "stars").attribute("value").value(), "3")
        << SavedText("players.xml");
}

}  // namespace
