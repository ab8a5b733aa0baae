#pragma once
// The engine singletons. Each is a global pointer that is null outside the
// engine's lifetime: engine creation makes them in this order and engine
// shutdown deletes them (see engine/engine/Engine.h).
#include <atomic>
#include <cstdint>

class KCInput;
class KCMainWindow;
class KCRender;
class KCFrameTimer;
class KCSoundSystem;
class KCResourceManager;
class KCPropertyMap;
struct KCAppSettings;
struct KCEngineHooks;

extern KCInput* g_pInput;
extern KCMainWindow* g_pMainWindow;
extern KCRender* g_pRender;
extern KCFrameTimer* g_pFrameTimer;
extern KCSoundSystem* g_pSoundSystem;
extern KCResourceManager* g_pResourceManager;
// The command-line map; nothing reads it, engine shutdown deletes it.
extern KCPropertyMap* g_pCommandLine;
// The application settings record; the application entry sets it.
extern KCAppSettings* g_pAppSettings;
