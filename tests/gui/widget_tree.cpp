// The widget base and tree: the four passes with their capture rule, the
// recursive operations, ownership of children and display-only attaching,
// depth lists with batch grouping, the hot-spot test and the fade seam.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"
#include "engine/tasks/WindowBots.h"
#include "tests/gui/gui_support.h"

using namespace KEL;

namespace {

// Answers a fixed event type in one pass and logs its steps.
class Probe : public KC_GUI_OBJECT {
public:
    enum Pass { None, Update, Up, Down, Move };
    Probe(int id, std::vector<std::string>* log, Pass answerIn = None, int type = 0, std::uintptr_t key = 0)
        : KC_GUI_OBJECT(id), m_log(log), m_pass(answerIn), m_type(type), m_key(key) {}
    ~Probe() override {
        if (m_log) m_log->push_back("~" + std::to_string(event.id));
    }
    KCGuiEvent* OnUpdate() override { return Step(Update, "u"); }
    KCGuiEvent* OnPointerUp() override { return Step(Up, "pu"); }
    KCGuiEvent* OnPointerDown() override { return Step(Down, "pd"); }
    KCGuiEvent* OnPointerMove() override { return Step(Move, "pm"); }
    void Draw() override {
        if (m_log) m_log->push_back("d" + std::to_string(event.id));
    }
    void SetAlpha(float a) override {
        if (m_log) m_log->push_back("a" + std::to_string(event.id) + "=" + std::to_string(int(a * 10)));
    }
    std::uintptr_t GetBatchKey() override { return m_key; }

private:
    KCGuiEvent* Step(Pass p, const char* name) {
        if (m_log) m_log->push_back(std::string(name) + std::to_string(event.id));
        if (p != m_pass) return nullptr;
        event.type = m_type;
        return &event;
    }
    std::vector<std::string>* m_log;
    Pass m_pass;
    int m_type;
    std::uintptr_t m_key;
};

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& e : v) s += (s.empty() ? "" : " ") + e;
    return s;
}

Probe* Add(KC_GUI_OBJECT& parent, std::unique_ptr<Probe> p) { return static_cast<Probe*>(parent.AddChild(std::move(p))); }

class WidgetTree : public guitest::GuiTest {};

}  // namespace

