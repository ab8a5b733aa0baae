#pragma once
// Sliders. KC_GUI_SLIDER13 runs along any straight track between two points:
// a decrement button at the start, an increment button at the end, a
// draggable runner whose value snaps to steps, and a fill from the start to
// the runner, all drawn from one texture of thirteen cells. KC_GUI_SIMPLE_SLIDER
// is a horizontal runner over a track answering a fraction from 0 to 1.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/Mesh.h"
#include "engine/gui/GuiObject.h"

class KCCallback;

namespace KEL {

class KC_BASESLIDER : public KC_GUI_OBJECT {
public:
    enum Control { Decrement, Increment, Runner, kControls };

    float buttonDistancePx = 0.0f;  // button distance x cell width
    float minimum = 0.0f, maximum = 100.0f, step = 5.0f, value = 0.0f;
    // START and END as read (parent frame); the inner end points relative to
    // the widget once the 13-cell meshes are made.
    KS_VECTOR2 startPoint, endPoint;
    bool pointsRelative = false;
    float cellWidth = 0.0f;
    std::array<int32_t, kControls> states{};  // 0 idle, 1 pointer over it, 2 pressed
    bool dragActive = false;
    KS_VECTOR2 unitVector;  // runner travel per unit of value
    KS_VECTOR2 offset;      // direction x button distance in pixels
    KS_VECTOR2 direction;   // from the decrement end to the increment end
    std::array<KCHotSpot, kControls> hotSpots;
    std::array<KS_TRANSFORM3, kControls> transforms;
    std::unique_ptr<KCCallback> valueChanged;  // named by the XML; no function of its own
    float buttonDistance = 1.5f;  // in cells

    KC_BASESLIDER(int id, float buttonDistance, float minimum, float maximum, float step, float value, float startX,
                  float startY, float endX, float endY, float cellWidth, float hitRadius);
    ~KC_BASESLIDER() override;

    // Clamps to the range, places the runner and calls the value-changed script.
    virtual void SetValue(float v);
    void SetTrack(const KS_VECTOR2& a, const KS_VECTOR2& b);
    void SetRange(float minimum, float maximum);
    bool IsNearTrack() const;
    void DragRunner();

    KCGuiEvent* OnUpdate() override;
    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;

protected:
    // Places the widget between the inner points of the stored ends (cell
    // width c) and hangs the track on them.
    void PlaceTrack(float c);
    KS_VECTOR2 Position(Control c) const;
    bool CursorIn(Control c) const;
};

class KC_GUI_SLIDER13 : public KC_BASESLIDER {
public:
    enum Mesh { DecMesh, IncMesh, RunnerMesh, StartCap, EndCap, Track, Fill, kMeshes };

    std::string textureName;
    KCTexture* texture = nullptr;  // shown by every mesh; kept by m_held when real
    std::array<std::unique_ptr<KCQuad>, kMeshes> meshes;
    float cellHeight = 0.0f;
    float trackLength = 0.0f;
    float fillLength = 0.0f;
    bool meshesMade = false;

    KC_GUI_SLIDER13(int id, const std::string& textureName, float buttonDistance, float minimum, float maximum,
                    float step, float value, float startX, float startY, float endX, float endY, float hitRadius);
    ~KC_GUI_SLIDER13() override;

    void UpdateFill();
    // The z angle of the track's controls (see LoadResources).
    float Angle() const;

    void SetValue(float v) override;
    void Draw() override;
    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;

private:
    KCGuiEvent* Refresh(KCGuiEvent* answer);
    void ShowCells();

    KCTextureRef m_held;
};

class KC_GUI_SIMPLE_SLIDER : public KC_GUI_OBJECT {
public:
    std::string trackName, runnerName;
    float runnerWidth = 0.0f, runnerHeight = 0.0f;
    float halfTrack = 0.0f;  // f: half the track texture's width
    float trackHeight = 0.0f;
    std::unique_ptr<KCQuad> track;
    std::unique_ptr<KCQuad> runner;
    std::unique_ptr<KCHotSpot> hotSpot;
    float travel = 0.0f;  // f - runner width
    float value = 0.0f;   // 0..1
    bool dragging = false;

    KC_GUI_SIMPLE_SLIDER(int id, const std::string& trackName, const std::string& runnerName);
    ~KC_GUI_SIMPLE_SLIDER() override;

    void SetValue(float fraction);
    void SetRunnerX(int px);

    void Draw() override;
    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
};

}  // namespace KEL
