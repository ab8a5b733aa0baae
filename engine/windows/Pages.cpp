/*
 * Lays items out as a row or column of grid pages, sends pointer input to the items of the current
 * page and keeps the page count, the slide and the pager in step. LoadNode reads the settings and
 * then adds the items, each of which brings a recount and a rebuild of the drawing tree. Page
 * turns are asked of the slide, and currentPage changes when OnPageChanged is called. The list
 * owns the items, while their widget trees are only hung into the container for drawing.
 */
#include "engine/windows/Pages.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <tuple>

#include "engine/runtime/AppSettings.h"
#include "engine/runtime/FatalError.h"
#include "engine/core/Callback.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/PageNumber.h"
#include "engine/resources/ResourceManager.h"

using namespace KEL;

// Needs four blank-separated pieces; with fewer, such as "0 0 100", it answers false and leaves
// out untouched, which lets LoadNode keep its default rectangle.
bool ParseRect(const std::string& text, KSRectF& out) {
    std::istringstream in(text);
    std::string piece[4];
    for (std::string& p : piece)
        if (!(in >> p)) return false;
    out.x0 = StringToFloat(piece[0]);
    out.y0 = StringToFloat(piece[1]);
    out.x1 = StringToFloat(piece[2]);
    out.y1 = StringToFloat(piece[3]);
    return true;
}

namespace {

// A text that matches neither name, an empty one included, means a momental turn.
int32_t ReadTurnType(const std::string& text) {
    if (text == "SLIDE_HORIZONTAL") return kTurnSlideHorizontal;
    if (text == "SLIDE_VERTICAL") return kTurnSlideVertical;
    return kTurnMomental;
}

// Two blank-separated numbers; false (nothing written) with fewer.
bool ReadPair(const char* text, float& a, float& b) {
    std::istringstream in(text);
    std::string first, second;
    if (!(in >> first >> second)) return false;
    a = StringToFloat(first);
    b = StringToFloat(second);
    return true;
}

}  // namespace

KCPages::KCPages() {
    name = "pages";
    // The slide gets the same transform that AddItem hands to the items as their parent. As it
    // holds pointers into this object, a copied or moved grid would leave them aimed at the old
    // one.
    slide.baseTransform = &transform;
    slide.delegate = this;
}

// The list is emptied in the body, where the container is still alive whatever the order of the
// members.
KCPages::~KCPages() {
    // The items' trees unhook themselves from the container as they go.
    m_items.clear();
}

int32_t KCPages::OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) {
    (void)value;
    switch (message) {
        case kTaskTick:
            Update();
            return 0;
        case kTaskDraw:
            Draw();
            return 0;
        case kTaskPointerDown:
            return OnPointerDown(static_cast<int32_t>(param));
        case kTaskPointerUp:
            return OnPointerUp(static_cast<int32_t>(param));
        case kTaskPointerMove:
            return OnPointerMove();
        case kTaskLoadResources:
            Prepare();
            return 0;
        case kTaskReleaseResources:
            Release();
            return 0;
        default:
            return 0;
    }
}

// Gives the half-open range [first, last) of the current page, or (0, 0) when the page has no
// items. With 10 items and 4 per page, page 2 is [8, 10) and page 3 is empty.
void KCPages::CurrentPageRange(std::size_t& first, std::size_t& last) const {
    first = last = 0;
    if (itemsPerPage <= 0 || currentPage < 0) return;
    const std::size_t per = static_cast<std::size_t>(itemsPerPage);
    const std::size_t begin = static_cast<std::size_t>(currentPage) * per;
    if (begin >= m_items.size()) return;
    first = begin;
    last = std::min(begin + per, m_items.size());
}

void KCPages::Update() {
    // An item's update may not remove items; walk by index all the same.
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i]->Send(kTaskTick);
    slide.Send(kTaskTick);
}

void KCPages::Draw() { container.Draw(); }

void KCPages::Prepare() {
    // Resources come before Layout, which asks the first item for its width and height.
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i]->Send(kTaskLoadResources);
    Layout();
}

void KCPages::Release() {
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i]->Send(kTaskReleaseResources);
}

void KCPages::Refresh() {
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i]->Send(kTaskRefresh);
}

