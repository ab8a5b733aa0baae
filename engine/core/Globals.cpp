/*
 * Defines the engine singleton pointers; constant initialisation makes them null before any static
 * initialiser of the program runs.
 */
#include "engine/core/Globals.h"

KCInput* g_pInput = nullptr;
KCMainWindow* g_pMainWindow = nullptr;
KCRender* g_pRender = nullptr;
KCFrameTimer* g_pFrameTimer = nullptr;
KCSoundSystem* g_pSoundSystem = nullptr;
KCResourceManager* g_pResourceManager = nullptr;
KCPropertyMap* g_pCommandLine = nullptr;
KCAppSettings* g_pAppSettings = nullptr;
