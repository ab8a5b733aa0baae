// The list box on synthetic input: rows, selection by pointer and arrow keys,
// empty lists, shown-row counts that leave no row height, colours, limits.
#include "tests/gui/KindsTestSupport.h"

#include "engine/gui/ListBox.h"

using namespace KEL;

namespace {

class ListBox : public kindstest::KindsTest {
protected:
    // A list at (300, 300) over the 64 x 32 panel: three shown rows of 10 pixels.
    std::unique_ptr<KC_GUI_OBJECT> MakeList(const std::string& extra, const std::string& items) {
        auto w = Make(("<LISTBOX ID='6' LIST_TEXTURE='select.png' PANEL_TEXTURE='panel.png' "
                       "SLIDER12_TEXTURE='x.png' FONT='font_small.xml' FONT_TEXTURE='font_small.png' " +
                       extra + "><POSITION>300 300</POSITION><ITEMS>" + items + "</ITEMS></LISTBOX>")
                          .c_str());
        list = As<KC_GUI_LISTBOX>(w);
        if (list) list->LoadResources();
        return w;
    }
    int DrawnTriangles() {
        list->Draw();
        int n = 0;
        for (const auto& d : TakeDraws()) n += d.primitiveCount;
        return n;
    }
    KCGuiEvent* ClickAt(int x, int y) {
        NextFrame();
        Move(*list, x, y);
        KCGuiEvent* e = Press(*list);
        input->ButtonUp(1);
        return e;
    }

    KC_GUI_LISTBOX* list = nullptr;
};

}  // namespace

TEST_F(ListBox, RowsAreShownFromTheTopUpToTheShownCount) {
    auto w = MakeList("", "<I>a</I><I>b</I><I>c</I>");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selection, 0);
    EXPECT_EQ(list->rowHeight, 10);
    EXPECT_EQ(DrawnTriangles(), 2 * (1 + 1 + 3));  // panel, selection bar, three one-letter rows
    list->AddItem("d");
    list->AddItem("e");
    EXPECT_EQ(DrawnTriangles(), 2 * (1 + 1 + 3));  // rows 3 and 4 are not drawn
    EXPECT_EQ(list->GetFirstText(), u"a");
    ASSERT_NE(list->GetSelectedText(), nullptr);
    EXPECT_EQ(*list->GetSelectedText(), u"a");

    // Rows are drawn literally.
    list->rows[0] = u"%s%d";
    EXPECT_EQ(DrawnTriangles(), 2 * (1 + 1 + 4 + 2));
}

TEST_F(ListBox, SelectionByPointerAndArrowKeys) {
    auto w = MakeList("", "<I>a</I><I>b</I><I>c</I>");
    EXPECT_EQ(Type(ClickAt(300, 296)), 7);
    EXPECT_EQ(list->selection, 1);
    ClickAt(300, 312);
    EXPECT_EQ(list->selection, 2);
    ClickAt(300, 285);
    EXPECT_EQ(list->selection, 0);
    // Outside the panel: not hot, nothing.
    EXPECT_EQ(ClickAt(400, 300), nullptr);
    EXPECT_FALSE(list->hot);
    // Keys only while the pointer is over the list.
    NextFrame();
    EXPECT_EQ(KeyUp(*list, 40), nullptr);
    EXPECT_EQ(list->selection, 0);
    Move(*list, 300, 300);
    KeyUp(*list, 40);
    EXPECT_EQ(list->selection, 1);
    NextFrame();
    KeyUp(*list, 40);
    NextFrame();
    KeyUp(*list, 40);  // already at the last row
    EXPECT_EQ(list->selection, 2);
    for (int i = 0; i < 4; ++i) {
        NextFrame();
        KeyUp(*list, 38);
    }
    EXPECT_EQ(list->selection, 0);

    // A click below the last row (inside the panel) selects the last row.
    auto two = MakeList("", "<I>a</I><I>b</I>");
    ClickAt(300, 312);
    EXPECT_EQ(list->selection, 1);
    // The selected colour is the selected row's.
    list->selectedColor = 0xFF00FF00u;
    list->Draw();
    const auto draws = TakeDraws();
    bool sawSelected = false;
    for (const auto& d : draws)
        for (const auto& v : d.vertices) sawSelected |= v.color == 0xFF00FF00u;
    EXPECT_TRUE(sawSelected);
}

