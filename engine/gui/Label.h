#pragma once
// KC_GUI_WLABEL: a line or block of wide text in a bitmap font. The text is
// drawn as it is; a "%" in it is a percent sign, never a format.
#include <cstdint>
#include <string>

#include "engine/graphics/BitmapFont.h"
#include "engine/gui/GuiObject.h"
#include "engine/resources/ResourceRef.h"

namespace KEL {

class KC_GUI_WLABEL : public KC_GUI_OBJECT {
public:
    std::u16string text;         // a string-table key until localised
    KCBitmapFont textObject;     // centred on the widget's transform
    std::string fontName;        // the BMFont description
    std::string fontTextureName;
    uint32_t lineHeight = 0;     // 0 keeps the font's own
    bool loaded = false;

    KC_GUI_WLABEL(int id, const std::string& fontName, const std::string& fontTextureName,
                  const std::u16string& text);
    ~KC_GUI_WLABEL() override;

    // The text becomes the label's; room for as many characters as it has bytes.
    void SetText(const std::string& utf8);

    void Draw() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;

private:
    KCTextureRef m_page;  // the reference on textObject's page, when real
};

}  // namespace KEL
