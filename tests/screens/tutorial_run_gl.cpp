// The tutorial pack in the real game under Xvfb: its first level starts
// with its first step, the steps lead on through the game's own "next
// step" command, every level is played by its steps as their texts ask
// (each step's window in turn over a level still in play, the last one's
// moves winning it; every step kept as a screenshot to look at), the
// arrows of the steps naming the clue numbers or the error panel point at
// them as the board placed them, and the last step's "start game" leads to
// the regular levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/EventBus.h"
#include "engine/core/Results.h"
#include "engine/engine/GameContext.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/Trophies.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "engine/gui/Image.h"
#include "engine/tasks/CommandHistory.h"
#include "game/gameplay/BoardFrame.h"
#include "game/gameplay/ClueNumbers.h"
#include "game/gameplay/ControlSet.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/screens/TutorialManager.h"
#include "game/screens/TutorialStep.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#include "tests/screens/play_support.h"

namespace {

using TutorialRun = KCGameFixture;

using playtest::ToPlay;

bool Opened(int column, int row) {
    const gcElement* cell = gcTheGame()->Gameplay().Board().CellAt(KEL::KS_POINT(column, row));
    return cell && cell->opened;
}

TEST_F(TutorialRun, FirstLevelShowsItsStepsInTurn) {
    bool started = false, first = false, second = false, past = false, laterLevel = false;
    int shotsTaken = 0;
    std::size_t levels = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        d.OnMain([&] {
            gcGame* game = gcTheGame();
            levels = gcTutorialManager::Instance().Steps().size();
            started = game->StartLevel("tutorial01.01");
        });
        first = d.WaitShown("Tutorial_01_01", 300);
        d.Frames(40);
        shotsTaken += Shot(d, "tutorial_step_1");
        d.OnMain([] { gcTheGame()->OnCommand("gameplay::tutorial::next_step"); });
        second = d.WaitShown("Tutorial_01_02", 300);
        d.Frames(40);
        shotsTaken += Shot(d, "tutorial_step_2");
        // Past the last step nothing is shown; an ordinary level then has
        // no step reacting.
        d.OnMain([] {
            for (int i = 0; i < 3; ++i) gcTheGame()->OnCommand("gameplay::tutorial::next_step");
        });
        d.Frames(10);
        d.OnMain([&] {
            past = gcTutorialManager::Instance().CurrentStepWindow() == nullptr;
            laterLevel = gcTheGame()->StartLevel("pack01.01");
        });
        d.Frames(20);
        d.OnMain([&] { past = past && gcTutorialManager::Instance().CurrentStepWindow() == nullptr; });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_EQ(levels, 4u);
    EXPECT_TRUE(started);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(past);
    EXPECT_TRUE(laterLevel);
    EXPECT_EQ(shotsTaken, 2);
}

}  // namespace

