// Parses the bytes as a pages file and runs a paged grid through its life:
// loading (once without a delegate and a string table, once through a
// delegate that skips every third node), preparing, swipes and clicks over a
// few places on a manual clock, turns by the grid, removal of an item,
// frames, drawing on the recording device and release. Absurd counts,
// offsets, rectangles and item trees must give a working grid, never a
// crash. The input is accepted when the grid it describes holds an item.
#include <cstdint>
#include <memory>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Input.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/Pages.h"
#include "tests/fuzz/RecordingRenderer.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

class SkippingDelegate : public KIPagesDelegate {
public:
    int nodes = 0;
    KCPagesItem* CreateItem(const pugi::xml_node& node, int32_t index) override {
        if (++nodes % 3 == 0) return nullptr;
        return new KCPagesItem(node, index, nullptr);
    }
};

void Run(KCPages& pages, KCInput& input, KCManualClock& clock) {
    pages.Prepare();
    const int drags[][4] = {{600, 349, -150, 200}, {420, 349, -120, 1000}, {512, 349, -3, 10}, {300, 400, 0, -200}};
    for (const auto& d : drags) {
        input.AgeKeys();
        input.PointerMove(d[0], d[1]);
        pages.Send(KEL::kTaskPointerMove);
        input.ButtonDown(1);
        pages.Send(KEL::kTaskPointerDown, 1);
        input.AgeKeys();
        input.PointerMove(d[0] + d[2], d[1] + d[3] / 4);
        pages.Send(KEL::kTaskPointerMove);
        clock.Advance(static_cast<uint32_t>(d[3] < 0 ? 100 : d[3]));
        input.ButtonUp(1);
        pages.Send(KEL::kTaskPointerUp, 1);
        for (int i = 0; i < 4; ++i) {
            clock.Advance(250);
            pages.Send(KEL::kTaskTick);
        }
        pages.Send(KEL::kTaskDraw);
    }
    pages.NextPage();
    pages.Send(KEL::kTaskTick);
    pages.PrevPage();
    pages.Send(KEL::kTaskTick);
    if (pages.ItemCount() > 0) {
        KCPagesItem* item = pages.ItemAt(pages.ItemCount() / 2);
        if (pages.RemoveItem(item)) delete item;
    }
    pages.currentPageOnly = true;
    pages.AttachWidgetTrees();
    pages.Refresh();
    pages.Send(KEL::kTaskDraw);
    pages.Release();
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    KCRender* render = fuzzsupport::RecordingRenderer();
    static KCInput input;
    static KCManualClock clock;
    SetClock(&clock);
    g_EngineHooks.frameStep.store(0.25f);
    pugi::xml_document doc;
    doc.load_buffer(data, size);  // a damaged document still hands over what was read
    KCStringTable table;
    bool accepted = false;
    render->BeginFrame();
    {
        KCPages pages;
        pages.LoadNode(doc.first_child(), &table);
        accepted = pages.ItemCount() > 0;
        Run(pages, input, clock);
    }
    {
        SkippingDelegate delegate;
        KCPages pages;
        pages.delegate = &delegate;
        pages.LoadNode(doc.document_element(), nullptr);
        Run(pages, input, clock);
    }
    render->EndFrame();
    SetClock(nullptr);
    return accepted;
}
