/*
 * Turns pointer movement along a track into a number, for a stepped slider at any angle and for a
 * plain horizontal one, and builds both from XML elements. In the stepped slider, placing the
 * track fixes its direction and pixels per unit; SetValue derives the runner's position from them,
 * while a drag goes the other way, from pointer to value. Input reaches it through the pointer
 * handlers or the polling OnUpdate, which share the same control states. Real texture sizes are
 * known from LoadResources on, so the final geometry is worked out there.
 */
#include "engine/gui/Slider.h"

#include <algorithm>
#include <cmath>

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

constexpr float kPi = 3.14159265358979323846f;

float Len(const KS_VECTOR2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
KS_VECTOR2 Add(const KS_VECTOR2& a, const KS_VECTOR2& b) { return {a.x + b.x, a.y + b.y}; }
KS_VECTOR2 Sub(const KS_VECTOR2& a, const KS_VECTOR2& b) { return {a.x - b.x, a.y - b.y}; }
KS_VECTOR2 Mul(const KS_VECTOR2& a, float k) { return {a.x * k, a.y * k}; }
// Zero for a zero (or non-finite) vector.
KS_VECTOR2 Unit(const KS_VECTOR2& v) {
    const float l = Len(v);
    return (l > 0.0f && std::isfinite(l)) ? Mul(v, 1.0f / l) : KS_VECTOR2();
}
KS_VECTOR2 Xy(const KS_VECTOR3& v) { return {v.x, v.y}; }
// Writes z as 0, so a depth held by the target is lost.
void SetXy(KS_VECTOR3& out, const KS_VECTOR2& v) { out = KS_VECTOR3(v.x, v.y, 0.0f); }

// Without an input object this gives 0, which the handlers take neither as pressed (1) nor as
// released (255).
uint8_t Key(int code) { return g_pInput ? g_pInput->Key(code) : 0; }

KS_VECTOR2 Pointer() {
    float x = 0.0f, y = 0.0f;
    GfxPointer(x, y);
    return {x, y};
}

}  // namespace

// ---- KC_BASESLIDER ------------------------------------------------------------------

KC_BASESLIDER::KC_BASESLIDER(int id, float distance, float minValue, float maxValue, float stepValue,
                             float initial, float startX, float startY, float endX, float endY, float cell,
                             float hitRadius)
    : KC_GUI_OBJECT(id),
      minimum(minValue),
      maximum(maxValue),
      step(stepValue),
      value(initial),
      startPoint(startX, startY),
      endPoint(endX, endY),
      buttonDistance(distance) {
    // The control transforms hang on the widget's transform, so control positions are offsets from
    // the slider. Hot spots point at these transforms and need no update when a control moves.
    for (int i = 0; i < kControls; ++i) {
        transforms[static_cast<std::size_t>(i)].parent = transform;
        KCHotSpot& spot = hotSpots[static_cast<std::size_t>(i)];
        spot.type = 1;
        spot.a = hitRadius;
        spot.transform = &transforms[static_cast<std::size_t>(i)];
    }
    // This reaches SetValue during construction, so the base version runs even for a derived
    // slider, and valueChanged is still empty, so no script is called.
    PlaceTrack(std::trunc(cell));
}

KC_BASESLIDER::~KC_BASESLIDER() = default;

// Moves both ends inwards by half a cell, puts the widget midway and passes the ends on relative
// to it. From (0,0) to (200,0) with c = 20 the inner ends are 10 and 190, the widget lies at 100
// and the buttons at -90 and 90. It reads the ends in the parent's frame, so it must run before
// LoadResources overwrites them with relative ones.
void KC_BASESLIDER::PlaceTrack(float c) {
    cellWidth = c;
    buttonDistancePx = buttonDistance * c;
    const KS_VECTOR2 d = Unit(Sub(endPoint, startPoint));
    const KS_VECTOR2 s = Add(startPoint, Mul(d, c / 2));
    const KS_VECTOR2 e = Sub(endPoint, Mul(d, c / 2));
    const KS_VECTOR2 mid = Mul(Add(s, e), 0.5f);
    SetPosition(mid.x, mid.y, 0.0f);
    SetTrack(Sub(s, mid), Sub(e, mid));
}

