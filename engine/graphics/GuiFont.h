#pragma once
// KCGuiFont: the simple per-glyph font of the line box and the list box. It
// reads the same BMFont XML as KCBitmapFont but draws each character through
// one shared quad, with letter spacing, an extra line gap and a '?' stand-in
// for characters it has no glyph for. Its alignment rules are its own (the
// boxes rely on them).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/TextUtils.h"
#include "engine/graphics/Mesh.h"

class KCTexture;

struct KCGuiGlyph {
    uint16_t code = 0;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    int32_t width = 0, height = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
};

class KCGuiFont {
public:
    static constexpr int kBufferSize = 600;

    std::unique_ptr<KCQuad> quad;
    int32_t glyphCount = 0;
    int32_t letterSpacing = 0;
    int32_t extraLineGap = 0;
    int32_t lineHeight = 0;
    int32_t margin = 20;
    std::map<uint16_t, KCGuiGlyph> glyphs;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    int32_t alignment = 0;
    int32_t bufferSize = kBufferSize;

    KCGuiFont(const pugi::xml_node& node, KCTexture* tex);
    KCGuiFont(const KCGuiFont&) = delete;
    KCGuiFont& operator=(const KCGuiFont&) = delete;

    // 1, or -1 when no glyph was read.
    int Load(const pugi::xml_node& node, KCTexture* tex);
    // Draws one glyph ('?' for a missing one); answers its advance, 0 when
    // nothing was drawn.
    int DrawChar(uint32_t code, float x, float y);
    int Advance(uint32_t code) const;
    int LineWidth(const std::u16string& text) const { return LineWidth(text.data(), text.size()); }
    int LineWidth(const char16_t* text, std::size_t length) const;
    int AlignX(const char16_t* text, std::size_t length) const;
    int AlignY(const char16_t* text, std::size_t length) const;
    // Draws the text as it is.
    void Draw(float x, float y, const std::u16string& text) { Draw(x, y, text.data(), text.size()); }
    void Draw(float x, float y, const char16_t* text, std::size_t length);
    // Formats a template with typed arguments (600 characters) and draws it.
    template <typename... Args>
    void DrawFormat(float x, float y, const char16_t* format, const Args&... args) {
        const int n = FormatWide(m_wide.data(), m_wide.size(), format, args...);
        if (n > 0) Draw(x, y, m_wide.data(), static_cast<std::size_t>(n));
    }

private:
    const KCGuiGlyph* Find(uint32_t code) const;
    float ScaleX() const;
    float ScaleY() const;

    std::vector<char16_t> m_wide;
};
