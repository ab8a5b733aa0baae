// The board frame on the recording device: its layout from the board
// geometry, the ear ticks, the highlight and the error panel reacting to the
// game events, the money counter, the "ambient" command and the file's
// required parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "game/gameplay/BoardFrame.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "tests/gameplay/FrameTestSupport.h"

using frametest::FrameTest;
using frametest::Quad;
using frametest::SetFrameStep;

namespace {

class BoardFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(doc.load_file(frametest::FixturePath("frame/ambient.xml").c_str()));
        ambient = std::make_unique<gcGameplayAmbient>(&settings, &bus);
    }
    void TearDown() override {
        ambient.reset();
        FrameTest::TearDown();
    }
    bool Load() { return ambient->Load(doc.document_element(), &fonts); }
    // Loads with resources, the panel's limit set as the level does.
    void LoadAll(int32_t limit) {
        ASSERT_TRUE(Load());
        ambient->LoadResources();
        ambient->ErrorPanel().limit = limit;
        TakeQuads();
    }
    std::vector<Quad> DrawOverBoard() {
        TakeQuads();
        ambient->RenderOverBoard();
        return TakeQuads();
    }
    std::vector<Quad> DrawUnderBoard() {
        TakeQuads();
        ambient->Render();
        return TakeQuads();
    }
    void Frames(int n, float step) {
        SetFrameStep(step);
        for (int i = 0; i < n; ++i) ambient->Update();
    }

    pugi::xml_document doc;
    std::unique_ptr<gcGameplayAmbient> ambient;
};

// The heart level: 40-pixel cells, 2 x 2 blocks of 3 x 3 with 4-pixel gaps,
// centred on (512, 384): a 252 x 252 board from (386, 258).
constexpr float kLeft = 386.0f;
constexpr float kTop = 258.0f;
constexpr float kSize = 252.0f;

TEST_F(BoardFrameTest, LaysOutEveryPartFromTheBoardGeometry) {
    ASSERT_TRUE(Load());
    gcAmbientEar& up = ambient->UpEar();
    gcAmbientEar& left = ambient->LeftEar();
    EXPECT_EQ(up.Depth(), gcAmbientEar::kDefaultSize);
    EXPECT_EQ(left.Depth(), 60);
    EXPECT_EQ(up.Transform().position, KEL::KS_VECTOR3(kLeft, kTop, 0.0f));
    EXPECT_EQ(left.Transform().position, KEL::KS_VECTOR3(kLeft, kTop + kSize, 0.0f));
    uint32_t bits = 0;
    std::memcpy(&bits, &left.Transform().rotation.z, sizeof bits);
    EXPECT_EQ(bits, 0xBFC90FDBu);
    EXPECT_EQ(up.Step(), 40);
    EXPECT_EQ(up.Count(), 5);
    EXPECT_EQ(up.Period(), 3);
    EXPECT_FLOAT_EQ(up.HalfShift(), -2.0f);

    gcAmbientHighlight& hl = ambient->Highlight();
    EXPECT_EQ(hl.Shift(), KEL::KS_POINT(3, 4));
    EXPECT_FLOAT_EQ(hl.HorizontalBar().width, kSize);
    EXPECT_FLOAT_EQ(hl.HorizontalBar().height, 40.0f);
    EXPECT_FLOAT_EQ(hl.VerticalBar().width, 40.0f);
    EXPECT_FLOAT_EQ(hl.VerticalBar().height, kSize);

    gcAmbientErrorPanel& panel = ambient->ErrorPanel();
    EXPECT_EQ(panel.Position(), KEL::KS_VECTOR2(700.0f, 100.0f));
    EXPECT_EQ(panel.Grid(), KEL::KS_POINT(5, 1));
    EXPECT_FLOAT_EQ(panel.Ping(), 0.25f);
    EXPECT_FALSE(panel.HasBackground());
    EXPECT_TRUE(ambient->MoneyCounter().loaded);

    // With the pictures loaded: the strips repeat their 16 x 8 texture, the
    // border (8-pixel corners) stands half over the board's edge, the error
    // slots are the mark's size.
    ambient->LoadResources();
    const KEL::KS_VERTEX* v = up.Background().mesh.vertices;
    EXPECT_FLOAT_EQ(v[2].u, kSize / 16.0f);
    EXPECT_FLOAT_EQ(v[2].v, 160.0f / 8.0f);
    KCNineSlice& border = ambient->Frame().Border();
    EXPECT_FLOAT_EQ(border.width, kSize + 8.0f);
    EXPECT_FLOAT_EQ(border.height, kSize + 8.0f);
    EXPECT_EQ(border.transform.position, KEL::KS_VECTOR3(kLeft + 126.0f, kTop + 126.0f, 0.0f));
    EXPECT_EQ(panel.SlotWidth(), 20);
    EXPECT_EQ(panel.SlotHeight(), 20);

    // Under the board: four blocks, the two strips (the left one turned to
    // run up the board's left side), the ticks of the left strip.
    const std::vector<Quad> under = DrawUnderBoard();
    const std::vector<Quad> strips = OfSize(under, kSize, 160.0f);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].x, kLeft);
    EXPECT_EQ(strips[0].y, kTop - 160.0f);
    const std::vector<Quad> leftStrip = OfSize(under, 60.0f, kSize);
    ASSERT_EQ(leftStrip.size(), 1u);
    EXPECT_EQ(leftStrip[0].x, kLeft - 60.0f);
    EXPECT_EQ(leftStrip[0].y, kTop);
    EXPECT_EQ(OfSize(under, 10.0f, 2.0f).size() + OfSize(under, 20.0f, 4.0f).size(), 6u);

    ambient->ReleaseResources();
    EXPECT_FALSE(up.Background().HasTexture());
    EXPECT_FALSE(panel.Lock().HasTexture());
}

