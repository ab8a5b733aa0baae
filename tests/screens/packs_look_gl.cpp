// How the packs look in the real game under Xvfb: the pack grid as a new
// player finds it and with every pack open, the tutorial packs' list, each
// pack's level grid, and a level of each pack in play with a few cells
// filled and crossed, each kept as a screenshot to look at. What a picture
// alone would hide is checked on the live widgets and cells: every pack
// title lies inside its tile with a margin, a closed tile shows its price,
// not stars, and every opened cell's look is the size of its cell. A few of
// the pictures are compared with kept references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/engine/GameContext.h"
#include "engine/gui/Label.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "game/app/PackCatalogue.h"
#include "game/gameplay/Element.h"
#include "game/screens/Levels.h"
#include "game/screens/Packs.h"
#include "game/screens/Title.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#include "tests/driver/ReferenceImage.h"

namespace {

const char* const kPacks[] = {"pack01", "pack02", "pack03", "pack04"};
// The cream face of a pack tile lies 10 pixels inside its edge; a title
// keeps at least this much more from the face's edge.
constexpr float kTileInset = 10.0f;
constexpr float kTitleMargin = 8.0f;
constexpr int kTitleLabel = 6;

class PacksLook : public KCGameFixture {
protected:
    // Every pack open and unlocked, its first five levels open with three,
    // two and one stars on the first three.
    static void OpenEveryPack() {
        KCPackCatalogue* catalogue = gcApplication::Instance().Context()->packCatalogue.get();
        if (!catalogue) return;
        for (KCPack& pack : catalogue->GetGroup(0)) {
            pack.properties.SetBool("is_open", true);
            pack.properties.SetBool("is_lock", false);
            for (std::size_t i = 0; i < pack.LevelCount() && i < 5; ++i) {
                pack.LevelAt(i)->properties.SetBool("is_open", true);
                pack.LevelAt(i)->properties.SetInt("stars", i < 3 ? static_cast<int32_t>(3 - i) : 0);
            }
        }
        if (KCWindow* packs = KCGameDriver::Windows()->Find(gcWindowName::Packs)) packs->Refresh();
    }
    static KCPagesItem* PackTile(const std::string& name, const char* window = gcWindowName::Packs) {
        auto* w = dynamic_cast<gcWindow_PackList*>(KCGameDriver::Windows()->Find(window));
        if (!w) return nullptr;
        for (std::size_t i = 0; i < w->pages.ItemCount(); ++i)
            if (w->pages.ItemAt(i)->properties.GetString("name") == name) return w->pages.ItemAt(i);
        return nullptr;
    }
    static KCPagesItem* LevelTile(std::size_t index) {
        auto* w = dynamic_cast<gcWindow_Level*>(KCGameDriver::FindShown(gcWindowName::Levels));
        return w && w->pages && index < w->pages->ItemCount() ? w->pages->ItemAt(index) : nullptr;
    }
    // Clicks the middle of a tile found on the main thread, as the player does.
    static bool ClickTile(KCGameDriver& d, const std::function<KCPagesItem*()>& find) {
        float x = -1, y = -1;
        d.OnMain([&] {
            if (KCPagesItem* tile = find()) {
                const KEL::KS_TRANSFORM3 world = tile->transform.World();
                x = world.position.x;
                y = world.position.y;
            }
        });
        if (x < 0) return false;
        d.MoveTo(x, y);
        d.Frames(3);
        d.Click(x, y);
        return true;
    }

    // How far the title of each pack tile reaches beyond the room it has
    // (positive: beyond it); the title's lines as it draws them.
    static std::vector<std::pair<std::string, float>> TitleOverreach(const std::vector<std::string>& packs,
                                                                     const char* window) {
        std::vector<std::pair<std::string, float>> out;
        for (const std::string& name : packs) {
            KCPagesItem* tile = PackTile(name, window);
            auto* label = tile && tile->gui ? dynamic_cast<KEL::KC_GUI_WLABEL*>(tile->gui->root->FindById(kTitleLabel))
                                            : nullptr;
            if (!label || label->text.empty()) {
                out.emplace_back(name, 1e9f);
                continue;
            }
            const KEL::KS_TRANSFORM3 world = label->transform->World();
            const float centre = world.position.x - tile->transform.World().position.x;
            const float room = tile->width / 2.0f - kTileInset - kTitleMargin;
            float reach = -1e9f;
            std::size_t start = 0;
            while (start <= label->text.size()) {
                std::size_t end = label->text.find(u'\n', start);
                if (end == std::u16string::npos) end = label->text.size();
                const float half = label->textObject.LineWidth(label->text.data() + start, end - start) *
                                   world.scale.x / 2.0f;
                reach = std::max(reach, std::fabs(centre) + half - room);
                start = end + 1;
            }
            out.emplace_back(name, reach);
        }
        return out;
    }

