#pragma once
// The game's window types. Types registered in WindowCreatorMap are made
// there (without a name check of their own); the others are made by the
// game's window factory, which the window manager asks for every type the
// map does not know. Each screen file adds its types through one
// registration function, listed once in GameWindowFactory.cpp.
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/windows/WindowManager.h"

namespace KEL {
class KC_GUI_OBJECT;
}

class gcGameWindowTable {
public:
    using Creator = WindowCreatorMap::Creator;
    struct Entry {
        std::string type;
        Creator creator;
    };

    // A type made through the engine's creator map.
    void Map(const char* type, Creator creator) { WindowCreatorMap::Register(type, creator); }
    // A type made by the game's factory; types are compared in the order
    // they were added, exactly (case-sensitive).
    void Factory(const char* type, Creator creator);

    const std::vector<Entry>& FactoryTypes() const { return m_factory; }
    Creator Find(const std::string& type) const;

private:
    std::vector<Entry> m_factory;
};

template <class T>
KCWindow* gcMakeWindow() {
    return new T;
}

// The table, filled on first use by every screen file's registration
// function (which also registers the map types). Safe to call again.
gcGameWindowTable& gcGameWindows();

// Makes, loads and lays out the window of the document's first element;
// null without "_type" or "_name", or for a type the table does not know.
KCWindow* CreateGameWindow(const pugi::xml_document& document);

class gcGameWindowFactory : public KIWindowFactory {
public:
    KCWindow* CreateWindow(const pugi::xml_document& document) override { return CreateGameWindow(document); }
};

// The factory object every game window manager uses.
gcGameWindowFactory& gcTheGameWindowFactory();
// Registers the types and sets the factory on the manager.
void gcInstallGameWindows(KCWindowManager& manager);

// Label localisation for widget trees that belong to no window, from the
// game context's string table (the key itself when it is absent).
void LocalizeWidgetTreeFromContext(KEL::KC_GUI_OBJECT* widget);
