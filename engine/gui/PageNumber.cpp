/*
 * Turns pages with two buttons and draws one dot per page, holding the page count and the current
 * page in a single Pagination record. The constructor reads the buttons from XML and hangs them
 * from the pager's transform; each pass is then handed to them explicitly, the previous button
 * first. A click seen in OnPointerUp moves currentPage, refreshes the buttons and then calls the
 * owner's callback.
 */
#include "engine/gui/PageNumber.h"

#include <string>

#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/gui/WidgetFactory.h"

using namespace KEL;

namespace {

// Also works on an empty node: pugixml then returns empty strings, so the button gets an empty
// texture name and keeps its default transform.
std::unique_ptr<KC_GUI_BUTTON5> ReadButton(const pugi::xml_node& node, KS_TRANSFORM3* parent) {
    auto button = std::make_unique<KC_GUI_BUTTON5>(StringToInt(node.attribute("ID").value()),
                                                   node.attribute("TEXTURE").value());
    if (pugi::xml_node t = node.child("TRANSFORM")) button->transform->ParseString(t.text().as_string());
    button->transform->parent = parent;
    return button;
}

}  // namespace

KCGUI_PageNumber::KCGUI_PageNumber(const pugi::xml_node& node)
    : KC_GUI_OBJECT(StringToInt(node.attribute("ID").value())), pagination(std::make_unique<Pagination>()) {
    kind = static_cast<int32_t>(KCGuiKind::Object);
    Pagination& p = *pagination;
    p.strip.parent = transform;
    p.dot.SetTextureName(node.attribute("FILE").value());
    if (pugi::xml_attribute a = node.attribute("DRAW_PAGINATION")) p.drawDots = IsTrueText(a.value());
    // A BUTTONS element with fewer than two children leaves unnamed buttons.
    pugi::xml_node first, second;
    // The first element becomes the previous button and the second the next button; further
    // elements are ignored.
    for (pugi::xml_node child : node.child("BUTTONS").children()) {
        if (child.type() != pugi::node_element) continue;
        if (!first)
            first = child;
        else if (!second)
            second = child;
    }
    p.previous = ReadButton(first, transform);
    p.next = ReadButton(second, transform);
}

KCGUI_PageNumber::~KCGUI_PageNumber() { pagination->dot.ReleaseResources(); }

// Run this after changing pageCount or currentPage from outside, since the constructor does not.
// With 3 pages and currentPage 2, 3 == 2 + 1 disables next; a single page disables both buttons.
void KCGUI_PageNumber::UpdateButtons() {
    Pagination& p = *pagination;
    const bool last = static_cast<int64_t>(p.pageCount) == static_cast<int64_t>(p.currentPage) + 1;
    p.next->SetState(last ? KC_GUI_BUTTON5::Disabled : KC_GUI_BUTTON5::Normal);
    p.next->UpdateHover();
    p.previous->SetState(p.currentPage == 0 ? KC_GUI_BUTTON5::Disabled : KC_GUI_BUTTON5::Normal);
    p.previous->UpdateHover();
}

// The first button to answer ends the pass, so the next button does not see a pass that the
// previous one took.
KCGuiEvent* KCGUI_PageNumber::Forward(KCGuiEvent* (KC_GUI_OBJECT::*pass)()) {
    if ((pagination->previous.get()->*pass)()) return &event;
    if ((pagination->next.get()->*pass)()) return &event;
    return nullptr;
}

KCGuiEvent* KCGUI_PageNumber::OnUpdate() { return Forward(&KC_GUI_OBJECT::DispatchUpdate); }
KCGuiEvent* KCGUI_PageNumber::OnPointerDown() { return Forward(&KC_GUI_OBJECT::DispatchPointerDown); }
KCGuiEvent* KCGUI_PageNumber::OnPointerMove() { return Forward(&KC_GUI_OBJECT::DispatchPointerMove); }

KCGuiEvent* KCGUI_PageNumber::OnPointerUp() {
    Pagination& p = *pagination;
    const int32_t click = static_cast<int32_t>(KCGuiEventType::Click);
    int64_t page = 0;
    KCGuiEvent* r = p.previous->DispatchPointerUp();
    if (r && r->type == click) {
        page = static_cast<int64_t>(p.currentPage) - 1;
    } else {
        r = p.next->DispatchPointerUp();
        if (!r || r->type != click) return nullptr;
        page = static_cast<int64_t>(p.currentPage) + 1;
    }
    // The page is worked out in 64 bits, so -1 from page 0 stays negative and is refused instead
    // of turning into a huge unsigned number.
    if (page >= 0 && page < static_cast<int64_t>(p.pageCount)) p.currentPage = static_cast<int32_t>(page);
    UpdateButtons();
    // Called last, so the callback already finds the new currentPage and the refreshed buttons.
    if (p.chosen) p.chosen(p.chosenUserValue);
    return &event;
}

void KCGUI_PageNumber::Draw() {
    if (!visible) return;
    Pagination& p = *pagination;
    if (p.drawDots && p.pageCount > 1) {
        const KS_TRANSFORM3 world = p.strip.World();
        const float dw = p.dot.mesh.Width();
        // The halving is whole: 5 pages with dots 10 wide start at -20 and end at 20 about the
        // strip, 4 pages start at -20 and end at 10.
        const float x0 = world.position.x - static_cast<float>(p.pageCount / 2) * dw;
        for (uint32_t i = 0; i < p.pageCount; ++i) {
            const bool current = static_cast<int64_t>(i) == static_cast<int64_t>(p.currentPage);
            // One mesh draws all the dots, so its half of the texture is chosen again before each
            // draw.
            p.dot.mesh.SetQuadTexels(current ? 0.0f : 0.5f, 0.0f, current ? 0.5f : 1.0f, 1.0f);
            p.dot.mesh.DrawAt(x0 + static_cast<float>(i) * dw, world.position.y, 0.0f, 1.0f);
        }
    }
    p.previous->DrawTree();
    p.next->DrawTree();
}

void KCGUI_PageNumber::LoadResources() {
    Pagination& p = *pagination;
    p.dot.LoadResources();
    // The texture holds both looks side by side, so a dot is half as wide: 32 texels give 16. The
    // sprite has to be loaded first for its width to be known.
    const int w = GfxTextureWidth(p.dot.Texture()) / 2;
    p.dot.SetSize(static_cast<float>(w), p.dot.mesh.Height());
    p.dot.SetHotSpot(0.0f, 0.0f, 3);
    p.previous->LoadResourcesTree();
    p.next->LoadResourcesTree();
}

void KCGUI_PageNumber::ReleaseResources() {
    pagination->dot.ReleaseResources();
    pagination->previous->ReleaseResourcesTree();
    pagination->next->ReleaseResourcesTree();
}

void KCGUI_PageNumber::SetAlpha(float a) {
    pagination->previous->SetAlphaRecursive(a);
    pagination->next->SetAlphaRecursive(a);
}

namespace KEL {

KC_GUI_OBJECT* ReadWidget_PAGE_NUMBER(const pugi::xml_node& node) {
    if (!node.attribute("ID")) return nullptr;
    auto* pager = new KCGUI_PageNumber(node);
    ApplyCommonWidgetXml(pager, node);
    return pager;
}

}  // namespace KEL
