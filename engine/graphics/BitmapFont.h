#pragma once
// KCBitmapFont draws text with a BMFont (XML form, one texture page): a table
// of glyph rectangles, offsets and advances plus kerning pairs. A whole text
// is laid out into the font's own vertex buffer and queued as one batch (or
// as a few, when it is longer than the renderer's vertex buffer). Buffers are
// sized by Reserve and reused, so drawing does not allocate.
//
// The glyphs themselves are read once per font element and page texture into
// a KCBitmapGlyphTable that every font loaded from them shares; a font keeps
// only what differs per text (buffers, colour, anchor, transform).
//
// Texts from data are drawn literally with DrawText; Draw formats a template
// with typed arguments (FormatWide) first.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/TextUtils.h"
#include "engine/core/Values.h"

class KCTexture;

struct KCBitmapKerning {
    uint32_t first = 0;  // the previous character's code
    int32_t amount = 0;  // moves the pen before the glyph that follows it
};

struct KCBitmapGlyph {
    int32_t width = 10;
    int32_t height = 10;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t xAdvance = 0;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    // This glyph's pairs, ordered by first code; they live in the glyph table.
    const KCBitmapKerning* kerning = nullptr;
    uint32_t kerningCount = 0;

    // The pen's move before this glyph after the previous character; 0
    // without a pair.
    int32_t Kerning(uint32_t previous) const;
};

// The font's "info" and "common" values.
struct KCBitmapFontMetrics {
    std::string face;
    uint32_t lineHeight = 0;
    uint32_t base = 0;
    uint32_t scaleW = 0;
    uint32_t scaleH = 0;
};

// One font element read with one page texture. Immutable once built, so the
// fonts of any thread may share it; Acquire hands out the shared copy.
class KCBitmapGlyphTable : public KCBitmapFontMetrics {
public:
    std::map<uint32_t, KCBitmapGlyph> glyphs;

    KCBitmapGlyphTable(const KCBitmapGlyphTable&) = delete;
    KCBitmapGlyphTable& operator=(const KCBitmapGlyphTable&) = delete;

    // The table of this element and texture: the one already held by some
    // font when it still matches the element, otherwise a new one. Safe to
    // call from several threads.
    static std::shared_ptr<const KCBitmapGlyphTable> Acquire(const pugi::xml_node& root, const KCTexture* tex);
    // The table of the font description resource named, read with a page of
    // tex's size: the one some font holds already, without reading the
    // document again, or one read from it (its parsed tree is freed right
    // after unless someone else holds it). Null when the resource is missing
    // or not XML.
    static std::shared_ptr<const KCBitmapGlyphTable> AcquireNamed(const std::string& description,
                                                                  const KCTexture* tex);
    // Tables a later load may share (each is held by some font).
    static std::size_t CachedTables();

    const KCBitmapGlyph* Find(uint32_t code) const;
    // Every kerning pair, grouped by the glyph they shift.
    const std::vector<KCBitmapKerning>& Kernings() const { return m_kernings; }

private:
    // What a table is checked against before it is handed out again: a new
    // document may sit where a freed one was, and a texture's size may change.
    struct Signature {
        KCBitmapFontMetrics metrics;
        uint32_t pageW = 0, pageH = 0;  // the size the coordinates are divided by
        std::size_t chars = 0, kernings = 0;
        uint32_t firstId = 0, lastId = 0;
        uint64_t content = 0;  // hash of every glyph's and pair's attributes
        bool operator==(const Signature& o) const;
    };
    static Signature Describe(const pugi::xml_node& root, const KCTexture* tex);

    KCBitmapGlyphTable(const pugi::xml_node& root, Signature signature);

    Signature m_signature;
    std::vector<KCBitmapKerning> m_kernings;
    // Glyph pointers for the low codes (Latin and Cyrillic).
    std::vector<const KCBitmapGlyph*> m_fast;
};

// The metrics are copied from the table at load, so a text may change its own
// line height.
class KCBitmapFont : public KCBitmapFontMetrics {
public:
    KCTexture* texture = nullptr;  // the glyph page; not owned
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
    // The same with a table already read (AcquireNamed); false for a null
    // table or texture.
    bool LoadTable(std::shared_ptr<const KCBitmapGlyphTable> table, KCTexture* tex, int maxChars);
    // Lets go of the glyph table.
    void Unload();
    // Room for texts of n characters; the vertex buffers grow to the
    // longest text drawn, so a font that may draw 600 characters but draws
    // ten holds ten.
    void Reserve(int n);
    // Characters a text may have to be drawn (the reserved size).
    std::size_t Capacity() const { return m_text.empty() ? 0 : m_text.size() - 1; }

    // The pen's travel up to the first line feed (advances and kerning
    // amounts); 0 when not loaded.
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
    const KCBitmapGlyph* FindGlyph(uint32_t code) const { return m_table ? m_table->Find(code) : nullptr; }
    // The shared glyphs; empty when not loaded.
    const std::map<uint32_t, KCBitmapGlyph>& Glyphs() const;
    const std::shared_ptr<const KCBitmapGlyphTable>& Table() const { return m_table; }

private:
    std::shared_ptr<const KCBitmapGlyphTable> m_table;
    // Vertices and indices for at least quads characters (within Capacity).
    void GrowBuffers(std::size_t quads);

    std::vector<KEL::KS_VERTEX> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<char16_t> m_text;
};