namespace {

gcControlSet& Controls() { return dynamic_cast<gcControlSet&>(gcTheGame()->Gameplay().Controls()); }

// The cells of a straight drag, as the board takes them.
std::vector<gcElement*> CellsOf(const KEL::KS_POINT& from, const KEL::KS_POINT& to) {
    return gcTheGame()->Gameplay().Board().CellsAlong(from, to);
}

bool AllOpened(const KEL::KS_POINT& from, const KEL::KS_POINT& to) {
    for (const gcElement* cell : CellsOf(from, to))
        if (!cell->opened || cell->IsPending()) return false;
    return true;
}

bool NoneOpened(const KEL::KS_POINT& from, const KEL::KS_POINT& to) {
    for (const gcElement* cell : CellsOf(from, to))
        if (cell->opened || cell->IsPending()) return false;
    return true;
}

// What the player does at a step.
enum class Do {
    Next,       // the step's next button
    Fill,       // a drag with the fill tool (the switch turned there first)
    Cross,      // a drag with the cross tool
    WrongFill,  // a fill drag the step takes back, flashing its frame
    WrongCross, // the same with the cross tool
    Blocked,    // a drag on cells the step does not take: nothing opens
    Hint,       // the hint button
    Reset,      // a drag from the cell onto the reset button, let go there
};

struct Move {
    Do what;
    KEL::KS_POINT from{0, 0}, to{0, 0};
};

struct Step {
    const char* window;
    std::vector<Move> moves;
};

struct LevelPlay {
    const char* level;
    std::vector<Step> steps;
};

// Each tutorial level played by its steps, as its texts ask. The last
// step's moves win the level.
const LevelPlay kLevels[] = {
    {"tutorial01.01",
     {{"Tutorial_01_01", {{Do::Blocked, {0, 2}, {4, 2}}, {Do::Next}}},
      {"Tutorial_01_02", {{Do::Fill, {0, 2}, {4, 2}}}},
      {"Tutorial_01_03", {{Do::Fill, {2, 0}, {2, 1}}, {Do::Fill, {2, 3}, {2, 4}}}},
      {"Tutorial_01_04", {{Do::Fill, {1, 1}, {3, 1}}, {Do::Fill, {1, 3}, {3, 3}}}}}},
    {"tutorial01.02",
     {{"Tutorial_02_01",
       {{Do::Fill, {0, 0}, {4, 0}}, {Do::Fill, {0, 4}, {4, 4}}, {Do::Fill, {0, 1}, {0, 3}}, {Do::Fill, {4, 1}, {4, 3}}}},
      {"Tutorial_02_02", {{Do::WrongFill, {1, 1}, {3, 1}}, {Do::Cross, {1, 1}, {3, 1}}}},
      {"Tutorial_02_03", {{Do::Fill, {2, 2}, {2, 2}}}}}},
    {"tutorial01.03",
     {{"Tutorial_03_01", {{Do::Fill, {0, 0}, {4, 0}}}},
      {"Tutorial_03_02", {{Do::Next}}},
      {"Tutorial_03_03", {{Do::WrongCross, {2, 1}, {2, 3}}, {Do::Fill, {2, 1}, {2, 3}}}},
      {"Tutorial_03_04", {{Do::Fill, {0, 4}, {1, 4}}, {Do::Fill, {3, 4}, {4, 4}}, {Do::Fill, {1, 3}, {3, 3}}}}}},
    {"tutorial01.04",
     {{"Tutorial_04_01", {{Do::Hint}}},
      {"Tutorial_04_02", {{Do::Reset, {2, 2}, {2, 2}}}},
      {"Tutorial_04_03",
       {{Do::Fill, {2, 0}, {2, 0}}, {Do::Fill, {0, 1}, {4, 1}}, {Do::Fill, {1, 2}, {3, 2}}, {Do::Fill, {1, 3}, {1, 3}},
        {Do::Fill, {3, 3}, {3, 3}}, {Do::Fill, {0, 4}, {0, 4}}, {Do::Fill, {4, 4}, {4, 4}}}}}},
};

// What the play saw.
struct Seen {
    std::vector<std::string> shown;  // the step windows, as they came
    std::vector<std::string> faults;  // anything not as the step asks
    bool crossed = false;             // cells opened with the cross tool
    bool won = false;
};

class TutorialLevels : public KCGameFixture, public ::testing::WithParamInterface<LevelPlay> {
protected:
    // Turns the tool switch until the tool is the one wanted.
    static bool UseTool(KCGameDriver& d, bool fill) {
        bool now = true;
        d.OnMain([&] { now = Controls().IsFillChecked(); });
        if (now == fill) return true;
        d.ClickObject([] { return Controls().CheckMode().CheckBox(); });
        return d.WaitFor([fill] { return Controls().IsFillChecked() == fill; });
    }

