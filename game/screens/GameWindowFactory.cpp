/*
 * Expands one list of registration functions twice, first into their declarations and then into
 * calls in list order, so a new screen needs one more line in the list and no header.
 */
#include "game/screens/GameWindowFactory.h"

#include "engine/windows/WindowManager.h"

// Every screen file's registration function: one line each.
#define GC_GAME_SCREENS(X) \
    X(gcRegisterMenuWindows) \
    X(gcRegisterListsWindows) \
    X(gcRegisterLevelWindows) \
    X(gcRegisterTutorialWindows)

#define GC_DECLARE_SCREEN(fn) void fn(WindowCreatorMap& windows, gcScreenServices& services);
GC_GAME_SCREENS(GC_DECLARE_SCREEN)
#undef GC_DECLARE_SCREEN

void gcRegisterGameWindows(WindowCreatorMap& windows, gcScreenServices& services) {
#define GC_CALL_SCREEN(fn) fn(windows, services);
    GC_GAME_SCREENS(GC_CALL_SCREEN)
#undef GC_CALL_SCREEN
}