    // What the closed cover of each closed pack tile shows, as
    // "pack: text" lines: every visible label's text, and for a locked
    // pack the coin badge and the price label as they lie (the badge left
    // of the number, the pair centred on the tile to a pixel), so a star
    // count, a missing price or a lopsided badge shows in the list.
    static std::vector<std::string> ClosedCovers() {
        std::vector<std::string> out;
        auto* w = dynamic_cast<gcWindow_PackList*>(KCGameDriver::Windows()->Find(gcWindowName::Packs));
        for (std::size_t i = 0; w && i < w->pages.ItemCount(); ++i) {
            KCPagesItem* tile = w->pages.ItemAt(i);
            if (tile->properties.GetBool("is_open") || !tile->gui) continue;
            const std::string name = tile->properties.GetString("name");
            KEL::KC_GUI_OBJECT* cover = gcTileControl(*tile, "gui_close");
            if (!cover || !cover->visible) {
                out.push_back(name + ": no cover");
                continue;
            }
            std::vector<KEL::KC_GUI_OBJECT*> widgets, todo(cover->children.begin(), cover->children.end());
            while (!todo.empty()) {
                KEL::KC_GUI_OBJECT* o = todo.back();
                todo.pop_back();
                if (!o->visible) continue;
                widgets.push_back(o);
                todo.insert(todo.end(), o->children.begin(), o->children.end());
            }
            const float tileX = tile->transform.World().position.x;
            float coinLeft = 1e9f, coinRight = -1e9f, textLeft = 1e9f, textRight = -1e9f;
            for (KEL::KC_GUI_OBJECT* o : widgets) {
                const KEL::KS_TRANSFORM3 world = o->transform->World();
                if (auto* label = dynamic_cast<KEL::KC_GUI_WLABEL*>(o)) {
                    out.push_back(name + ": " + WideToUtf8(label->text));
                    textLeft = world.position.x + label->textObject.AlignX(label->text.data(), label->text.size());
                    textRight = textLeft + static_cast<float>(label->textObject.LineWidth(label->text));
                } else if (o->kind == static_cast<int32_t>(KEL::KCGuiKind::Image)) {
                    coinLeft = world.position.x - o->GetWidth() / 2.0f;
                    coinRight = world.position.x + o->GetWidth() / 2.0f;
                }
            }
            if (coinRight > -1e9f && textLeft < 1e9f) {
                if (coinRight > textLeft) out.push_back(name + ": badge overlaps its number");
                if (std::fabs((coinLeft + textRight) / 2.0f - tileX) > 1.0f) out.push_back(name + ": not centred");
            }
        }
        return out;
    }