    // Carries out one move; false (with the fault) when it did not do what it should.
    static bool Play(KCGameDriver& d, const Step& step, const Move& m, Seen& seen) {
        const std::string where = std::string(step.window) + ": ";
        switch (m.what) {
            case Do::Next:
                return d.ClickWidget(step.window, 1);
            case Do::Fill:
            case Do::Cross:
                if (!UseTool(d, m.what == Do::Fill) || !d.DragCells(m.from, m.to)) return false;
                if (!d.WaitFor([&] { return AllOpened(m.from, m.to); })) {
                    seen.faults.push_back(where + "a drag did not open its cells");
                    return false;
                }
                if (m.what == Do::Cross)
                    d.OnMain([&] {
                        for (const gcElement* cell : CellsOf(m.from, m.to))
                            seen.crossed = seen.crossed || (cell->opened && !cell->IsFilled() && cell->right);
                    });
                return true;
            case Do::WrongFill:
            case Do::WrongCross: {
                if (!UseTool(d, m.what == Do::WrongFill) || !d.DragCells(m.from, m.to)) return false;
                const auto flashed = [&] {
                    auto* w = dynamic_cast<gcWindow_TutorialStep*>(KCGameDriver::FindShown(step.window));
                    return w && w->ErrorPicture() && w->ErrorPicture()->visible;
                };
                const bool back = d.WaitFor(flashed) && d.WaitFor([&] { return NoneOpened(m.from, m.to); });
                bool still = false;
                d.OnMain([&] { still = KCGameDriver::FindShown(step.window) != nullptr; });
                if (!back || !still) seen.faults.push_back(where + "a wrong move was not taken back with a flash");
                return back && still;
            }
            case Do::Blocked: {
                if (!d.DragCells(m.from, m.to)) return false;
                bool none = false;
                d.OnMain([&] { none = NoneOpened(m.from, m.to) && gcTheGame()->Gameplay().Board().History().Empty(); });
                if (!none) seen.faults.push_back(where + "a drag opened cells the step does not take");
                return none;
            }
            case Do::Hint: {
                if (!ClickSprite(d, [] { return &Controls().Hint().ButtonSprite(); })) return false;
                // A new player's first hint earns a trophy, whose window
                // pauses the level until it is closed.
                const bool trophy = d.WaitFor([] { return KCGameDriver::FindShown(gcWindowName::TrophyGet) != nullptr; });
                if (trophy && d.WaitShown(gcWindowName::TrophyGet, 300)) {
                    d.ClickWidget(gcWindowName::TrophyGet, 1);
                    d.WaitHidden(gcWindowName::TrophyGet, 300);
                }
                return trophy;
            }
            case Do::Reset: {
                float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                d.OnMain([&] {
                    KCGameDriver::CellCentre(m.from, x0, y0);
                    const KEL::KS_VECTOR3 p = Controls().ResetSelection().Sprite().Transform()->World().position;
                    x1 = p.x;
                    y1 = p.y;
                });
                d.Drag(x0, y0, x1, y1);
                return true;
            }
        }
        return false;
    }

    // A click on the centre of an in-level sprite (its hot spot is its middle).
    static bool ClickSprite(KCGameDriver& d, const std::function<KEL::G_SPRITE*()>& find) {
        float x = -1, y = -1;
        d.OnMain([&] {
            if (KEL::G_SPRITE* sprite = find()) {
                const KEL::KS_VECTOR3 p = sprite->Transform()->World().position;
                x = p.x;
                y = p.y;
            }
        });
        if (x < 0) return false;
        d.PointAndClick(x, y);
        return true;
    }
};

TEST_P(TutorialLevels, EveryStepHasItsTurnWhileTheLevelIsInPlay) {
    const LevelPlay& play = GetParam();
    Seen seen;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        bool started = false;
        d.OnMain([&] { started = gcTheGame()->StartLevel(play.level); });
        ASSERT_TRUE(started);
        for (std::size_t i = 0; i < play.steps.size(); ++i) {
            const Step& step = play.steps[i];
            if (!d.WaitShown(step.window, 600)) {
                seen.faults.push_back(std::string(step.window) + " did not come");
                return;
            }
            d.OnMain([&] {
                gcGameplay& level = gcTheGame()->Gameplay();
                if (gcTutorialManager::Instance().CurrentStepWindow() == KCGameDriver::FindShown(step.window))
                    seen.shown.push_back(step.window);
                if (!level.Running() || level.Finished() || level.Board().GetProgress() >= 1.0f)
                    seen.faults.push_back(std::string(step.window) + " came over a finished level");
            });
            Shot(d, std::string("tutorial_") + step.window);
            for (const Move& m : step.moves)
                if (!Play(d, step, m, seen)) {
                    seen.faults.push_back(std::string(step.window) + ": a move could not be made");
                    return;
                }
        }
        seen.won = d.WaitFor([] {
            return gcTheGame()->Gameplay().Finished() && gcTheGame()->Gameplay().Board().GetProgress() >= 1.0f &&
                   !gcTutorialManager::Instance().CurrentStepWindow() &&
                   KCGameDriver::FindShown(gcWindowName::TutorialFinish) != nullptr;
        });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    std::vector<std::string> windows;
    for (const Step& step : play.steps) windows.push_back(step.window);
    EXPECT_EQ(seen.shown, windows);
    EXPECT_TRUE(seen.faults.empty()) << ::testing::PrintToString(seen.faults);
    EXPECT_TRUE(seen.won);
    // The cross tool, one of the two, is taught where the level uses it.
    bool crosses = false;
    for (const Step& step : play.steps)
        for (const Move& m : step.moves) crosses = crosses || m.what == Do::Cross;
    EXPECT_EQ(seen.crossed, crosses);
}

void PrintTo(const LevelPlay& play, std::ostream* out) { *out << play.level; }

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialLevels, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<LevelPlay>& info) {
                             return std::string("Level") + std::string(info.param.level).substr(11);
                         });

