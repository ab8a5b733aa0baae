#pragma once
// Builds widgets from XML: one element, one widget. CreateWidget picks the
// kind by the element's name (compared without regard to case), its reader
// checks the required attributes (null when one is missing), builds the
// widget, reads the kind's own attributes and calls ApplyCommonWidgetXml,
// which also builds the CONTEXT children.
//
// Readers answer a new widget the caller owns, or null.
#include <memory>

#include <pugixml.hpp>

#include "engine/gui/GuiObject.h"

class KCStringTable;

namespace KEL {

// Widgets nested deeper than this (CONTEXT in CONTEXT ...) are skipped:
// every pass, walk and delete recurses through the tree, so a hostile file
// must not exhaust the stack.
constexpr int kMaxWidgetNesting = 64;

// The widget of the element, or null for an unknown name, a missing
// required attribute or too deep a nesting.
std::unique_ptr<KC_GUI_OBJECT> CreateWidget(const pugi::xml_node& element);

// ENABLE, VISIBLE, TRANSFORM, SIZE, POSITION and CONTEXT, in that order.
void ApplyCommonWidgetXml(KC_GUI_OBJECT* widget, const pugi::xml_node& element);

// Label texts below (and of) the widget are string-table keys: each becomes
// the table's text for it (the key itself when absent).
void LocalizeWidgetTree(KC_GUI_OBJECT* widget, const KCStringTable& table);

// Reads a screen-relative transform: the element's text as a transform,
// then auto_x / auto_y (fractions of the display's width and height)
// replacing the position's x / y when present.
void LoadTransformAuto(KS_TRANSFORM3_AUTO& out, const pugi::xml_node& element);

// One reader per element name.
KC_GUI_OBJECT* ReadWidget_WLABEL(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_IMAGE(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_BUTTON5(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_PANEL(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_PANEL9(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_CHECKBOX(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_CHECKBOX_IOS(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_LINEBOX(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_LISTBOX(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_PROGRESS_BAR(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_SLIDER13(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_SIMPLESLIDER(const pugi::xml_node& node);
KC_GUI_OBJECT* ReadWidget_PAGE_NUMBER(const pugi::xml_node& node);

}  // namespace KEL
