// Parses the bytes as an XML document and builds a widget tree from its root
// element, as a window does with its GUI element: every element name, broken
// attributes, huge numbers and missing textures must give widgets (or
// skipped elements), never a crash. The tree then loads, localises, runs the
// pointer passes over a few positions, draws through a renderer on the
// recording device and releases its resources twice. The input is accepted
// when the tree holds a widget.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <pugixml.hpp>

#include "engine/core/Globals.h"
#include "engine/gui/GuiObject.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/platform/Input.h"
#include "engine/platform/Render.h"
#include "tests/fuzz/RecordingRenderer.h"
#include "engine/resources/StringTable.h"
#include "tests/fuzz/FuzzTarget.h"

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    KCRender* render = fuzzsupport::RecordingRenderer();
    static KCInput input;
    pugi::xml_document doc;
    doc.load_buffer(data, size);  // a damaged document still hands over what was read
    KCStringTable table;

    KEL::KCGuiTree tree;
    tree.Load(doc.document_element());
    KEL::LocalizeWidgetTree(tree.root.get(), table);
    tree.LoadResources();
    tree.LoadResources();
    render->BeginFrame();
    const int points[][2] = {{0, 0}, {100, 100}, {512, 384}, {-5, 3000}};
    for (const auto& p : points) {
        input.AgeKeys();
        input.PointerMove(p[0], p[1]);
        tree.root->DispatchPointerMove();
        input.ButtonDown(1);
        tree.root->DispatchPointerDown();
        tree.root->DispatchUpdate();
        input.AgeKeys();
        input.ButtonUp(1);
        tree.root->DispatchPointerUp();
        tree.Draw();
    }
    tree.root->SetAlphaRecursive(0.5f);
    tree.root->SetEnabled(false);
    tree.root->DispatchPointerMove();
    tree.Draw();
    render->EndFrame();
    tree.ReleaseResources();
    tree.ReleaseResources();
    return !tree.root->children.empty();
}