// Where the steps that name the clue numbers or the error panel point, in
// the real game: each arrow's tip (its picture points up, the tip at the
// middle of its top edge, turned with its widget) lies just off what the
// step names, as the board placed it, and a few pixels further on the way
// it points lies inside it.
struct Box {
    float x0, y0, x1, y1;
    bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The clue numbers of a row as the board drew them: each centred on its
// place, its digits wide and its font's line high, at the panel's scale.
bool RowNumbersBox(int row, Box& box) {
    gcNumbersPanel& panel = gcTheGame()->Gameplay().Board().RowNumbers();
    if (!panel.font || !panel.clues || row >= static_cast<int>(panel.clues->size())) return false;
    box = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& clue : (*panel.clues)[static_cast<std::size_t>(row)]) {
        const std::string digits = std::to_string(clue->length);
        const float w = static_cast<float>(panel.font->LineWidth(std::u16string(digits.begin(), digits.end()))) *
                        panel.textScale / 2.0f;
        const float h = static_cast<float>(panel.font->lineHeight) * panel.textScale / 2.0f;
        box = {std::min(box.x0, clue->placeX - w), std::min(box.y0, clue->placeY - h),
               std::max(box.x1, clue->placeX + w), std::max(box.y1, clue->placeY + h)};
    }
    return box.x0 < box.x1;
}

// The error panel's background picture, placed by its hot spot.
bool ErrorPanelBox(Box& box) {
    KEL::G_ANIMATION& back = gcTheGame()->Gameplay().Ambient().ErrorPanel().Background();
    if (!back.Transform() || back.width <= 0.0f) return false;
    const KEL::KS_VECTOR3 p = back.Transform()->World().position;
    const float left = p.x - static_cast<float>(back.hotSpot % 3) * back.width / 2.0f;
    const float top = p.y - static_cast<float>(back.hotSpot / 3) * back.height / 2.0f;
    box = {left, top, left + back.width, top + back.height};
    return true;
}

