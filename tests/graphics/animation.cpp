// Sprite-sheet animation: grid arithmetic, the end-of-sequence table of the
// flags loop, ping_pong and reverese, timing on the global frame step, XML.
#include <algorithm>
#include <cmath>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/graphics/Animation.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// Plays animations on the global frame step and compares the cells their quads show with worked
// sequences. Time reaches an animation only through g_EngineHooks.frameStep, so a test stores a
// step and then calls Advance(). The shown cell is read back from the quad's texture coordinates
// rather than from the frame field, because after a change the field already names the next frame.
class AnimationTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The sheet has to exist before MountMain(), which lists the files written so far.
        gfxtest::WritePngResource("sheet.png", 256, 128, 0xFF808080u);
        MountMain();
    }
    void TearDown() override {
        // The frame step is global and outlives the fixture, so it goes back to 0 before the next
        // test.
        g_EngineHooks.frameStep.store(0.0f);
        GraphicsTest::TearDown();
    }
    // The cell the quad shows, read back from its texture coordinates.
    static int Shown(const G_ANIMATION& a) {
        // A flipped quad has its left and right u swapped; the smaller one is the cell's left edge
        // either way. In a 4 x 2 grid, u 0.25 and v 0.5 give column 1 of row 1, so cell 5.
        // Rounding absorbs float error in the division.
        const float left = std::min(a.mesh.vertices[0].u, a.mesh.vertices[1].u);
        const int column = static_cast<int>(std::lround(left / a.cellU));
        const int row = static_cast<int>(std::lround(a.mesh.vertices[0].v / a.cellV));
        return row * a.columns + column;
    }
    // Plays on the global frame step and lists the cell shown after each update.
    static std::vector<int> Play(G_ANIMATION& a, float dt, int updates) {
        // The step stays stored after Play() returns, so later Advance() calls in the same test
        // use it too.
        g_EngineHooks.frameStep.store(dt);
        std::vector<int> shown;
        for (int i = 0; i < updates; ++i) {
            a.Advance();
            shown.push_back(Shown(a));
        }
        return shown;
    }
    static void FourFrames(G_ANIMATION& a) {
        a.SetGrid(4, 1);
        a.frameCount = 4;
        a.SetFrame(0);
    }
};

// A change first shows the current frame and then steps the field, so the first change, at update
// 3, still shows cell 0 and cell 1 appears at update 6. The phase restarts from zero after each
// change: 0.5, 1.0, 1.5, and 1.0 alone is not enough.
TEST_F(AnimationTest, DefaultsHoldEachFrameUntilThePhaseExceedsOne) {
    G_ANIMATION a;
    FourFrames(a);
    a.fps = 10;
    a.playing = true;
    // dt 0.05 at 10 fps: the phase exceeds 1.0 every third update.
    const std::vector<int> expected = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1};
    EXPECT_EQ(Play(a, 0.05f, 18), expected);
    EXPECT_TRUE(a.playing);
}

