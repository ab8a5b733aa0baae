#pragma once
// The engine hooks that the resource code fires or serves.

// Fires hook 1 (resources ready) with its user value, when it has a handler.
void FireResourcesReadyHook();