TEST_F(TutorialRun, ArrowsPointAtTheNumbersAndThePanelTheirStepsName) {
    const struct {
        const char* level;
        int32_t step;
        const char* window;
        int row;  // the row whose numbers it names; -1 for the error panel
    } cases[] = {
        {"tutorial01.01", 0, "Tutorial_01_01", 2},  // "each number by a row or a column"
        {"tutorial01.03", 0, "Tutorial_03_01", 0},  // "the 5 beside the top row"
        {"tutorial01.03", 1, "Tutorial_03_02", -1},  // "this panel counts errors"
    };
    std::vector<std::string> faults;
    int measured = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        for (const auto& c : cases) {
            const std::string where = c.window;
            d.OnMain([&] {
                KCPropertyMap* level = gcTheGame()->CurrentLevel();
                if (!level || level->GetString("name") != c.level) gcTheGame()->StartLevel(c.level);
            });
            if (!d.WaitShown(gcTutorialManager::Instance().Steps().at(c.level).front(), 600)) {
                faults.push_back(where + ": the level's first step did not come");
                continue;
            }
            d.OnMain([&] { gcTutorialManager::Instance().ShowStep(c.level, c.step); });
            if (!d.WaitShown(c.window, 600)) {
                faults.push_back(where + " did not come");
                continue;
            }
            Shot(d, std::string("arrow_") + c.window);
            d.OnMain([&] {
                KCWindow* step = KCGameDriver::FindShown(c.window);
                KEL::KC_GUI_OBJECT* arrow = step ? step->FindWidget(7) : nullptr;
                Box target{};
                if (!arrow || !(c.row >= 0 ? RowNumbersBox(c.row, target) : ErrorPanelBox(target))) {
                    faults.push_back(where + ": no arrow or nothing to point at");
                    return;
                }
                const KEL::KS_TRANSFORM3 world = arrow->transform->World();
                const float dx = std::sin(world.rotation.z), dy = -std::cos(world.rotation.z);
                const float half = arrow->GetHeight() / 2.0f;
                const float tipX = world.position.x + dx * half, tipY = world.position.y + dy * half;
                constexpr float kAhead = 8.0f;
                ++measured;
                if (target.Holds(tipX, tipY) || !target.Holds(tipX + dx * kAhead, tipY + dy * kAhead))
                    faults.push_back(where + ": tip at " + std::to_string(tipX) + ", " + std::to_string(tipY) +
                                     " pointing " + std::to_string(dx) + ", " + std::to_string(dy) + " misses " +
                                     std::to_string(target.x0) + ".." + std::to_string(target.x1) + ", " +
                                     std::to_string(target.y0) + ".." + std::to_string(target.y1));
            });
        }
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_EQ(measured, 3);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// The last level's "start game" leads to the first regular level behind
// the fade, where no step reacts any more: a move stays whatever it is.
TEST_F(TutorialRun, StartGameLeadsToTheFirstRegularLevel) {
    bool regular = false, fadeFree = false, ordinaryKept = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        d.OnMain([] { gcTheGame()->StartLevel("tutorial01.04"); });
        d.WaitShown("Tutorial_04_01", 300);
        d.OnMain([] { gcTutorialManager::Instance().ShowStep("tutorial01.04", 2); });
        d.WaitShown("Tutorial_04_03", 300);
        d.ClickWidget("Tutorial_04_03", 3);
        regular = d.WaitFor([] {
            KCPropertyMap* level = gcTheGame()->CurrentLevel();
            return level && level->GetString("name") == "pack01.01" && !KCGameDriver::FindShown("Fade_Transition");
        });
        d.OnMain([&] {
            KCWindow* fade = KCGameDriver::Windows()->Find("Fade_Transition");
            fadeFree = fade && !fade->onShown.function && !gcTutorialManager::Instance().CurrentStepWindow();
        });
        // No tutorial level was won, so the first regular level offers the
        // tutorial first: no.
        const bool offered = d.WaitFor([] {
            return KCGameDriver::FindShown(gcWindowName::TutorialQuestion) || KCGameDriver::FindShown(gcWindowName::GameStart);
        });
        bool asked = false;
        d.OnMain([&] { asked = KCGameDriver::FindShown(gcWindowName::TutorialQuestion) != nullptr; });
        if (asked && d.WaitShown(gcWindowName::TutorialQuestion, 300)) d.ClickWidget(gcWindowName::TutorialQuestion, 4);
        const bool started = d.WaitShown(gcWindowName::GameStart) && d.ClickWidget(gcWindowName::GameStart, 1) &&
                             d.WaitFor([] { return gcTheGame()->Gameplay().Running() && !gcTheGame()->Gameplay().Paused(); });
        d.DragCells({1, 1}, {1, 1});
        ordinaryKept = offered && started && d.WaitFor([] { return AllOpened({1, 1}, {1, 1}); });
        d.Frames(30);
        d.OnMain([&] { ordinaryKept = ordinaryKept && Opened(1, 1); });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(regular);
    EXPECT_TRUE(fadeFree);
    EXPECT_TRUE(ordinaryKept);
}

}  // namespace

namespace {

// With the tutorial pack in the data, the title's play button still leads
// to the regular packs.
TEST_F(TutorialRun, TitlePlayStillLeadsToThePacks) {
    bool packs = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToTitle(d);
        packs = d.ClickWidget("Title", 1) && d.WaitShown("Packs", 300);
        Shot(d, "tutorial_title_play");
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(packs);
}

}  // namespace

