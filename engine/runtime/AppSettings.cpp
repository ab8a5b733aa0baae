/*
 * Holds the one global settings record, resets it and the engine's global pointers at start, and
 * paces updates against a cap by sleeping.
 */
#include "engine/runtime/AppSettings.h"

#include "engine/core/Globals.h"
#include "engine/platform/Clock.h"

namespace {
KCAppSettings g_appSettings;
}

void KCAppSettings::Reset() {
    *this = KCAppSettings();
    updateTimer.Start();
}

bool KCAppSettings::LimitUpdate() {
    updateAccumulator += updateTimer.Step();
    if (updateCap == 0) return true;
    // With updateCap 50 and updateCount 4 the target is 5 * 0.02 = 0.1 s; at 0.09 s accumulated
    // this sleeps about 10 ms. updateCount is not raised here.
    const float target = static_cast<float>(updateCount + 1) * (1.0f / static_cast<float>(updateCap));
    if (target > updateAccumulator) {
        SleepMilliseconds(static_cast<uint32_t>((target - updateAccumulator) * 1000.0f));
        return false;
    }
    return true;
}

KCAppSettings* EngineInitSettings() {
    g_appSettings.Reset();
    g_pAppSettings = &g_appSettings;
    g_pInput = nullptr;
    g_pMainWindow = nullptr;
    g_pRender = nullptr;
    g_pFrameTimer = nullptr;
    g_pSoundSystem = nullptr;
    g_pResourceManager = nullptr;
    return &g_appSettings;
}

void FreeAppSettingsStrings() {
    std::string().swap(g_appSettings.title);
    std::string().swap(g_appSettings.name);
    std::string().swap(g_appSettings.windowClass);
}
