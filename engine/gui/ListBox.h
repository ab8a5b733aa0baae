#pragma once
// KC_GUI_LISTBOX: a column of wide-text rows over a panel, one of them
// highlighted by a selection bar. A left click picks a row; the up and down
// arrows move the selection while the pointer is over the list. A fixed
// number of rows from the top is shown; there is no scrolling.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/GuiFont.h"
#include "engine/graphics/Mesh.h"
#include "engine/gui/GuiObject.h"
#include "engine/gui/Panel.h"

namespace KEL {

class KC_GUI_LISTBOX : public KC_GUI_OBJECT {
public:
    std::string rowTextureName;
    std::string selectionTextureName;
    std::string fontTextureName;
    std::string thirdTextureName;  // kept, never loaded or drawn
    std::string panelTextureName;
    std::string fontName;
    std::unique_ptr<KCHotSpot> hotSpot;
    bool meshesMade = false;
    uint32_t maxRows = 0xFFFFFFFFu;
    int32_t shownRows = 3;
    int32_t selection = 0;  // -1: none
    int32_t textInsetDivisor = 20;
    int32_t rowHeight = 0;
    std::unique_ptr<KC_GUI_PANEL> panel;  // the background; not a child
    std::unique_ptr<KCGuiFont> font;
    uint32_t normalColor = 0xFF000000u;
    uint32_t selectedColor = 0xFF000000u;
    std::unique_ptr<KCQuad> selectionBar;
    std::unique_ptr<KCQuad> rowBar;
    float buttonDistance = 1.5f;
    std::vector<std::u16string> rows;
    int32_t leftMargin = 0;
    int32_t upperMargin = 0;

    KC_GUI_LISTBOX(int id, const std::string& selectionTexture, const std::string& panelTexture,
                   const std::string& thirdTexture, const std::string& fontTexture, const std::string& fontName,
                   float buttonDistance);
    ~KC_GUI_LISTBOX() override;

    void AddItem(const std::string& utf8);
    // Null unless 0 <= selection < rows.
    const std::u16string* GetSelectedText() const;
    std::u16string GetFirstText() const;
    void SelectText(const std::u16string& value);
    void SetVisibleCount(int n);
    void SetFontColor(uint32_t argb);
    void SetRowTexture(const std::string& name, int count);

    void Draw() override;
    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void SetSize(int w, int h) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;

private:
    // Panel height / shown rows; 0 without rows to share it out.
    void UpdateRowHeight(float panelHeight);
    std::unique_ptr<KCQuad> MakeBar(KCTexture* tex);
};

}  // namespace KEL
