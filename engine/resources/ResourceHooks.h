#pragma once
// The engine hooks that the resource code fires or serves.

// Fires KCHookId::ResourcesReady with its user value, when it has a handler.
void FireResourcesReadyHook();
