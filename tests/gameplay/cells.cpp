// Board cells: opening with a tool after a delay, the right flag, the reveal
// animation and the result callback.
#include <gtest/gtest.h>

#include "tests/gameplay/BoardTestSupport.h"

using boardtest::MakeAnimation;
using boardtest::SetFrameStep;

namespace {

// Collects every reveal report in the order it arrives. Callback receives its command pointer as a
// plain token: the pointer really holds the address of a Reveals, cast back here and never used as
// a command. So this callback must be passed together with Token(), since any other pointer would
// be written to as if it were a Reveals.
struct Reveals {
    std::vector<std::pair<gcElement*, bool>> seen;
    static void Callback(gcCommand_Open* command, gcElement* cell, bool right) {
        reinterpret_cast<Reveals*>(command)->seen.emplace_back(cell, right);
    }
};

// Fixes the frame step at 0.05 s so that a delay turns into a known number of updates. The step is
// set outside the fixture object, so TearDown puts it back to 0 to keep it from reaching later
// tests.
class BoardCellTest : public ::testing::Test {
protected:
    void SetUp() override { SetFrameStep(0.05f); }
    void TearDown() override { SetFrameStep(0.0f); }
    gcCommand_Open* Token() { return reinterpret_cast<gcCommand_Open*>(&reveals); }
    Reveals reveals;
};

TEST(BoardElementType, ParsesOnlyExactCross) {
    EXPECT_EQ(ParseElementType("cross"), GEElement::Cross);
    // Matching is by exact text, with square as the fallback: a capital letter, a trailing space,
    // an empty string and the numeric form all give a square.
    for (const char* text : {"Cross", "cross ", "square", "", "101"}) EXPECT_EQ(ParseElementType(text), GEElement::Square) << text;
}

TEST_F(BoardCellTest, RevealsAfterItsDelayAndReportsTheToolMatch) {
    gcElement cell(GEElement::Square, 2, 3);
    // The last two constructor arguments come back swapped: 2, 3 gives the point (3, 2).
    EXPECT_EQ(cell.Point(), KEL::KS_POINT(3, 2));
    // A 0.1 s delay takes three updates at this step, at times 0, 0.05 and 0.10. The tool match is
    // known as soon as Open returns, before the reveal.
    ASSERT_TRUE(cell.Open(GEElement::Square, 0.1f, Token(), &Reveals::Callback));
    EXPECT_TRUE(cell.right);
    EXPECT_TRUE(cell.IsPending());
    EXPECT_FALSE(cell.opened) << "Open itself never reveals";

    cell.Update();  // the first update counts as time 0
    EXPECT_FALSE(cell.opened);
    cell.Update();  // 0.05 s
    EXPECT_FALSE(cell.opened);
    cell.Update();  // 0.10 s
    EXPECT_TRUE(cell.opened);
    EXPECT_FALSE(cell.IsPending());
    ASSERT_EQ(reveals.seen.size(), 1u);
    EXPECT_EQ(reveals.seen[0].first, &cell);
    EXPECT_TRUE(reveals.seen[0].second);
}

TEST_F(BoardCellTest, ZeroDelayRevealsInTheNextUpdateAndAPausedBoardHoldsIt) {
    gcElement cell(GEElement::Cross, 0, 0);
    ASSERT_TRUE(cell.Open(GEElement::Square, 0.0f, Token(), &Reveals::Callback));
    EXPECT_FALSE(cell.right);
    EXPECT_FALSE(cell.opened);
    // With no time passing the elapsed time stays 0, which already meets a delay of 0.
    SetFrameStep(0.0f);
    cell.Update();
    EXPECT_TRUE(cell.opened) << "a zero delay needs no elapsed time, only the update";
    ASSERT_EQ(reveals.seen.size(), 1u);
    EXPECT_FALSE(reveals.seen[0].second);
}

TEST_F(BoardCellTest, SecondOpenIsRefusedWhilePendingAndWhenOpen) {
    gcElement cell(GEElement::Square, 0, 0);
    ASSERT_TRUE(cell.Open(GEElement::Square, 0.0f, Token(), &Reveals::Callback));
    // The refused call carries a null callback, so the single report counted below also shows that
    // it did not replace the first request's callback.
    EXPECT_FALSE(cell.Open(GEElement::Cross, 0.0f, nullptr, nullptr));
    EXPECT_TRUE(cell.right) << "the first request stays in force";
    cell.Update();
    EXPECT_TRUE(cell.opened);
    EXPECT_FALSE(cell.Open(GEElement::Cross, 0.0f, nullptr, nullptr));
    EXPECT_EQ(reveals.seen.size(), 1u);

    // Undo closes the cell; it can be opened again with the other tool.
    cell.opened = false;
    // Clearing the opened flag is enough for Open to accept the cell again. The match is worked
    // out afresh for the new tool, and a second report follows.
    ASSERT_TRUE(cell.Open(GEElement::Cross, 0.0f, Token(), &Reveals::Callback));
    EXPECT_FALSE(cell.right);
    cell.Update();
    ASSERT_EQ(reveals.seen.size(), 2u);
    EXPECT_FALSE(reveals.seen[1].second);
}

// The animation follows the cell's type, not the tool: all three cells are opened with the square
// tool, yet the cross cell plays its cross look. Type 7 is neither, so it opens with nothing
// playing.
TEST_F(BoardCellTest, RevealStartsTheAnimationOfTheTrueContent) {
    gcLevelSettings settings;
    settings.animations["square"] = MakeAnimation(4, 10.0f, false);
    KEL::G_ANIMATION crossLook = MakeAnimation(3, 10.0f, false);
    crossLook.reverese = false;  // starts on its last frame
    settings.animations["cross"] = crossLook;

    struct Case {
        int32_t type;
        bool squarePlays;
        bool crossPlays;
    } cases[] = {{GEElement::Square, true, false}, {GEElement::Cross, false, true}, {7, false, false}};
    for (const Case& c : cases) {
        gcElement cell(c.type, 0, 0);
        cell.LoadVisuals(settings);
        EXPECT_EQ(cell.square.Transform()->parent, &cell.transform);
        EXPECT_EQ(cell.cross.Transform()->parent, &cell.transform);
        EXPECT_EQ(cell.selectionYes.Transform()->parent, &cell.transform);
        // The callback is optional: with null the cell still opens on the next update.
        ASSERT_TRUE(cell.Open(GEElement::Square, 0.0f, nullptr, nullptr));
        EXPECT_EQ(cell.right, c.type == GEElement::Square) << c.type;
        cell.Update();
        EXPECT_TRUE(cell.opened);
        EXPECT_EQ(cell.square.playing, c.squarePlays) << c.type;
        EXPECT_EQ(cell.cross.playing, c.crossPlays) << c.type;
        if (c.crossPlays) {
            EXPECT_EQ(cell.cross.frame, 2) << "a non-reverese animation starts on its last frame";
        }
        if (c.squarePlays) {
            EXPECT_EQ(cell.square.frame, 0);
        }
    }
}

TEST_F(BoardCellTest, PlayEffectHangsACopyOnTheCellAndStartsIt) {
    gcElement cell(GEElement::Square, 1, 1);
    // Place takes the centre and the size, so left is 100 - 40 / 2 = 80 and top is 60 - 20 / 2 =
    // 50.
    cell.Place(100.0f, 60.0f, 40, 20);
    EXPECT_FLOAT_EQ(cell.left, 80.0f);
    EXPECT_FLOAT_EQ(cell.top, 50.0f);
    KEL::G_ANIMATION flash = MakeAnimation(3, 10.0f, true);
    cell.PlayEffect(flash);
    EXPECT_TRUE(cell.effect.playing);
    EXPECT_FALSE(flash.playing) << "the prototype is not started";
    EXPECT_EQ(cell.effect.Transform()->parent, &cell.transform);
    EXPECT_EQ(cell.effect.frameCount, 3);
}

}  // namespace
