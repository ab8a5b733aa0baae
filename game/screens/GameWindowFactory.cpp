#include "game/screens/GameWindowFactory.h"

#include "engine/engine/GameContext.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/Dialogs.h"
#include "game/app/Application.h"
#include "game/screens/ScreenServices.h"

// Every screen file's registration function: one line each.
#define GC_GAME_SCREENS(X) \
    X(gcRegisterMenuWindows) \
    X(gcRegisterListsWindows) \
    X(gcRegisterLevelWindows) \
    X(gcRegisterTutorialWindows)

#define GC_DECLARE_SCREEN(fn) void fn(gcGameWindowTable& table);
GC_GAME_SCREENS(GC_DECLARE_SCREEN)
#undef GC_DECLARE_SCREEN

namespace {

void RegisterEngineWindows(gcGameWindowTable& table) {
    table.Factory("G_WINDOW_EDITBOX", &gcMakeWindow<KCWindow_Editbox>);
    table.Factory("G_WINDOW_SIMPLE", &gcMakeWindow<KCWindow_Simple>);
}

gcGameWindowTable& BuildTable() {
    static gcGameWindowTable table;
    RegisterEngineWindows(table);
#define GC_CALL_SCREEN(fn) fn(table);
    GC_GAME_SCREENS(GC_CALL_SCREEN)
#undef GC_CALL_SCREEN
    return table;
}

// In the game executable every object is kept, so the types are in the map
// and the factory is the managers' default before the program entry runs.
struct StaticRegistration {
    StaticRegistration() { KCWindowManager::SetDefaultWindowFactory(&gcTheGameWindowFactory()); gcGameWindows(); }
} g_staticRegistration;

}  // namespace

void gcGameWindowTable::Factory(const char* type, Creator creator) {
    for (Entry& e : m_factory) {
        if (e.type == type) {
            e.creator = creator;
            return;
        }
    }
    m_factory.push_back({type, creator});
}

gcGameWindowTable::Creator gcGameWindowTable::Find(const std::string& type) const {
    for (const Entry& e : m_factory)
        if (e.type == type) return e.creator;
    return nullptr;
}

gcGameWindowTable& gcGameWindows() {
    static gcGameWindowTable& table = BuildTable();
    return table;
}

KCWindow* CreateGameWindow(const pugi::xml_document& document) {
    const pugi::xml_node root = document.document_element();
    const pugi::xml_attribute type = root.attribute("_type");
    if (!type || !root.attribute("_name")) return nullptr;
    const gcGameWindowTable::Creator creator = gcGameWindows().Find(type.value());
    if (!creator) return nullptr;
    KCWindow* w = creator();
    if (!w) return nullptr;
    w->Load(root);
    w->Layout();
    return w;
}

gcGameWindowFactory& gcTheGameWindowFactory() {
    static gcGameWindowFactory factory;
    return factory;
}

void gcInstallGameWindows(KCWindowManager& manager) {
    gcGameWindows();
    manager.SetWindowFactory(&gcTheGameWindowFactory());
}

void LocalizeWidgetTreeFromContext(KEL::KC_GUI_OBJECT* widget) {
    KCGameContext* context = gcScreens().App()->Context();
    if (!widget || !context || !context->stringTable) return;
    KEL::LocalizeWidgetTree(widget, *context->stringTable);
}
