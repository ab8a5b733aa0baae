#pragma once
// KC_GUI_LINEBOX: the one-line text input. It takes typed characters while
// it holds the focus (its hot flag), edits with Backspace, Delete and the
// left and right arrows, and refuses control characters, lone surrogate
// halves, forbidden characters and characters that would break its limits.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/GuiFont.h"
#include "engine/graphics/Mesh.h"
#include "engine/gui/GuiObject.h"

namespace KEL {

class KC_GUI_LINEBOX : public KC_GUI_OBJECT {
public:
    float insetLeft = 4.0f, insetTop = 4.0f, insetRight = 4.0f, insetBottom = 4.0f;
    float letterSpacing = 0.0f;
    std::u16string text;
    std::u16string forbidden;  // characters that are never inserted
    std::unique_ptr<KS_TRANSFORM3> inputAreaTransform;
    std::unique_ptr<KCHotSpot> inputArea;
    std::unique_ptr<KCGuiFont> font;
    std::unique_ptr<KCQuad> background;
    std::string backgroundName, fontTextureName, fontName;
    uint32_t textColor = 0xFFFFFFFFu;
    KS_TRANSFORM3 textTransform;
    int32_t alignment = 3;
    uint32_t cursor = 0;  // insertion index in UTF-16 units, 0..text length
    uint32_t maxChars = 0xFFFFFFFFu;  // characters (a surrogate pair counts once)
    int32_t maxPixels = 2147483647;
    bool caretShown = true;
    bool focusRequest = false;
    bool focusLock = false;  // left presses do not move the focus
    float blinkPeriod = 0.5f;
    float blinkTimer = 0.5f;
    bool meshesMade = false;

    KC_GUI_LINEBOX(int id, const std::string& backgroundName, const std::string& fontTextureName,
                   const std::string& fontName);
    ~KC_GUI_LINEBOX() override;

    // Replaces the text (cursor 0) when the font exists and the text keeps
    // every limit; otherwise nothing changes. True when it was taken.
    bool SetText(const std::u16string& value);
    std::u16string GetText() const { return text; }
    void SetInputArea(float left, float top, float right, float bottom);
    void ApplyAlignment(int anchor);
    // The colour of the text from the next draw on.
    void SetTextColor(uint32_t argb);
    // Characters in the text, a surrogate pair counting as one.
    uint32_t CharacterCount() const;

    KCGuiEvent* OnUpdate() override;
    void Draw() override;
    KCGuiEvent* OnPointerDown() override;
    KCGuiEvent* OnPointerMove() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;

private:
    int TextWidth() const;
    void ApplyInsets();
    // The typed character of this frame, or nothing.
    bool TryInsert(const char16_t* typed);

    // The last character inserted and the key whose press carried it.
    std::u16string m_lastInserted;
    int m_lastInsertKey = 0;
};

}  // namespace KEL
