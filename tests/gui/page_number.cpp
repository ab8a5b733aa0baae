// The page-number control: the buttons' disabled looks at the ends, paging
// by clicks with the page-chosen callback, the dot strip, answers of type 0.
#include "tests/gui/KindsTestSupport.h"

#include "engine/gui/PageNumber.h"

using namespace KEL;

namespace {

class PageNumber : public kindstest::KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        if (HasFatalFailure()) return;
        widget = Make(
            "<PAGE_NUMBER ID='10' FILE='dots.png'><POSITION>500 400</POSITION><BUTTONS>"
            "<A ID='11' TEXTURE='button.png'><TRANSFORM>-100 0 0 0 0 0 0 0 0 1 1 1</TRANSFORM></A>"
            "<B ID='12' TEXTURE='button.png'><TRANSFORM>100 0 0 0 0 0 0 0 0 1 1 1</TRANSFORM></B>"
            "</BUTTONS></PAGE_NUMBER>");
        pager = As<KCGUI_PageNumber>(widget);
        ASSERT_NE(pager, nullptr);
        pager->LoadResources();
        p = pager->pagination.get();
        chosen = 0;
        p->chosenUserValue = 77;
        p->chosen = [](std::intptr_t user) -> int32_t {
            EXPECT_EQ(user, 77);
            ++chosen;
            return 0;
        };
    }
    void SetPages(uint32_t count, int32_t current) {
        p->pageCount = count;
        p->currentPage = current;
        pager->UpdateButtons();
    }
    // A click on the button at x: move, press, release, each in a frame.
    KCGuiEvent* ClickAt(int x) {
        NextFrame();
        Move(*pager, x, 400);
        NextFrame();
        Press(*pager);
        NextFrame();
        return Release(*pager);
    }
    // Left edges of the dots drawn, from the vertices handed to the renderer.
    std::vector<float> DotLefts() {
        pager->Draw();
        std::vector<float> lefts;
        for (const auto& d : TakeDraws())
            for (std::size_t i = 0; i + 3 < d.vertices.size(); i += 4)
                if (d.texture == p->dot.Texture()) lefts.push_back(d.vertices[i].x);
        return lefts;
    }

    static inline int chosen = 0;
    std::unique_ptr<KC_GUI_OBJECT> widget;
    KCGUI_PageNumber* pager = nullptr;
    KCGUI_PageNumber::Pagination* p = nullptr;
};

}  // namespace

TEST_F(PageNumber, OnePageDisablesBothButtonsAndDrawsNoDots) {
    SetPages(1, 0);
    EXPECT_EQ(p->previous->state, KC_GUI_BUTTON5::Disabled);
    EXPECT_EQ(p->next->state, KC_GUI_BUTTON5::Disabled);
    EXPECT_TRUE(DotLefts().empty());
    EXPECT_EQ(ClickAt(600), nullptr);
    EXPECT_EQ(chosen, 0);
}

TEST_F(PageNumber, ClicksTurnThePageUntilTheLast) {
    SetPages(4, 0);
    EXPECT_EQ(p->previous->state, KC_GUI_BUTTON5::Disabled);
    EXPECT_EQ(p->next->state, KC_GUI_BUTTON5::Normal);
    // Hovering answers the pager's record, whose type stays 0.
    KCGuiEvent* hover = Move(*pager, 600, 400);
    ASSERT_EQ(hover, &pager->event);
    EXPECT_EQ(hover->type, 0);
    for (int page = 1; page <= 3; ++page) {
        KCGuiEvent* e = ClickAt(600);
        ASSERT_EQ(e, &pager->event) << page;
        EXPECT_EQ(e->type, 0);
        EXPECT_EQ(p->currentPage, page);
        EXPECT_EQ(chosen, page);  // once per click
        Move(*pager, 0, 0);
    }
    EXPECT_EQ(p->next->state, KC_GUI_BUTTON5::Disabled);
    EXPECT_EQ(ClickAt(600), nullptr);  // a disabled-looking button cannot be pressed
    EXPECT_EQ(p->currentPage, 3);
    Move(*pager, 0, 0);
    ClickAt(400);
    EXPECT_EQ(p->currentPage, 2);
    EXPECT_EQ(p->next->state != KC_GUI_BUTTON5::Disabled, true);
    EXPECT_EQ(chosen, 4);
}

TEST_F(PageNumber, DotsSitSideBySideAroundTheStrip) {
    SetPages(4, 1);
    EXPECT_EQ(DotLefts(), (std::vector<float>{460, 480, 500, 520}));
    SetPages(3, 0);
    EXPECT_EQ(DotLefts(), (std::vector<float>{480, 500, 520}));
    // The current page's dot shows the left half.
    pager->Draw();
    const auto draws = TakeDraws();
    ASSERT_FALSE(draws.empty());
    const auto& first = draws.front();
    ASSERT_EQ(first.texture, p->dot.Texture());
    EXPECT_FLOAT_EQ(first.vertices[1].u, 0.5f);
    p->drawDots = false;
    EXPECT_TRUE(DotLefts().empty());
    // Releasing drops the dots' and the buttons' references.
    pager->ReleaseResources();
    EXPECT_EQ(g_pResourceManager->Get("dots.png")->useCount, 0);
    EXPECT_EQ(g_pResourceManager->Get("button.png")->useCount, 0);
}

TEST_F(PageNumber, FewerThanTwoButtonElementsGiveUnnamedButtons) {
    auto w = Make("<PAGE_NUMBER ID='1'><BUTTONS><ONLY ID='5' TEXTURE='button.png'/></BUTTONS></PAGE_NUMBER>");
    auto* lone = As<KCGUI_PageNumber>(w);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->pagination->previous->event.id, 5);
    EXPECT_EQ(lone->pagination->next->event.id, 0);
    EXPECT_EQ(lone->pagination->next->textureName, "");
    lone->LoadResources();
    lone->pagination->pageCount = 2;
    lone->Draw();
    EXPECT_FALSE(TakeDraws().empty());
}