KS_VECTOR2 KC_BASESLIDER::Position(Control c) const { return Xy(transforms[c].position); }

bool KC_BASESLIDER::CursorIn(Control c) const { return hotSpots[c].Contains(cursorX, cursorY); }

// Two equal points give no direction, so the previous one is kept. The range is applied again
// because the pixels per unit depend on the distance between the ends.
void KC_BASESLIDER::SetTrack(const KS_VECTOR2& a, const KS_VECTOR2& b) {
    SetXy(transforms[Decrement].position, a);
    SetXy(transforms[Increment].position, b);
    if (a != b) direction = Unit(Sub(b, a));
    SetRange(minimum, maximum);
}

// The runner's travel leaves out the button distance at both ends: buttons 180 apart with 30 at
// either side leave 120 pixels, or 1.2 per unit for a range of 0 to 100. The final SetValue clamps
// the stored value to the new range and moves the runner.
void KC_BASESLIDER::SetRange(float minValue, float maxValue) {
    minimum = minValue;
    maximum = maxValue;
    const float span = std::fabs(maximum - minimum);
    const float travel = Len(Sub(Position(Increment), Position(Decrement))) - 2 * buttonDistancePx;
    // An empty range (or a non-finite one) gives no travel per unit.
    float unit = span > 0.0f ? travel / span : 0.0f;
    if (!std::isfinite(unit)) unit = 0.0f;
    offset = Mul(direction, buttonDistancePx);
    unitVector = Mul(direction, unit);
    SetValue(value);
}

// NaN is caught first because it would pass both comparisons. The lower limit is tested last, so
// minimum wins in an inverted range. A bound script is called even if the value did not change.
// With buttons at -90 and 90, an offset of 30 and 1.2 pixels per unit, value 50 puts the runner at
// -90 + 30 + 60 = 0.
void KC_BASESLIDER::SetValue(float v) {
    if (std::isnan(v)) v = minimum;
    value = v;
    if (value > maximum) value = maximum;
    if (value < minimum) value = minimum;
    SetXy(transforms[Runner].position,
          Add(Add(Position(Decrement), offset), Mul(unitVector, value - minimum)));
    if (valueChanged && valueChanged->HasFunction()) KCCallback::Invoke(valueChanged.get());
}

// The band is an ellipse with the track's ends as foci: the detour over the pointer may be at most
// 5% longer than the track. For a 200 pixel track that allows about 32 pixels sideways at the
// middle but just 5 beyond either end.
bool KC_BASESLIDER::IsNearTrack() const {
    KS_VECTOR2 p1 = startPoint, p2 = endPoint;
    // Relative points are placed by the widget's world position; points as
    // read are in the parent's frame.
    KS_VECTOR2 origin;
    if (pointsRelative)
        origin = Xy(transform->World().position);
    else if (transform->parent)
        origin = Xy(transform->parent->World().position);
    p1 = Add(p1, origin);
    p2 = Add(p2, origin);
    const KS_VECTOR2 c = Pointer();
    const float l = Len(Sub(p2, p1));
    return Len(Sub(c, p1)) + Len(Sub(c, p2)) - l <= 0.05f * l;
}

