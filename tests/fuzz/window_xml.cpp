// Parses the bytes as a window file and runs the window's whole life through
// the window manager: creation by type (the engine's types from the creator
// map, any other type as a simple window), layout, opening in both modes,
// frames of the show, pointer moves, presses and releases over a few places
// (keys too, with typed text), a hide, an open while hiding, a close asked
// for while animating, drawing on the recording device, and destruction.
// Broken attributes, huge or absurd numbers, bots and sounds of every shape
// must give a working window or a skipped file, never a crash. The input is
// accepted when it makes a window.
#include <cstdint>
#include <memory>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/platform/Input.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "tests/fuzz/RecordingRenderer.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

void Frames(KCWindowManager& m, int n, float dt) {
    g_EngineHooks.frameStep.store(dt);
    for (int i = 0; i < n; ++i) {
        g_pInput->AgeKeys();
        m.Update();
    }
}

void Poke(KCWindowManager& m, KCInput& input) {
    const int points[][2] = {{512, 384}, {412, 384}, {0, 0}, {600, 430}, {-5, 3000}};
    for (const auto& p : points) {
        input.AgeKeys();
        input.PointerMove(p[0], p[1]);
        m.OnPointerMove();
        input.AgeKeys();
        input.PointerMove(p[0], p[1]);
        m.OnPointerMove();
        input.AgeKeys();
        input.ButtonDown(1);
        m.OnPointerDown(1);
        input.AgeKeys();
        input.ButtonUp(1);
        m.OnPointerUp(1);
    }
    input.AgeKeys();
    input.KeyDown(65, u"a");
    m.OnPointerDown(65);
    input.AgeKeys();
    input.KeyUp(65);
    m.OnPointerUp(65);
}

bool Validate(std::intptr_t, const std::u16string& text) { return text.size() < 3; }
void Answer(std::intptr_t, int32_t) {}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    KCRender* render = fuzzsupport::RecordingRenderer();
    static KCInput input;
    pugi::xml_document doc;
    doc.load_buffer(data, size);  // a damaged document still hands over what was read
    KCStringTable table;
    // Every type but the engine's is a simple window, so any document
    // reaches the window code.
    WindowCreatorMap types;
    const std::string type = doc.document_element().attribute("_type").value();
    if (!types.Has(type)) types.Register<KCWindow_Simple>(type);
    KCWindowManager manager(&table, &types);
    KCWindow* w = manager.CreateFromDocument(doc, "fuzz.xml");
    if (!w) return false;
    const std::string name = w->name;
    if (manager.OpenConfirm(name, 0, &Answer)) {
        static_cast<KCWindow_Confirm*>(w)->SetMessageValue(0, std::u16string(u"12"), 3);
    } else {
        manager.Open(name, KCShowMode::Immediate);
    }
    if (auto* edit = dynamic_cast<KCWindow_Editbox*>(w)) edit->validator.Set(0, &Validate);
    Frames(manager, 3, 0.25f);
    Poke(manager, input);
    render->BeginFrame();
    manager.Render();
    render->EndFrame();
    if (KCWindow* shown = manager.FindShown(name)) shown->Hide();
    Frames(manager, 1, 0.1f);
    manager.Open(name);  // while hiding: shows again
    manager.Close(name);
    Frames(manager, 4, 0.5f);
    Poke(manager, input);
    if (KCWindow* shown = manager.FindShown(name)) shown->Hide(KCShowMode::Immediate);
    Frames(manager, 4, 2.0f);
    manager.Close(name);
    g_EngineHooks.frameStep.store(0.0f);
    return true;
}