// A block picture of no size steps by cell size x cells per block, and sizes
// set by hand (no level file gets them past its reading) must not overflow
// there: the blocks come out where the frame corner and the steps put them.
TEST_F(BoardFrameTest, BlockPictureOfNoSizeStepsByTheCellsWithoutOverflow) {
    settings.block = KEL::G_SPRITE();
    settings.cellWidth = 30;
    settings.cellHeight = 2147483647;
    settings.cellsPerBlockX = 2147483647;
    settings.cellsPerBlockY = 30;
    settings.columns = settings.rows = 5;
    settings.shiftBlockX = settings.shiftBlockY = 0;
    settings.Derive();
    ASSERT_TRUE(Load());
    ambient->LoadResources();
    ASSERT_FALSE(ambient->Frame().Block().width > 0.0f);  // the case the steps are worked out for
    TakeQuads();
    ambient->Frame().DrawBlocks();
    const std::vector<Quad> blocks = TakeQuads();
    ASSERT_EQ(blocks.size(), 1u);  // one block each way: the grid is smaller than a block
    EXPECT_EQ(blocks[0].x, settings.frameCornerX);
    EXPECT_EQ(blocks[0].y, settings.frameCornerY);
}

TEST_F(BoardFrameTest, EarDrawsBlockTicksOnBlockLinesAndPlainTicksBetween) {
    pugi::xml_document ear;
    ASSERT_TRUE(ear.load_string("<ear><stick><SIZE>2 10</SIZE></stick><stickBlock><SIZE>4 20</SIZE></stickBlock></ear>"));
    gcAmbientEar strip;
    // Ten cells of 10 pixels, blocks of five, 4-pixel gaps.
    strip.Load(ear.document_element(), -2.0f, 10, 10, 5);
    TakeQuads();
    strip.Render();
    const std::vector<Quad> quads = TakeQuads();
    std::vector<float> blockTicks, ticks;
    for (const Quad& q : OfSize(quads, 4.0f, 20.0f)) blockTicks.push_back(q.x + 2.0f);
    for (const Quad& q : OfSize(quads, 2.0f, 10.0f)) ticks.push_back(q.x + 1.0f);
    // Block ticks in the middle of the gaps at i = 0, 5 and 10; the plain
    // ones on the lines between neighbouring cells.
    EXPECT_EQ(blockTicks, (std::vector<float>{2, 56, 110}));
    EXPECT_EQ(ticks, (std::vector<float>{14, 24, 34, 44, 68, 78, 88, 98}));
    EXPECT_FALSE(strip.HasBackground());
}