// Works out the value from the pointer and writes it without SetValue, so the script stays silent
// during the drag. The runner follows the pointer smoothly while the value moves in steps; the
// SetValue on release brings the two together.
void KC_BASESLIDER::DragRunner() {
    event.type = static_cast<int32_t>(KCGuiEventType::ValueChanged);
    const KS_VECTOR2 dec = Position(Decrement);
    const KS_VECTOR2 v = Sub(Position(Increment), dec);
    const KS_VECTOR2 w = Sub(KS_VECTOR2(cursorX, cursorY), Xy(transforms[Decrement].World().position));
    const float lv = Len(v), lw = Len(w);
    // Projects the pointer onto the track, giving its distance from the decrement button in
    // pixels. The zero test avoids dividing by a zero track length.
    float u = (lv * lw == 0.0f) ? lw : (v.x * w.x + v.y * w.y) / lv;
    if (u < 0.0f) u = 0.0f;
    const KS_VECTOR2 runner = Add(dec, Mul(direction, u));
    SetXy(transforms[Runner].position, runner);
    const float perUnit = Len(unitVector);
    // Inverse of the placement in SetValue, rounded down. With an offset of 30 and 1.2 pixels per
    // unit, a runner 93 pixels from the button gives 63 / 1.2 = 52.5, so 52, which a step of 5
    // then lowers to 50.
    float next = perUnit > 0.0f ? std::floor((Len(Sub(runner, dec)) - buttonDistancePx) / perUnit + minimum) : minimum;
    if (!std::isfinite(next)) next = minimum;
    // Snapping takes the remainder by the whole step; a step below 1 has
    // none, so such a slider does not snap.
    const float whole = std::trunc(step);
    if (whole >= 1.0f) next -= std::fmod(std::trunc(next), whole);
    value = next;
    // Less than one step from an end, value and runner are pinned to that end. This also stops a
    // pointer beyond the increment button, as the projection has no upper limit of its own.
    if (value > maximum - step) {
        value = maximum;
        SetXy(transforms[Runner].position, Sub(Position(Increment), offset));
    }
    if (value < minimum + step) {
        value = minimum;
        SetXy(transforms[Runner].position, Add(dec, offset));
    }
}

// Reports at most one change per call: the loop stops at the first control entered or left, and
// the runner is dragged only if there was none. Pressed controls are not tested for leaving, so a
// drag goes on when the pointer slips off the runner but stays near the track.
KCGuiEvent* KC_BASESLIDER::OnPointerMove() {
    event.type = 0;
    hot = IsNearTrack();
    if (hot) {
        for (int i = 0; i < kControls && event.type == 0; ++i) {
            const Control c = static_cast<Control>(i);
            const bool in = CursorIn(c);
            if (states[c] == 0 && in) {
                event.type = static_cast<int32_t>(KCGuiEventType::Enter);
                states[c] = 1;
            } else if (states[c] == 1 && !in) {
                event.type = static_cast<int32_t>(KCGuiEventType::Leave);
                states[c] = 0;
                dragActive = false;
            }
        }
        if (event.type == 0 && states[Runner] == 2 && dragActive) DragRunner();
    } else if (states[Runner] == 2) {
        // Leaving the band around the track ends the drag. SetValue keeps the last dragged value,
        // aligns the runner with it and calls the script.
        dragActive = false;
        states[Runner] = 1;
        SetValue(value);
        event.type = static_cast<int32_t>(KCGuiEventType::ValueChanged);
    }
    return event.type != 0 ? &event : nullptr;
}

// Depends on an earlier OnPointerMove for the hot flag and the hovered state. The first hovered
// control in enum order becomes the pressed one; the press is reported even if none was hovered.
KCGuiEvent* KC_BASESLIDER::OnPointerDown() {
    event.type = 0;
    if (hot && Key(1) == 1) {
        for (int32_t& s : states)
            if (s == 1) {
                s = 2;
                break;
            }
        event.type = static_cast<int32_t>(KCGuiEventType::Press);
        dragActive = true;
    }
    return event.type != 0 ? &event : nullptr;
}

// Acts on the control that was pressed, wherever the pointer is now. Buttons change the value by
// one step, with SetValue clamping at the ends; the runner settles on its snapped value.
KCGuiEvent* KC_BASESLIDER::OnPointerUp() {
    event.type = 0;
    if (Key(1) != 255) return nullptr;
    const int32_t changed = static_cast<int32_t>(KCGuiEventType::ValueChanged);
    if (states[Decrement] == 2) {
        SetValue(value - step);
        event.type = changed, dragActive = false, states[Decrement] = 1;
    } else if (states[Increment] == 2) {
        SetValue(value + step);
        event.type = changed, dragActive = false, states[Increment] = 1;
    } else if (states[Runner] == 2) {
        dragActive = false;
        SetValue(value);
        event.type = changed, states[Runner] = 1;
    }
    return event.type != 0 ? &event : nullptr;
}