TEST_F(WidgetTree, CaptureRuleSetsParentHotAndClearsSiblings) {
    struct Case {
        Probe::Pass pass;
        int type;
        bool parentHot;
        bool firstHot, thirdHot, thirdChildHot;
    } cases[] = {
        // Pointer passes: every sibling but the answering one loses its flag.
        {Probe::Down, 7, true, false, false, false},
        {Probe::Up, 8, true, false, false, false},
        {Probe::Move, 11, true, false, false, false},
        // Update pass: only the siblings before it.
        {Probe::Update, 7, true, false, true, true},
        // Types outside the capture set touch no flag.
        {Probe::Down, 3, false, true, true, true},
        {Probe::Move, 4, false, true, true, true},
        {Probe::Up, 9, false, true, true, true},
        {Probe::Update, 10, false, true, true, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        KC_GUI_OBJECT root;
        Probe* first = Add(root, std::make_unique<Probe>(1, &log));
        Probe* second = Add(root, std::make_unique<Probe>(2, &log, c.pass, c.type));
        Probe* third = Add(root, std::make_unique<Probe>(3, &log));
        Probe* grandchild = Add(*third, std::make_unique<Probe>(4, &log));
        for (KC_GUI_OBJECT* w : {static_cast<KC_GUI_OBJECT*>(first), static_cast<KC_GUI_OBJECT*>(second),
                                 static_cast<KC_GUI_OBJECT*>(third), static_cast<KC_GUI_OBJECT*>(grandchild)})
            w->hot = true;
        KCGuiEvent* e = nullptr;
        switch (c.pass) {
            case Probe::Update: e = root.DispatchUpdate(); break;
            case Probe::Up: e = root.DispatchPointerUp(); break;
            case Probe::Down: e = root.DispatchPointerDown(); break;
            default: e = root.DispatchPointerMove(); break;
        }
        SCOPED_TRACE(c.type);
        ASSERT_EQ(e, &second->event);
        EXPECT_EQ(e->id, 2);
        EXPECT_EQ(root.hot, c.parentHot);
        EXPECT_EQ(first->hot, c.firstHot);
        EXPECT_TRUE(second->hot);
        EXPECT_EQ(third->hot, c.thirdHot);
        EXPECT_EQ(grandchild->hot, c.thirdChildHot);
        // The pass ends at the answer: the third child and the root's own step never run.
        EXPECT_EQ(log.size(), 2u) << Join(log);
    }
}

TEST_F(WidgetTree, PassOrderDisabledWidgetsAndStoredCursor) {
    std::vector<std::string> log;
    KC_GUI_OBJECT root;
    Probe* a = Add(root, std::make_unique<Probe>(1, &log));
    Add(*a, std::make_unique<Probe>(2, &log));
    Probe* b = Add(root, std::make_unique<Probe>(3, &log, Probe::Move, 3));
    Probe* c = Add(root, std::make_unique<Probe>(4, &log));
    Move(root, 15, 25);
    // Children before their parent's own step; the pass ends at b.
    EXPECT_EQ(Join(log), "pm2 pm1 pm3");
    EXPECT_EQ(b->cursorX, 15.0f);
    EXPECT_EQ(b->cursorY, 25.0f);
    EXPECT_EQ(root.cursorX, 15.0f);
    EXPECT_EQ(c->cursorX, 0.0f);  // never asked, keeps its old position

    // A disabled widget hides itself and all it holds, whatever they answer.
    log.clear();
    b->SetEnabled(false);
    EXPECT_EQ(Move(root, 1, 1), nullptr);
    EXPECT_EQ(Join(log), "pm2 pm1 pm4");
    root.SetEnabled(false);
    EXPECT_FALSE(a->enabled);
    log.clear();
    EXPECT_EQ(root.DispatchUpdate(), nullptr);
    EXPECT_TRUE(log.empty());
    // Visibility plays no part in the passes.
    root.SetEnabled(true);
    root.SetVisible(false);
    EXPECT_FALSE(c->visible);
    EXPECT_EQ(Move(root, 2, 2), &b->event);
}

TEST_F(WidgetTree, FindByIdSearchesDescendantsDepthFirst) {
    KC_GUI_OBJECT root(5);
    KC_GUI_OBJECT* a = root.AddChild(std::make_unique<KC_GUI_OBJECT>(1));
    KC_GUI_OBJECT* deep = a->AddChild(std::make_unique<KC_GUI_OBJECT>(7));
    KC_GUI_OBJECT* later = root.AddChild(std::make_unique<KC_GUI_OBJECT>(7));
    EXPECT_EQ(root.FindById(7), deep);
    EXPECT_NE(root.FindById(7), later);
    EXPECT_EQ(root.FindById(5), nullptr);  // the widget itself is never tested
    EXPECT_EQ(root.FindById(99), nullptr);
    EXPECT_EQ(a->FindById(1), nullptr);
}

TEST_F(WidgetTree, AlphaVisibilityHotAndResourcesReachEveryDescendant) {
    std::vector<std::string> log;
    KC_GUI_OBJECT root;
    Probe* a = Add(root, std::make_unique<Probe>(1, &log));
    Probe* b = Add(*a, std::make_unique<Probe>(2, &log));
    root.SetAlphaRecursive(0.5f);
    // Children store and apply before their parent's own SetAlpha.
    EXPECT_EQ(Join(log), "a2=5 a1=5");
    EXPECT_EQ(b->alpha, 0.5f);
    EXPECT_EQ(root.alpha, 0.5f);
    root.SetHot(true);
    EXPECT_TRUE(b->hot);
    root.SetVisible(false);
    EXPECT_FALSE(b->visible);
    // DrawTree stops at a hidden widget.
    log.clear();
    a->visible = true;
    root.visible = true;
    root.DrawTree();
    EXPECT_EQ(Join(log), "d1");
    // The user word and the transform chain come from the parent.
    KC_GUI_OBJECT parent;
    parent.userWord = 42;
    KC_GUI_OBJECT* child = parent.AddChild(std::make_unique<KC_GUI_OBJECT>(3));
    EXPECT_EQ(child->userWord, 42u);
    EXPECT_EQ(child->transform->parent, parent.transform);
    EXPECT_EQ(child->parent, &parent);
    EXPECT_TRUE(child->IsOwnedByParent());
}

TEST_F(WidgetTree, OwnedChildrenGoWithTheirParentAttachedOnesNever) {
    std::vector<std::string> log;
    {
        auto owner = std::make_unique<KC_GUI_OBJECT>(0);
        Probe* item = Add(*owner, std::make_unique<Probe>(1, &log));
        Add(*item, std::make_unique<Probe>(2, &log));
        {
            KCGuiTree display;
            // A widget that already has a parent is not taken twice.
            EXPECT_FALSE(display.root->AttachChild(item));
            auto loose = std::make_unique<Probe>(3, &log);
            ASSERT_TRUE(display.root->AttachChild(loose.get()));
            EXPECT_FALSE(display.root->AttachChild(loose.get()));
            EXPECT_FALSE(loose->IsOwnedByParent());
            EXPECT_EQ(loose->transform->parent, display.root->transform);
            display.RebuildDepthLists();
            ASSERT_EQ(display.depthLists[0].size(), 1u);
            // The owner deletes it; the display tree forgets it.
            loose.reset();
            EXPECT_TRUE(display.root->children.empty());
            display.RebuildDepthLists();
            EXPECT_TRUE(display.depthLists[0].empty());

            auto kept = std::make_unique<Probe>(4, &log);
            ASSERT_TRUE(display.root->AttachChild(kept.get()));
            // A cycle is refused.
            EXPECT_FALSE(kept->AttachChild(display.root.get()));
            log.clear();
            // The display tree goes first: the attached widget survives, unhooked.
            display.root.reset();
            EXPECT_EQ(kept->parent, nullptr);
            EXPECT_EQ(kept->transform->parent, nullptr);
            EXPECT_TRUE(log.empty());
            display.root = std::make_unique<KC_GUI_OBJECT>(0);
        }
        log.clear();
        owner.reset();
        // Children are deleted in order, each before its own children.
        EXPECT_EQ(Join(log), "~1 ~2");
    }
}

TEST_F(WidgetTree, DepthListsAreRebuiltFromEmptyAndGroupedByKey) {
    std::vector<std::string> log;
    KCGuiTree tree;
    const std::uintptr_t A = 1, B = 2, C = 0;
    Probe* p1 = Add(*tree.root, std::make_unique<Probe>(1, &log, Probe::None, 0, A));
    Add(*tree.root, std::make_unique<Probe>(2, &log, Probe::None, 0, B));
    Add(*tree.root, std::make_unique<Probe>(3, &log, Probe::None, 0, C));
    Add(*tree.root, std::make_unique<Probe>(4, &log, Probe::None, 0, A));
    Add(*tree.root, std::make_unique<Probe>(5, &log, Probe::None, 0, B));
    Probe* p6 = Add(*p1, std::make_unique<Probe>(6, &log));
    Add(*p6, std::make_unique<Probe>(7, &log));
    tree.RebuildDepthLists();
    tree.RebuildDepthLists();  // twice: nothing is listed twice
    ASSERT_EQ(tree.depthLists.size(), 4u);  // a last, empty list remains
    EXPECT_TRUE(tree.depthLists[3].empty());
    std::vector<int> ids;
    for (KC_GUI_OBJECT* w : tree.depthLists[0]) ids.push_back(w->event.id);
    // Keys A B C A B become A A C B B.
    EXPECT_EQ(ids, (std::vector<int>{1, 4, 3, 2, 5}));
    // Depth by depth: a child is drawn after every widget of its parent's
    // depth, not right after its parent; the root is never drawn; hidden
    // widgets are left to decide themselves.
    p1->visible = false;
    log.clear();
    tree.Draw();
    EXPECT_EQ(Join(log), "d1 d4 d3 d2 d5 d6 d7");
}

TEST_F(WidgetTree, HotSpotHitTests) {
    struct Case {
        const char* what;
        int type;
        float a, b;
        KS_VECTOR3 pos, pivot;
        float angle;
        float px, py;
        bool hit;
    } cases[] = {
        {"circle just inside", 1, 10, 0, {100, 100, 0}, {}, 0, 109, 100, true},
        {"circle on its border", 1, 10, 0, {100, 100, 0}, {}, 0, 110, 100, false},
        {"circle diagonal outside", 1, 10, 0, {100, 100, 0}, {}, 0, 108, 108, false},
        {"circle ignores the pivot", 1, 10, 0, {100, 100, 0}, {50, 50, 0}, 0, 95, 95, true},
        {"rect inside corner", 2, 40, 20, {100, 100, 0}, {20, 10, 0}, 0, 119, 109, true},
        {"rect right of it", 2, 40, 20, {100, 100, 0}, {20, 10, 0}, 0, 121, 100, false},
        {"rect below it", 2, 40, 20, {100, 100, 0}, {20, 10, 0}, 0, 100, 111, false},
        {"rect left edge", 2, 40, 20, {100, 100, 0}, {20, 10, 0}, 0, 80, 100, false},
        // Turned 45 degrees: the corner lies outside the square of half side 20.
        {"turned corner past the square", 2, 40, 20, {100, 100, 0}, {20, 10, 0}, float(M_PI / 4), 107, 120.5f, false},
        {"turned corner in the square", 2, 40, 20, {100, 100, 0}, {20, 10, 0}, float(M_PI / 4), 107, 119.5f, true},
        {"turned: unturned corner", 2, 40, 20, {100, 100, 0}, {20, 10, 0}, float(M_PI / 4), 81, 109, false},
        // Pivot (0, 0): only points left of and above the position.
        {"pivot zero above left", 2, 40, 20, {100, 100, 0}, {}, 0, 90, 95, true},
        {"pivot zero below right", 2, 40, 20, {100, 100, 0}, {}, 0, 110, 105, false},
        {"type 0", 0, 40, 20, {100, 100, 0}, {20, 10, 0}, 0, 100, 100, false},
        {"type 3", 3, 40, 20, {100, 100, 0}, {20, 10, 0}, 0, 100, 100, false},
    };
    for (const Case& c : cases) {
        KS_TRANSFORM3 t;
        t.position = c.pos;
        t.pivot = c.pivot;
        t.rotation.z = c.angle;
        KCHotSpot spot;
        spot.type = c.type;
        spot.a = c.a;
        spot.b = c.b;
        spot.transform = &t;
        EXPECT_EQ(spot.Contains(c.px, c.py), c.hit) << c.what;
    }
    KCHotSpot none;
    none.type = 2;
    EXPECT_FALSE(none.Contains(0, 0));  // no transform, no hit
}

TEST_F(WidgetTree, HotSpotFollowsItsParentTransform) {
    KS_TRANSFORM3 parent, child;
    parent.position = {200, 100, 0};
    parent.scale = {2, 2, 1};
    child.position = {10, 5, 0};
    child.pivot = {20, 10, 0};
    child.parent = &parent;
    KCHotSpot spot;
    spot.type = 2;
    spot.a = 40;
    spot.b = 20;
    spot.transform = &child;
    // Placed at 200 + 2 * 10, 100 + 2 * 5.
    EXPECT_TRUE(spot.Contains(219, 109));
    EXPECT_TRUE(spot.Contains(230, 110));  // scale widens the square test and u, v
    EXPECT_FALSE(spot.Contains(200, 100));
    // A turned parent turns the placed position about the parent's position.
    parent.scale = {1, 1, 1};
    parent.rotation.z = float(M_PI / 2);
    // (210, 105) turned 90 degrees about (200, 100) lands on (195, 110).
    EXPECT_TRUE(spot.Contains(195, 110));
    EXPECT_FALSE(spot.Contains(210, 105));
    spot.type = 1;
    spot.a = 3;
    EXPECT_TRUE(spot.Contains(196, 111));
}

TEST_F(WidgetTree, ShowAndHideBotsFadeARealTree) {
    KCGuiTree tree;
    auto* button = static_cast<KC_GUI_BUTTON5*>(
        tree.root->AddChild(std::make_unique<KC_GUI_BUTTON5>(1, "button.png")));
    KC_GUI_OBJECT* inner = button->AddChild(std::make_unique<KC_GUI_BUTTON5>(2, "button.png"));
    tree.RebuildDepthLists();
    tree.LoadResources();
    auto vertexAlpha = [](KC_GUI_BUTTON5* b) { return b->mesh->vertices[0].color >> 24; };

    KCBotList bots;
    bots.Add(new KCBot_GuiShow(0.5f, 0.0f, tree.root.get()));
    EXPECT_FALSE(inner->visible);  // hidden from construction
    Update(*tree.root, 0.25f);
    bots.Tick();  // start: visible, alpha 0
    EXPECT_TRUE(inner->visible);
    EXPECT_EQ(vertexAlpha(button), 0u);
    bots.Tick();
    EXPECT_EQ(inner->alpha, 0.5f);
    EXPECT_EQ(vertexAlpha(static_cast<KC_GUI_BUTTON5*>(inner)), 128u);
    for (int i = 0; i < 4 && !bots.Empty(); ++i) bots.Tick();
    EXPECT_TRUE(bots.Empty());
    EXPECT_EQ(vertexAlpha(button), 255u);
    TakeDraws();
    tree.Draw();
    EXPECT_FALSE(TakeDraws().empty());

    bots.Add(new KCBot_GuiHide(0.5f, tree.root.get()));
    for (int i = 0; i < 6 && !bots.Empty(); ++i) bots.Tick();
    EXPECT_TRUE(bots.Empty());
    EXPECT_FALSE(button->visible);
    EXPECT_EQ(vertexAlpha(button), 0u);
    tree.Draw();
    EXPECT_TRUE(TakeDraws().empty());  // hidden buttons draw nothing
}