TEST_F(BoardFrameTest, HighlightFollowsTheSelectionEndUnlessInputIsLocked) {
    LoadAll(3);
    gcAmbientHighlight& hl = ambient->Highlight();
    gcElement cell(GEElement::Square, 2, 1);
    cell.Place(460.0f, 380.0f, 40, 40);
    EXPECT_TRUE(OfSize(DrawUnderBoard(), kSize, 40.0f).empty()) << "hidden until a selection";

    bus.PostCellTool(gcEventId::SelectionEndEntered, &cell, GEElement::Square);
    ASSERT_TRUE(hl.Visible());
    std::vector<Quad> bars = OfSize(DrawUnderBoard(), kSize, 40.0f);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x, kLeft);
    EXPECT_EQ(bars[0].y, 360.0f);
    bars = OfSize(DrawUnderBoard(), 40.0f, kSize);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x, 440.0f);
    EXPECT_EQ(bars[0].y, kTop);

    // Locked (a hint in flight, a finished level): the cross stays put.
    ambient->SetInputLocked(true);
    gcElement other(GEElement::Square, 4, 4);
    other.Place(600.0f, 480.0f, 40, 40);
    bus.PostCellTool(gcEventId::SelectionEndEntered, &other, GEElement::Square);
    EXPECT_FLOAT_EQ(hl.VerticalBar().Transform()->position.x, 460.0f);
    ambient->SetInputLocked(false);
    bus.PostCellTool(gcEventId::SelectionEndEntered, &other, GEElement::Square);
    EXPECT_FLOAT_EQ(hl.VerticalBar().Transform()->position.x, 600.0f);

    for (int32_t hide : {gcEventId::SelectionCancelled, gcEventId::BoardLeft}) {
        bus.PostCellTool(gcEventId::SelectionEndEntered, &cell, GEElement::Cross);
        ASSERT_TRUE(hl.Visible());
        bus.Post(hide);
        EXPECT_FALSE(hl.Visible()) << hide;
        EXPECT_TRUE(OfSize(DrawUnderBoard(), kSize, 40.0f).empty());
    }
}

TEST_F(BoardFrameTest, ErrorPanelMarksWrongCellsOnePingApartUpToTheLimit) {
    LoadAll(3);
    gcAmbientErrorPanel& panel = ambient->ErrorPanel();
    // Limit 3 on five slots: slots 3 and 4 are locked.
    std::vector<Quad> locks = OfSize(DrawOverBoard(), 20.0f, 20.0f);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].x, 796.0f);
    EXPECT_EQ(locks[1].x, 772.0f);
    EXPECT_EQ(locks[0].y, 100.0f);

    gcElement wrong[4] = {{GEElement::Square, 0, 0}, {GEElement::Square, 0, 1}, {GEElement::Cross, 1, 0},
                          {GEElement::Cross, 1, 1}};
    for (gcElement& cell : wrong) bus.PostCell(gcEventId::CellOpenedWrong, &cell);
    EXPECT_EQ(panel.marked, 3) << "the fourth is beyond the limit";
    EXPECT_EQ(panel.WaitingCount(), 3u);
    // Frames of 0.125 s: the first tick starts a wait, two more reach the
    // ping; then the next wait begins in the same frame.
    const std::size_t shown[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (std::size_t i = 0; i < 8; ++i) {
        Frames(1, 0.125f);
        EXPECT_EQ(panel.ShownCount(), shown[i]) << i;
    }
    const std::vector<Quad> marks = OfSize(DrawOverBoard(), 20.0f, 20.0f);
    ASSERT_EQ(marks.size(), 5u);  // three marks and two locks
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(panel.Mark(n)->Transform()->position.x, 700.0f + 24.0f * n) << n;
        EXPECT_EQ(panel.SlotPosition(static_cast<int32_t>(n)), KEL::KS_VECTOR2(700.0f + 24.0f * n, 100.0f));
    }
}