namespace {

// Counts the moves the level in play takes back.
struct UndoneMoves : KEL::gListener {
    int count = 0;
    UndoneMoves() { RegisterHandler<&UndoneMoves::OnUndone>(gcEventId::OpenUndone, this); }
    void OnUndone(const std::vector<gcElement*>*) { ++count; }
};

// In the last tutorial level the first step asks for the hint: right fills
// made there are taken back, and with them what they earned. The win then
// pays what the help says: a coin per filled cell (ten more for a bonus
// cell). The cells are read from the level, not from this test.
TEST_F(TutorialRun, AMoveTakenBackPaysNothingAndTheWinPaysEachFilledCell) {
    UndoneMoves undone;
    std::vector<KEL::KS_POINT> filled;
    int bonusCells = 0, hintsBefore = -1, moneyBefore = -1;
    int takenBack = 0, counterAfter = -1, levelMoneyAfter = -1, hintsAfter = -1;
    int levelMoney = -1, counterAtWin = -1, moneyGained = -1, trophyBonuses = 0;
    bool won = false;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        ToPlay(d);
        d.OnMain([&] {
            gcApplication::Instance().Context()->eventBus.AddListener(&undone);
            gcTheGame()->StartLevel("tutorial01.04");
        });
        ASSERT_TRUE(d.WaitShown("Tutorial_04_01"));
        d.OnMain([&] {
            gcGameplay& level = gcTheGame()->Gameplay();
            for (const gcElement* cell : level.Board().List(gcProcess::FilledCells)) {
                filled.push_back(cell->Point());
                bonusCells += cell->bonus ? 1 : 0;
            }
            hintsBefore = level.Hints();
            moneyBefore = gcTheGame()->CurrentPlayer()->statistic.GetInt("money");
        });
        ASSERT_FALSE(filled.empty());
        const KEL::KS_POINT cell = filled.front();
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(d.DragCells(cell, cell));
            if (d.WaitFor([&] { return undone.count == i + 1 && NoneOpened(cell, cell); })) ++takenBack;
        }
        d.Frames(40);
        Shot(d, "tutorial_04_moves_taken_back");
        d.OnMain([&] {
            gcGameplay& level = gcTheGame()->Gameplay();
            counterAfter = level.Ambient().MoneyCounter().value;
            levelMoneyAfter = level.LevelMoney();
            hintsAfter = level.Hints();
        });

        // The hint, as the step asks; a new player's first one earns a trophy.
        float x = -1, y = -1;
        d.OnMain([&] {
            const KEL::KS_VECTOR3 p = Controls().Hint().ButtonSprite().Transform()->World().position;
            x = p.x;
            y = p.y;
        });
        d.PointAndClick(x, y);
        if (d.WaitShown(gcWindowName::TrophyGet)) {
            d.ClickWidget(gcWindowName::TrophyGet, 1);
            d.WaitHidden(gcWindowName::TrophyGet);
        }
        // The reset: a drag from a closed cell let go on the reset button.
        ASSERT_TRUE(d.WaitShown("Tutorial_04_02"));
        float x0 = 0, y0 = 0;
        d.OnMain([&] {
            for (const gcElement* c : gcTheGame()->Gameplay().Board().List(gcProcess::AllCells))
                if (!c->opened && !c->IsPending()) {
                    KCGameDriver::CellCentre(c->Point(), x0, y0);
                    break;
                }
            const KEL::KS_VECTOR3 p = Controls().ResetSelection().Sprite().Transform()->World().position;
            x = p.x;
            y = p.y;
        });
        d.Drag(x0, y0, x, y);
        // Every filled cell still closed, one by one.
        ASSERT_TRUE(d.WaitShown("Tutorial_04_03"));
        for (const KEL::KS_POINT& p : filled) {
            if (AllOpened(p, p)) continue;
            ASSERT_TRUE(d.DragCells(p, p));
            ASSERT_TRUE(d.WaitFor([&] { return AllOpened(p, p); }));
        }
        won = d.WaitShown(gcWindowName::TutorialFinish);
        Shot(d, "tutorial_04_won");
        d.OnMain([&] {
            gcGameplay& level = gcTheGame()->Gameplay();
            levelMoney = level.LevelMoney();
            counterAtWin = level.Ambient().MoneyCounter().value;
            moneyGained = gcTheGame()->CurrentPlayer()->statistic.GetInt("money") - moneyBefore;
            for (const auto& t : gcApplication::Instance().Context()->trophies->Trophies())
                if (t->achieved) trophyBonuses += t->bonus;
            gcApplication::Instance().Context()->eventBus.RemoveListener(&undone);
        });
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_EQ(takenBack, 6);
    EXPECT_EQ(counterAfter, 0) << "the counter gives back the coins of a move taken back";
    EXPECT_EQ(levelMoneyAfter, 0);
    EXPECT_EQ(hintsAfter, hintsBefore);
    EXPECT_TRUE(won);
    const int pays = static_cast<int>(filled.size()) + 10 * bonusCells;
    EXPECT_EQ(levelMoney, pays) << filled.size() << " filled cells, " << bonusCells << " bonus cells";
    EXPECT_EQ(counterAtWin, pays);
    EXPECT_EQ(moneyGained, pays + trophyBonuses);
}

}  // namespace
