/*
 * Turns the pointer passes of the widget tree into hover, press and click states for a push
 * button, a check box and a sliding switch, and shows them with textured quads. The base class's
 * Dispatch calls the handlers; a pointer handler updates the widget and returns its own event, or
 * null when there is nothing to report. For the button and the check box the order matters: the
 * pointer must be found over them before a press counts, and a release needs that press.
 * LoadResources builds the quads once and later only puts textures back. The readers at the end
 * create widgets from XML, still without quads.
 */
#include "engine/gui/Buttons.h"

#include <tuple>

#include <pugixml.hpp>

#include "engine/core/Callback.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/gui/WidgetTextures.h"
#include "engine/platform/Input.h"
#include "engine/tasks/Bot.h"
#include "engine/core/Hooks.h"

namespace KEL {

namespace {

constexpr uint8_t kPressedThisFrame = 1;
constexpr uint8_t kReleasedThisFrame = 255;

// Without an input object this gives 0, which matches neither constant above, so the push button
// takes no press and no release.
uint8_t LeftButtonCounter() { return g_pInput ? g_pInput->Key(1) : 0; }

// A quad of the texture's size on the transform; without a texture (no
// renderer) it still gets vertices, so sizes and columns stay usable.
std::unique_ptr<KCQuad> MakeQuad(KCTexture* tex, KS_TRANSFORM3* xform) {
    auto quad = std::make_unique<KCQuad>();
    if (quad->SetTexture(tex, xform) < 0) {
        quad->CreateVertices();
        quad->SetTransform(xform);
    }
    return quad;
}

// One column wide, anchored at its centre.
void CutToColumn(KCQuad& quad, float textureWidth, float textureHeight, int columns) {
    // A 500 x 60 texture with 5 columns gives a 100 x 60 quad. The anchor is set after the size so
    // that it belongs to the single column and not to the whole texture.
    quad.SetQuadSize(textureWidth / static_cast<float>(columns), textureHeight);
    quad.SetHotSpot(0.0f, 0.0f, 4);
}

}  // namespace

// ---- push button -----------------------------------------------------------------

KC_GUI_BUTTON5::KC_GUI_BUTTON5(int id, const std::string& name) : KC_GUI_OBJECT(id), textureName(name) {
    kind = static_cast<int32_t>(KCGuiKind::Button5);
}

// The virtual call resolves to this class's own version here; the base destructor could no longer
// reach it.
KC_GUI_BUTTON5::~KC_GUI_BUTTON5() { ReleaseResources(); }

// WorldToLocal changes x and y in place, and the test then runs in the quad's own space against
// the size of one column, because CreateMesh has cut the quad. The edges do not count: on a 100 x
// 60 column, x = 0 and x = 100 both miss.
bool KC_GUI_BUTTON5::IsCursorInside() const {
    if (!mesh || !g_pPointer) return false;
    float x = static_cast<float>(g_pPointer->x);
    float y = static_cast<float>(g_pPointer->y);
    transform->WorldToLocal(x, y);
    return 0.0f < x && x < mesh->Width() && 0.0f < y && y < mesh->Height();
}

// The state number is used directly as the grid column, so a new state needs a matching column. No
// callback fires and no event is set here. Without a quad the value is only stored, and CreateMesh
// passes it in again.
void KC_GUI_BUTTON5::SetState(int value) {
    state = value;
    if (mesh) mesh->SetGridCell(kColumns, 1, state);
}

// Only Normal can become Hover, so a pressed button stays pressed while the pointer is inside, and
// a disabled one ignores the pointer altogether. Leaving while pressed drops the press: the state
// is Normal again and the later release gives no click. The callbacks run before the event type
// and hot are updated.
void KC_GUI_BUTTON5::UpdateHover() {
    const bool inside = IsCursorInside();
    if (inside) {
        if (state != Normal) return;
        SetState(Hover);
        Fire(onEnter);
        event.type = static_cast<int32_t>(KCGuiEventType::Enter);
        hot = true;
    } else if (state == Hover || state == Pressed) {
        SetState(Normal);
        Fire(onLeave);
        event.type = static_cast<int32_t>(KCGuiEventType::Leave);
        hot = false;
    }
}

// Adds up the frame steps and tests the pointer again once 0.1 seconds are reached. The remainder
// is dropped: with steps of 0.016 the test runs on the seventh frame, at 0.112, and counting
// restarts from 0. The enter and leave callbacks can still fire from here, although no event is
// returned.
KCGuiEvent* KC_GUI_BUTTON5::OnUpdate() {
    hoverTimer += g_EngineHooks.frameStep.load();
    if (hoverTimer >= 0.1f) {
        // Keeps the look right when the pointer stands still; reports nothing.
        UpdateHover();
        hoverTimer = 0.0f;
    }
    return nullptr;
}

// The type is cleared first because the event object is reused, and OnUpdate may have left an old
// enter or leave in it. A type other than 0 afterwards means that this very move changed the hover
// state.
KCGuiEvent* KC_GUI_BUTTON5::OnPointerMove() {
    if (!mesh) return nullptr;
    event.type = 0;
    UpdateHover();
    return event.type != 0 ? &event : nullptr;
}

// The position is not tested here. The press relies on the Hover state and the hot flag set by an
// earlier move or timed re-test, and hot may since have been cleared by a sibling's event in
// Dispatch.
KCGuiEvent* KC_GUI_BUTTON5::OnPointerDown() {
    if (!mesh) return nullptr;
    event.type = 0;
    if (!hot || state != Hover || LeftButtonCounter() != kPressedThisFrame) return nullptr;
    SetState(Pressed);
    Fire(onPress);
    event.type = static_cast<int32_t>(KCGuiEventType::Press);
    return &event;
}

// The click depends on the state still being Pressed. The pointer position only picks the look
// that follows: Hover when it is inside, Normal when it has left and no move or re-test has
// noticed yet.
KCGuiEvent* KC_GUI_BUTTON5::OnPointerUp() {
    if (!mesh) return nullptr;
    event.type = 0;
    if (!hot || state != Pressed || LeftButtonCounter() != kReleasedThisFrame) return nullptr;
    SetState(IsCursorInside() ? Hover : Normal);
    Fire(onClick);
    event.type = static_cast<int32_t>(KCGuiEventType::Click);
    return &event;
}

// The base stores the flag and passes it on to the children. Enabling always returns to Normal, so
// a hover or a press from before is forgotten.
void KC_GUI_BUTTON5::SetEnabled(bool value) {
    KC_GUI_OBJECT::SetEnabled(value);
    SetState(value ? Normal : Disabled);
}

void KC_GUI_BUTTON5::Draw() {
    if (mesh && visible) mesh->Draw();
}

void KC_GUI_BUTTON5::CreateMesh(KCTexture* tex) {
    if (mesh) return;
    mesh = MakeQuad(tex, transform);
    // The width and height are still those of the whole texture at this point. They are passed by
    // value, so resizing the quad inside the call does not disturb the division.
    CutToColumn(*mesh, mesh->Width(), mesh->Height(), kColumns);
    SetState(state);
}

// The first load builds the quad from the shown texture and then hands the reference over to it.
// CreateMesh must come before the move, since the reference is empty of use to this method
// afterwards.
void KC_GUI_BUTTON5::LoadResources() {
    if (mesh) {
        ReloadMeshTexture(mesh.get(), textureName);
    } else {
        KCTextureRef tex = TakeWidgetTexture(textureName);
        CreateMesh(ShownTexture(tex));
        KeepMeshTexture(mesh.get(), std::move(tex));
    }
    // An opacity set before the quad existed was only stored in alpha, so it is applied once the
    // quad is there.
    SetAlpha(alpha);
}

void KC_GUI_BUTTON5::ReleaseResources() { ReleaseMeshTexture(mesh.get()); }

void KC_GUI_BUTTON5::SetAlpha(float a) { SetMeshOpacity(mesh.get(), a); }

// ---- five-frame check box ----------------------------------------------------------

KC_GUI_CHECKBOX5::KC_GUI_CHECKBOX5(int id, const std::string& name)
    : KC_GUI_CHECKBOX_INTERFACE(id), textureName(name) {
    kind = static_cast<int32_t>(KCGuiKind::Checkbox5);
}

KC_GUI_CHECKBOX5::~KC_GUI_CHECKBOX5() { ReleaseResources(); }

// Uses the position that Dispatch stored during the last pointer move pass, not the live pointer.
// Before CreateMesh there is no hot spot and the answer is false.
bool KC_GUI_CHECKBOX5::Inside() const { return hotSpot && hotSpot->Contains(cursorX, cursorY); }

void KC_GUI_CHECKBOX5::ShowColumn(int column) {
    // Every pointer move shows the state's column; most moves change nothing.
    if (!mesh || column == m_column) return;
    // The column is remembered only when it was really written to a quad. A call without a quad
    // leaves m_column alone, so the first call after CreateMesh is not skipped.
    mesh->SetGridCell(kColumns, 1, column);
    m_column = column;
}

// An unchecked box changes its state to Hover and back, while a checked one must keep Checked and
// therefore notes the pointer in hoverOn. Leaving a checked box also cancels a press on it,
// without a leave callback or event. While the state is Pressed, moves change nothing.
KCGuiEvent* KC_GUI_CHECKBOX5::OnPointerMove() {
    event.type = 0;
    if (Inside()) {
        if (state == Checked) {
            // Reported at every move over a checked box.
            hoverOn = true;
            hot = true;
            Fire(onEnter);
            event.type = static_cast<int32_t>(KCGuiEventType::Enter);
        } else if (state == Unchecked) {
            state = Hover;
            Fire(onEnter);
            event.type = static_cast<int32_t>(KCGuiEventType::Enter);
            hot = true;
        }
    } else if (state == Checked) {
        hoverOn = false;
        pressed = false;
    } else if (state == Hover) {
        state = Unchecked;
        pressed = false;
        Fire(onLeave);
        event.type = static_cast<int32_t>(KCGuiEventType::Leave);
        hot = false;
    }
    // A press taken while unchecked survives leaving the box.
    ShowColumn(state);
    return event.type != 0 ? &event : nullptr;
}

// An unchecked box moves from Hover to Pressed. A checked box keeps its state, since IsChecked
// reads it, and records the press in the pressed flag alone.
KCGuiEvent* KC_GUI_CHECKBOX5::OnPointerDown() {
    event.type = 0;
    if (state == Hover && hot) {
        state = Pressed;
    } else if (!(state == Checked && hoverOn)) {
        return nullptr;
    }
    pressed = true;
    Fire(onPress);
    event.type = static_cast<int32_t>(KCGuiEventType::Press);
    return &event;
}

KCGuiEvent* KC_GUI_CHECKBOX5::OnPointerUp() {
    event.type = 0;
    // Any release completes a press: no button is tested.
    if (pressed) {
        if (state == Checked) {
            pressed = false;
            // Unchecking goes to Hover and not to Unchecked, because the pointer is still over the
            // box; IsChecked is false for both.
            state = Hover;
        } else if (state == Pressed) {
            pressed = false;
            state = Checked;
        }
        // The flag is still set when the state is neither Checked nor Pressed, for example after
        // SetChecked(false) during a press. Such a release reports nothing.
        if (!pressed) {
            ShowColumn(state);
            Fire(onClick);
            event.type = static_cast<int32_t>(KCGuiEventType::Click);
        }
    }
    return event.type != 0 ? &event : nullptr;
}

// The check mark has a column of its own, so a checked box takes two draws: the box look first,
// then the mark over it. With the pointer over it and no press, that is column 1 and then column
// 3. Column 3 is left showing, which matches the state.
void KC_GUI_CHECKBOX5::Draw() {
    if (!visible || !mesh) return;
    if (state == Checked) {
        ShowColumn(!hoverOn ? Unchecked : (pressed ? Pressed : Hover));
        mesh->Draw();
        ShowColumn(Checked);
    }
    mesh->Draw();
}

// The second argument is ignored, as nothing is animated here. No callback fires, and a hover look
// is dropped until the next pointer move.
void KC_GUI_CHECKBOX5::SetChecked(bool value, bool) {
    state = value ? Checked : Unchecked;
    ShowColumn(state);
}

// A size given before the quad exists is not kept; CreateMesh takes the size from the texture. The
// hot spot is made together with the quad, so it needs no test of its own, and it must follow the
// quad's size for hits to match the picture.
void KC_GUI_CHECKBOX5::SetSize(int width, int height) {
    if (!mesh) return;
    mesh->SetQuadSize(static_cast<float>(width), static_cast<float>(height));
    mesh->SetHotSpot(0.0f, 0.0f, 4);
    hotSpot->a = static_cast<float>(width);
    hotSpot->b = static_cast<float>(height);
}

void KC_GUI_CHECKBOX5::CreateMesh(KCTexture* tex) {
    if (meshMade) return;
    mesh = MakeQuad(tex, transform);
    // No state has the value -1, so the ShowColumn call below is certain to write the new quad's
    // column.
    m_column = -1;
    hotSpot = std::make_unique<KCHotSpot>();
    hotSpot->type = 2;
    // Read before CutToColumn, while the quad is as wide as the texture: 500 / 5 = 100. After the
    // cut the same division would give 20.
    hotSpot->a = mesh->Width() / static_cast<float>(kColumns);
    hotSpot->b = mesh->Height();
    hotSpot->transform = transform;
    CutToColumn(*mesh, mesh->Width(), mesh->Height(), kColumns);
    ShowColumn(state);
    meshMade = true;
}

void KC_GUI_CHECKBOX5::LoadResources() {
    if (meshMade) {
        ReloadMeshTexture(mesh.get(), textureName);
    } else {
        KCTextureRef tex = TakeWidgetTexture(textureName);
        CreateMesh(ShownTexture(tex));
        KeepMeshTexture(mesh.get(), std::move(tex));
    }
}

void KC_GUI_CHECKBOX5::ReleaseResources() { ReleaseMeshTexture(mesh.get()); }

void KC_GUI_CHECKBOX5::SetAlpha(float a) { SetMeshOpacity(mesh.get(), a); }

// ---- switch ------------------------------------------------------------------------

KC_GUI_CHECKBOX_IOS::KC_GUI_CHECKBOX_IOS(int id, const std::string& bodyTexture, const std::string& knobTexture)
    : KC_GUI_CHECKBOX_INTERFACE(id), bodyTextureName(bodyTexture), knobTextureName(knobTexture) {
    kind = static_cast<int32_t>(KCGuiKind::CheckboxIos);
}

KC_GUI_CHECKBOX_IOS::~KC_GUI_CHECKBOX_IOS() {
    // The move task points at the knob's transform.
    tasks.Clear();
    ReleaseResources();
}

void KC_GUI_CHECKBOX_IOS::CreateMeshes(KCTexture* bodyTex, KCTexture* knobTex) {
    if (meshesMade) return;
    body = MakeQuad(bodyTex, transform);
    knob = MakeQuad(knobTex, nullptr);
    // Makes the knob's position an offset from the widget, so moving the widget carries the knob
    // along and the move task only has to change that offset.
    knob->transform->parent = transform;
    const float bodyWidth = body->Width(), knobWidth = knob->Width();
    hotSpot = std::make_unique<KCHotSpot>();
    hotSpot->type = 2;
    hotSpot->a = bodyWidth;
    hotSpot->b = body->Height();
    hotSpot->transform = transform;
    // Both quads are centred, so these are distances between centres. A body 100 wide and a knob
    // 40 wide give +30 and -30, which puts the knob flush with one end or the other.
    offPosition = KS_VECTOR3{(bodyWidth - knobWidth) / 2.0f, 0.0f, 0.0f};
    onPosition = KS_VECTOR3{-(bodyWidth - knobWidth) / 2.0f, 0.0f, 0.0f};
    // A state set before the meshes existed is shown, not lost.
    knob->transform->position = checked ? onPosition : offPosition;
    body->SetHotSpot(0.0f, 0.0f, 4);
    knob->SetHotSpot(0.0f, 0.0f, 4);
    meshesMade = true;
}

// Called by the move task when it completes. Until then SetChecked refuses every change.
void KC_GUI_CHECKBOX_IOS::OnKnobStopped() { idle = true; }

// A call made while the knob moves is dropped, not queued, so callers should read IsChecked
// afterwards if the result matters. The instant form sets only x and y and leaves z as it is.
void KC_GUI_CHECKBOX_IOS::SetChecked(bool value, bool instant) {
    if (value == checked || !idle) return;
    checked = value;
    if (!knob) return;  // placed by CreateMeshes
    const KS_VECTOR3 target = checked ? onPosition : offPosition;
    if (instant) {
        idle = true;
        knob->transform->position.x = target.x;
        knob->transform->position.y = target.y;
        return;
    }
    idle = false;
    const KS_VECTOR3 from = knob->transform->position;
    auto* move = new KCBot_Move(knob->transform, from, target, kMoveTime, 0.0f);
    // Binds the task's completion to this object, so the task must not outlive the switch; the
    // destructor clears the list for that reason.
    std::tie(move->completionUser, move->completionFunction) =
        KCBindMember<KCBotFunction, &KC_GUI_CHECKBOX_IOS::OnKnobStopped>(this);
    tasks.Add(move);
}

// The knob advances only here. A disabled switch gets no update pass, so a move in progress waits,
// and idle stays false until the switch is enabled again.
KCGuiEvent* KC_GUI_CHECKBOX_IOS::OnUpdate() {
    tasks.Tick();
    return nullptr;
}

// The switch reacts to the press itself and tests the live pointer, so it needs no earlier move.
// The event is its only report, as no callback is fired.
KCGuiEvent* KC_GUI_CHECKBOX_IOS::OnPointerDown() {
    event.type = 0;
    if (!hotSpot || !g_pPointer) return nullptr;
    if (!hotSpot->Contains(static_cast<float>(g_pPointer->x), static_cast<float>(g_pPointer->y))) return nullptr;
    // Answered as a click even while the knob moves (the state then stays).
    SetChecked(!checked, false);
    event.type = static_cast<int32_t>(KCGuiEventType::Click);
    return &event;
}

void KC_GUI_CHECKBOX_IOS::Draw() {
    // The body goes first so that the knob lies on top of it.
    if (body) body->Draw();
    if (knob) knob->Draw();
}

void KC_GUI_CHECKBOX_IOS::LoadResources() {
    if (meshesMade) {
        ReloadMeshTexture(body.get(), bodyTextureName);
        ReloadMeshTexture(knob.get(), knobTextureName);
    } else {
        KCTextureRef bodyTex = TakeWidgetTexture(bodyTextureName), knobTex = TakeWidgetTexture(knobTextureName);
        CreateMeshes(ShownTexture(bodyTex), ShownTexture(knobTex));
        KeepMeshTexture(body.get(), std::move(bodyTex));
        KeepMeshTexture(knob.get(), std::move(knobTex));
    }
}

void KC_GUI_CHECKBOX_IOS::ReleaseResources() {
    ReleaseMeshTexture(body.get());
    ReleaseMeshTexture(knob.get());
}

void KC_GUI_CHECKBOX_IOS::SetAlpha(float a) {
    SetMeshOpacity(body.get(), a);
    SetMeshOpacity(knob.get(), a);
}

// ---- readers -------------------------------------------------------------------------

KC_GUI_OBJECT* ReadWidget_BUTTON5(const pugi::xml_node& node) {
    // Both attributes are required, and null is returned before anything is allocated.
    // KCGuiTree::Load hands its widgets to AddChild, which ignores null.
    pugi::xml_attribute id = node.attribute("ID"), texture = node.attribute("TEXTURE");
    if (!id || !texture) return nullptr;
    auto* button = new KC_GUI_BUTTON5(StringToInt(id.value()), texture.value());
    ApplyCommonWidgetXml(button, node);
    // A disabled button keeps its disabled look.
    if (pugi::xml_attribute enable = node.attribute("ENABLE"); enable && !IsTrueText(enable.value()))
        button->SetState(KC_GUI_BUTTON5::Disabled);
    return button;
}

KC_GUI_OBJECT* ReadWidget_CHECKBOX(const pugi::xml_node& node) {
    pugi::xml_attribute id = node.attribute("ID"), texture = node.attribute("TEXTURE");
    if (!id || !texture) return nullptr;
    auto* box = new KC_GUI_CHECKBOX5(StringToInt(id.value()), texture.value());
    ApplyCommonWidgetXml(box, node);
    return box;
}

KC_GUI_OBJECT* ReadWidget_CHECKBOX_IOS(const pugi::xml_node& node) {
    // TX_PANEL names the body's texture and TX_BTN the knob's; without either of them, or without
    // the ID, no switch is made.
    pugi::xml_attribute id = node.attribute("ID"), body = node.attribute("TX_PANEL"), knob = node.attribute("TX_BTN");
    if (!id || !body || !knob) return nullptr;
    auto* box = new KC_GUI_CHECKBOX_IOS(StringToInt(id.value()), body.value(), knob.value());
    ApplyCommonWidgetXml(box, node);
    return box;
}

}  // namespace KEL
