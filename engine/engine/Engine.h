#pragma once
// The program entry, engine creation, the frame loop and engine shutdown.
//
// Before main, RegisterStaticHooks fills KCHookId::Close with DefaultCloseHandler and
// KCHookId::AppEntry with the application entry that the game registered with
// VANTOR_REGISTER_APP_ENTRY (or RegisterAppEntry). EngineMain collects the
// command line into g_pCommandLine and answers KCHookId::AppEntry's result (-108 when
// no application entry is registered).
//
// The frame loop is a variable time step: each turn runs an update step
// (limiter, frame step, KCHookId::Update, key ageing, message pump) and then, while the
// running flag is still set, a render step (limiter, begin frame, KCHookId::Render,
// end frame).
#include <cstdint>
#include <string>

#include "engine/runtime/AppSettings.h"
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
// Frees the command-line map (engine shutdown does it too).
void FreeCommandLine();

// KCHookId::Close = DefaultCloseHandler (unless already filled), KCHookId::AppEntry = the
// registered application entry. Runs during static initialisation.
void RegisterStaticHooks();
// Registers the game's application entry in KCHookId::AppEntry (replacing an earlier
// one). Safe to call from a static initialiser of any file.
void RegisterAppEntry(KCCallback::Function entry);
// Ends the process at once with exit code -100500 (a close request before
// the game replaced KCHookId::Close); registered as
// KCBindFunction<&DefaultCloseHandler>(), which drops the hook's argument.
[[noreturn]] void DefaultCloseHandler();

// Registers `fn` as the application entry before main runs; fn takes
// nothing or the hook's argument (bound through KCBindFunction).
#define VANTOR_REGISTER_APP_ENTRY(fn) \
    static const bool s_vantorAppEntryRegistered = (RegisterAppEntry(KCBindFunction<fn>()), true)

// Creates the engine singletons in order (input, window, renderer, frame
// timer, sound system, resource manager), registers KCHookId::ReleaseResource and KCHookId::Step and
// answers KCHookId::Init's result (-108 when empty, 0 without a function). One
// engine object owns the singletons; the global pointers are its views.
// When the window or the OpenGL device cannot be made, a message box says
// what is missing and the answer is -100500, the start-up failure code
// (KCHookId::Init does not run). With KCAppSettings::headless or "-headless 1"
// on the command line there is no window and the renderer records instead of drawing.
int EngineCreate(const std::string& title);
// The frame loop; returns at once when the input state or the renderer is
// missing. Fires KCHookId::LoopStart before the first turn and KCHookId::LoopEnd after the last.
void EngineRun();
// KCHookId::Step: one update step and, when still running, one render step: 1;
// -109 when the loop is not running or the update step stopped it.
int32_t EngineStep();
void EngineUpdateStep();
void EngineRenderStep();
// Full screen or windowed at 1024 x 768 with fit to desktop; nothing when
// the settings already hold that mode.
void EngineSetFullscreen(bool fullscreen);
// Stops the sound thread, lets the engine object go (its singletons in the
// reverse order of creation: resources are freed while the sound system and
// the renderer still exist), frees the command-line map and the records of
// KCHookId::ReleaseResource and KCHookId::Step. Skips what does not exist. A singleton made outside engine
// creation is taken over and goes at its place. 1.
int EngineShutdown();
// KCHookId::ReleaseResource: releases the resource whose loaded data is `data`. 0.
int32_t ReleaseResourceHook(void* data);