    // The moves of a level: the first run of filled cells in the first two
    // rows that have one, filled, and the first run of two or more empty
    // cells in two rows, crossed. Every move is right, so no error shows.
    static std::vector<std::pair<std::pair<KEL::KS_POINT, KEL::KS_POINT>, int>> Moves() {
        std::vector<std::pair<std::pair<KEL::KS_POINT, KEL::KS_POINT>, int>> moves;
        gcProcess& board = gcTheGame()->Gameplay().Board();
        int fills = 0, crosses = 0;
        for (int r = 0; r < board.Rows(); ++r) {
            bool filledDone = false, emptyDone = false;
            int start = -1, startType = 0;
            for (int c = 0; c <= board.Columns(); ++c) {
                gcElement* cell = c < board.Columns() ? board.CellAt({c, r}) : nullptr;
                const int type = cell ? cell->type : 0;
                if (start >= 0 && type != startType) {
                    const int length = c - start;
                    if (startType == GEElement::Square && !filledDone && fills < 2) {
                        moves.push_back({{{start, r}, {c - 1, r}}, 1});
                        filledDone = true;
                        ++fills;
                    } else if (startType == GEElement::Cross && length >= 2 && !emptyDone && crosses < 2 && r > 0) {
                        moves.push_back({{{start, r}, {c - 1, r}}, 2});
                        emptyDone = true;
                        ++crosses;
                    }
                    start = -1;
                }
                if (cell && start < 0) {
                    start = c;
                    startType = type;
                }
            }
        }
        return moves;
    }
    // Opened cells whose look is not the cell's size, as "column,row".
    static std::vector<std::string> MisfitLooks(int& opened) {
        std::vector<std::string> misfits;
        opened = 0;
        gcProcess& board = gcTheGame()->Gameplay().Board();
        for (gcElement* cell : board.List(gcProcess::AllCells)) {
            if (!cell->opened) continue;
            ++opened;
            const KEL::G_SPRITE& look = cell->IsFilled() ? static_cast<const KEL::G_SPRITE&>(cell->square)
                                                         : static_cast<const KEL::G_SPRITE&>(cell->cross);
            if (look.width != static_cast<float>(cell->width) || look.height != static_cast<float>(cell->height))
                misfits.push_back(std::to_string(cell->column) + "," + std::to_string(cell->row));
        }
        return misfits;
    }
};

TEST_F(PacksLook, PackGridLevelGridsAndALevelOfEachPack) {
    bool packsShown = false, tutorialShown = false;
    std::vector<std::pair<std::string, float>> titles;
    std::vector<std::string> levelGrids, started, misfits, covers;
    std::vector<int> openedCells;
    int shotsTaken = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToTitle(d);
        d.Frames(40);
        Press(d, gcWindowName::Title, gcWindow_Title::kPlay);
        packsShown = d.WaitShown(gcWindowName::Packs);
        d.WaitHidden(gcWindowName::FadeTransition);
        // As a new player finds them: the first pack open, the others closed.
        d.Frames(40);
        d.OnMain([&] { covers = ClosedCovers(); });
        shotsTaken += Shot(d, "packs_closed");
        d.OnMain([] { OpenEveryPack(); });
        d.Frames(40);
        d.OnMain([&] { titles = TitleOverreach({std::begin(kPacks), std::end(kPacks)}, gcWindowName::Packs); });
        shotsTaken += Shot(d, "packs_grid");
        // The tutorial packs' own list, as the sidebar opens it.
        d.OnMain([] { gcTheGame()->ShowTutorials(); });
        tutorialShown = d.WaitShown(gcWindowName::Tutorial);
        d.Frames(40);
        d.OnMain([&] {
            for (auto& title : TitleOverreach({"tutorial01"}, gcWindowName::Tutorial)) titles.push_back(title);
        });
        shotsTaken += Shot(d, "packs_tutorial");
        if (ClickTile(d, [] { return PackTile("tutorial01", gcWindowName::Tutorial); }) &&
            d.WaitShown(gcWindowName::Levels)) {
            d.Frames(40);
            levelGrids.push_back("tutorial01");
            shotsTaken += Shot(d, "levels_tutorial01");
        }
        d.OnMain([] { gcTheGame()->ShowPacks(); });
        d.WaitShown(gcWindowName::Packs);
        d.WaitHidden(gcWindowName::Tutorial);
        d.Frames(40);

        for (const char* pack : kPacks) {
            const std::string name = pack;
            if (!ClickTile(d, [name] { return PackTile(name); })) continue;
            if (!d.WaitShown(gcWindowName::Levels)) continue;
            d.WaitHidden(gcWindowName::Packs);
            d.Frames(40);
            levelGrids.push_back(name);
            shotsTaken += Shot(d, "levels_" + name);

            // The second level: the first of the first pack would offer the
            // tutorial first.
            if (!ClickTile(d, [] { return LevelTile(1); })) continue;
            if (!d.WaitShown(gcWindowName::GameStart)) continue;
            d.Frames(20);
            Press(d, gcWindowName::GameStart, 1);
            d.WaitHidden(gcWindowName::GameStart);
            if (!d.WaitFor([] { return gcTheGame()->Gameplay().Running() && !gcTheGame()->Gameplay().Paused(); }))
                continue;
            d.WaitHidden(gcWindowName::FadeTransition);
            started.push_back(name);
            std::vector<std::pair<std::pair<KEL::KS_POINT, KEL::KS_POINT>, int>> moves;
            d.OnMain([&] { moves = Moves(); });
            for (const auto& [run, button] : moves) {
                d.DragCells(run.first, run.second, button);
                d.Frames(4);
            }
            // The reveals and their look animations run out.
            d.Frames(60);
            d.MoveTo(1000, 20);
            d.Frames(5);
            d.OnMain([&] {
                int opened = 0;
                for (const std::string& m : MisfitLooks(opened)) misfits.push_back(name + " " + m);
                openedCells.push_back(opened);
            });
            shotsTaken += Shot(d, "play_" + name);
            d.OnMain([] { gcTheGame()->ShowPacks(); });
            d.WaitShown(gcWindowName::Packs);
            d.Frames(40);
        }
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(packsShown);
    EXPECT_TRUE(tutorialShown);
    std::printf("screenshots in %s\n", shots.c_str());
    // Stars open no pack in the shipped editions: a closed pack shows the
    // coins it is bought for, never the stars of "condition_to_pass".
    EXPECT_EQ(covers, (std::vector<std::string>{"pack02: 300", "pack03: 900", "pack04: 1800"}));
    ASSERT_EQ(titles.size(), 5u);
    for (const auto& [pack, reach] : titles) EXPECT_LE(reach, 0.0f) << pack << "'s title runs past its margin";
    EXPECT_EQ(levelGrids, (std::vector<std::string>{"tutorial01", "pack01", "pack02", "pack03", "pack04"}));
    EXPECT_EQ(started, std::vector<std::string>(std::begin(kPacks), std::end(kPacks)));
    for (int opened : openedCells) EXPECT_GE(opened, 4) << "a few cells are filled and crossed";
    EXPECT_TRUE(misfits.empty()) << ::testing::PrintToString(misfits);
    EXPECT_EQ(shotsTaken, 12);
    // A layout change shows against the kept pictures (small rendering
    // differences pass).
    for (const char* name : {"packs_closed", "packs_grid", "levels_pack02", "play_pack03", "play_pack04"}) {
        EXPECT_LT(kcref::DifferingShare((shots / (std::string(name) + ".png")).string(), kcref::ReferencePath(name), 24),
                  0.02)
            << name;
    }
}

}  // namespace
