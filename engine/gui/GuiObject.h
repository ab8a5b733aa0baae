#pragma once
// The widget base (KC_GUI_OBJECT), the event record a widget answers with
// (KCGuiEvent), the hit-test shape most widgets use (KCHotSpot) and the tree
// that owns a window's widgets and draws them depth by depth (KCGuiTree).
//
// For widget kinds deriving from KC_GUI_OBJECT:
// - override the virtual steps you need; the base answers null / 0 / nothing;
// - the widget's transform (`transform`, never null) is owned by the base;
//   meshes and hot spots borrow it;
// - report an event by setting `event.type` and answering `&event`; fire the
//   enter/leave/press/click records with `Fire(onEnter)` etc.;
// - children are owned by their parent (AddChild); AttachChild hangs a widget
//   owned elsewhere under another one for display without a second owner.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Values.h"
#include "engine/tasks/WindowBots.h"

class KCCallback;

namespace pugi {
class xml_node;
}

namespace KEL {

// Event types a widget answers with; 0 means nothing happened.
enum class KCGuiEventType : int32_t {
    None = 0,
    Enter = 3,
    Leave = 4,
    Press = 7,
    Click = 8,
    Drag = 9,
    ValueChanged = 10,
    Focus = 11,
};

// Kind codes, set by each widget's constructor; data and the localisation
// walks test them (13 is the label).
enum class KCGuiKind : int32_t {
    Object = 0,  // tree roots, the page-number control, the simple slider
    Button5 = 1,
    Checkbox5 = 2,
    LineBox = 4,
    ProgressBar = 5,
    Panel = 7,
    Image = 9,
    Slider13 = 11,
    Label = 13,
    ListBox = 14,
    Panel9 = 15,
    CheckboxIos = 16,
};

struct KCGuiEvent {
    int32_t id = 0;    // the widget's id
    int32_t type = 0;  // KCGuiEventType of the widget's last step
};

// A circle (type 1, a = radius) or a turned rectangle (type 2, a x b) placed
// by a transform; any other type never hits.
struct KCHotSpot {
    int32_t type = 0;
    float a = 0.0f;
    float b = 0.0f;
    float reserved = 0.0f;
    KS_TRANSFORM3* transform = nullptr;  // not owned
    float reserved2 = 0.0f;

    // Strict tests throughout: a point on the border misses. Without a
    // transform nothing hits.
    bool Contains(float px, float py) const;
};

class KC_GUI_OBJECT : public KIFadeTarget {
public:
    KCGuiEvent event;
    uint32_t userWord = 0;             // copied from the parent on attach
    KC_GUI_OBJECT* parent = nullptr;   // not owned; null for a root
    // Every child in order, owned or attached; the passes and walks go
    // through this list.
    std::vector<KC_GUI_OBJECT*> children;
    std::unique_ptr<KCCallback> onEnter, onLeave, onPress, onClick;
    int32_t kind = 0;
    bool visible = true;
    bool enabled = true;
    bool hot = false;  // holds the pointer (hover) or the keyboard focus

private:
    std::unique_ptr<KS_TRANSFORM3> m_transform;

public:
    KS_TRANSFORM3* const transform;  // owned (m_transform); never null
    float cursorX = 0.0f;  // pointer position stored by the pointer-move pass
    float cursorY = 0.0f;
    float alpha = 1.0f;    // last opacity given by SetAlphaRecursive

    explicit KC_GUI_OBJECT(int id = 0);
    ~KC_GUI_OBJECT() override;
    KC_GUI_OBJECT(const KC_GUI_OBJECT&) = delete;
    KC_GUI_OBJECT& operator=(const KC_GUI_OBJECT&) = delete;