// Polling counterpart of the three pointer handlers. A held button answers with the event at type
// 0, so a non-null result alone does not mean that something happened.
KCGuiEvent* KC_BASESLIDER::OnUpdate() {
    if (!IsNearTrack()) return nullptr;
    event.type = 0;
    const bool pressed = Key(1) == 1;
    const bool released = Key(1) == 255;
    // A button: answers at once (true) from a press on, through its release.
    auto button = [&](Control c, float delta, bool mayHover) {
        // Runs idle, hovered, pressed and back to hovered. The step is applied on release and only
        // with the pointer still over the button, so moving off before letting go cancels it.
        const bool in = CursorIn(c);
        int32_t& s = states[c];
        if (s == 0) {
            if (in && mayHover) event.type = static_cast<int32_t>(KCGuiEventType::Enter), s = 1;
        } else if (s == 1) {
            if (!in) {
                event.type = static_cast<int32_t>(KCGuiEventType::Leave), s = 0, dragActive = false;
            } else if (pressed) {
                event.type = static_cast<int32_t>(KCGuiEventType::Press), s = 2, dragActive = true;
                return true;
            }
        } else if (s == 2) {
            if (!released) {
                event.type = 0;
                return true;
            }
            if (in) {
                SetValue(value + delta);
                event.type = static_cast<int32_t>(KCGuiEventType::ValueChanged);
            } else {
                event.type = 0;
            }
            dragActive = false, s = 1;
            return true;
        }
        return false;
    };
    // A button can take the hover only while the controls tested after it are idle, so a dragged
    // runner passing over it does not light it up.
    if (button(Decrement, -step, states[Increment] == 0 && states[Runner] == 0)) return &event;
    if (button(Increment, step, states[Runner] == 0)) return &event;
    int32_t& s = states[Runner];
    const bool in = CursorIn(Runner);
    if (s == 0) {
        if (in) event.type = static_cast<int32_t>(KCGuiEventType::Enter), s = 1;
    } else if (s == 1) {
        if (!in) {
            event.type = static_cast<int32_t>(KCGuiEventType::Leave), s = 0, dragActive = false;
        } else if (pressed) {
            event.type = static_cast<int32_t>(KCGuiEventType::Press), s = 2, dragActive = true;
            return &event;
        }
    } else if (s == 2) {
        // The drag step comes before the release test, so the pointer's last position still
        // counts.
        if (dragActive) DragRunner();
        if (!released) return &event;
        dragActive = false, s = 1;
        SetValue(value);
        event.type = static_cast<int32_t>(KCGuiEventType::ValueChanged);
        return &event;
    }
    return event.type != 0 ? &event : nullptr;
}

// ---- KC_GUI_SLIDER13 ----------------------------------------------------------------

KC_GUI_SLIDER13::KC_GUI_SLIDER13(int id, const std::string& name, float distance, float minValue, float maxValue,
                                 float stepValue, float initial, float startX, float startY, float endX, float endY,
                                 float hitRadius)
    : KC_BASESLIDER(id, distance, minValue, maxValue, stepValue, initial, startX, startY, endX, endY,
                    std::trunc(static_cast<float>(GfxTextureWidth(GfxDefaultTexture())) / 13.0f), hitRadius),
      textureName(name) {
    // The base was given a cell width taken from the default texture, since the slider's own is
    // not loaded yet. That placement is provisional; LoadResources repeats it.
    kind = static_cast<int32_t>(KCGuiKind::Slider13);
}

KC_GUI_SLIDER13::~KC_GUI_SLIDER13() { ReleaseResources(); }

// acos covers half a turn, so the sign of the y difference picks the half. Direction (0,1) gives
// pi/2, (0,-1) gives 3pi/2 and (-1,0) gives pi; (1,0) falls in the second branch and gives 2pi,
// the same as no rotation.
float KC_GUI_SLIDER13::Angle() const {
    // acos of a rounded unit vector may see 1.0000001: keep it in range.
    const float dx = std::fmax(-1.0f, std::fmin(1.0f, direction.x));
    if (Position(Increment).y > Position(Decrement).y) return std::acos(dx);
    return std::acos(-dx) + kPi;
}

