// Push buttons, five-frame check boxes and the switch on synthetic input and
// the manual clock: states and their columns, events and callbacks, the
// press-and-leave cases, setters before the meshes exist and texture
// references.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Callback.h"
#include "engine/gui/Buttons.h"
#include "tests/gui/gui_support.h"

using namespace KEL;
using guitest::Type;

namespace {

int g_calls = 0;
std::intptr_t g_lastWidget = 0;
int32_t Count(std::intptr_t widget) {
    ++g_calls;
    g_lastWidget = widget;
    return 0;
}

// The column a quad shows, from its first texel.
int Column(const KCQuad& q) { return static_cast<int>(q.vertices[0].u * 5.0f + 0.5f); }

class Buttons : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        g_calls = 0;
        g_lastWidget = 0;
    }
    // A widget at (100, 100) under a root, resources loaded.
    template <class W, class... Args>
    W* Make(Args&&... args) {
        auto* w = static_cast<W*>(root.AddChild(std::make_unique<W>(std::forward<Args>(args)...)));
        w->SetPosition(100, 100, 0);
        w->LoadResources();
        return w;
    }
    KC_GUI_OBJECT root;
};

}  // namespace

TEST_F(Buttons, ButtonHoverPressClickWithCallbacks) {
    auto* b = Make<KC_GUI_BUTTON5>(5, "button.png");
    b->onEnter.reset(KCCallback::Create(Count));
    b->onClick.reset(KCCallback::Create(Count));
    ASSERT_TRUE(b->mesh);
    EXPECT_FLOAT_EQ(b->mesh->Width(), 20.0f);  // one column of five
    EXPECT_EQ(Column(*b->mesh), 0);

    EXPECT_EQ(Move(root, 50, 50), nullptr);
    KCGuiEvent* e = Move(root, 105, 95);
    ASSERT_EQ(Type(e), 3);
    EXPECT_EQ(e->id, 5);
    EXPECT_EQ(b->state, 1);
    EXPECT_TRUE(b->hot);
    EXPECT_EQ(Column(*b->mesh), 1);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastWidget, reinterpret_cast<std::intptr_t>(b));
    EXPECT_EQ(Move(root, 106, 95), nullptr);  // still inside: nothing new

    EXPECT_EQ(Press(root, 2), nullptr);  // the right button does nothing
    EXPECT_EQ(Type(Press(root)), 7);
    EXPECT_EQ(Column(*b->mesh), 2);
    EXPECT_TRUE(root.hot);  // the capture rule
    // Released without a move in between: a click, and the pointer is still over it.
    EXPECT_EQ(Type(Release(root)), 8);
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(Column(*b->mesh), 1);
    EXPECT_EQ(g_calls, 2);

    EXPECT_EQ(Type(Move(root, 300, 300)), 4);
    EXPECT_EQ(b->state, 0);
    EXPECT_FALSE(b->hot);
}

TEST_F(Buttons, ButtonPressedThenLeftGivesNoClick) {
    auto* b = Make<KC_GUI_BUTTON5>(1, "button.png");
    Move(root, 100, 100);
    ASSERT_EQ(Type(Press(root)), 7);
    EXPECT_EQ(Type(Move(root, 200, 100)), 4);  // leaving drops the press
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(Release(root), nullptr);
    // A release that reaches a pressed button outside it clicks and leaves state 0.
    Move(root, 100, 100);
    Press(root);
    input->PointerMove(200, 100);  // no move pass in between
    EXPECT_EQ(Type(Release(root)), 8);
    EXPECT_EQ(b->state, 0);
}

TEST_F(Buttons, ButtonHoverRetestChangesLookButReportsNothing) {
    auto* b = Make<KC_GUI_BUTTON5>(1, "button.png");
    input->PointerMove(100, 100);
    EXPECT_EQ(Update(root, 0.05f), nullptr);
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(Update(root, 0.05f), nullptr);  // 0.1 s reached
    EXPECT_EQ(b->state, 1);
    EXPECT_TRUE(b->hot);
    // Hot cleared by a sibling's capture while the pointer stays: the button
    // keeps its hover look but takes no press until it is entered again.
    b->hot = false;
    EXPECT_EQ(Press(root), nullptr);
    EXPECT_EQ(b->state, 1);
}

