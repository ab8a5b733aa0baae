// Widget trees: one pointer move through a tree of 500 buttons and check
// boxes (none under the pointer, so every widget runs its hit test), and one
// draw of a window of 200 images over 4 textures on the recording device,
// whose depth lists bring images of one texture together ("device_draws"
// counts the device's draw calls per window draw).
#include <benchmark/benchmark.h>

#include <memory>

#include <pugixml.hpp>

#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"
#include "engine/gui/Image.h"
#include "engine/platform/Input.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/platform/render/Texture.h"

namespace {

using namespace KEL;

struct Renderer {
    KCRender render;
    KCRecordingDevice* device = nullptr;
    Renderer() {
        auto d = std::make_unique<KCRecordingDevice>(false);
        device = d.get();
        render.UseDevice(std::move(d));
        render.Init(nullptr, 0.1f, 0.0f);
    }
};

void BM_PointerMove500(benchmark::State& state) {
    Renderer r;
    KCInput input;
    KCTexture tex(100, 20);
    KCGuiTree tree;
    // 20 groups of 25: a button or check box each, spread over the screen.
    for (int g = 0; g < 20; ++g) {
        KC_GUI_OBJECT* group = tree.root->AddChild(std::make_unique<KC_GUI_OBJECT>(1000 + g));
        group->SetPosition(float(g % 5) * 200.0f, float(g / 5) * 150.0f, 0.0f);
        for (int i = 0; i < 24; ++i) {
            std::unique_ptr<KC_GUI_OBJECT> w;
            if (i % 2) {
                auto b = std::make_unique<KC_GUI_BUTTON5>(i + 1, "button");
                b->CreateMesh(&tex);
                w = std::move(b);
            } else {
                auto c = std::make_unique<KC_GUI_CHECKBOX5>(i + 1, "box");
                c->CreateMesh(&tex);
                w = std::move(c);
            }
            w->SetPosition(float(i % 6) * 30.0f, float(i / 6) * 30.0f, 0.0f);
            group->AddChild(std::move(w));
        }
    }
    tree.RebuildDepthLists();
    int widgets = 0;
    for (const auto& list : tree.depthLists) widgets += int(list.size());
    int x = 0;
    for (auto _ : state) {
        input.PointerMove(2000 + (x++ & 7), 2000);
        benchmark::DoNotOptimize(tree.root->DispatchPointerMove());
    }
    state.counters["widgets"] = widgets;
}
BENCHMARK(BM_PointerMove500);

void BM_DrawWindow200(benchmark::State& state) {
    Renderer r;
    KCTexture textures[4] = {KCTexture(16, 16), KCTexture(16, 16), KCTexture(16, 16), KCTexture(16, 16)};
    pugi::xml_document doc;
    doc.load_string("<IMAGE ID='1'><SIZE>16 16</SIZE></IMAGE>");
    KCGuiTree tree;
    // Textures interleaved in tree order: only the grouping keeps the draws few.
    for (int i = 0; i < 200; ++i) {
        auto image = std::make_unique<KC_GUI_IMAGE>(doc.document_element());
        image->animation->SetTexture(&textures[i % 4]);
        image->SetPosition(float(i % 20) * 20.0f, float(i / 20) * 20.0f, 0.0f);
        tree.root->AddChild(std::move(image));
    }
    tree.RebuildDepthLists();
    std::size_t draws = 0, frames = 0;
    for (auto _ : state) {
        r.render.BeginFrame();
        tree.Draw();
        r.render.EndFrame();
        draws += r.device->drawCount;
        r.device->drawCount = 0;
        ++frames;
    }
    state.counters["device_draws"] = frames ? double(draws) / double(frames) : 0.0;
}
BENCHMARK(BM_DrawWindow200);

}  // namespace