int32_t KCPages::OnPointerDown(int32_t button) {
    if (button != 1 && button != 2) return 0;
    // The slide sees the press before the items do, so a swipe can also begin on top of an item.
    slide.Send(kTaskPointerDown, button);
    std::size_t first, last;
    CurrentPageRange(first, last);
    // The size is tested again on each round because an item's handler may have shortened the
    // list.
    for (std::size_t i = first; i < last && i < m_items.size(); ++i) {
        const int32_t r = m_items[i]->Send(kTaskPointerDown, button);
        if (r == kTaskStop) return r;
    }
    return 0;
}

int32_t KCPages::OnPointerMove() {
    slide.Send(kTaskPointerMove);
    std::size_t first, last;
    CurrentPageRange(first, last);
    for (std::size_t i = first; i < last && i < m_items.size(); ++i) {
        const int32_t r = m_items[i]->Send(kTaskPointerMove);
        if (r == kTaskStop) return r;
    }
    return 0;
}

int32_t KCPages::OnPointerUp(int32_t button) {
    if (button != 1 && button != 2) return 0;
    if (slide.Send(kTaskPointerUp, button) == kTaskStop) return 0;  // the release ended a swipe
    std::size_t first, last;
    CurrentPageRange(first, last);
    for (std::size_t i = first; i < last && i < m_items.size(); ++i) {
        KCPagesItem* item = m_items[i].get();
        if (item->Send(kTaskPointerUp, button) != kTaskStop) continue;
        // The item is used again right after this call, so the delegate must not delete it here.
        if (delegate) delegate->OnItemClicked(item);
        OnItemSelected(item);
        // Taken, so the windows below do not get the same click.
        return kTaskStop;
    }
    return 0;
}

void KCPages::LoadFile(const std::string& resourceName) {
    KCDocumentRef doc = ResourceDocument(resourceName);
    if (!doc) FatalLoadError(resourceName);
    // Items loaded this way get no string table.
    LoadNode(doc->document_element(), nullptr);
}

namespace {
// Grid sizes come from data: their product is held to the int range instead
// of overflowing (a page of more items than that never fills anyway).
int32_t ClampToInt(int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); }
// For example, 100000 columns by 100000 rows gives 2147483647 instead of a wrapped product.
int32_t ItemsPerPage(int32_t columns, int32_t rows) { return ClampToInt(static_cast<int64_t>(columns) * rows); }
// The length of count items of the size with gaps between them.
int32_t GridSpan(int32_t count, int32_t size, int32_t gap) {
    // Three items of 100 with a gap of 10 span 3 * 100 + 2 * 10 = 320.
    return ClampToInt(static_cast<int64_t>(count) * size + (static_cast<int64_t>(count) - 1) * gap);
}
}  // namespace

