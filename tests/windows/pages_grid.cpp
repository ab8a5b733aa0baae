// The paged grid read from its file: layout in columns, rows and pages,
// items and their properties, clicks reported to the owner (and taken), the
// page-number control, item removal and the widget trees it only attaches.
#include "tests/windows/pages_support.h"

#include "engine/gui/Label.h"
#include "engine/gui/PageNumber.h"
#include "engine/gui/WidgetFactory.h"

using namespace KEL;
using pagestest::PagesTest;

namespace {

KS_VECTOR3 WorldOf(const KCPagesItem* item) { return item->transform.World().position; }

}  // namespace

TEST_F(PagesTest, FileLaysItemsOutRowByRowAndPageByPage) {
    KCPages pages;
    pages.LoadFile("grid.xml");
    pages.Prepare();
    ASSERT_EQ(pages.ItemCount(), 7u);
    EXPECT_EQ(pages.itemsPerPage, 6);
    EXPECT_EQ(pages.pageCount, 2);
    EXPECT_EQ(pages.gridWidth, 320);
    EXPECT_EQ(pages.gridHeight, 120);
    EXPECT_FLOAT_EQ(pages.turnSpeed, 900.0f);
    // Centred on "pos": the first cell at (-110, -35) from it.
    const float expect[][2] = {{-110, -35}, {0, -35}, {110, -35}, {-110, 35}, {0, 35}, {110, 35}, {-110 + 1024, -35}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(pages.ItemAt(i)->transform.position.x, expect[i][0]) << i;
        EXPECT_FLOAT_EQ(pages.ItemAt(i)->transform.position.y, expect[i][1]) << i;
        EXPECT_EQ(pages.ItemAt(i)->Index(), static_cast<int>(i));
        EXPECT_EQ(pages.ItemAt(i)->transform.parent, &pages.transform);
    }
    EXPECT_FLOAT_EQ(WorldOf(pages.ItemAt(0)).x, 402.0f);
    EXPECT_EQ(pages.ItemAt(0)->GetProperty("price")->uintValue, 25u);
    EXPECT_EQ(pages.ItemAt(1)->GetProperty("price"), nullptr);
    // Every item's tree is drawn by the container, placed by its item.
    EXPECT_EQ(pages.container.root->children.size(), 7u);
    KC_GUI_OBJECT* button = pages.ItemAt(0)->gui->root->FindById(5);
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(button->transform->World().position.x, 432.0f);
    // Loaded from a file there is no string table: the label keeps its key.
    auto* label = dynamic_cast<KC_GUI_WLABEL*>(pages.ItemAt(0)->gui->root->FindById(6));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, u"screen_title");
}

TEST_F(PagesTest, LayoutEdgeCases) {
    {  // zero rows: no pages, no items of a current page, nothing clicked
        KCPages pages;
        pugi::xml_node node = GridNode();
        node.attribute("rows").set_value("0");
        pages.delegate = &delegate;
        pages.LoadNode(node, &table);
        pages.Prepare();
        EXPECT_EQ(pages.pageCount, 0);
        EXPECT_EQ(ClickAt(pages, 402, 349), 0);
        EXPECT_TRUE(delegate.clicked.empty());
    }
    {  // a grid of its own localises its items' labels
        KCPages pages;
        pages.LoadNode(GridNode(), &table);
        auto* label = dynamic_cast<KC_GUI_WLABEL*>(pages.ItemAt(0)->gui->root->FindById(6));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, u"Title");
    }
    {  // a node the delegate skips uses no index
        KCPages pages;
        delegate.skipIndexedNode = 1;
        delegate.nodes = 0;
        Load(pages);
        ASSERT_EQ(pages.ItemCount(), 6u);
        EXPECT_EQ(pages.ItemAt(1)->Index(), 1);
        EXPECT_EQ(pages.ItemAt(5)->GetProperty("name")->text, "seventh");
        EXPECT_EQ(pages.pageCount, 1);
    }
}

TEST_F(PagesTest, ClicksReachTheItemUnderThePointerOfTheCurrentPageOnly) {
    KCPages pages;
    Load(pages);
    // Inside item 1's rectangle, borders included: taken.
    EXPECT_EQ(ClickAt(pages, 512, 349), kTaskStop);
    EXPECT_EQ(ClickAt(pages, 462, 324), kTaskStop);  // its top-left corner
    EXPECT_EQ(ClickAt(pages, 512, 385), 0);           // the gap between the rows
    // The button on item 0 takes the release through the item's tree.
    EXPECT_EQ(ClickAt(pages, 432, 349), kTaskStop);
    EXPECT_NE(pages.ItemAt(0)->gui->lastEvent, nullptr);
    EXPECT_EQ((std::vector<int>{1, 1, 0}), delegate.clicked);
    // Buttons other than 1 and 2 never click.
    MoveTo(pages, 512, 349);
    EXPECT_EQ(Down(pages, 4), 0);
    EXPECT_EQ(Up(pages, 4), 0);
    // The seventh item lies one page to the right: not delivered.
    delegate.clicked.clear();
    EXPECT_EQ(ClickAt(pages, 402 + 1024, 349), 0);
    EXPECT_TRUE(delegate.clicked.empty());
    pages.NextPage();
    TickUntilIdle(pages);
    EXPECT_EQ(ClickAt(pages, 402, 349), kTaskStop);
    EXPECT_EQ((std::vector<int>{6}), delegate.clicked);
}