// Three cells per control, chosen by its state: 0 to 2 decrement, 3 to 5 increment, 6 to 8 runner.
// A pressed runner (2) shows cell 8.
void KC_GUI_SLIDER13::ShowCells() {
    if (!meshesMade) return;
    meshes[DecMesh]->SetGridCell(13, 1, states[Decrement]);
    meshes[IncMesh]->SetGridCell(13, 1, states[Increment] + 3);
    meshes[RunnerMesh]->SetGridCell(13, 1, states[Runner] + 6);
}

// The fill starts where the runner stands at the minimum, so its length is 0 there. At 1.2 pixels
// per unit a value 50 above the minimum gives 60 pixels.
void KC_GUI_SLIDER13::UpdateFill() {
    if (!meshesMade) return;
    KCQuad& fill = *meshes[Fill];
    const KS_VECTOR2 f0 = Add(Position(Decrement), Mul(direction, cellWidth * buttonDistance));
    fillLength = Len(Sub(Position(Runner), f0));
    fill.SetQuadSize(cellWidth, fillLength);
    fill.SetHotSpot(0.0f, 0.0f, 1);
    fill.SetQuadTexels(fill.u0, fill.v0, fill.u1, fill.v1);
    fill.TileTexel();
    // Moves the coordinates on to cell 12. Being an addition, it relies on the calls above setting
    // them afresh, or the shift would add up with each update.
    for (int i = 0; i < 4; ++i) fill.vertices[i].u += 12.0f / 13.0f;
    SetXy(fill.transform->position, f0);
}

// The fill length is read from the runner's position, so the base has to place the runner first.
void KC_GUI_SLIDER13::SetValue(float v) {
    KC_BASESLIDER::SetValue(v);
    UpdateFill();
}

// The base handler has already run when its answer arrives here, so event.type tells whether
// anything changed. The fill needs this update because DragRunner moves the runner without calling
// SetValue.
KCGuiEvent* KC_GUI_SLIDER13::Refresh(KCGuiEvent* answer) {
    if (event.type != 0) {
        UpdateFill();
        ShowCells();
    }
    return answer;
}

KCGuiEvent* KC_GUI_SLIDER13::OnPointerUp() { return Refresh(KC_BASESLIDER::OnPointerUp()); }
KCGuiEvent* KC_GUI_SLIDER13::OnPointerDown() { return Refresh(KC_BASESLIDER::OnPointerDown()); }
KCGuiEvent* KC_GUI_SLIDER13::OnPointerMove() { return Refresh(KC_BASESLIDER::OnPointerMove()); }

void KC_GUI_SLIDER13::Draw() {
    if (!meshesMade) return;
    // Back to front: the fill covers the track, and the runner comes last, over everything else.
    for (Mesh m : {StartCap, EndCap, Track, Fill, DecMesh, IncMesh, RunnerMesh}) meshes[m]->Draw();
}

