#include "game/screens/GameWindowFactory.h"

#include "engine/engine/GameContext.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/screens/ScreenServices.h"

// Every screen file's registration function: one line each.
#define GC_GAME_SCREENS(X) \
    X(gcRegisterMenuWindows) \
    X(gcRegisterListsWindows) \
    X(gcRegisterLevelWindows) \
    X(gcRegisterTutorialWindows)

#define GC_DECLARE_SCREEN(fn) void fn(WindowCreatorMap& windows);
GC_GAME_SCREENS(GC_DECLARE_SCREEN)
#undef GC_DECLARE_SCREEN

void gcRegisterGameWindows(WindowCreatorMap& windows) {
#define GC_CALL_SCREEN(fn) fn(windows);
    GC_GAME_SCREENS(GC_CALL_SCREEN)
#undef GC_CALL_SCREEN
}

void LocalizeWidgetTreeFromContext(KEL::KC_GUI_OBJECT* widget) {
    KCGameContext* context = gcScreens().App()->Context();
    if (!widget || !context || !context->stringTable) return;
    KEL::LocalizeWidgetTree(widget, *context->stringTable);
}