TEST_F(ListBox, EmptyListsAndSelectedTextBounds) {
    auto w = MakeList("", "");
    EXPECT_EQ(list->GetSelectedText(), nullptr);  // selection 0 of no rows
    EXPECT_EQ(list->GetFirstText(), u"");
    Move(*list, 300, 300);
    KeyUp(*list, 40);
    EXPECT_EQ(list->selection, -1);
    EXPECT_EQ(list->GetSelectedText(), nullptr);
    NextFrame();
    KeyUp(*list, 38);
    EXPECT_EQ(list->selection, 0);
    EXPECT_EQ(list->GetSelectedText(), nullptr);
    ClickAt(300, 300);
    EXPECT_EQ(list->selection, -1);

    list->AddItem("x");
    list->AddItem("y");
    list->AddItem("x");
    list->AddItem("z");
    list->SelectText(u"x");
    EXPECT_EQ(list->selection, 2);  // the last equal row wins
    list->SelectText(u"none");
    EXPECT_EQ(list->selection, 2);
}

TEST_F(ListBox, ShownRowCountsWithoutARowHeight) {
    for (const char* extra : {"VISIBLE_COUNT='0'", "VISIBLE_COUNT='100'", "VISIBLE_COUNT='4294967295'"}) {
        auto w = MakeList(extra, "<I>a</I><I>b</I>");
        EXPECT_EQ(list->rowHeight, 0) << extra;
        const int before = list->selection;
        EXPECT_EQ(Type(ClickAt(300, 310)), 7) << extra;
        EXPECT_EQ(list->selection, before) << extra;
        list->SetSize(64, 32);
        list->Draw();
        TakeDraws();
    }
    auto many = MakeList("ROW_TEXTURE='edge.png' DRAW_COUNT='0'", "<I>a</I>");
    EXPECT_EQ(list->shownRows, 99999);
    EXPECT_EQ(list->rowHeight, 16);  // the row bar's height
    EXPECT_NE(list->rowBar, nullptr);
}

TEST_F(ListBox, ColoursLimitsAndResources) {
    auto w = MakeList("FONT_SELECTED_COLOR='255 0 0 255' MAX_ROW='2'", "<I>a</I>");
    EXPECT_EQ(list->normalColor, 0xFF000000u);
    EXPECT_EQ(list->selectedColor, 0xFF0000FFu);
    list->AddItem("b");
    list->AddItem("c");
    EXPECT_EQ(list->rows.size(), 2u);

    KCResourceFile* select = g_pResourceManager->Get("select.png");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->useCount, 1);
    list->LoadResources();
    EXPECT_EQ(select->useCount, 1);
    list->SetAlphaRecursive(0.5f);
    EXPECT_EQ(list->panel->mesh->vertices[0].color >> 24, 128u);
    list->ReleaseResources();
    EXPECT_EQ(select->useCount, 0);
    EXPECT_EQ(g_pResourceManager->Get("panel.png")->useCount, 0);

    // A list box that goes without being released drops its textures too.
    list->LoadResources();
    KCResourceFile* glyphs = g_pResourceManager->Get("font_small.png");
    EXPECT_EQ(select->useCount, 1);
    EXPECT_EQ(glyphs->useCount, 1);
    w.reset();
    EXPECT_EQ(select->useCount, 0);
    EXPECT_EQ(glyphs->useCount, 0);

    // A missing font: panel and bar, no text.
    KC_GUI_LISTBOX bare(1, "select.png", "panel.png", "", "font_small.png", "missing.xml", 1.5f);
    bare.AddItem("abc");
    bare.LoadResources();
    EXPECT_EQ(bare.font, nullptr);
    bare.Draw();
    int n = 0;
    for (const auto& d : TakeDraws()) n += d.primitiveCount;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(g_pResourceManager->Get("font_small.png")->useCount, 0);
}