void KC_GUI_SLIDER13::LoadResources() {
    // Later loads keep the meshes and their geometry and fetch the texture again only if the
    // default one is showing, as it is after ReleaseResources.
    if (meshesMade) {
        if (IsDefaultTexture(texture)) {
            m_held = TakeWidgetTexture(textureName);
            texture = ShownTexture(m_held);
            for (auto& q : meshes) q->SetTexture(texture);
        }
        SetAlpha(alpha);
        return;
    }
    m_held = TakeWidgetTexture(textureName);
    texture = ShownTexture(m_held);
    const float cw = std::trunc(static_cast<float>(GfxTextureWidth(texture)) / 13.0f);
    cellHeight = static_cast<float>(GfxTextureHeight(texture));
    // The ends are placed again with the real cell width; from now on the
    // stored points are the inner ends relative to the widget.
    PlaceTrack(cw);
    startPoint = Position(Decrement);
    endPoint = Position(Increment);
    pointsRelative = true;
    // Must come after PlaceTrack, whose SetValue reaches UpdateFill while the meshes are still
    // null and relies on this flag to return early. It must come before ShowCells and UpdateFill
    // below, which would otherwise do nothing.
    meshesMade = true;
    // The three controls sit on the slider's own transforms, the rest on
    // transforms of their own hung on the widget's.
    for (int i = 0; i < kMeshes; ++i)
        meshes[static_cast<std::size_t>(i)] =
            MakeWidgetQuad(texture, i < kControls ? &transforms[static_cast<std::size_t>(i)] : nullptr, transform);
    meshes[Track]->renderState |= kStateWrapU | kStateWrapV;
    meshes[Fill]->renderState |= kStateWrapU | kStateWrapV;
    const KS_VECTOR2 s = startPoint, e = endPoint;
    // The straight piece lies between the two button distances: 180 - 2 * 1.5 * 20 = 120 pixels. A
    // track too short for that gets length 0.
    trackLength = std::fmax(0.0f, Len(Sub(e, s)) - 2 * buttonDistance * cw);
    for (Mesh m : {DecMesh, IncMesh, RunnerMesh, StartCap, EndCap}) {
        meshes[m]->SetQuadSize(cw, cellHeight);
        meshes[m]->SetHotSpot(0.0f, 0.0f, 4);
    }
    KCQuad& track = *meshes[Track];
    track.SetQuadSize(cw, trackLength);
    track.SetHotSpot(0.0f, 0.0f, 4);
    track.TileTexel();
    for (int i = 0; i < 4; ++i) track.vertices[i].u += 10.0f / 13.0f;
    ShowCells();
    meshes[StartCap]->SetGridCell(13, 1, 9);
    meshes[EndCap]->SetGridCell(13, 1, 11);
    // Puts the caps between button and track piece. With 20 pixel cells and a distance of 1.5, the
    // cap's centre is 20 pixels from the button at -90, so it covers -80 to -60, and the track
    // piece begins at -60.
    SetXy(meshes[StartCap]->transform->position, Add(s, Mul(direction, cw * (buttonDistance - 0.5f))));
    SetXy(meshes[EndCap]->transform->position, Sub(e, Mul(direction, cw * (buttonDistance - 0.5f))));
    SetXy(track.transform->position, Mul(Add(s, e), 0.5f));
    // Track and fill have their length in the quad's height, not its width, hence the quarter turn
    // less than the controls and caps.
    const float theta = Angle();
    for (auto& t : transforms) t.rotation.z = theta;
    meshes[StartCap]->transform->rotation.z = theta;
    meshes[EndCap]->transform->rotation.z = theta;
    track.transform->rotation.z = theta - kPi / 2;
    meshes[Fill]->transform->rotation.z = theta - kPi / 2;
    UpdateFill();
    SetAlpha(alpha);
}

// Keeps the meshes but switches them to the default texture, so none still shows the one given up.
// LoadResources recognises this state and takes the texture again.
void KC_GUI_SLIDER13::ReleaseResources() {
    if (!meshesMade) return;
    m_held.Reset();
    texture = GfxDefaultTexture();
    for (auto& q : meshes) q->SetTexture(texture);
}

void KC_GUI_SLIDER13::SetAlpha(float a) {
    for (auto& q : meshes) SetMeshOpacity(q.get(), a);
}

// ---- KC_GUI_SIMPLE_SLIDER --------------------------------------------------------

KC_GUI_SIMPLE_SLIDER::KC_GUI_SIMPLE_SLIDER(int id, const std::string& trackTexture, const std::string& runnerTexture)
    : KC_GUI_OBJECT(id), trackName(trackTexture), runnerName(runnerTexture) {
    kind = static_cast<int32_t>(KCGuiKind::Object);
}

KC_GUI_SIMPLE_SLIDER::~KC_GUI_SIMPLE_SLIDER() { ReleaseResources(); }

