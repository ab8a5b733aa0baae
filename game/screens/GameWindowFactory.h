#pragma once
// The game's window types. Each screen file adds its types to a window
// creator map through one registration function, listed once in
// GameWindowFactory.cpp; gcRegisterGameWindows runs them all. The
// composition root calls it for the map of its run, and tests that need
// game windows call it for a map of their own.

#include "engine/windows/WindowManager.h"

struct gcScreenServices;

// Adds every game window type to the map (the engine's own are there from
// the map's construction); the game's windows are made with the services,
// which must outlive the map's use. Calling it again registers the same
// creators.
void gcRegisterGameWindows(WindowCreatorMap& windows, gcScreenServices& services);