void KCPages::LoadNode(const pugi::xml_node& node, const KCStringTable* table) {
    // A missing attribute keeps the present value, except for turn_offset and slide_rect, which
    // fall back to defaults at each load.
    if (pugi::xml_attribute a = node.attribute("cols")) {
        columns = StringToInt(a.value());
        itemsPerPage = ItemsPerPage(columns, rows);
        UpdatePageCount();
        Layout();
    }
    if (pugi::xml_attribute a = node.attribute("rows")) {
        rows = StringToInt(a.value());
        itemsPerPage = ItemsPerPage(columns, rows);
        UpdatePageCount();
        Layout();
    }
    if (pugi::xml_attribute a = node.attribute("interval_x")) intervalX = StringToInt(a.value());
    if (pugi::xml_attribute a = node.attribute("interval_y")) intervalY = StringToInt(a.value());
    if (pugi::xml_attribute a = node.attribute("turn_type")) turnType = ReadTurnType(a.value());
    slide.turnType = turnType;
    if (pugi::xml_attribute a = node.attribute("turn_speed")) turnSpeed = StringToFloat(a.value());
    if (pugi::xml_attribute a = node.attribute("turn_time")) {
        turnTime = StringToFloat(a.value());
        // Read after turn_speed, so a given time wins over a given speed.
        turnSpeed = 0.0f;
    }
    pugi::xml_attribute offset = node.attribute("turn_offset");
    // Without two numbers a page step is the size from the application settings, or 1024 by 768
    // when there are none.
    if (!offset || !ReadPair(offset.value(), turnOffsetX, turnOffsetY)) {
        turnOffsetX = g_pAppSettings ? static_cast<float>(g_pAppSettings->width) : 1024.0f;
        turnOffsetY = g_pAppSettings ? static_cast<float>(g_pAppSettings->height) : 768.0f;
    }
    if (pugi::xml_attribute a = node.attribute("pos")) {
        float x = 0.0f, y = 0.0f;
        if (ReadPair(a.value(), x, y)) SetPosition(x, y);
    }
    KSRectF rect;  // no rectangle: nothing can be swiped
    if (pugi::xml_attribute a = node.attribute("slide_rect")) ParseRect(a.value(), rect);
    slide.x0 = rect.x0, slide.y0 = rect.y0, slide.x1 = rect.x1, slide.y1 = rect.y1;
    slide.turnOffsetX = turnOffsetX;
    slide.turnOffsetY = turnOffsetY;
    // The zones and page positions are worked out from the fields above, so both updates follow
    // the last assignment.
    slide.UpdateZones();
    slide.UpdatePagePositions();

    int32_t index = 0;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        KCPagesItem* item = nullptr;
        // With a delegate its answer is final, and null skips the node. Without one, null from
        // CreateItem leads to the default item.
        if (delegate) {
            item = delegate->CreateItem(child, index);
            if (!item) continue;
        } else {
            item = CreateItem(child, index);
            if (!item) item = CreateDefaultItem(child, index, table);
        }
        AddItem(item);
        // Counts the items made, not the nodes: a skipped node uses up no index.
        ++index;
    }
}

KCPagesItem* KCPages::CreateItem(const pugi::xml_node& node, int32_t index) {
    (void)node, (void)index;
    return nullptr;
}

KCPagesItem* KCPages::CreateDefaultItem(const pugi::xml_node& node, int32_t index, const KCStringTable* table) {
    return new KCPagesItem(node, index, table);
}

// Takes ownership of the item. It sets no position; Layout does that for the whole list.
void KCPages::AddItem(KCPagesItem* item) {
    if (!item) return;
    item->Send(kTaskSetParentTransform, reinterpret_cast<std::intptr_t>(&transform));
    m_items.emplace_back(item);
    UpdatePageCount();
    AttachWidgetTrees();
}

bool KCPages::RemoveItem(KCPagesItem* item) {
    auto it = std::find_if(m_items.begin(), m_items.end(), [item](const auto& p) { return p.get() == item; });
    if (it == m_items.end()) return false;
    // Ownership goes back to the caller; without the release, erase would delete the item.
    it->release();
    m_items.erase(it);
    // Run while the item is already out of the list, so that its tree is detached and not hung up
    // again.
    AttachWidgetTrees();
    // The item keeps no link into the grid it left.
    item->transform.parent = nullptr;
    if (item->gui) item->gui->root->transform->parent = &item->transform;
    return true;
}

void KCPages::UpdatePageCount() {
    if (itemsPerPage > 0) {
        const std::size_t per = static_cast<std::size_t>(itemsPerPage);
        // Rounds up: 10 items at 4 per page give (10 + 3) / 4 = 3 pages, and no items give 0.
        pageCount = static_cast<int32_t>((m_items.size() + per - 1) / per);
    } else {
        pageCount = 0;
    }
    slide.pageCount = std::max(pageCount, 0);
    slide.UpdatePagePositions();
    if (pager) {
        pager->pagination->pageCount = static_cast<uint32_t>(pageCount);
        pager->UpdateButtons();
        // With a single page there is nothing to choose, so the pager is hidden.
        pager->SetVisible(pageCount > 1);
    }
}

