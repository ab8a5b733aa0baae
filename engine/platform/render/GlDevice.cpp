#include "engine/platform/render/GlDevice.h"

#include "engine/platform/render/RecordingDevice.h"

// Placeholder until the GL device lands: a recording device.
std::unique_ptr<KIRenderDevice> CreateGlDevice() { return std::make_unique<KCRecordingDevice>(); }