// Takes the world x of the runner's centre. With a travel of 180 and the track at 300, left is
// 210; px 255 gives 45 / 180 = 0.25 and a position of -45 relative to the track. The value is
// clamped as well because truncating left can land just below it.
void KC_GUI_SIMPLE_SLIDER::SetRunnerX(int px) {
    if (!track || !runner) return;
    const float left = track->transform->World().position.x - travel / 2;
    float x = static_cast<float>(px);
    if (x < left) x = std::trunc(left);
    if (x > left + travel) x = std::trunc(left + travel);
    // A runner as wide as its track has no travel: it stays at the start.
    value = travel > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, (x - left) / travel)) : 0.0f;
    runner->transform->position = KS_VECTOR3(value * travel - travel / 2, 0.0f, 0.0f);
}

// Before loading, the fraction is just stored and LoadResources applies it. Afterwards it passes
// through a whole pixel, so the stored value can differ slightly: with a travel of 180 and left at
// 210, 0.333 becomes pixel 269 and then 59 / 180, about 0.328.
void KC_GUI_SIMPLE_SLIDER::SetValue(float fraction) {
    value = std::isnan(fraction) ? 0.0f : fraction;
    if (track)
        SetRunnerX(static_cast<int>(track->transform->World().position.x - travel / 2 + travel * value));
}

// The hot spot belongs to the runner, so a press elsewhere on the track starts nothing.
KCGuiEvent* KC_GUI_SIMPLE_SLIDER::OnPointerDown() {
    event.type = 0;
    if (hotSpot && hotSpot->Contains(cursorX, cursorY)) {
        dragging = true;
        event.type = static_cast<int32_t>(KCGuiEventType::Press);
    }
    return event.type != 0 ? &event : nullptr;
}

// While dragging, the runner's centre goes straight to the pointer's x. The pointer's height plays
// no part, and the drag lasts until OnPointerUp.
KCGuiEvent* KC_GUI_SIMPLE_SLIDER::OnPointerMove() {
    event.type = 0;
    if (dragging) {
        SetRunnerX(static_cast<int>(cursorX));
        event.type = static_cast<int32_t>(KCGuiEventType::Drag);
    }
    return event.type != 0 ? &event : nullptr;
}

KCGuiEvent* KC_GUI_SIMPLE_SLIDER::OnPointerUp() {
    event.type = 0;
    if (dragging) {
        dragging = false;
        event.type = static_cast<int32_t>(KCGuiEventType::Click);
    }
    return event.type != 0 ? &event : nullptr;
}

void KC_GUI_SIMPLE_SLIDER::Draw() {
    if (!track || !runner) return;
    const float f = halfTrack;
    const float trackX = track->transform->World().position.x;
    // The share of the track left of the runner's centre, which is not the same as value. With f =
    // 200, travel 180 and value 0.25 the centre is at -45, so t = 55 / 200 = 0.275.
    const float t = f > 0.0f ? (runner->transform->World().position.x - (trackX - f / 2)) / f : 0.0f;
    const float mid = (track->u0 + track->u1) / 2;
    const float half = (track->u1 - track->u0) / 2;
    // The empty track over the whole width, then the filled part from the
    // left edge to the runner.
    track->SetQuadTexels(track->u0, track->v0, mid, track->v1);
    track->SetQuadSize(f, trackHeight);
    track->SetHotSpot(0.0f, 0.0f, 4);
    track->Draw();
    const float filled = std::fmax(0.0f, std::fmin(1.0f, t));
    track->SetQuadTexels(mid, track->v0, mid + filled * half, track->v1);
    // Size and texels shrink by the same factor, so the filled half is cut off at the runner
    // instead of being squeezed.
    track->SetQuadSize(f * filled, trackHeight);
    track->Draw();
    // One quad serves both parts, so it is put back to the empty half at full width after drawing.
    track->SetQuadTexels(track->u0, track->v0, mid, track->v1);
    track->SetQuadSize(f, trackHeight);
    runner->Draw();
}

