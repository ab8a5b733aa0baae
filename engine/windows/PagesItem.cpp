/*
 * Answers the task messages sent to one grid item by passing them on to its widget tree and by
 * reporting back a size or a click. The tree hangs on the item's own transform, which in turn
 * hangs on the parent handed over with kTaskSetParentTransform, so moving that parent carries the
 * widgets along. An item without a tree still answers size and position messages, but draws
 * nothing and takes no click.
 */
#include "engine/windows/PagesItem.h"

#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/platform/Input.h"

using namespace KEL;

KCPagesItem::KCPagesItem() {
    name = "pages_item";
    id = static_cast<uint32_t>(-1);
}

KCPagesItem::KCPagesItem(const pugi::xml_node& node, int32_t index, const KCStringTable* table) : KCPagesItem() {
    LoadXml(node, index, table);
}

KCPagesItem::~KCPagesItem() = default;

void KCPagesItem::LoadXml(const pugi::xml_node& node, int32_t index, const KCStringTable* table) {
    id = static_cast<uint32_t>(index);
    // Both numbers are taken together: a text that does not parse leaves width and height
    // unchanged.
    if (pugi::xml_attribute size = node.attribute("size")) {
        KS_POINT p;
        if (p.Parse(size.value())) width = p.x, height = p.y;
    }
    if (pugi::xml_node g = node.child("GUI")) {
        gui = std::make_unique<KCGuiTree>();
        gui->Load(g);
        if (table) LocalizeWidgetTree(gui->root.get(), *table);
        // The root keeps the address of this item's transform, so the item has to stay at one
        // place in memory while the tree lives.
        gui->root->transform->parent = &transform;
    }
    if (pugi::xml_node props = node.child("property")) properties.LoadXml(props);
}

int32_t KCPagesItem::OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) {
    switch (message) {
        case kTaskTick:
            Update();
            return 0;
        case kTaskDraw:
            Draw();
            return 0;
        case kTaskSetPosition:
            transform.position = KS_VECTOR3{value.x, value.y, 0.0f};
            return 0;
        case kTaskGetWidth:
            return width;
        case kTaskGetHeight:
            return height;
        case kTaskSetParentTransform:
            // param carries a pointer that the item keeps without owning it, so that transform
            // must outlive its use here.
            transform.parent = reinterpret_cast<KS_TRANSFORM3*>(param);
            return 0;
        case kTaskPointerDown:
            OnPointerDown(static_cast<int32_t>(param));
            return 0;
        case kTaskPointerUp:
            return OnPointerUp(static_cast<int32_t>(param));
        case kTaskPointerMove:
            OnPointerMove();
            return 0;
        case kTaskLoadResources:
            LoadResources();
            return 0;
        case kTaskReleaseResources:
            ReleaseResources();
            return 0;
        case kTaskRefresh:
            Refresh();
            return 0;
        default:
            return 0;
    }
}

KCProperty* KCPagesItem::GetProperty(const std::string& key) { return properties.Find(key); }

void KCPagesItem::LoadResources() {
    if (gui) gui->LoadResources();
}

void KCPagesItem::ReleaseResources() {
    if (gui) gui->ReleaseResources();
}

void KCPagesItem::Draw() {
    if (gui) gui->Draw();
}

int32_t KCPagesItem::OnPointerUp(int32_t button) {
    (void)button;
    if (!gui) return 0;
    // Widgets come first; the item's rectangle is tested only if none of them took the release.
    if (KCGuiEvent* e = gui->root->DispatchPointerUp()) {
        gui->lastEvent = e;
        return kTaskStop;
    }
    if (!g_pPointer) return 0;
    const KS_TRANSFORM3 world = transform.World();
    // The rectangle is centred on the world position, with the half size rounded down: an item 101
    // wide at x 200 reaches from 150 to 251.
    const float left = world.position.x - static_cast<float>(width / 2);
    const float top = world.position.y - static_cast<float>(height / 2);
    const float px = static_cast<float>(g_pPointer->x), py = static_cast<float>(g_pPointer->y);
    const bool inside = px >= left && px <= left + width && py >= top && py <= top + height;
    return inside ? kTaskStop : 0;
}

void KCPagesItem::OnPointerDown(int32_t button) {
    (void)button;
    if (gui) gui->root->DispatchPointerDown();
}

void KCPagesItem::OnPointerMove() {
    if (gui) gui->root->DispatchPointerMove();
}

void KCPagesItem::SetControlVisible(int32_t controlId, bool visible) {
    if (!gui) return;
    if (KC_GUI_OBJECT* w = gui->root->FindById(controlId)) w->SetVisible(visible);
}
