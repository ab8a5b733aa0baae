#include "engine/gui/WidgetFactory.h"

namespace KEL {

KC_GUI_OBJECT* ReadWidget_BUTTON5(const pugi::xml_node&) { return nullptr; }
KC_GUI_OBJECT* ReadWidget_CHECKBOX(const pugi::xml_node&) { return nullptr; }
KC_GUI_OBJECT* ReadWidget_CHECKBOX_IOS(const pugi::xml_node&) { return nullptr; }

}  // namespace KEL