TEST_F(Buttons, DisabledButtonAndStateBeforeTheMesh) {
    auto* early = static_cast<KC_GUI_BUTTON5*>(root.AddChild(std::make_unique<KC_GUI_BUTTON5>(2, "button.png")));
    // Without a mesh: no answers, no draw, but the state is kept.
    input->PointerMove(0, 0);
    EXPECT_EQ(early->DispatchPointerMove(), nullptr);
    EXPECT_EQ(early->OnPointerDown(), nullptr);
    EXPECT_EQ(early->OnPointerUp(), nullptr);
    early->Draw();
    EXPECT_TRUE(TakeDraws().empty());
    early->SetEnabled(false);
    EXPECT_EQ(early->state, 4);
    early->LoadResources();
    EXPECT_EQ(Column(*early->mesh), 4);
    early->SetEnabled(true);
    EXPECT_EQ(Column(*early->mesh), 0);
    early->SetState(2);
    early->ResetState();
    EXPECT_EQ(early->state, 0);
    EXPECT_EQ(Column(*early->mesh), 0);
}

TEST_F(Buttons, TexturesAreReferencedOnceAndMissingOnesUseTheDefault) {
    auto* b = Make<KC_GUI_BUTTON5>(1, "button.png");
    b->LoadResources();
    EXPECT_EQ(Uses("button.png"), 1);
    b->SetAlphaRecursive(0.5f);
    b->ReleaseResources();
    EXPECT_EQ(Uses("button.png"), 0);
    EXPECT_EQ(b->mesh->texture, render->GetDefaultTexture());
    b->LoadResources();  // the opacity is applied again
    EXPECT_EQ(Uses("button.png"), 1);
    EXPECT_EQ(b->mesh->vertices[2].color >> 24, 128u);

    auto* box = Make<KC_GUI_CHECKBOX5>(2, "box.png");
    auto* sw = Make<KC_GUI_CHECKBOX_IOS>(3, "body.png", "knob.png");
    box->LoadResources();
    sw->LoadResources();
    EXPECT_EQ(Uses("box.png"), 1);
    EXPECT_EQ(Uses("body.png"), 1);
    EXPECT_EQ(Uses("knob.png"), 1);
    root.ReleaseResourcesTree();
    EXPECT_EQ(Uses("box.png"), 0);
    EXPECT_EQ(Uses("knob.png"), 0);

    for (const char* name : {"missing.png", "broken.png"}) {
        auto* m = Make<KC_GUI_BUTTON5>(9, name);
        ASSERT_TRUE(m->mesh) << name;
        EXPECT_EQ(m->mesh->texture, render->GetDefaultTexture()) << name;
        m->Draw();
        EXPECT_FALSE(TakeDraws().empty()) << name;
    }
}

TEST_F(Buttons, CheckBoxCycle) {
    auto* box = Make<KC_GUI_CHECKBOX5>(4, "box.png");
    box->onEnter.reset(KCCallback::Create(Count));
    ASSERT_TRUE(box->hotSpot);
    EXPECT_FLOAT_EQ(box->hotSpot->a, 20.0f);
    EXPECT_EQ(Type(Move(root, 105, 105)), 3);
    EXPECT_EQ(box->state, 1);
    EXPECT_EQ(Type(Press(root)), 7);
    EXPECT_EQ(box->state, 2);
    EXPECT_EQ(Column(*box->mesh), 1);  // the next move shows the press
    EXPECT_EQ(Move(root, 104, 105), nullptr);
    EXPECT_EQ(Column(*box->mesh), 2);
    EXPECT_EQ(Type(Release(root)), 8);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(Column(*box->mesh), 3);
    // A checked box reports an enter at every move over it.
    g_calls = 0;
    EXPECT_EQ(Type(Move(root, 103, 105)), 3);
    EXPECT_EQ(Type(Move(root, 102, 105)), 3);
    EXPECT_EQ(g_calls, 2);
    // Drawn checked: the hover look, then the mark over it.
    TakeDraws();
    box->Draw();
    EXPECT_EQ(Column(*box->mesh), 3);
    std::size_t quads = 0;
    for (const KCRecordedDraw& d : TakeDraws()) quads += d.vertices.size() / 4;
    EXPECT_EQ(quads, 2u);
    // Pressed while checked, released: unchecked with the pointer over it.
    EXPECT_EQ(Type(Press(root)), 7);
    EXPECT_EQ(Type(Release(root, 4)), 8);  // any release completes the press
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(box->state, 1);
    EXPECT_EQ(Type(Move(root, 300, 300)), 4);
    EXPECT_EQ(box->state, 0);
}

