#pragma once
// The clickable widgets: KC_GUI_BUTTON5, a push button drawn from a texture
// of five equal columns (normal, hover, pressed, -, disabled);
// KC_GUI_CHECKBOX5, a check box from the same kind of texture (unchecked,
// hover, pressed, check mark, -); and KC_GUI_CHECKBOX_IOS, a switch whose
// knob slides across a body. Screens read and set both check boxes through
// KC_GUI_CHECKBOX_INTERFACE.
//
// State setters may run before the meshes exist (windows set options while
// loading): the state is kept and shown once the meshes are made.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/Mesh.h"
#include "engine/gui/GuiObject.h"
#include "engine/tasks/Task.h"

class KCTexture;

namespace KEL {

class KC_GUI_BUTTON5 : public KC_GUI_OBJECT {
public:
    static constexpr int kColumns = 5;
    enum State : int32_t { Normal = 0, Hover = 1, Pressed = 2, Disabled = 4 };

    int32_t state = Normal;  // also the column shown
    std::unique_ptr<KCQuad> mesh;  // null until the first LoadResources
    std::string textureName;
    float hoverTimer = 0.0f;  // seconds since the last hover re-test

    KC_GUI_BUTTON5(int id, const std::string& textureName);
    ~KC_GUI_BUTTON5() override;

    void ResetState() { SetState(Normal); }
    // Enter / leave from the pointer position; sets the event type (3 / 4).
    void UpdateHover();
    bool IsCursorInside() const;
    void SetState(int value);
    void CreateMesh(KCTexture* tex);

    KCGuiEvent* OnUpdate() override;
    void Draw() override;
    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void SetEnabled(bool value) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
};

class KC_GUI_CHECKBOX_INTERFACE : public KC_GUI_OBJECT {
public:
    using KC_GUI_OBJECT::KC_GUI_OBJECT;
    virtual bool IsChecked() = 0;
    // Instant matters only to widgets that animate the change.
    virtual void SetChecked(bool checked, bool instant) = 0;
};

class KC_GUI_CHECKBOX5 : public KC_GUI_CHECKBOX_INTERFACE {
public:
    static constexpr int kColumns = 5;
    enum State : int32_t { Unchecked = 0, Hover = 1, Pressed = 2, Checked = 3 };

    bool hoverOn = false;  // pointer over the box while it is checked
    bool pressed = false;  // a press was taken and its release is awaited
    std::unique_ptr<KCHotSpot> hotSpot;  // null until the mesh exists
    std::string textureName;
    int32_t state = Unchecked;
    std::unique_ptr<KCQuad> mesh;
    bool meshMade = false;

    KC_GUI_CHECKBOX5(int id, const std::string& textureName);
    ~KC_GUI_CHECKBOX5() override;

    void CreateMesh(KCTexture* tex);

    void Draw() override;
    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void SetSize(int width, int height) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
    bool IsChecked() override { return state == Checked; }
    void SetChecked(bool checked, bool instant) override;

private:
    bool Inside() const;
    void ShowColumn(int column);

    int m_column = -1;  // the column the mesh's texels show
};

class KC_GUI_CHECKBOX_IOS : public KC_GUI_CHECKBOX_INTERFACE {
public:
    static constexpr float kMoveTime = 0.3f;

    std::unique_ptr<KCHotSpot> hotSpot;  // the body's size on the body's transform
    bool idle = true;  // false while the knob moves
    bool checked = true;
    KS_VECTOR3 onPosition;   // knob rest when checked (left end)
    KS_VECTOR3 offPosition;  // knob rest when unchecked (right end)
    std::unique_ptr<KCQuad> body;  // on the widget's transform
    std::unique_ptr<KCQuad> knob;  // own transform, parented to the body's
    std::string bodyTextureName, knobTextureName;
    bool meshesMade = false;
    KCBotList tasks;  // the knob's move; declared last so it goes first

    KC_GUI_CHECKBOX_IOS(int id, const std::string& bodyTexture, const std::string& knobTexture);
    ~KC_GUI_CHECKBOX_IOS() override;

    void CreateMeshes(KCTexture* bodyTex, KCTexture* knobTex);

    KCGuiEvent* OnUpdate() override;
    void Draw() override;
    KCGuiEvent* OnPointerDown() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
    bool IsChecked() override { return checked; }
    void SetChecked(bool value, bool instant) override;

private:
    void OnKnobStopped();
};

}  // namespace KEL