TEST_F(BoardFrameTest, UndoTakesBackWaitingMarksFirstThenShownOnes) {
    LoadAll(6);
    gcAmbientErrorPanel& panel = ambient->ErrorPanel();
    gcElement a(GEElement::Square, 0, 0), b(GEElement::Cross, 0, 1), right(GEElement::Square, 0, 2);
    right.right = true;
    bus.PostCell(gcEventId::CellOpenedWrong, &a);
    bus.PostCell(gcEventId::CellOpenedWrong, &b);
    Frames(3, 0.125f);
    ASSERT_EQ(panel.ShownCount(), 1u);
    ASSERT_EQ(panel.WaitingCount(), 1u);
    const std::vector<gcElement*> undone = {&a, &right, &b};
    bus.PostCells(gcEventId::OpenUndone, &undone);
    EXPECT_EQ(panel.marked, 0);
    EXPECT_EQ(panel.ShownCount(), 0u);
    EXPECT_EQ(panel.WaitingCount(), 0u);
    Frames(4, 0.125f);
    EXPECT_EQ(panel.ShownCount(), 0u);
}

TEST_F(BoardFrameTest, CommandHidesThePanelAndResetClearsMarksAndCounter) {
    LoadAll(3);
    gcAmbientErrorPanel& panel = ambient->ErrorPanel();
    gcElement cell(GEElement::Square, 0, 0);
    bus.PostCell(gcEventId::CellOpenedWrong, &cell);
    Frames(3, 0.125f);
    ASSERT_EQ(panel.ShownCount(), 1u);

    const struct {
        std::deque<std::string> parts;
        bool visible;
    } cases[] = {
        {{"errors", "is_visible", "false"}, false},
        {{"errors", "is_visible"}, false},  // no value: ignored
        {{"errors", "is_visible", "1"}, true},
        {{"errors", "visible", "0"}, true},
        {{"other", "is_visible", "0"}, true},
        {{"errors", "is_visible", "0"}, false},
    };
    for (const auto& c : cases) {
        ambient->OnCommand(c.parts);
        EXPECT_EQ(panel.visible, c.visible) << c.parts.size();
    }
    EXPECT_TRUE(OfSize(DrawOverBoard(), 20.0f, 20.0f).empty());
    // The panel's visibility carries over to the next level.
    ASSERT_TRUE(Load());
    EXPECT_FALSE(panel.visible);
    ambient->OnCommand({"errors", "is_visible", "true"});

    bus.PostCell(gcEventId::CellOpenedWrong, &cell);
    Frames(3, 0.125f);
    ambient->MoneyCounter().value = 40;
    ambient->ResetLevel();
    EXPECT_EQ(panel.ShownCount(), 0u);
    EXPECT_EQ(panel.marked, 0);
    EXPECT_EQ(ambient->MoneyCounter().value, 0);
}

TEST_F(BoardFrameTest, MoneyCounterDrawsItsValueInItsColour) {
    LoadAll(3);
    struct Case {
        int32_t value;
        std::size_t glyphs;
    };
    for (const Case& c : {Case{0, 1}, Case{1234, 4}, Case{-75, 3}}) {
        ambient->MoneyCounter().value = c.value;
        const std::vector<Quad> glyphs = OfSize(DrawOverBoard(), frametest::kGlyphW, frametest::kGlyphH);
        ASSERT_EQ(glyphs.size(), c.glyphs) << c.value;
        EXPECT_EQ(glyphs[0].x, 900.0f);
        EXPECT_EQ(glyphs[0].y, 40.0f);
        EXPECT_EQ(glyphs[0].color, 0xff00ff00u);
    }
}

