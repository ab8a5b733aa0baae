#pragma once
// The game's window types. Each screen file adds its types to a window
// creator map through one registration function, listed once in
// GameWindowFactory.cpp; gcRegisterGameWindows runs them all. The
// composition root calls it for the map of its run, and tests that need
// game windows call it for a map of their own.

#include "engine/windows/WindowManager.h"

namespace KEL {
class KC_GUI_OBJECT;
}

// Adds every game window type to the map (the engine's own are there from
// the map's construction). Calling it again registers the same creators.
void gcRegisterGameWindows(WindowCreatorMap& windows);

// Label localisation for widget trees that belong to no window, from the
// game context's string table (the key itself when it is absent).
void LocalizeWidgetTreeFromContext(KEL::KC_GUI_OBJECT* widget);
