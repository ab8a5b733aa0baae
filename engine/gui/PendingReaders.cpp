// Readers of the widget kinds that are not built yet: their elements are
// skipped like unknown ones until each kind lands in its own file.
#include "engine/gui/WidgetFactory.h"

namespace KEL {

KC_GUI_OBJECT* ReadWidget_SLIDER13(const pugi::xml_node&) { return nullptr; }
KC_GUI_OBJECT* ReadWidget_SIMPLESLIDER(const pugi::xml_node&) { return nullptr; }
KC_GUI_OBJECT* ReadWidget_PAGE_NUMBER(const pugi::xml_node&) { return nullptr; }

}  // namespace KEL
