#pragma once
// The game's side of the engine's hook contract: the application entry, the
// ten hooks it registers, the switch between the loading screen and the
// running game, the hand-over from one to the other (EnterGame), the
// letterbox bars and the teardown after the frame loop.
//
// The hooks are thin. They reach the game object through gcGameCalls, which
// the game object's binding fills (AppEntry.cpp): hooks, loading screen and
// tests then need nothing of the game object's own header.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/runtime/Loader.h"

class gcLoaderScreen;
class KCWindowManager;

enum class gcGameState : int32_t { Loading = 0, Running = 1 };

// What the hooks ask of the game object. An unset call does nothing (a
// query answers false).
struct gcGameCalls {
    // Created by the start-up configuration (gcApplication::createGame).
    std::function<bool()> exists;
    // Loader thread: set-up, then screen preparation.
    std::function<bool()> setup;
    std::function<bool()> prepareScreens;
    // Main thread, while running.
    std::function<void()> update;
    std::function<void()> render;
    std::function<void(int32_t code)> pointerDown;
    std::function<void(int32_t code)> pointerUp;
    std::function<void()> pointerMove;
    std::function<void(const std::string& text)> command;
    std::function<void()> saveAll;
    std::function<void()> showPacks;
    // A level runs unpaused and unfinished (focus loss pauses it).
    std::function<bool()> levelPausable;
    // The current player's game_cursor flag; false without a player.
    std::function<bool(bool& gameCursor)> currentPlayerCursor;
    // The current player's volumes; false without a player.
    std::function<bool(float& music, float& sounds)> currentPlayerVolumes;
    // Lives due while the window was inactive.
    std::function<void()> catchUpLives;
};

gcGameCalls& GameCalls();

// The state of the run (written by the main thread only).
gcGameState GameState();
// The current loading screen, null once the game runs.
gcLoaderScreen* CurrentLoadingScreen();

// Hook handlers (the argument is the hook's argument).
int32_t GameAppEntry(std::intptr_t);
// The colour the window shows before the game's data is read: the loading
// screen's paper (the back colour of its file, which is read later).
uint32_t gcFirstColour();
int32_t GameOnInit(std::intptr_t);
int32_t GameOnRender(std::intptr_t);
int32_t GameOnUpdate(std::intptr_t);
int32_t GameOnKeyDown(std::intptr_t code);
int32_t GameOnKeyUp(std::intptr_t code);
int32_t GameOnMouseMove(std::intptr_t);
int32_t GameOnShutdown(std::intptr_t);
int32_t GameOnClose(std::intptr_t);
int32_t GameOnDeactivate(std::intptr_t);
int32_t GameOnActivate(std::intptr_t);
void EnterGame();

// Registers the ten hooks (each replacing its slot's record) / releases the
// records registered here and empties their slots.
void RegisterGameHooks();
void ReleaseGameHooks();

// The letterbox bars of "data data.xml" (false when it is missing or does
// not parse), drawn at the end of every render hook.
bool LoadBars();
void DrawBars();
void FreeBars();

// The edition's "url_file" and "exe_file" after the teardown: the url file
// is opened only when it is a regular file inside the Resources folder;
// "exe_file" is never run (a line on standard error says so).
void OpenEditionFiles(const std::string& urlFile, const std::string& exeFile);