void KC_GUI_SIMPLE_SLIDER::LoadResources() {
    if (track && runner && hotSpot) {
        ReloadMeshTexture(track.get(), trackName);
        ReloadMeshTexture(runner.get(), runnerName);
        SetAlpha(alpha);
        return;
    }
    ReleaseResources();
    KCTextureRef trackTex = TakeWidgetTexture(trackName);
    KCTextureRef runnerTex = TakeWidgetTexture(runnerName);
    track = MakeWidgetQuad(ShownTexture(trackTex), nullptr, transform);
    KeepMeshTexture(track.get(), std::move(trackTex));
    // Has to be read before the resize below, while the quad still has the width of the whole
    // texture with its two halves.
    halfTrack = track->Width() / 2;
    trackHeight = track->Height();
    track->SetQuadSize(halfTrack, trackHeight);
    track->SetHotSpot(0.0f, 0.0f, 4);
    // Hung on the track's transform, so the runner's position is an offset from the track's
    // centre, as SetRunnerX writes it.
    runner = MakeWidgetQuad(ShownTexture(runnerTex), nullptr, track->transform);
    KeepMeshTexture(runner.get(), std::move(runnerTex));
    runner->SetHotSpot(0.0f, 0.0f, 4);
    runnerWidth = runner->Width();
    runnerHeight = runner->Height();
    travel = halfTrack - runnerWidth;
    hotSpot = std::make_unique<KCHotSpot>();
    hotSpot->type = 2;
    hotSpot->a = runnerWidth;
    hotSpot->b = runnerHeight;
    hotSpot->transform = runner->transform;
    // Needs travel and both quads in place; it positions the runner for a value set before
    // loading.
    SetValue(value);
    SetAlpha(alpha);
}

void KC_GUI_SIMPLE_SLIDER::ReleaseResources() {
    ReleaseMeshTexture(track.get());
    ReleaseMeshTexture(runner.get());
}

void KC_GUI_SIMPLE_SLIDER::SetAlpha(float a) {
    SetMeshOpacity(track.get(), a);
    SetMeshOpacity(runner.get(), a);
}

// ---- readers ----------------------------------------------------------------------------

KC_GUI_OBJECT* ReadWidget_SLIDER13(const pugi::xml_node& node) {
    // A missing required attribute ends the reading before anything is allocated.
    for (const char* name : {"ID", "TEXTURE", "START", "END"})
        if (!node.attribute(name)) return nullptr;
    KS_VECTOR2 start, end;
    start.Parse(node.attribute("START").value());
    end.Parse(node.attribute("END").value());
    // The fallback stands in for an absent attribute only; one that is present goes through
    // StringToFloat whatever its text.
    auto number = [&](const char* name, float fallback) {
        pugi::xml_attribute a = node.attribute(name);
        return a ? StringToFloat(a.value()) : fallback;
    };
    auto* slider = new KC_GUI_SLIDER13(StringToInt(node.attribute("ID").value()), node.attribute("TEXTURE").value(),
                                       number("BTN_DISTANCE", 1.5f), number("MIN", 0.0f), number("MAX", 100.0f),
                                       number("STEP", 5.0f), number("VALUE", 0.0f), start.x, start.y, end.x, end.y,
                                       number("RADIUS", 20.0f));
    ApplyCommonWidgetXml(slider, node);
    // Stores just the script's name; SetValue makes no call until the callback has a function. If
    // several entries name VALUE_CHANGED, the last one replaces the others.
    for (pugi::xml_node script : node.child("SCRIPTS").children()) {
        if (std::string(script.attribute("EVENT").value()) != "VALUE_CHANGED") continue;
        slider->valueChanged = std::make_unique<KCCallback>();
        slider->valueChanged->name = script.text().as_string();
    }
    return slider;
}

KC_GUI_OBJECT* ReadWidget_SIMPLESLIDER(const pugi::xml_node& node) {
    // Both textures and the ID are required; the starting value is not read here and stays at the
    // member's default of 0.
    for (const char* name : {"PROGRESS", "RUNNER", "ID"})
        if (!node.attribute(name)) return nullptr;
    auto* slider = new KC_GUI_SIMPLE_SLIDER(StringToInt(node.attribute("ID").value()),
                                            node.attribute("PROGRESS").value(), node.attribute("RUNNER").value());
    ApplyCommonWidgetXml(slider, node);
    return slider;
}

}  // namespace KEL
