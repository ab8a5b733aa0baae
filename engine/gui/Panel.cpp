/*
 * Implements two background widgets, one made of a single quad and one of nine pieces whose
 * corners keep their size while the sides and the middle stretch. Both hand their pointer passes
 * to a KCPanelDrag, which turns them into enter, leave, press, drag and click events. Its move
 * pass sets hover, and the press and release passes rely on that, so it has to run first. Meshes
 * are made on the first load and kept afterwards; releasing drops only their textures, and a later
 * load brings those back.
 */
#include "engine/gui/Panel.h"

#include <algorithm>

#include <pugixml.hpp>

#include "engine/core/Callback.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/gui/WidgetTextures.h"
#include "engine/platform/Input.h"

namespace KEL {

namespace {

// Without an input object this gives 0, which matches neither the press value 1 nor the release
// value 255.
uint8_t LeftButton() { return g_pInput ? g_pInput->Key(1) : 0; }

// The panel's callback records are called with the panel itself.
void FireOn(KC_GUI_OBJECT& w, const std::unique_ptr<KCCallback>& record) {
    if (record && record->HasFunction()) KCCallback::Invoke(record.get(), reinterpret_cast<std::intptr_t>(&w));
}

// Pieces repeat their texture along the sides they stretch.
constexpr uint32_t kPieceRepeat[KC_GUI_PANEL9::kPieces] = {
    0, kStateWrapU, 0, kStateWrapV, kStateWrapU | kStateWrapV, kStateWrapV, 0, kStateWrapU, 0};

}  // namespace

// ---- KCPanelDrag ----------------------------------------------------------------

KCGuiEvent* KCPanelDrag::PointerMove(KC_GUI_OBJECT& w, const KCHotSpot* spot, const KCCallback* grab) {
    w.event.type = 0;
    const bool inside = spot && spot->Contains(w.cursorX, w.cursorY);
    // The callbacks fire only when hover changes, not on each move inside the panel. A missing hit
    // area counts as outside.
    if (inside && !hover) {
        FireOn(w, w.onEnter);
        w.event.type = static_cast<int32_t>(KCGuiEventType::Enter);
        hover = true;
    } else if (!inside && hover) {
        FireOn(w, w.onLeave);
        w.event.type = static_cast<int32_t>(KCGuiEventType::Leave);
        hover = false;
    }
    // Tests dragging and not hover, so a fast cursor that has left the panel still pulls it along.
    // Drag replaces an Enter or Leave from the same pass, though their callbacks have already run.
    if (dragging && movable) {
        w.SetPosition(w.cursorX - static_cast<float>(offsetX), w.cursorY - static_cast<float>(offsetY), 0.0f);
        // Called after the move, so the callback sees the new position. A record may hold only a
        // name, as ReadWidget_PANEL leaves it, hence the HasFunction test.
        if (grab && grab->HasFunction()) KCCallback::Invoke(grab, reinterpret_cast<std::intptr_t>(&w));
        w.event.type = static_cast<int32_t>(KCGuiEventType::Drag);
    }
    return w.event.type != 0 ? &w.event : nullptr;
}

KCGuiEvent* KCPanelDrag::PointerDown(KC_GUI_OBJECT& w) {
    w.event.type = 0;
    if (LeftButton() != 1) return nullptr;
    if (hover) {
        dragging = true;
        w.hot = true;
        // Remembers where the panel was gripped, in whole units: a press at 130 on a panel at 100
        // stores 30, and a cursor at 150 then puts the panel at 120. Without it the panel would
        // jump to the cursor.
        offsetX = static_cast<int32_t>(w.cursorX - w.transform->position.x);
        offsetY = static_cast<int32_t>(w.cursorY - w.transform->position.y);
        FireOn(w, w.onPress);
        w.event.type = static_cast<int32_t>(KCGuiEventType::Press);
    } else {
        // A press elsewhere takes hot away, so a later release over this panel is no click.
        w.hot = false;
    }
    return w.event.type != 0 ? &w.event : nullptr;
}

KCGuiEvent* KCPanelDrag::PointerUp(KC_GUI_OBJECT& w) {
    w.event.type = 0;
    if (hover && w.hot && LeftButton() == 255) {
        dragging = false;
        FireOn(w, w.onClick);
        w.event.type = static_cast<int32_t>(KCGuiEventType::Click);
    }
    return w.event.type != 0 ? &w.event : nullptr;
}

// ---- KC_GUI_PANEL -----------------------------------------------------------------

KC_GUI_PANEL::KC_GUI_PANEL(int id, const std::string& name) : KC_GUI_OBJECT(id), textureName(name) {
    kind = static_cast<int32_t>(KCGuiKind::Panel);
}

KC_GUI_PANEL::~KC_GUI_PANEL() { ReleaseResources(); }

// The quad and the hit area use the widget's own transform, so moving the widget moves both. The
// size comes from the new quad and replaces one set before the load.
void KC_GUI_PANEL::CreateMesh(KCTexture* tex) {
    if (mesh) return;
    mesh = MakeWidgetQuad(tex, transform);
    mesh->SetHotSpot(0.0f, 0.0f, 4);
    width = mesh->Width();
    height = mesh->Height();
    hotSpot = std::make_unique<KCHotSpot>();
    hotSpot->type = 2;
    hotSpot->a = width;
    hotSpot->b = height;
    hotSpot->transform = transform;
}

KCGuiEvent* KC_GUI_PANEL::OnPointerMove() { return drag.PointerMove(*this, hotSpot.get(), grabScript.get()); }
KCGuiEvent* KC_GUI_PANEL::OnPointerDown() { return drag.PointerDown(*this); }
KCGuiEvent* KC_GUI_PANEL::OnPointerUp() { return drag.PointerUp(*this); }

void KC_GUI_PANEL::Draw() {
    if (mesh && visible) mesh->Draw();
}

void KC_GUI_PANEL::SetSize(int w, int h) {
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    if (mesh) {
        mesh->SetQuadSize(width, height);
        // The pivot is set again after the resize to keep the quad centred on the widget's
        // position.
        mesh->SetHotSpot(0.0f, 0.0f, 4);
    }
    if (hotSpot) {
        hotSpot->a = width;
        hotSpot->b = height;
    }
}

void KC_GUI_PANEL::LoadResources() {
    if (!mesh) {
        KCTextureRef tex = TakeWidgetTexture(textureName);
        CreateMesh(ShownTexture(tex));
        // The reference is held until the mesh exists and is then handed to it; CreateMesh itself
        // sees only the raw pointer.
        KeepMeshTexture(mesh.get(), std::move(tex));
    } else {
        ReloadMeshTexture(mesh.get(), textureName);
    }
    // Gives the widget's stored alpha to a quad that may have just been made.
    SetAlpha(alpha);
}

void KC_GUI_PANEL::ReleaseResources() { ReleaseMeshTexture(mesh.get()); }

void KC_GUI_PANEL::SetAlpha(float a) { SetMeshOpacity(mesh.get(), a); }

// ---- KC_GUI_PANEL9 ------------------------------------------------------------------

KC_GUI_PANEL9::KC_GUI_PANEL9(int id, const std::array<std::string, kPieces>& names)
    : KC_GUI_OBJECT(id), textureNames(names) {
    kind = static_cast<int32_t>(KCGuiKind::Panel9);
    drag.movable = false;
}

KC_GUI_PANEL9::~KC_GUI_PANEL9() { ReleaseResources(); }

// Does nothing once the pieces exist. The textures have to come in the same row by row order as
// kPieceRepeat, from top left to bottom right, or the wrong sides would repeat.
void KC_GUI_PANEL9::CreateMeshes(const std::array<KCTexture*, kPieces>& textures) {
    if (HasPieces()) return;
    for (int i = 0; i < kPieces; ++i) {
        auto q = MakeWidgetQuad(textures[static_cast<std::size_t>(i)], nullptr, transform);
        q->renderState |= kPieceRepeat[i];
        pieces[static_cast<std::size_t>(i)] = std::move(q);
    }
    minWidth = pieces[TL]->Width() + pieces[TR]->Width();
    // The corners bound the middle row; the edge pieces' own heights would
    // let the middle part go negative.
    minHeight = pieces[TL]->Height() + pieces[BL]->Height();
    // Zero means that no size was set yet, so the panel starts at its smallest; a size from an
    // earlier SetSize is kept.
    if (width == 0.0f) width = minWidth;
    if (height == 0.0f) height = minHeight;
    hotSpot = std::make_unique<KCHotSpot>();
    hotSpot->type = 2;
    hotSpot->a = width;
    hotSpot->b = height;
    hotSpot->transform = transform;
    Layout();
}

void KC_GUI_PANEL9::Layout() {
    if (!HasPieces()) return;
    // What the corners leave for the middle: a panel 100 by 60 with corners of 16 by 16 gives 68
    // by 28.
    const float mw = width - pieces[TL]->Width() - pieces[TR]->Width();
    const float mh = height - pieces[TL]->Height() - pieces[BL]->Height();
    // Tiling follows the resize because it has to fit the new size; the texture then repeats
    // instead of being stretched.
    auto resize = [](KCQuad& q, float w, float h) {
        q.SetQuadSize(w, h);
        q.TileTexel();
    };
    resize(*pieces[C], mw, mh);
    resize(*pieces[T], mw, pieces[T]->Height());
    resize(*pieces[B], mw, pieces[B]->Height());
    resize(*pieces[L], pieces[L]->Width(), mh);
    resize(*pieces[R], pieces[R]->Width(), mh);
    // Each piece's named point goes to the given point about the widget's
    // position: the pivot is that point plus minus the target.
    struct Anchor {
        Piece piece;
        // Names a point of the piece's quad, counted row by row: 0 is its top left corner, 4 its
        // centre and 8 its bottom right corner.
        int code;
        float x, y;
    };
    const Anchor anchors[kPieces] = {
        {C, 4, 0.0f, 0.0f},          {TL, 8, -mw / 2, -mh / 2}, {T, 7, 0.0f, -mh / 2},
        {TR, 6, mw / 2, -mh / 2},    {L, 5, -mw / 2, 0.0f},     {R, 3, mw / 2, 0.0f},
        {BL, 2, -mw / 2, mh / 2},    {B, 1, 0.0f, mh / 2},      {BR, 0, mw / 2, mh / 2},
    };
    // With the middle at 68 by 28, the top left piece puts its bottom right corner at (-34, -14).
    // Being 16 wide, it reaches out to -50, half of the full width of 100. The edges and the other
    // corners meet the middle in the same way, so no gaps open when the size changes.
    for (const Anchor& a : anchors) pieces[a.piece]->SetHotSpot(-a.x, -a.y, a.code);
}

KCGuiEvent* KC_GUI_PANEL9::OnPointerMove() { return drag.PointerMove(*this, hotSpot.get(), nullptr); }
KCGuiEvent* KC_GUI_PANEL9::OnPointerDown() { return drag.PointerDown(*this); }
KCGuiEvent* KC_GUI_PANEL9::OnPointerUp() { return drag.PointerUp(*this); }

void KC_GUI_PANEL9::Draw() {
    if (!HasPieces()) return;
    for (auto& p : pieces) p->Draw();
}

// Never goes below the corners: with two corners 16 wide, a width of 20 becomes 32 and the middle
// shrinks to 0 instead of turning negative.
void KC_GUI_PANEL9::SetSize(int w, int h) {
    width = std::max(minWidth, static_cast<float>(w));
    height = std::max(minHeight, static_cast<float>(h));
    Layout();
    if (hotSpot) {
        hotSpot->a = width;
        hotSpot->b = height;
    }
}

void KC_GUI_PANEL9::LoadResources() {
    if (!HasPieces()) {
        // Holds all nine references while CreateMeshes works with raw pointers; each is then moved
        // into its piece.
        std::array<KCTextureRef, kPieces> held;
        std::array<KCTexture*, kPieces> textures{};
        for (std::size_t i = 0; i < kPieces; ++i) {
            held[i] = TakeWidgetTexture(textureNames[i]);
            textures[i] = ShownTexture(held[i]);
        }
        CreateMeshes(textures);
        for (std::size_t i = 0; i < kPieces; ++i) KeepMeshTexture(pieces[i].get(), std::move(held[i]));
    } else {
        for (int i = 0; i < kPieces; ++i)
            ReloadMeshTexture(pieces[static_cast<std::size_t>(i)].get(), textureNames[static_cast<std::size_t>(i)]);
    }
    SetAlpha(alpha);
}

void KC_GUI_PANEL9::ReleaseResources() {
    for (auto& p : pieces) ReleaseMeshTexture(p.get());
}

void KC_GUI_PANEL9::SetAlpha(float a) {
    for (auto& p : pieces) SetMeshOpacity(p.get(), a);
}

// ---- readers --------------------------------------------------------------------------

KC_GUI_OBJECT* ReadWidget_PANEL(const pugi::xml_node& node) {
    const pugi::xml_attribute id = node.attribute("ID");
    const pugi::xml_attribute texture = node.attribute("TEXTURE");
    if (!id || !texture) return nullptr;
    auto* panel = new KC_GUI_PANEL(StringToInt(id.value()), texture.value());
    if (pugi::xml_attribute m = node.attribute("MOVABLE")) panel->drag.movable = IsTrueText(m.value());
    ApplyCommonWidgetXml(panel, node);
    for (pugi::xml_node script : node.child("SCRIPTS").children()) {
        const std::string name = script.text().as_string();
        // Only GRAB entries with a name count, and the last of several wins. Just the name is
        // stored here, not a function.
        if (std::string(script.attribute("EVENT").value()) != "GRAB" || name.empty()) continue;
        panel->grabScript = std::make_unique<KCCallback>();
        panel->grabScript->name = name;
    }
    return panel;
}

KC_GUI_OBJECT* ReadWidget_PANEL9(const pugi::xml_node& node) {
    const pugi::xml_attribute id = node.attribute("ID");
    if (!id) return nullptr;
    std::array<std::string, KC_GUI_PANEL9::kPieces> names;
    for (int i = 0; i < KC_GUI_PANEL9::kPieces; ++i) {
        // Turns the index into a row and a column counted from 1: 5 becomes TX_2_3, the right
        // edge. A missing attribute leaves that name empty.
        const std::string key = "TX_" + std::to_string(i / 3 + 1) + "_" + std::to_string(i % 3 + 1);
        names[static_cast<std::size_t>(i)] = node.attribute(key.c_str()).value();
    }
    auto* panel = new KC_GUI_PANEL9(StringToInt(id.value()), names);
    // Overrides the constructor, which makes nine-piece panels fixed unless the XML says
    // otherwise.
    if (pugi::xml_attribute m = node.attribute("MOVABLE")) panel->drag.movable = IsTrueText(m.value());
    ApplyCommonWidgetXml(panel, node);
    return panel;
}

}  // namespace KEL
