/*
 * Fires the ResourcesReady hook for callers that include no Hooks.h.
 */
#include "engine/resources/ResourceHooks.h"

#include "engine/core/Hooks.h"

void FireResourcesReadyHook() { g_EngineHooks.Fire(KCHookId::ResourcesReady); }
