#pragma once
// The program entry, engine creation, the frame loop and engine shutdown.
//
// Before main, RegisterStaticHooks fills hook 10 with DefaultCloseHandler and
// hook 11 with the application entry that the game registered with
// VANTOR_REGISTER_APP_ENTRY (or RegisterAppEntry). EngineMain collects the
// command line into g_pCommandLine and answers hook 11's result (-108 when
// no application entry is registered).
//
// The frame loop is a variable time step: each turn runs an update step
// (limiter, frame step, hook 6, key ageing, message pump) and then, while the
// running flag is still set, a render step (limiter, begin frame, hook 8,
// end frame).
#include <cstdint>
#include <string>

#include "engine/core/AppSettings.h"
#include "engine/core/Callback.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"

// The program entry; its result is the process exit code (the shell sees
// its low 8 bits).
int EngineMain(int argc, char** argv);

// A fresh g_pCommandLine from the arguments: "-name value" pairs; a name
// followed by another name is stored as true ("1"); values without a name
// and a trailing name are ignored; a repeated name overwrites.
void CollectCommandLine(int argc, char** argv);

// Hook 10 = DefaultCloseHandler (unless already filled), hook 11 = the
// registered application entry. Runs during static initialisation.
void RegisterStaticHooks();
// Registers the game's application entry in hook 11 (replacing an earlier
// one). Safe to call from a static initialiser of any file.
void RegisterAppEntry(KCCallback::Function entry);
// Ends the process at once with exit code -100500 (a close request before
// the game replaced hook 10).
int32_t DefaultCloseHandler(std::intptr_t argument);

// Registers `fn` as the application entry before main runs.
#define VANTOR_REGISTER_APP_ENTRY(fn) \
    static const bool s_vantorAppEntryRegistered = (RegisterAppEntry(fn), true)

// Creates the engine singletons in order (input, window, renderer, frame
// timer, sound system, resource manager), registers hooks 5 and 3 and
// answers hook 9's result (-108 when empty, 0 without a function).
int EngineCreate(const std::string& title);
// The frame loop; returns at once when the input state or the renderer is
// missing. Fires hook 4 before the first turn and hook 7 after the last.
void EngineRun();
// Hook 3: one update step and, when still running, one render step: 1;
// -109 when the loop is not running or the update step stopped it.
int32_t EngineStep(std::intptr_t argument);
void EngineUpdateStep();
void EngineRenderStep();
// Full screen or windowed at 1024 x 768 with fit to desktop; nothing when
// the settings already hold that mode.
void EngineSetFullscreen(bool fullscreen);
// Stops the sound thread, deletes the singletons in order, the command-line
// map and the records of hooks 5 and 3. Skips what does not exist. 1.
int EngineShutdown();
// Hook 5: releases the resource whose loaded data is `data`. 0.
int32_t ReleaseResourceHook(std::intptr_t data);
