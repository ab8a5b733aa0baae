// Turning the pages: swipes (flicks, slow drags released near an edge,
// drags too short to turn, a press on the rectangle's border, past the last
// page), the speed of a turn, vertical and momental pages, all on the
// manual clock.
#include "tests/windows/pages_support.h"

using namespace KEL;
using pagestest::PagesTest;

namespace {

struct SwipeCase {
    const char* what;
    int x, dx;        // press at x (y 349, over item row 0), drag by dx
    uint32_t ms;      // from the press to the release
    int page;         // current page afterwards (from page 0)
    int32_t answer;   // the release's answer
    bool clicked;     // an item got the click
};

}  // namespace

TEST_F(PagesTest, SwipesTurnOnlyWhenFarAndQuickOrReleasedNearAnEdge) {
    // Zones of the rectangle 112..912: left 312, right 712.
    const SwipeCase cases[] = {
        {"150 px flick to the left", 600, -150, 300, 1, 0, false},
        {"150 px slow, released in the middle", 600, -150, 800, 0, 0, false},
        {"120 px slow, released left of the left zone", 420, -120, 1000, 1, 0, false},
        {"90 px flick is too short to turn", 600, -90, 100, 0, 0, false},
        {"3 px drag is a click", 512, -3, 100, 0, kTaskStop, true},
        {"flick to the right before the first page", 400, 150, 200, 0, 0, false},
    };
    for (const SwipeCase& c : cases) {
        SCOPED_TRACE(c.what);
        KCPages pages;
        pagestest::RecordingDelegate d;
        pages.delegate = &d;
        pages.LoadNode(GridNode(), nullptr);
        pages.Prepare();
        EXPECT_EQ(Swipe(pages, c.x, 349, c.dx, 0, c.ms), c.answer);
        TickUntilIdle(pages);
        EXPECT_EQ(pages.currentPage, c.page);
        EXPECT_FLOAT_EQ(pages.transform.position.x, 512.0f - 1024.0f * static_cast<float>(c.page));
        EXPECT_EQ(d.slides, 1);
        EXPECT_EQ(!d.clicked.empty(), c.clicked);
    }
}

TEST_F(PagesTest, DragFollowsThePointerAndPressesOutsideOrOnTheBorderDoNot) {
    KCPages pages;
    Load(pages);
    MoveTo(pages, 600, 349);
    Down(pages);
    MoveTo(pages, 540, 360);
    EXPECT_FLOAT_EQ(pages.transform.position.x, 452.0f);
    EXPECT_FLOAT_EQ(pages.transform.position.y, 384.0f);  // horizontal pages keep their row
    Up(pages);
    TickUntilIdle(pages);
    EXPECT_FLOAT_EQ(pages.transform.position.x, 512.0f);
    for (int x : {112, 912, 50}) {
        MoveTo(pages, x, 349);
        Down(pages);
        EXPECT_FALSE(pages.slide.dragging) << x;
        Up(pages);
    }
    EXPECT_EQ(delegate.slides, 1);
}

TEST_F(PagesTest, SwipePastTheLastPageSnapsBack) {
    KCPages pages;
    Load(pages);
    EXPECT_EQ(Swipe(pages, 600, 349, -150, 0, 200), 0);
    TickUntilIdle(pages);
    ASSERT_EQ(pages.currentPage, 1);
    EXPECT_EQ(Swipe(pages, 600, 349, -150, 0, 200), 0);
    TickUntilIdle(pages);
    EXPECT_EQ(pages.currentPage, 1);
    EXPECT_FLOAT_EQ(pages.transform.position.x, -512.0f);
    EXPECT_EQ((std::vector<int>{1, 1}), delegate.pages);
}

