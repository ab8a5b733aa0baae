#pragma once
// KCBitmapFont draws text with a BMFont (XML form, one texture page): a table
// of glyph rectangles, offsets and advances plus kerning pairs. A whole text
// is laid out into the font's own vertex buffer and queued as one batch (or
// as a few, when it is longer than the renderer's vertex buffer). Buffers are
// sized by Reserve and reused, so drawing does not allocate.
//
// Texts from data are drawn literally with DrawText; Draw formats a template
// with typed arguments (FormatWide) first.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/TextUtils.h"
#include "engine/core/Values.h"

class KCTexture;
class KCBitmapFont;

struct KCBitmapGlyph {
    KCBitmapFont* font = nullptr;
    int32_t width = 10;
    int32_t height = 10;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t xAdvance = 0;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    // Previous character's code -> horizontal shift of this glyph.
    std::map<uint32_t, int32_t> kerning;
};

class KCBitmapFont {
public:
    std::string face;
    uint32_t lineHeight = 0;
    uint32_t base = 0;
    uint32_t scaleW = 0;
    uint32_t scaleH = 0;
    KCTexture* texture = nullptr;  // the glyph page; not owned
    std::map<uint32_t, KCBitmapGlyph> glyphs;
    bool loaded = false;
    uint32_t color = 0xFFFFFFFFu;
    int32_t hotSpot = 4;  // HS_MID
    uint32_t renderState;
    KEL::KS_TRANSFORM3 transform;
    KEL::KS_TRANSFORM3* parentTransform = nullptr;

    KCBitmapFont();
    KCBitmapFont(const KCBitmapFont&) = delete;
    KCBitmapFont& operator=(const KCBitmapFont&) = delete;
    ~KCBitmapFont();

    // False for a null document or texture; otherwise reads the font from the
    // document's root element, reserves maxChars characters and answers true.
    bool Load(const pugi::xml_document* doc, KCTexture* tex, int maxChars);
    bool LoadNode(const pugi::xml_node& root, KCTexture* tex, int maxChars);
    void Unload();
    // Buffers for n + 1 characters.
    void Reserve(int n);
    // Characters a text may have to be drawn (the reserved size).
    std::size_t Capacity() const { return m_text.empty() ? 0 : m_text.size() - 1; }

    // Sum of the advances up to the first line feed; 0 when not loaded.
    uint32_t LineWidth(const std::u16string& text) const { return LineWidth(text.data(), text.size()); }
    uint32_t LineWidth(const char16_t* text, std::size_t length) const;
    float AlignX(const std::u16string& text) const { return AlignX(text.data(), text.size()); }
    float AlignX(const char16_t* text, std::size_t length) const;
    float AlignY(const std::u16string& text) const { return AlignY(text.data(), text.size()); }
    float AlignY(const char16_t* text, std::size_t length) const;

    // Formats the template with typed arguments into the text buffer and draws
    // it; nothing when the result is empty or does not fit the reserved size.
    template <typename... Args>
    void Draw(float x, float y, const char16_t* format, const Args&... args) {
        if (!loaded || m_text.empty()) return;
        const int n = FormatWide(m_text.data(), m_text.size(), format, args...);
        if (n <= 0) return;
        DrawChars(x, y, m_text.data(), static_cast<std::size_t>(n));
    }
    // Draws the text as it is ("%" is a percent sign).
    void DrawText(float x, float y, const std::u16string& text) { DrawChars(x, y, text.data(), text.size()); }
    void DrawChars(float x, float y, const char16_t* text, std::size_t length);

    // Lays the text out into the vertex buffer (pen at the aligned origin);
    // answers the number of quads written, 0 when it does not fit.
    int Layout(const char16_t* text, std::size_t length);
    const std::vector<KEL::KS_VERTEX>& Vertices() const { return m_vertices; }

    void SetTexture(KCTexture* tex) { texture = tex; }
    const KCBitmapGlyph* FindGlyph(uint32_t code) const;

private:
    std::vector<KEL::KS_VERTEX> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<char16_t> m_text;
    // Glyph pointers for the low codes (Latin and Cyrillic), built at load.
    std::vector<const KCBitmapGlyph*> m_fast;
};
