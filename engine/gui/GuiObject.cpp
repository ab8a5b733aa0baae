/*
 * Keeps the widget tree: it links parents and children, passes events through them, tests pointer
 * hits and draws the result. Events go to the children before their parent, and the first answer
 * ends the pass. A child is either owned, and deleted with its parent, or only attached for
 * display. KCGuiTree fills a root from XML and flattens the widgets into one draw list per depth,
 * so that parents are drawn before their children. Those lists hold plain pointers, so
 * RebuildDepthLists must run again after widgets are added or removed.
 */
#include "engine/gui/GuiObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Callback.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/platform/Input.h"

namespace KEL {

// ---- hot spot -------------------------------------------------------------------

namespace {

// Turns the point about (cx, cy) by an angle in radians, in place: (1, 0) about the origin by a
// quarter turn becomes (0, 1). Both differences are taken before x is overwritten, because y needs
// the old one.
void TurnAbout(float& x, float& y, float cx, float cy, float angle) {
    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    const double dx = double(x) - cx;
    const double dy = double(y) - cy;
    x = static_cast<float>(cx + dx * c - dy * s);
    y = static_cast<float>(cy + dy * c + dx * s);
}

}  // namespace

// Type 1 is a circle of radius a and type 2 a rectangle of a by b; other types, or a missing
// transform, never hit. The placement is first worked out in world space from the transform and
// its parents, then the point is tested against the shape.
bool KCHotSpot::Contains(float px, float py) const {
    if ((type != 1 && type != 2) || !transform) return false;
    const KS_TRANSFORM3& t = *transform;
    float sx = t.scale.x, sy = t.scale.y;
    float x = t.position.x, y = t.position.y;
    float angle = t.rotation.z;
    if (t.parent) {
        // A parent without parents of its own is its own world transform.
        KS_TRANSFORM3 composed;
        const KS_TRANSFORM3& p = t.parent->parent ? t.parent->ComposeWithParents(composed) : *t.parent;
        sx = p.scale.x * t.scale.x;
        sy = p.scale.y * t.scale.y;
        // The offset is scaled by the parent before it is added: a parent at 100 with scale 2 puts
        // a child at 10 on 120. The parent's rotation then swings that place about the parent's
        // own position.
        x = p.position.x + p.scale.x * t.position.x;
        y = p.position.y + p.scale.y * t.position.y;
        if (p.rotation.z != 0.0f) TurnAbout(x, y, p.position.x, p.position.y, p.rotation.z);
        angle = t.rotation.z + p.rotation.z;
    }
    if (type == 1) {
        // The radius is not scaled and the pivot plays no part.
        const float r = a;
        // A cheap test against the surrounding square spares most far points the square root. The
        // exact test below is strict, so a point at distance r is outside.
        if (px > x + r || px < x - r || py > y + r || py < y - r) return false;
        const double dx = double(x) - px, dy = double(y) - py;
        return double(r) > std::sqrt(dx * dx + dy * dy);
    }
    const float w = a * sx, h = b * sy;
    // Points beyond half the longer side, on either axis, are turned away before any rotation: a
    // 100 x 40 rectangle accepts up to 50. The negated form also rejects coordinates that are not
    // numbers.
    const float m = 0.5f * std::max(w, h);
    if (!(x - m < px && px < x + m && y - m < py && py < y + m)) return false;
    // Turning the point back by the angle lets the test below treat the rectangle as upright.
    if (angle != 0.0f) TurnAbout(px, py, x, y, -angle);
    // Measured from the placed position towards smaller coordinates: with a
    // centred pivot this is the rectangle centred on the position.
    const float u = (x - px + t.pivot.x) * sx;
    const float v = (y - py + t.pivot.y) * sy;
    // The edges are excluded. With scale 1, a = 100, pivot x 50 and position 200, a hit needs px
    // above 150 and below 250.
    return 0.0f < u && u < w && 0.0f < v && v < h;
}

// ---- widget base ----------------------------------------------------------------

KC_GUI_OBJECT::KC_GUI_OBJECT(int id)
    : m_transform(std::make_unique<KS_TRANSFORM3>()), transform(m_transform.get()) {
    event.id = id;
}

KC_GUI_OBJECT::~KC_GUI_OBJECT() {
    // A widget attached here for display only goes back to having no parent.
    for (KC_GUI_OBJECT* c : children) {
        if (c->parent == this && !c->m_ownedByParent) {
            c->parent = nullptr;
            c->transform->parent = nullptr;
        }
    }
    // Emptied before the owned widgets are deleted, so the list never holds pointers to dead
    // children.
    children.clear();
    // Owned children in order, before the transform they hang on.
    for (auto& c : m_owned) c.reset();
    m_owned.clear();
    // An attached widget deleted by its owner leaves the display parent.
    if (parent && !m_ownedByParent) parent->DetachChild(this);
}

void KC_GUI_OBJECT::SetPosition(float x, float y, float z) {
    transform->position = KS_VECTOR3{x, y, z};
}

// Overwrites the children's own flags, so a child that was disabled by itself comes back enabled
// with its parent.
void KC_GUI_OBJECT::SetEnabled(bool value) {
    enabled = value;
    for (KC_GUI_OBJECT* c : children) c->SetEnabled(value);
}

// A disabled widget blocks the pass for its whole subtree. When a child answers, later siblings
// and this widget are not asked, and that includes the update pass.
KCGuiEvent* KC_GUI_OBJECT::Dispatch(Pass pass) {
    if (!enabled) return nullptr;
    if (pass == Pass::PointerMove && g_pPointer) {
        cursorX = static_cast<float>(g_pPointer->x);
        cursorY = static_cast<float>(g_pPointer->y);
    }
    // Indexed, with the size read each time, so a handler that adds a child does not invalidate
    // the loop.
    for (std::size_t i = 0; i < children.size(); ++i) {
        KCGuiEvent* r = children[i]->Dispatch(pass);
        if (!r) continue;
        // Only these event types make the answering branch hot. The same event is returned
        // upwards, so each ancestor repeats this step among its own children.
        if (r->type == 2 || r->type == 7 || r->type == 8 || r->type == 11) {
            hot = true;
            // The update pass clears only the siblings before the one that
            // answered; the pointer passes clear all others.
            const std::size_t end = pass == Pass::Update ? i : children.size();
            for (std::size_t k = 0; k < end; ++k) {
                if (k == i) continue;
                children[k]->hot = false;
                for (KC_GUI_OBJECT* g : children[k]->children) g->SetHot(false);
            }
        }
        return r;
    }
    switch (pass) {
        case Pass::Update: return OnUpdate();
        case Pass::PointerUp: return OnPointerUp();
        case Pass::PointerDown: return OnPointerDown();
        case Pass::PointerMove: return OnPointerMove();
    }
    return nullptr;
}

KCGuiEvent* KC_GUI_OBJECT::DispatchUpdate() { return Dispatch(Pass::Update); }
KCGuiEvent* KC_GUI_OBJECT::DispatchPointerUp() { return Dispatch(Pass::PointerUp); }
KCGuiEvent* KC_GUI_OBJECT::DispatchPointerDown() { return Dispatch(Pass::PointerDown); }
KCGuiEvent* KC_GUI_OBJECT::DispatchPointerMove() { return Dispatch(Pass::PointerMove); }

void KC_GUI_OBJECT::DrawTree() {
    if (!visible) return;
    Draw();
    for (KC_GUI_OBJECT* c : children) c->DrawTree();
}

// Like SetEnabled, this replaces the children's own flags and does not remember them.
void KC_GUI_OBJECT::SetVisible(bool value) {
    visible = value;
    for (KC_GUI_OBJECT* c : children) c->SetVisible(value);
}

// The value is stored as well as applied, so a widget without a mesh can use it when it loads.
void KC_GUI_OBJECT::SetAlphaRecursive(float a) {
    alpha = a;
    for (KC_GUI_OBJECT* c : children) c->SetAlphaRecursive(a);
    SetAlpha(a);
}

void KC_GUI_OBJECT::SetHot(bool value) {
    hot = value;
    for (KC_GUI_OBJECT* c : children) c->SetHot(value);
}

// Searches below this widget, not the widget itself. With duplicate ids the first in depth-first
// order wins, so a grandchild under the first child comes before the second child.
KC_GUI_OBJECT* KC_GUI_OBJECT::FindById(int id) {
    for (KC_GUI_OBJECT* c : children) {
        if (c->event.id == id) return c;
        if (KC_GUI_OBJECT* found = c->FindById(id)) return found;
    }
    return nullptr;
}

void KC_GUI_OBJECT::LoadResourcesTree() {
    LoadResources();
    for (KC_GUI_OBJECT* c : children) c->LoadResourcesTree();
}

void KC_GUI_OBJECT::ReleaseResourcesTree() {
    ReleaseResources();
    for (KC_GUI_OBJECT* c : children) c->ReleaseResourcesTree();
}

void KC_GUI_OBJECT::Hook(KC_GUI_OBJECT* child, bool owned) {
    child->parent = this;
    child->transform->parent = transform;
    // Copied once at linking: later changes to the parent's word do not reach the child, and the
    // child's own children are not updated.
    child->userWord = userWord;
    child->m_ownedByParent = owned;
    children.push_back(child);
}

KC_GUI_OBJECT* KC_GUI_OBJECT::AddChild(std::unique_ptr<KC_GUI_OBJECT> child) {
    if (!child) return nullptr;
    KC_GUI_OBJECT* raw = child.get();
    // A widget that arrives here may still be attached elsewhere for display. It leaves that
    // parent first, so that it is never in two lists.
    if (raw->parent) raw->parent->DetachChild(raw);
    m_owned.push_back(std::move(child));
    Hook(raw, true);
    return raw;
}

// The caller keeps ownership. A child that already has a parent is refused, so it must be detached
// before it can be attached elsewhere.
bool KC_GUI_OBJECT::AttachChild(KC_GUI_OBJECT* child) {
    if (!child || child == this || child->parent) return false;
    for (const KC_GUI_OBJECT* p = this; p; p = p->parent) {
        if (p == child) return false;  // would make a cycle
    }
    Hook(child, false);
    return true;
}

// Owned children are refused, because they would stay in m_owned and be deleted later although no
// longer in the tree.
bool KC_GUI_OBJECT::DetachChild(KC_GUI_OBJECT* child) {
    if (!child || child->parent != this || child->m_ownedByParent) return false;
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    child->parent = nullptr;
    child->transform->parent = nullptr;
    return true;
}

void KC_GUI_OBJECT::Fire(const std::unique_ptr<KCCallback>& record) {
    // The callback receives this widget's address as an integer, made from a KC_GUI_OBJECT
    // pointer; a handler must cast it back to that type first.
    if (record && record->HasFunction()) KCCallback::Invoke(record.get(), reinterpret_cast<std::intptr_t>(this));
}

// ---- tree ------------------------------------------------------------------------

KCGuiTree::KCGuiTree() : root(std::make_unique<KC_GUI_OBJECT>(0)) {}

KCGuiTree::~KCGuiTree() {
    depthLists.clear();
    root.reset();
}

void KCGuiTree::Load(const pugi::xml_node& gui) {
    for (pugi::xml_node element : gui.children()) {
        if (element.type() != pugi::node_element) continue;
        // A null widget adds nothing. A second Load appends to the widgets already under the root.
        root->AddChild(CreateWidget(element));
    }
    RebuildDepthLists();
}

void KCGuiTree::Draw() {
    for (const auto& list : depthLists) {
        // A copy: a widget's draw may not change the list under the loop.
        const std::vector<KC_GUI_OBJECT*> widgets = list;
        for (KC_GUI_OBJECT* w : widgets) w->Draw();
    }
}

void KCGuiTree::LoadResources() {
    root->LoadResources();
    for (KC_GUI_OBJECT* c : root->children) c->LoadResourcesTree();
}

void KCGuiTree::ReleaseResources() {
    root->ReleaseResources();
    for (KC_GUI_OBJECT* c : root->children) c->ReleaseResourcesTree();
}

// Lists are indexed again on each use because the recursion may grow depthLists and move them. A
// root with A and B, and C under A, gives the lists A B, then C, then an empty one, since a level
// is opened even for a widget without children.
void KCGuiTree::BuildDepthLists(int depth, KC_GUI_OBJECT* widget) {
    if (!widget) return;
    const std::size_t next = static_cast<std::size_t>(depth + 1);
    if (depthLists.size() == next) depthLists.emplace_back();
    for (KC_GUI_OBJECT* c : widget->children) {
        depthLists[next].push_back(c);
        BuildDepthLists(depth + 1, c);
    }
}

// Gathers widgets with equal keys by swapping them to the front of the ungrouped part. Keys 7 8 9
// 7 become 7 7 9 8, so the order within a depth is not kept, and widgets of one depth should not
// rely on it. Keys are read now; later changes need a rebuild.
void KCGuiTree::GroupByBatchKey() {
    for (auto& list : depthLists) {
        const std::size_t n = list.size();
        std::size_t i = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const std::uintptr_t key = list[j]->GetBatchKey();
            for (std::size_t k = i; k < n; ++k) {
                if (list[k]->GetBatchKey() == key) {
                    std::swap(list[i], list[k]);
                    ++i;
                }
            }
        }
    }
}

void KCGuiTree::RebuildDepthLists() {
    depthLists.clear();
    // Starting at -1 puts the root's children in list 0. The root itself is in no list, so Draw
    // does not call it.
    BuildDepthLists(-1, root.get());
    GroupByBatchKey();
}

}  // namespace KEL
