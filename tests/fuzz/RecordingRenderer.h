#pragma once
// The renderer of the fuzz targets that draw: one per process, on the
// recording device, made on first use.
#include <cstdlib>
#include <memory>

#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"

namespace fuzzsupport {

inline KCRender* RecordingRenderer() {
    static KCRender* render = [] {
        auto* r = new KCRender;
        r->UseDevice(std::make_unique<KCRecordingDevice>(false));
        if (r->Init(nullptr, 0.1f, 0.0f) != 1) std::abort();
        return r;
    }();
    return render;
}

}  // namespace fuzzsupport
