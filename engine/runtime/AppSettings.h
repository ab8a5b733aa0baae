#pragma once
// KCAppSettings: the engine's settings record (mode, caps, running flag) and
// the bookkeeping of the update and render limiters. One global record;
// g_pAppSettings (engine/core/Globals.h) points at it once EngineInitSettings
// has run.
#include <cstdint>
#include <string>

#include "engine/runtime/FrameTimer.h"

class KCThread;

struct KCAppSettings {
    // No window; the renderer draws into its recording device. Asked for by
    // tests or by the "-headless" switch of the command line, never chosen
    // on its own when the window or the OpenGL device cannot be made.
    bool headless = false;
    bool fullscreen = false;
    // Full screen uses the desktop's size with letterbox bars.
    bool fitToDesktop = false;
    // The frame loop runs while this is true; the game clears it to stop.
    // Main thread only.
    bool running = false;
    // When not 0: the colour (0xAARRGGBB) the window shows at once, as soon
    // as its device exists, before sound and the game start.
    uint32_t firstColor = 0;
    std::string title = "Vantor Game";
    std::string name = "Vantor";
    // The main window's class (WM_CLASS on X11): the program's, which a
    // desktop file names. Empty: the engine's (KCMainWindow::kClassName).
    std::string windowClass;
    // Measured by the main window at engine creation.
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    // Video mode size.
    int32_t width = 1024;
    int32_t height = 768;
    // Frames drawn in the latest measuring period (about one second).
    int32_t renderRate = 0;
    // Frames per second; 0 = no limit.
    int32_t renderCap = 60;
    // Updates run in the latest measuring period.
    int32_t updateRate = 0;
    // Updates per second; 0 = no limit.
    int32_t updateCap = 0;
    // Seconds of the current measuring periods.
    float renderAccumulator = 0.0f;
    float updateAccumulator = 0.0f;
    // The update limiter's own clock (no output target, no largest step).
    KCFrameTimer updateTimer;
    int32_t renderCount = 0;
    int32_t updateCount = 0;
    // The sound streaming thread, while it runs.
    KCThread* soundThread = nullptr;

    // Every field back to its default; the update timer starts now.
    void Reset();

    // The update limiter: true = run this update step. Within a measuring
    // period the n-th update runs only once n/cap seconds have passed;
    // before that it sleeps the rest of the slot (whole milliseconds) and
    // answers false.
    bool LimitUpdate();
};

// Sets the global record to its defaults, starts its update timer, points
// g_pAppSettings at it and clears the six singleton pointers. Answers the record.
KCAppSettings* EngineInitSettings();
// Frees the texts of the global record (the application entry registers it
// with atexit; harmless to call twice).
void FreeAppSettingsStrings();