TEST_F(PagesTest, PageNumberControlTurnsThePagesAndFollowsThem) {
    pugi::xml_document gui;
    ASSERT_TRUE(gui.load_file((gfxtest::ResourcesDir() + "pager.xml").c_str()));
    KCGuiTree tree;
    tree.Load(gui.document_element());
    auto* pager = dynamic_cast<KCGUI_PageNumber*>(tree.root->FindById(30));
    ASSERT_NE(pager, nullptr);
    tree.LoadResources();
    KCPages pages;
    Load(pages);
    pages.SetPageNumber(pager);
    EXPECT_TRUE(pager->visible);
    EXPECT_EQ(pager->pagination->pageCount, 2u);

    auto clickPager = [&](int x) {
        input->AgeKeys();
        input->PointerMove(x, 700);
        tree.root->DispatchPointerMove();
        input->AgeKeys();
        input->ButtonDown(1);
        tree.root->DispatchPointerDown();
        input->AgeKeys();
        input->ButtonUp(1);
        tree.root->DispatchPointerUp();
    };
    clickPager(612);
    TickUntilIdle(pages);
    EXPECT_EQ(pages.currentPage, 1);
    EXPECT_FLOAT_EQ(pages.transform.position.x, 512.0f - 1024.0f);
    EXPECT_EQ((std::vector<int>{1}), delegate.pages);
    clickPager(412);
    TickUntilIdle(pages);
    EXPECT_EQ(pages.currentPage, 0);
    // Turned another way, the pager shows the page.
    pages.NextPage();
    TickUntilIdle(pages);
    EXPECT_EQ(pager->pagination->currentPage, 1);
    // Not following: the pager pages alone.
    pages.followPager = false;
    clickPager(412);
    TickUntilIdle(pages);
    EXPECT_EQ(pager->pagination->currentPage, 0);
    EXPECT_EQ(pages.currentPage, 1);
    // One page: the pager is hidden.
    KCPages single;
    pugi::xml_node node = GridNode();
    node.attribute("rows").set_value("3");
    single.LoadNode(node, nullptr);
    single.SetPageNumber(pager);
    EXPECT_FALSE(pager->visible);
}

TEST_F(PagesTest, ReattachingAndRemovingNeverDeletesAnItemsTree) {
    auto pages = std::make_unique<KCPages>();
    pages->currentPageOnly = true;
    Load(*pages);
    EXPECT_EQ(pages->container.root->children.size(), 6u);
    pages->NextPage();
    TickUntilIdle(*pages);
    EXPECT_EQ(pages->container.root->children.size(), 1u);
    pages->PrevPage();
    TickUntilIdle(*pages);
    for (int i = 0; i < 3; ++i) pages->AttachWidgetTrees();
    // A removed item keeps its tree and leaves the container.
    KCPagesItem* first = pages->ItemAt(0);
    ASSERT_TRUE(pages->RemoveItem(first));
    EXPECT_FALSE(pages->RemoveItem(first));
    std::unique_ptr<KCPagesItem> owned(first);
    ASSERT_NE(owned->gui, nullptr);
    EXPECT_EQ(owned->gui->root->parent, nullptr);
    EXPECT_EQ(owned->gui->root->FindById(5)->parent, owned->gui->root.get());
    EXPECT_EQ(pages->ItemCount(), 6u);
    pages->Draw();
    TakeDraws();
    // The grid goes first, then the removed item: each tree is deleted once.
    pages.reset();
    owned.reset();
}

TEST_F(PagesTest, WindowTaskListGivesTheClickToThePagesAndTakesIt) {
    auto* screen = CreateAs<wintest::TestScreen>("screen.xml");
    ASSERT_NE(screen, nullptr);
    KCPages pages;
    Load(pages);
    screen->guiBots.Add(&pages, KCOwnership::NotOwned);
    screen->Show(KCShowMode::Immediate);
    g_EngineHooks.frameStep.store(0.1f);
    for (int i = 0; i < 100 && screen->animating; ++i) screen->Update();
    ASSERT_FALSE(screen->animating);
    input->AgeKeys();
    input->PointerMove(402, 340);
    screen->OnPointerMove();
    input->AgeKeys();
    input->ButtonDown(1);
    screen->OnPointerDown(1);
    input->AgeKeys();
    input->ButtonUp(1);
    EXPECT_NE(screen->OnPointerUp(1), nullptr);
    EXPECT_EQ((std::vector<int>{0}), delegate.clicked);
    EXPECT_TRUE(screen->commands.empty());
    screen->guiBots.Remove(&pages);
}
