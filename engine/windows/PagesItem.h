#pragma once
// KCPagesItem: one item of a paged grid (a pack, a level, a shop or trophy
// tile). It has a size, a property map, an optional widget tree hung on its
// own transform and a transform whose parent is the pages' transform. Its
// index among the pages' items is kept in the task's id field (-1 for an
// item made without XML).
#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Property.h"
#include "engine/core/Values.h"
#include "engine/gui/GuiObject.h"
#include "engine/tasks/Task.h"

class KCStringTable;

class KCPagesItem : public KEL::KC_BASE {
public:
    int32_t width = 0;
    int32_t height = 0;
    KCPropertyMap properties;
    std::unique_ptr<KEL::KCGuiTree> gui;  // may be null
    KEL::KS_TRANSFORM3 transform;         // parent: the pages' transform

    // An item without XML: index -1, no widget tree.
    KCPagesItem();
    // The item of an element (see LoadXml); table may be null (no
    // localisation of the labels).
    KCPagesItem(const pugi::xml_node& node, int32_t index, const KCStringTable* table);
    // An item belongs to one grid and its widget tree to one item.
    KCPagesItem(const KCPagesItem&) = delete;
    KCPagesItem& operator=(const KCPagesItem&) = delete;
    ~KCPagesItem() override;

    int32_t Index() const { return static_cast<int32_t>(id); }

    // 1 update, 2 draw, 12 position, 23 width, 24 height, 32 parent
    // transform (param), 47 / 48 / 49 pointer (button in param; 48 answers
    // -109 for a click on the item), 50 / 51 resources, 56 refresh.
    int32_t OnMessage(int32_t message, const KEL::KSTaskValue& value, std::intptr_t param) override;

    // "size" (width height), "GUI" (a widget tree whose labels are
    // localised through the table) and "property" (the property map).
    void LoadXml(const pugi::xml_node& node, int32_t index, const KCStringTable* table);

    virtual void Unload() {}
    // The property under the key; null when there is none.
    virtual KCProperty* GetProperty(const std::string& key);
    virtual void LoadResources();
    virtual void ReleaseResources();
    virtual void Draw();
    virtual void Update() {}
    // -109 when a widget of the tree takes the release or the pointer lies
    // on the item's rectangle (borders included); 0 otherwise or without a
    // widget tree.
    virtual int32_t OnPointerUp(int32_t button);
    virtual void OnPointerDown(int32_t button);
    virtual void OnPointerMove();
    virtual void Refresh() {}

    // Shows or hides the widget with the id and everything below it.
    void SetControlVisible(int32_t controlId, bool visible);
};