TEST_F(PagesTest, TurnRunsAtTheEffectsSpeedAndAPressStopsIt) {
    KCPages pages;
    Load(pages);
    pages.NextPage();
    // 1024 px at 1500 px/s: 0.683 s.
    for (int i = 0; i < 6; ++i) Tick(pages);
    EXPECT_TRUE(pages.slide.Turning());
    EXPECT_EQ(pages.currentPage, 0);
    EXPECT_NEAR(pages.transform.position.x, 512.0f - 1024.0f * 0.6f / (1024.0f / 1500.0f), 1.0f);
    Tick(pages);
    EXPECT_FALSE(pages.slide.Turning());
    EXPECT_EQ(pages.currentPage, 1);
    // Out of range: nothing starts.
    pages.NextPage();
    EXPECT_FALSE(pages.slide.Turning());
    // A press cuts a turn short where it stands, without reporting a page.
    pages.PrevPage();
    Tick(pages);
    const float stood = pages.transform.position.x;
    MoveTo(pages, 600, 349);
    Down(pages);
    EXPECT_FALSE(pages.slide.Turning());
    Tick(pages);
    EXPECT_FLOAT_EQ(pages.transform.position.x, stood);
    EXPECT_EQ((std::vector<int>{1}), delegate.pages);
    // The pages stood 150 px off page 1: the release is a flick back, no click.
    EXPECT_EQ(Up(pages), 0);
    TickUntilIdle(pages);
    EXPECT_EQ(pages.currentPage, 0);
}

TEST_F(PagesTest, VerticalPagesTurnDownwardAndSnapBackFromSwipes) {
    KCPages pages;
    Load(pages, "SLIDE_VERTICAL");
    EXPECT_EQ(pages.turnType, kTurnSlideVertical);
    // The seventh item lies one offset below.
    EXPECT_FLOAT_EQ(pages.ItemAt(6)->transform.position.y, -35.0f + 768.0f);
    EXPECT_FLOAT_EQ(pages.ItemAt(6)->transform.position.x, -110.0f);
    // A drag moves the pages up and down but never turns them; its release
    // clicks nothing.
    EXPECT_EQ(Swipe(pages, 500, 400, 0, -150, 200), 0);
    EXPECT_TRUE(delegate.clicked.empty());
    TickUntilIdle(pages);
    EXPECT_EQ(pages.currentPage, 0);
    EXPECT_FLOAT_EQ(pages.transform.position.y, 384.0f);
    // Turned by the grid, the next page comes up from below.
    pages.NextPage();
    TickUntilIdle(pages);
    EXPECT_EQ(pages.currentPage, 1);
    EXPECT_FLOAT_EQ(pages.transform.position.y, 384.0f - 768.0f);
    EXPECT_FLOAT_EQ(pages.transform.position.x, 512.0f);
    EXPECT_EQ(ClickAt(pages, 402, 349), kTaskStop);
    EXPECT_EQ((std::vector<int>{6}), delegate.clicked);
}

TEST_F(PagesTest, MomentalPagesJumpAndCannotBeSwiped) {
    for (const char* type : {"MOMENTAL", "SOMETHING_ELSE"}) {
        SCOPED_TRACE(type);
        KCPages pages;
        pagestest::RecordingDelegate d;
        pages.delegate = &d;
        pages.LoadNode(GridNode(type), nullptr);
        EXPECT_EQ(pages.turnType, kTurnMomental);
        EXPECT_EQ(Swipe(pages, 600, 349, -150, 0, 100), 0);
        EXPECT_EQ(d.slides, 0);
        EXPECT_FALSE(pages.slide.Turning());
        pages.NextPage();
        Tick(pages, 0.0f);  // a jump ends at its first tick
        EXPECT_EQ(pages.currentPage, 1);
        EXPECT_FLOAT_EQ(pages.transform.position.x, 512.0f - 1024.0f);
    }
}

TEST_F(PagesTest, WithoutASlideRectangleOnlyTheGridTurns) {
    KCPages pages;
    pugi::xml_node node = GridNode();
    node.remove_attribute("slide_rect");
    pages.LoadNode(node, nullptr);
    Swipe(pages, 600, 349, -150, 0, 100);
    EXPECT_FALSE(pages.slide.Turning());
    EXPECT_EQ(pages.currentPage, 0);
    pages.NextPage();
    TickUntilIdle(pages);
    EXPECT_EQ(pages.currentPage, 1);
}
