#pragma once
// KCPages: a paged grid of items. Items are laid out in columns and rows,
// page after page one turn offset apart; the player turns pages by swiping
// (KCSlideEffect) or with a page-number control; pointer input goes to the
// items of the current page and a clicked item is reported to the owner.
//
// A window keeps its pages as a task in its GUI task list (added NotOwned)
// and drives them by task messages: 1 update, 2 draw, 47 / 48 / 49 pointer
// (button in param; -109 = taken), 50 prepare, 51 release.
//
// The items' widget trees stay owned by their items; the grid only attaches
// them to its container for drawing, so re-attaching never deletes a tree.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Values.h"
#include "engine/gui/GuiObject.h"
#include "engine/tasks/Task.h"
#include "engine/windows/PagesItem.h"
#include "engine/windows/SlideEffect.h"

class KCGUI_PageNumber;
class KCStringTable;

// A rectangle of four floats.
struct KSRectF {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// Four blank-separated numbers (a piece that is no number reads as 0); with
// fewer than four pieces the rectangle is left as it was (false).
bool ParseRect(const std::string& text, KSRectF& out);

class KIPagesDelegate {
public:
    virtual ~KIPagesDelegate() = default;
    // The item of a node, or null to skip it (the index is not used up).
    virtual KCPagesItem* CreateItem(const pugi::xml_node& node, int32_t index) = 0;
    virtual void OnItemClicked(KCPagesItem* item) { (void)item; }
    virtual void OnSlideStarted() {}
    virtual void OnPageChanged(int32_t page) { (void)page; }
};

class KCPages : public KEL::KC_BASE, public KCSlideEffectDelegate {
public:
    int32_t turnType = kTurnSlideHorizontal;
    float turnSpeed = 0.0f;  // read, not used
    float turnTime = 0.0f;   // read, not used
    float turnOffsetX = 0.0f, turnOffsetY = 0.0f;
    KEL::KS_TRANSFORM3 transform;  // parent of every item; moved by the slide effect
    int32_t currentPage = 0;
    int32_t columns = 0, rows = 0;
    int32_t intervalX = 0, intervalY = 0;
    int32_t gridWidth = 0, gridHeight = 0;
    int32_t itemsPerPage = 0;
    int32_t pageCount = 0;
    KCSlideEffect slide;
    KEL::KCGuiTree container;            // the items' trees, attached for drawing
    KCGUI_PageNumber* pager = nullptr;   // not owned
    KIPagesDelegate* delegate = nullptr;  // not owned
    bool currentPageOnly = false;        // attach only the current page's trees
    bool followPager = true;             // a page chosen on the pager turns the pages

    KCPages();
    // Items belong to one grid: a grid is never copied.
    KCPages(const KCPages&) = delete;
    KCPages& operator=(const KCPages&) = delete;
    ~KCPages() override;

    int32_t OnMessage(int32_t message, const KEL::KSTaskValue& value, std::intptr_t param) override;

    virtual void Draw();
    virtual void Update();
    // Answer -109 when an item of the current page was clicked (reported to
    // the delegate, then OnItemSelected), 0 otherwise (a release that ended
    // a swipe clicks nothing). Buttons other than 1 and 2 answer 0.
    virtual int32_t OnPointerUp(int32_t button);
    virtual int32_t OnPointerDown(int32_t button);
    virtual int32_t OnPointerMove();
    // The pages element (attributes, then one item per child element).
    virtual void LoadNode(const pugi::xml_node& node, const KCStringTable* table);
    // The first element of the XML resource, with no string table; a missing
    // resource is the fatal loading error naming it.
    virtual void LoadFile(const std::string& resourceName);
    virtual void Refresh();
    virtual void Prepare();
    virtual void Release();
    virtual void NextPage();
    virtual void PrevPage();
    virtual void SetPosition(float x, float y);
    // The item of a node when there is no delegate; null makes a plain item.
    virtual KCPagesItem* CreateItem(const pugi::xml_node& node, int32_t index);
    virtual void OnItemSelected(KCPagesItem* item) { (void)item; }

    void OnSlideStarted() override;
    void OnPageChanged(int32_t page) override;

    // Attaches a pager (null detaches): it gets the page count, is shown only
    // with more than one page, and a page chosen on it turns the pages.
    void SetPageNumber(KCGUI_PageNumber* pageNumber);
    void OnPageNumberChanged();
    // Takes the item out without deleting it (the caller owns it then).
    bool RemoveItem(KCPagesItem* item);
    // Appends an item (owned from now on) hung on the pages' transform.
    void AddItem(KCPagesItem* item);

    std::size_t ItemCount() const { return m_items.size(); }
    KCPagesItem* ItemAt(std::size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
    const std::deque<std::unique_ptr<KCPagesItem>>& Items() const { return m_items; }

    void Layout();
    void UpdatePageCount();
    void AttachWidgetTrees();

protected:
    // The item made for a node when neither the delegate nor CreateItem
    // makes one (a plain item here; a pack makes levels).
    virtual KCPagesItem* CreateDefaultItem(const pugi::xml_node& node, int32_t index, const KCStringTable* table);

private:
    // [first, last) of the current page's items; empty when the page has none.
    void CurrentPageRange(std::size_t& first, std::size_t& last) const;

    std::deque<std::unique_ptr<KCPagesItem>> m_items;
};