void KCPages::Layout() {
    if (m_items.empty()) return;
    // The first item's size stands for all of them, so each cell has the same width and height.
    const int32_t w = m_items.front()->Send(kTaskGetWidth);
    const int32_t h = m_items.front()->Send(kTaskGetHeight);
    gridWidth = GridSpan(columns, w, intervalX);
    gridHeight = GridSpan(rows, h, intervalY);
    // Centres the grid on the origin, with positions meaning item centres. Three columns of width
    // 100 and gap 10 span 320, so x0 is -160 + 50 = -110 and the columns lie at -110, 0 and 110.
    float x0 = -static_cast<float>(gridWidth) / 2.0f + static_cast<float>(w) / 2.0f;
    float y0 = -static_cast<float>(gridHeight) / 2.0f + static_cast<float>(h) / 2.0f;
    int32_t c = 0, r = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (c >= columns) {
            ++r;
            c = 0;
        }
        // A full page moves the origin by one page step, downwards for vertical turns and sideways
        // for the other types. In a 2 by 2 grid the fifth item gets here with r = 2 and opens the
        // second page at its first cell.
        if (r >= rows) {
            if (turnType == kTurnSlideVertical)
                y0 += turnOffsetY;
            else
                x0 += turnOffsetX;
            r = 0;
            c = 0;
        }
        KSTaskValue at;
        at.x = static_cast<float>(c) * (static_cast<float>(intervalX) + static_cast<float>(w)) + x0;
        at.y = static_cast<float>(r) * (static_cast<float>(intervalY) + static_cast<float>(h)) + y0;
        m_items[i]->OnMessage(kTaskSetPosition, at, 0);
        ++c;
    }
}

void KCPages::AttachWidgetTrees() {
    KC_GUI_OBJECT* root = container.root.get();
    // Detach (never delete) every tree hung here before.
    while (!root->children.empty()) {
        KC_GUI_OBJECT* child = root->children.back();
        // A child that cannot be detached would stay at the back and keep the loop running for
        // ever.
        if (!root->DetachChild(child)) break;
    }
    std::size_t first = 0, last = m_items.size();
    // In this mode only the current page's trees are hung up and drawn, which is why OnPageChanged
    // has to call this method again.
    if (currentPageOnly) CurrentPageRange(first, last);
    for (std::size_t i = first; i < last; ++i) {
        KCPagesItem* item = m_items[i].get();
        if (!item->gui) continue;
        KC_GUI_OBJECT* tree = item->gui->root.get();
        if (root->AttachChild(tree)) {
            // Drawn by the container, placed by the item.
            tree->transform->parent = &item->transform;
        }
    }
    // One rebuild after all the changes, since the depth lists must match the trees now attached.
    container.RebuildDepthLists();
}

void KCPages::SetPosition(float x, float y) {
    transform.position = KS_VECTOR3{x, y, 0.0f};
    slide.baseTransform = &transform;
    // The page positions depend on the base transform and would otherwise stay at the old place.
    slide.UpdatePagePositions();
}

// currentPage is not touched here; it follows in OnPageChanged.
void KCPages::NextPage() { slide.GoToPage(currentPage + 1); }
void KCPages::PrevPage() { slide.GoToPage(currentPage - 1); }

void KCPages::SetPageNumber(KCGUI_PageNumber* pageNumber) {
    pager = pageNumber;
    if (!pager) return;
    KCGUI_PageNumber::Pagination& p = *pager->pagination;
    // The count is stored before UpdateButtons so that the buttons are built from the new value.
    p.pageCount = static_cast<uint32_t>(std::max(pageCount, 0));
    pager->UpdateButtons();
    pager->SetVisible(pageCount > 1);
    // The pager receives this object's address as user value, so the grid has to exist for as long
    // as the pager can call back.
    std::tie(p.chosenUserValue, p.chosen) =
        KCBindMember<KCGUI_PageNumber::PageChosen, &KCPages::OnPageNumberChanged>(this);
}

void KCPages::OnPageNumberChanged() {
    // With followPager off, a page chosen in the pager turns nothing here.
    if (pager && followPager) slide.GoToPage(pager->pagination->currentPage);
}

void KCPages::OnSlideStarted() {
    if (delegate) delegate->OnSlideStarted();
}

void KCPages::OnPageChanged(int32_t page) {
    // Set first, because AttachWidgetTrees picks its range by it and the delegate may read it.
    currentPage = page;
    if (currentPageOnly) AttachWidgetTrees();
    if (delegate) delegate->OnPageChanged(page);
    if (pager) {
        // Written straight into the pager's data, so a page reached by a swipe shows there as
        // well.
        pager->pagination->currentPage = page;
        pager->UpdateButtons();
    }
}
