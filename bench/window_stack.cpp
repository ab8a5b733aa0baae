// A stack of 8 windows of 12 buttons each, the top one modal: one pointer
// move and one click (press and release over a button of the top window)
// through the window manager. The modal window ends every walk, so the
// cost is the top window's widget passes plus the manager's walk.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/gui/Buttons.h"
#include "engine/platform/Input.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/platform/render/Texture.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"

namespace {

std::string WindowXml(int index, bool modal) {
    std::string xml = "<w _type='G_WINDOW_SIMPLE' _name='W" + std::to_string(index) + "' layer='" +
                      std::to_string(index) + "' _modal='" + (modal ? "1" : "0") +
                      "' _typeOpen='SH_MOMENTAL' _typeClose='SH_MOMENTAL'><GUI>";
    for (int b = 0; b < 12; ++b) {
        xml += "<BUTTON5 ID='" + std::to_string(b + 1) + "' TEXTURE='button.png'><POSITION>" +
               std::to_string((b % 4) * 60 - 90) + " " + std::to_string((b / 4) * 40 - 40) + "</POSITION></BUTTON5>";
    }
    return xml + "</GUI></w>";
}

void BM_WindowStackMoveAndClick(benchmark::State& state) {
    KCRender render;
    render.UseDevice(std::make_unique<KCRecordingDevice>(false));
    render.Init(nullptr, 0.1f, 0.0f);
    KCInput input;
    KCTexture tex(100, 20);
    const WindowCreatorMap types;
    KCWindowManager manager(nullptr, &types);
    for (int i = 0; i < 8; ++i) {
        pugi::xml_document doc;
        doc.load_string(WindowXml(i, i == 7).c_str());
        KCWindow* w = manager.CreateFromDocument(doc, "bench.xml");
        for (int b = 1; b <= 12; ++b) static_cast<KEL::KC_GUI_BUTTON5*>(w->FindWidget(b))->CreateMesh(&tex);
        manager.Open(w->name, KCShowMode::Immediate);
    }
    g_EngineHooks.frameStep.store(1.0f / 60.0f);
    manager.Update();
    int clicks = 0;
    int x = 0;
    for (auto _ : state) {
        // Over the top window's last button (at 512 + 90, 384 + 40).
        input.AgeKeys();
        input.PointerMove(600 + (x++ & 3), 422);
        benchmark::DoNotOptimize(manager.OnPointerMove());
        input.AgeKeys();
        input.ButtonDown(1);
        benchmark::DoNotOptimize(manager.OnPointerDown(1));
        input.AgeKeys();
        input.ButtonUp(1);
        clicks += manager.OnPointerUp(1) && manager.stack.front()->currentEvent != nullptr;
    }
    state.counters["windows"] = double(manager.stack.size());
    state.counters["clicks_taken"] = benchmark::Counter(double(clicks), benchmark::Counter::kAvgIterations);
    g_EngineHooks.frameStep.store(0.0f);
}
BENCHMARK(BM_WindowStackMoveAndClick);

}  // namespace