TEST_F(AnimationTest, EndRulesOfTheFlagTable) {
    struct Case {
        bool loop, pingPong, reverese;
        int startFrame, step;
        // Turning back does not repeat the end cell: 3 is followed by 2, and 0 by 1. Without loop
        // the last cell reached stays on the quad and playing drops to false.
        std::vector<int> shown;  // one frame change per update
        bool playingAfter;
    } cases[] = {
        {true, false, true, 0, 1, {0, 1, 2, 3, 0, 1, 2}, true},
        {false, false, true, 0, 1, {0, 1, 2, 3, 3, 3, 3}, false},
        {true, true, false, 0, 1, {0, 1, 2, 3, 2, 1, 0, 1, 2}, true},
        {true, true, true, 0, 1, {0, 1, 2, 3, 2, 1, 0, 1, 2}, true},
        {false, true, false, 0, 1, {0, 1, 2, 3, 3, 3}, false},
        {false, true, true, 0, 1, {0, 1, 2, 3, 2, 1, 0, 0, 0}, false},
        // Without reverese playback wraps by the modulo or jumps to the last frame.
        {true, false, false, 3, 1, {3, 0, 1, 2, 3, 0}, true},
        {true, false, false, 1, -1, {1, 0, 3, 2, 1}, true},
        {false, false, false, 2, -1, {2, 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        G_ANIMATION a;
        FourFrames(a);
        a.loop = c.loop, a.pingPong = c.pingPong, a.reverese = c.reverese;
        // Set directly, without SetFrame(), so the quad moves to the start frame only at the first
        // update, which is why each list begins with it.
        a.frame = c.startFrame;
        a.step = c.step;
        a.playing = true;
        a.fps = 1.0f;
        // 1.5 s at 1 fps puts the phase at 1.5, past 1.0, in every update.
        const auto shown = Play(a, 1.5f, static_cast<int>(c.shown.size()));
        EXPECT_EQ(shown, c.shown) << c.loop << c.pingPong << c.reverese << " from " << c.startFrame;
        EXPECT_EQ(a.playing, c.playingAfter) << c.loop << c.pingPong << c.reverese;
    }
}

TEST_F(AnimationTest, StartDelayAndZeroStepHoldThePhase) {
    G_ANIMATION a;
    FourFrames(a);
    a.fps = 10;
    a.playing = true;
    a.startDelay = 0.5f;
    g_EngineHooks.frameStep.store(0.0f);
    EXPECT_EQ(a.Advance(), 0);
    EXPECT_FLOAT_EQ(a.startDelay, 0.5f);  // dt 0 changes nothing, delay included
    g_EngineHooks.frameStep.store(0.25f);
    EXPECT_EQ(a.Advance(), 0);
    EXPECT_FLOAT_EQ(a.phase, 0.0f);
    // The delay runs out: the whole step counts (10 fps x 0.25 s > 1).
    EXPECT_EQ(a.Advance(), 1);
    // The phase reached 2.5, yet the frame moves by one: a long step does not skip frames.
    EXPECT_EQ(a.frame, 1);
}

TEST_F(AnimationTest, NoFramesOrNoRateShowTheFirstFrameAndNeverAdvance) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<A><ANIMATION grid='4 1' frames='0' fps='10'/></A>"));
    G_ANIMATION none(doc.document_element());
    G_ANIMATION still;
    FourFrames(still);
    still.fps = 0;
    for (G_ANIMATION* a : {&none, &still}) {
        a->playing = true;
        EXPECT_EQ(Play(*a, 0.5f, 5), std::vector<int>(5, 0));
        // 7 lies past the end of both: four frames end on cell 3, no frames on cell 0.
        a->SetFrame(7);
        EXPECT_EQ(Shown(*a), a == &none ? 0 : 3);
    }
}

TEST_F(AnimationTest, EmptyGridsCountAsOneCell) {
    G_ANIMATION a;
    a.textureName = "sheet.png";
    // Loaded before the grids are set, so each SetGrid() works out the cell size from a real
    // texture.
    a.LoadResources();
    for (auto grid : {std::make_pair(0, 0), std::make_pair(-3, 2), std::make_pair(2, 0)}) {
        a.SetGrid(grid.first, grid.second);
        EXPECT_GE(a.columns, 1);
        EXPECT_GE(a.rows, 1);
        EXPECT_TRUE(std::isfinite(a.cellU) && std::isfinite(a.cellV));
        EXPECT_GT(a.width, 0.0f);
        a.SetFrame(3);
        EXPECT_TRUE(std::isfinite(a.mesh.vertices[2].u));
    }
}

TEST_F(AnimationTest, GridMakesTheQuadOneCellAndFlipMirrorsIt) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<A><FILE>sheet.png</FILE><ANIMATION grid='4 2' frames='8' fps='12' loop='no' ping_pong='Yes' "
        "reverese='0' flip='t'/></A>"));
    G_ANIMATION a(doc.document_element());
    EXPECT_FALSE(a.loop);
    EXPECT_TRUE(a.pingPong);
    EXPECT_FALSE(a.reverese);
    EXPECT_TRUE(a.flip);
    EXPECT_FALSE(a.playing);  // XML never starts an animation
    EXPECT_EQ(a.frameCount, 8);
    EXPECT_FLOAT_EQ(a.fps, 12);
    a.LoadResources();
    EXPECT_TRUE(a.HasTexture());
    // One cell of the 256 x 128 sheet: 256 / 4 = 64 wide and 128 / 2 = 64 high.
    EXPECT_FLOAT_EQ(a.width, 64);
    EXPECT_FLOAT_EQ(a.height, 64);
    EXPECT_FLOAT_EQ(a.mesh.vertices[2].x, 64);
    a.SetFrame(5);  // column 1 of row 1, mirrored
    EXPECT_FLOAT_EQ(a.mesh.vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(a.mesh.vertices[1].u, 0.25f);
    EXPECT_FLOAT_EQ(a.mesh.vertices[0].v, 0.5f);
    EXPECT_FLOAT_EQ(a.mesh.vertices[2].v, 1.0f);
    a.flip = false;
    // The flag alone leaves the quad as it was; SetFrame() writes the texture coordinates again.
    a.SetFrame(5);
    EXPECT_FLOAT_EQ(a.mesh.vertices[0].u, 0.25f);
    EXPECT_EQ(Shown(a), 5);

    pugi::xml_document plain;
    ASSERT_TRUE(plain.load_string("<A><FILE>sheet.png</FILE></A>"));
    G_ANIMATION b;
    EXPECT_FALSE(b.LoadXml(plain.document_element()));  // no ANIMATION element
    EXPECT_EQ(b.textureName, "sheet.png");               // the sprite part was read
}

TEST_F(AnimationTest, CopiesCarryEveryFieldAndTheirOwnReference) {
    G_ANIMATION a;
    a.textureName = "sheet.png";
    a.SetGrid(4, 2);
    a.frameCount = 8;
    a.fps = 7;
    a.pingPong = true;
    a.LoadResources();
    a.SetFrame(6);
    {
        G_ANIMATION b(a);
        EXPECT_EQ(Record("sheet.png")->useCount, 2);
        EXPECT_EQ(b.frame, 6);
        EXPECT_EQ(b.columns, 4);
        EXPECT_FLOAT_EQ(b.fps, 7);
        EXPECT_TRUE(b.pingPong);
        EXPECT_EQ(Shown(b), 6);
        // Assigning through a reference makes this a self-assignment, which must neither drop nor
        // add a reference.
        G_ANIMATION& alias = b;
        b = alias;
        EXPECT_EQ(Record("sheet.png")->useCount, 2);
        G_ANIMATION c;
        c = a;
        EXPECT_EQ(c.frameCount, 8);
        EXPECT_EQ(Record("sheet.png")->useCount, 3);
    }
    // The copies left scope and gave back their references, leaving only the one a holds.
    EXPECT_EQ(Record("sheet.png")->useCount, 1);
}

}  // namespace