    // The widget's own steps.
    virtual KCGuiEvent* OnUpdate() { return nullptr; }
    virtual void Draw() {}
    virtual KCGuiEvent* OnPointerUp() { return nullptr; }
    virtual KCGuiEvent* OnPointerDown() { return nullptr; }
    virtual KCGuiEvent* OnPointerMove() { return nullptr; }
    virtual float GetWidth() { return 0.0f; }
    virtual float GetHeight() { return 0.0f; }
    // Widgets drawn with the same key are made adjacent in a depth list.
    virtual std::uintptr_t GetBatchKey() { return 0; }
    virtual void SetPosition(float x, float y, float z);
    virtual void SetSize(int width, int height) { (void)width, (void)height; }
    // Sets the flag, then SetEnabled of every child in order.
    virtual void SetEnabled(bool value);
    virtual void LoadResources() {}
    virtual void ReleaseResources() {}
    // Writes the opacity into the widget's meshes.
    virtual void SetAlpha(float a) { (void)a; }

    // The four passes: the first child answering ends the pass (with the
    // capture rule for types 2, 7, 8 and 11); a disabled widget answers null.
    KCGuiEvent* DispatchUpdate();
    KCGuiEvent* DispatchPointerUp();
    KCGuiEvent* DispatchPointerDown();
    KCGuiEvent* DispatchPointerMove();

    // Draw of the widget when visible, then DrawTree of each child.
    void DrawTree();
    void SetVisible(bool value) override;
    void SetAlphaRecursive(float a) override;
    void SetHot(bool value);
    // Depth-first below this widget (never the widget itself); first match.
    KC_GUI_OBJECT* FindById(int id);
    void LoadResourcesTree();
    void ReleaseResourcesTree();

    // Takes ownership: parent, transform parent and user word are set and
    // the child is appended. Answers the child; null is ignored.
    KC_GUI_OBJECT* AddChild(std::unique_ptr<KC_GUI_OBJECT> child);
    // Hangs a widget owned elsewhere under this one without taking it: it is
    // passed, drawn and walked like a child, and deleting either side
    // unhooks it. A widget that already has a parent is refused (false).
    // Trees listing the widget in their depth lists rebuild them after
    // attaching or detaching.
    bool AttachChild(KC_GUI_OBJECT* child);
    // Unhooks an attached (not owned) child; false for owned ones.
    bool DetachChild(KC_GUI_OBJECT* child);
    bool IsOwnedByParent() const { return m_ownedByParent; }

protected:
    // Calls the record with this widget when it has a function.
    void Fire(const std::unique_ptr<KCCallback>& record);

private:
    enum class Pass { Update, PointerUp, PointerDown, PointerMove };
    KCGuiEvent* Dispatch(Pass pass);
    void Hook(KC_GUI_OBJECT* child, bool owned);

    std::vector<std::unique_ptr<KC_GUI_OBJECT>> m_owned;
    bool m_ownedByParent = false;
};

// Owns a root widget (id 0, never drawn) and keeps every widget of the tree
// in a list per depth for drawing.
class KCGuiTree {
public:
    KCGuiEvent* lastEvent = nullptr;  // stored by the owner
    int32_t reserved = 0;
    std::unique_ptr<KC_GUI_OBJECT> root;
    // List 0 holds the root's children, list n the widgets n levels below.
    std::vector<std::vector<KC_GUI_OBJECT*>> depthLists;

    KCGuiTree();
    ~KCGuiTree();
    KCGuiTree(const KCGuiTree&) = delete;
    KCGuiTree& operator=(const KCGuiTree&) = delete;

    // Builds the root's children from the child elements of a "GUI"
    // element, then rebuilds the depth lists.
    void Load(const pugi::xml_node& gui);
    // Each depth list in order, each widget's Draw in list order.
    void Draw();
    void LoadResources();
    void ReleaseResources();

    void BuildDepthLists(int depth, KC_GUI_OBJECT* widget);
    // Makes widgets of equal batch key adjacent within each depth list.
    void GroupByBatchKey();
    // Empties the lists, builds them from the root and groups them.
    void RebuildDepthLists();
};

}  // namespace KEL
