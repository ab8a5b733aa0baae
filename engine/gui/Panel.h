#pragma once
// KC_GUI_PANEL, a textured rectangle that can be dragged, and KC_GUI_PANEL9,
// a panel drawn from nine pieces that stretches without distorting its
// borders. Both take the pointer the same way (KCPanelDrag).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/Mesh.h"
#include "engine/gui/GuiObject.h"

class KCCallback;

namespace KEL {

// Hover and drag state of a panel and its pointer steps; grab (may be null)
// is called with the widget whenever a drag moves it.
struct KCPanelDrag {
    bool movable = true;
    bool hover = false;
    bool dragging = false;
    int32_t offsetX = 0;
    int32_t offsetY = 0;

    KCGuiEvent* PointerMove(KC_GUI_OBJECT& w, const KCHotSpot* spot, const KCCallback* grab);
    KCGuiEvent* PointerDown(KC_GUI_OBJECT& w);
    KCGuiEvent* PointerUp(KC_GUI_OBJECT& w);
};

class KC_GUI_PANEL : public KC_GUI_OBJECT {
public:
    KCPanelDrag drag;
    std::unique_ptr<KCCallback> grabScript;  // named by the XML; no function of its own
    std::string textureName;
    float width = 0.0f;
    float height = 0.0f;
    std::unique_ptr<KCQuad> mesh;
    std::unique_ptr<KCHotSpot> hotSpot;

    KC_GUI_PANEL(int id, const std::string& textureName);
    ~KC_GUI_PANEL() override;

    void CreateMesh(KCTexture* tex);

    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void Draw() override;
    void SetSize(int w, int h) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
};

class KC_GUI_PANEL9 : public KC_GUI_OBJECT {
public:
    static constexpr int kPieces = 9;
    // Row by row: top left, top edge, top right, left edge, centre, right
    // edge, bottom left, bottom edge, bottom right.
    enum Piece { TL, T, TR, L, C, R, BL, B, BR };

    KCPanelDrag drag;
    float width = 0.0f;
    float height = 0.0f;
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    std::array<std::unique_ptr<KCQuad>, kPieces> pieces;
    std::array<std::string, kPieces> textureNames;  // TX_1_1 ... TX_3_3
    std::unique_ptr<KCHotSpot> hotSpot;

    KC_GUI_PANEL9(int id, const std::array<std::string, kPieces>& textureNames);
    ~KC_GUI_PANEL9() override;

    bool HasPieces() const { return static_cast<bool>(pieces[0]); }
    void CreateMeshes(const std::array<KCTexture*, kPieces>& textures);
    void Layout();

    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void Draw() override;
    void SetSize(int w, int h) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
};

}  // namespace KEL