TEST_F(Buttons, CheckBoxPressedThenLeftStillChecksAndSettersBeforeTheMesh) {
    auto* box = Make<KC_GUI_CHECKBOX5>(4, "box.png");
    Move(root, 100, 100);
    Press(root);
    EXPECT_EQ(Move(root, 300, 300), nullptr);  // state 2 survives leaving
    EXPECT_EQ(Type(Release(root)), 8);
    EXPECT_TRUE(box->IsChecked());

    auto* early = static_cast<KC_GUI_CHECKBOX5*>(root.AddChild(std::make_unique<KC_GUI_CHECKBOX5>(5, "box.png")));
    early->SetChecked(true, false);
    early->SetSize(50, 50);  // ignored until the mesh exists
    EXPECT_EQ(Move(root, 0, 0), nullptr);
    early->LoadResources();
    EXPECT_TRUE(early->IsChecked());
    EXPECT_EQ(Column(*early->mesh), 3);
    EXPECT_FLOAT_EQ(early->mesh->Width(), 20.0f);
    early->SetSize(40, 30);
    EXPECT_FLOAT_EQ(early->mesh->Width(), 40.0f);
    EXPECT_FLOAT_EQ(early->hotSpot->b, 30.0f);
    early->SetChecked(false, true);
    EXPECT_EQ(Column(*early->mesh), 0);
}

TEST_F(Buttons, SwitchSlidesItsKnob) {
    auto* sw = Make<KC_GUI_CHECKBOX_IOS>(6, "body.png", "knob.png");
    ASSERT_TRUE(sw->knob);
    EXPECT_TRUE(sw->IsChecked());
    EXPECT_FLOAT_EQ(sw->onPosition.x, -20.0f);
    EXPECT_FLOAT_EQ(sw->offPosition.x, 20.0f);
    EXPECT_FLOAT_EQ(sw->knob->transform->position.x, -20.0f);
    EXPECT_EQ(sw->knob->transform->parent, sw->transform);

    EXPECT_EQ(Press(root), nullptr);  // pointer outside the body
    input->PointerMove(125, 105);
    // Neither move nor release is answered.
    EXPECT_EQ(root.DispatchPointerMove(), nullptr);
    EXPECT_EQ(Type(Press(root)), 8);  // the press itself is the click
    EXPECT_FALSE(sw->IsChecked());
    EXPECT_FALSE(sw->idle);
    EXPECT_EQ(Release(root), nullptr);
    // A second press while the knob moves: a click, the state stays.
    EXPECT_EQ(Type(Press(root)), 8);
    EXPECT_FALSE(sw->IsChecked());
    float last = sw->knob->transform->position.x;
    for (int i = 0; i < 40 && !sw->idle; ++i) {
        Update(root, 0.05f);
        EXPECT_GE(sw->knob->transform->position.x, last);
        last = sw->knob->transform->position.x;
    }
    EXPECT_TRUE(sw->idle);
    EXPECT_FLOAT_EQ(sw->knob->transform->position.x, 20.0f);

    sw->SetChecked(true, true);
    EXPECT_FLOAT_EQ(sw->knob->transform->position.x, -20.0f);
    sw->SetChecked(false, true);
    EXPECT_FLOAT_EQ(sw->knob->transform->position.x, 20.0f);
    TakeDraws();
    sw->Draw();
    std::size_t quads = 0;
    for (const KCRecordedDraw& d : TakeDraws()) quads += d.vertices.size() / 4;
    EXPECT_EQ(quads, 2u);
}

TEST_F(Buttons, SwitchStateBeforeItsMeshesIsKept) {
    auto* sw = static_cast<KC_GUI_CHECKBOX_IOS*>(
        root.AddChild(std::make_unique<KC_GUI_CHECKBOX_IOS>(7, "body.png", "knob.png")));
    sw->SetChecked(false, false);
    EXPECT_FALSE(sw->IsChecked());
    EXPECT_TRUE(sw->idle);
    sw->LoadResources();
    EXPECT_FLOAT_EQ(sw->knob->transform->position.x, 20.0f);
    sw->SetAlpha(0.0f);
    EXPECT_EQ(sw->knob->vertices[0].color >> 24, 0u);
    EXPECT_EQ(sw->body->vertices[0].color >> 24, 0u);
    // Deleted while the knob moves: the move goes with it.
    sw->SetChecked(true, false);
    EXPECT_FALSE(sw->idle);
}