TEST_F(BoardFrameTest, MissingRequiredPartsFailTheLoadAndOptionalOnesDoNot) {
    using Edit = std::function<void(pugi::xml_node)>;
    auto drop = [](const char* element) { return [=](pugi::xml_node root) { root.remove_child(element); }; };
    auto dropAttr = [](const char* element, const char* attr) {
        return [=](pugi::xml_node root) { root.child(element).remove_attribute(attr); };
    };
    auto dropChild = [](const char* element, const char* child) {
        return [=](pugi::xml_node root) { root.child(element).remove_child(child); };
    };
    const struct {
        const char* what;
        Edit edit;
        bool loads;
    } cases[] = {
        {"no border", drop("border"), true},
        {"no left_ear", drop("left_ear"), false},
        {"no up_ear", drop("up_ear"), false},
        {"no highlight", drop("highlight"), false},
        {"no horisontal", dropAttr("highlight", "horisontal"), false},
        {"no shift", dropAttr("highlight", "shift"), false},
        {"no error_panel", drop("error_panel"), false},
        {"no ping", dropAttr("error_panel", "ping"), false},
        {"no grid", dropAttr("error_panel", "grid"), false},
        {"no sprite", dropChild("error_panel", "sprite"), false},
        {"no sprite_lock", dropChild("error_panel", "sprite_lock"), false},
        {"no sunime", drop("sunime"), false},
        {"no fntName", dropAttr("sunime", "fntName"), false},
        {"unknown font", [](pugi::xml_node root) { root.child("sunime").attribute("fntName") = "none"; }, false},
        {"no ear size", dropAttr("left_ear", "size"), true},
        {"no ear sprites", [](pugi::xml_node root) { root.child("left_ear").remove_children(); }, true},
        {"no pos", dropAttr("sunime", "pos"), false},  // last: the counter check below
    };
    for (const auto& c : cases) {
        pugi::xml_document copy;
        copy.append_copy(doc.document_element());
        c.edit(copy.document_element());
        EXPECT_EQ(ambient->Load(copy.document_element(), &fonts), c.loads) << c.what;
    }
    // A counter whose style fails is not drawn.
    EXPECT_FALSE(ambient->MoneyCounter().loaded);
    EXPECT_FALSE(ambient->Load(pugi::xml_node(), &fonts));
    // Whatever loaded, drawing without resources is safe.
    ambient->Render();
    ambient->RenderOverBoard();
}

TEST_F(BoardFrameTest, GameAmbientFileLoadsAndNamesOnlyPicturesThatExist) {
    const std::string folder = std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/frame/";
    pugi::xml_document game;
    ASSERT_TRUE(game.load_file((folder + "ambient.xml").c_str()));
    AddFont("font_numbers");
    EXPECT_TRUE(ambient->Load(game.document_element(), &fonts));
    std::vector<std::string> names;
    std::function<void(pugi::xml_node)> collect = [&](pugi::xml_node node) {
        for (pugi::xml_attribute a : node.attributes())
            if (std::string(a.value()).find(".png") != std::string::npos) names.push_back(a.value());
        for (pugi::xml_node child : node.children()) collect(child);
    };
    collect(game.document_element());
    EXPECT_GE(names.size(), 10u);
    for (const std::string& name : names) EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;

    // With its pictures: the border's studs stand on the board's corners.
    for (const std::string& name : names)
        std::filesystem::copy_file(folder + name, gfxtest::ResourcesDir() + name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(g_pResourceManager->UnmountMain());
    MountMain();
    ambient->LoadResources();
    ASSERT_TRUE(ambient->Frame().Border().parts[KCNineSlice::UL].HasTexture());
    const std::vector<Quad> studs = OfSize(DrawOverBoard(), 16.0f, 16.0f);
    ASSERT_EQ(studs.size(), 4u);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Quad& q : studs) {
        x0 = std::min(x0, q.x + 8.0f), x1 = std::max(x1, q.x + 8.0f);
        y0 = std::min(y0, q.y + 8.0f), y1 = std::max(y1, q.y + 8.0f);
    }
    EXPECT_NEAR(x0, kLeft, 8.0f);
    EXPECT_NEAR(x1, kLeft + kSize, 8.0f);
    EXPECT_NEAR(y0, kTop, 8.0f);
    EXPECT_NEAR(y1, kTop + kSize, 8.0f);
    ambient->ReleaseResources();
}

}  // namespace
