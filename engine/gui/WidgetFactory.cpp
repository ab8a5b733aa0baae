/*
 * Turns GUI XML into a tree of widgets. CreateWidget looks the element's name up in a table and
 * runs the matching reader; the reader hands its new widget to ApplyCommonWidgetXml, which calls
 * CreateWidget again for what lies under CONTEXT, so the tree is built depth first. A per-thread
 * counter bounds that recursion. LocalizeWidgetTree is a separate pass over a tree already built.
 */
#include "engine/gui/WidgetFactory.h"

#include <cstring>
#include <strings.h>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Label.h"
#include "engine/resources/StringTable.h"

namespace KEL {

namespace {

using Reader = KC_GUI_OBJECT* (*)(const pugi::xml_node&);

struct KindEntry {
    const char* name;
    Reader read;
};

// Compared in this order.
const KindEntry kKinds[] = {
    {"WLABEL", ReadWidget_WLABEL},
    {"IMAGE", ReadWidget_IMAGE},
    {"BUTTON5", ReadWidget_BUTTON5},
    {"PANEL", ReadWidget_PANEL},
    {"PANEL9", ReadWidget_PANEL9},
    {"CHECKBOX", ReadWidget_CHECKBOX},
    {"CHECKBOX_IOS", ReadWidget_CHECKBOX_IOS},
    {"LINEBOX", ReadWidget_LINEBOX},
    {"LISTBOX", ReadWidget_LISTBOX},
    {"PROGRESS_BAR", ReadWidget_PROGRESS_BAR},
    {"SLIDER13", ReadWidget_SLIDER13},
    {"SIMPLESLIDER", ReadWidget_SIMPLESLIDER},
    {"PAGE_NUMBER", ReadWidget_PAGE_NUMBER},
};

// Readers now running on this thread, one inside the other; kept per thread so that loads on two
// threads do not add up.
thread_local int t_nesting = 0;

}  // namespace

std::unique_ptr<KC_GUI_OBJECT> CreateWidget(const pugi::xml_node& element) {
    if (element.type() != pugi::node_element || t_nesting >= kMaxWidgetNesting) return nullptr;
    const char* name = element.name();
    for (const KindEntry& kind : kKinds) {
        if (strcasecmp(name, kind.name) != 0) continue;
        // Raised only while the reader runs, since that is when the nested CreateWidget calls
        // come. The outermost element is checked at 0, so 64 levels are built and an element on
        // the 65th gets null; siblings are checked at the same depth.
        ++t_nesting;
        std::unique_ptr<KC_GUI_OBJECT> widget(kind.read(element));
        --t_nesting;
        return widget;
    }
    return nullptr;
}

void ApplyCommonWidgetXml(KC_GUI_OBJECT* widget, const pugi::xml_node& element) {
    if (!widget) return;
    if (pugi::xml_attribute a = element.attribute("ENABLE")) widget->SetEnabled(IsTrueText(a.value()));
    if (pugi::xml_attribute a = element.attribute("VISIBLE")) {
        const bool value = IsTrueText(a.value());
        widget->visible = value;
        // Reaches only the children attached so far; those under CONTEXT are added further down.
        for (KC_GUI_OBJECT* c : widget->children) c->SetVisible(value);
    }
    if (pugi::xml_node t = element.child("TRANSFORM")) widget->transform->ParseText(t.text().get());
    if (pugi::xml_node s = element.child("SIZE")) {
        KS_POINT p;
        // Text that does not parse counts as a default point, whatever Parse left in p.
        if (!p.Parse(s.text().get())) p = KS_POINT{};
        widget->SetSize(p.x, p.y);
    }
    if (pugi::xml_node s = element.child("POSITION")) {
        KS_POINT p;
        if (!p.Parse(s.text().get())) p = KS_POINT{};
        widget->SetPosition(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
    }
    if (pugi::xml_node context = element.child("CONTEXT")) {
        for (pugi::xml_node child : context.children()) widget->AddChild(CreateWidget(child));
    }
}

void LocalizeWidgetTree(KC_GUI_OBJECT* widget, const KCStringTable& table) {
    if (!widget) return;
    if (widget->kind == static_cast<int32_t>(KCGuiKind::Label)) {
        auto* label = static_cast<KC_GUI_WLABEL*>(widget);
        // Overwrites the key, so a second pass would look up the translated text.
        label->SetText(table.Find(WideToUtf8(label->text)));
    }
    for (KC_GUI_OBJECT* c : widget->children) LocalizeWidgetTree(c, table);
}

void LoadTransformAuto(KS_TRANSFORM3_AUTO& out, const pugi::xml_node& element) {
    out.ParseText(element.text().get());
    // Without settings a 1024 x 768 display is assumed: an auto_x of 0.25 then puts x at 256.
    const float width = static_cast<float>(g_pAppSettings ? g_pAppSettings->width : 1024);
    const float height = static_cast<float>(g_pAppSettings ? g_pAppSettings->height : 768);
    if (pugi::xml_attribute a = element.attribute("auto_x")) {
        out.auto_x = StringToFloat(a.value());
        out.position.x = width * out.auto_x;
    }
    if (pugi::xml_attribute a = element.attribute("auto_y")) {
        out.auto_y = StringToFloat(a.value());
        out.position.y = height * out.auto_y;
    }
}

}  // namespace KEL
