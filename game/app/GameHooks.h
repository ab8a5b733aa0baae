#pragma once
// The game's side of the engine's hook contract: the application entry, the
// ten hooks it registers, the switch between the loading screen and the
// running game, the hand-over from one to the other (EnterGame) and the
// teardown after the frame loop.
//
// The hooks are thin. They reach the game through gcHookedGame, the one
// interface the application entry hands to GameAppEntry: hooks, loading
// screen and tests then need nothing of the game object's own header.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/DisplayLoss.h"
#include "engine/runtime/Loader.h"

class KCGameContext;
class gcLoaderScreen;
class KCWindowManager;

enum class gcGameState : int32_t { Loading = 0, Running = 1 };

// What the hooks ask of the game. Before Create and after Teardown every
// call does nothing.
class gcHookedGame {
public:
    virtual ~gcHookedGame() = default;
    // Main thread, at the end of the start-up (the context is complete);
    // false: the start fails.
    virtual bool Create(KCGameContext& context) = 0;
    // Main thread, first in the application's shutdown while the context
    // still exists: the game releases, saves and goes.
    virtual void Teardown() = 0;
    // Main thread, when the run ends without its teardown (the display is
    // gone): saves what the teardown would, and nothing else; answers the
    // names of the files written (none before Create or after Teardown).
    virtual std::vector<std::string> SaveForExit() = 0;
    // Loader thread: set-up, then screen preparation.
    virtual bool Setup() = 0;
    virtual bool PrepareScreens() = 0;
    // Main thread, while running.
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual void OnPointerDown(int32_t code) = 0;
    virtual void OnPointerUp(int32_t code) = 0;
    virtual void OnPointerMove() = 0;
    // The loading ended: the system cursor as the current player wants it,
    // then the first screen of a mobile edition.
    virtual void ApplyStartCursor() = 0;
    virtual void ShowPacks() = 0;
    virtual void OnFocusLost() = 0;
    virtual void OnFocusGained() = 0;
};

// The state of the run (written by the main thread only; Loading outside a
// run).
gcGameState GameState();
// The current loading screen, null once the game runs and outside a run.
gcLoaderScreen* CurrentLoadingScreen();

// The application entry: runs the engine with the hooks reaching this game
// (kept for the whole run; it must outlive the call).
int32_t GameAppEntry(gcHookedGame& game);
// The colour the window shows before the game's data is read: the loading
// screen's paper (the back colour of its file, which is read later).
uint32_t gcFirstColour();
// Hook handlers, registered through KCBindFunction (the key hooks take the
// hook's argument, the key code). Outside a run they reach no game.
int32_t GameOnInit();
int32_t GameOnRender();
int32_t GameOnUpdate();
int32_t GameOnKeyDown(int32_t code);
int32_t GameOnKeyUp(int32_t code);
int32_t GameOnMouseMove();
int32_t GameOnShutdown();
int32_t GameOnClose();
int32_t GameOnDeactivate();
int32_t GameOnActivate();
// The display connection or the window was lost (DisplayLoss.h): saves
// what a close would when the game is running (not while loading: nothing
// was played yet, and the loader thread may still be reading the files),
// with one line on standard error that says which; answers the program's
// result, as a close would end.
int32_t GameOnDisplayLost(KCDisplayLoss lost = KCDisplayLoss::kConnection);
void EnterGame();

// Registers the ten hooks (each replacing its slot's record) / releases the
// records registered here and empties their slots.
void RegisterGameHooks();
void ReleaseGameHooks();

