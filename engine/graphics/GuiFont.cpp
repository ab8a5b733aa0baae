/*
 * Reads BMFont glyphs into a map and draws text one character at a time through a single quad.
 * Load must run first, since it creates the quad and turns pixel rectangles into texture
 * coordinates. Draw asks AlignX and AlignY for the offsets, walks the text with a pen and calls
 * DrawChar, which moves and reshapes the shared quad for each glyph. The horizontal scale of the
 * quad's transform also stretches the pen's steps and the measured width.
 */
#include "engine/graphics/GuiFont.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/graphics/GraphicsBridge.h"

using namespace KEL;

namespace {

// Sizes, gaps and spacings come from data files; sums and products of them
// are taken wide and cut back into the int range (NaN reads as 0), so a
// damaged file never overflows a number.
int ClampToInt(double v) {
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    // The lower limit is -INT_MAX rather than INT_MIN, so a clamped value can be negated without
    // overflow, as AlignX does with the width.
    if (v <= -static_cast<double>(INT_MAX)) return -INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

KCGuiFont::KCGuiFont(const pugi::xml_node& node, KCTexture* tex)
    : m_wide(kBufferSize, u'\0') {
    Load(node, tex);
}

int KCGuiFont::Load(const pugi::xml_node& node, KCTexture* tex) {
    glyphs.clear();
    glyphCount = 0;
    lineHeight = node.child("common").attribute("lineHeight").as_int();
    // The page's "file" is not read: the caller hands the texture in.
    textureWidth = static_cast<float>(GfxTextureWidth(tex));
    textureHeight = static_cast<float>(GfxTextureHeight(tex));
    quad = std::make_unique<KCQuad>();
    quad->SetTexture(tex, nullptr);
    // With a null texture SetTexture returns before it makes a transform, so the quad gets its own
    // here.
    if (!quad->transform) quad->SetTransform(nullptr);
    // A texture without size would divide by zero: its glyphs get no area.
    const float invW = textureWidth > 0.0f ? 1.0f / textureWidth : 0.0f;
    const float invH = textureHeight > 0.0f ? 1.0f / textureHeight : 0.0f;
    for (pugi::xml_node ch : node.child("chars").children()) {
        // Texts are 16-bit: a code outside that range could never be drawn,
        // and cut to 16 bits it would replace another character's glyph.
        const long long id = ch.attribute("id").as_llong();
        if (id < 0 || id > 0xFFFF) continue;
        KCGuiGlyph g;
        g.code = static_cast<uint16_t>(id);
        const float x = static_cast<float>(ch.attribute("x").as_int());
        const float y = static_cast<float>(ch.attribute("y").as_int());
        g.width = ch.attribute("width").as_int();
        g.height = ch.attribute("height").as_int();
        g.xOffset = ch.attribute("xoffset").as_int();
        g.yOffset = ch.attribute("yoffset").as_int();
        g.xAdvance = ch.attribute("xadvance").as_int();
        // Pixels become fractions of the page: x 64 and width 32 on a page 256 wide give u0 = 0.25
        // and u1 = 0.375.
        g.u0 = x * invW;
        g.v0 = y * invH;
        g.u1 = (x + static_cast<float>(g.width)) * invW;
        g.v1 = (y + static_cast<float>(g.height)) * invH;
        // A repeated code replaces the earlier glyph but still raises glyphCount, which counts
        // accepted elements and not distinct characters.
        glyphs[g.code] = g;
        ++glyphCount;
    }
    if (glyphCount == 0) return -1;
    quad->SetHotSpot(0.0f, 0.0f, 4);
    alignment = 0;
    return 1;
}

const KCGuiGlyph* KCGuiFont::Find(uint32_t code) const {
    if (code > 0xFFFF) return nullptr;
    auto it = glyphs.find(static_cast<uint16_t>(code));
    return it == glyphs.end() ? nullptr : &it->second;
}

float KCGuiFont::ScaleX() const { return quad && quad->transform ? quad->transform->scale.x : 1.0f; }
float KCGuiFont::ScaleY() const { return quad && quad->transform ? quad->transform->scale.y : 1.0f; }

int KCGuiFont::DrawChar(uint32_t code, float x, float y) {
    if (glyphs.empty() || !quad) return 0;
    const KCGuiGlyph* g = Find(code);
    if (!g) g = Find(u'?');
    if (!g) return 0;
    quad->DrawRegion(static_cast<float>(g->xOffset) + x, static_cast<float>(g->yOffset) * ScaleY() + y, g->u0, g->v0,
                     g->u1, g->v1, g->width, g->height);
    return g->xAdvance;
}

int KCGuiFont::Advance(uint32_t code) const {
    const KCGuiGlyph* g = Find(code);
    return g ? g->xAdvance : 0;
}

// Adds advance plus letter spacing per glyph and cuts to a whole number only at the end. Advances
// 10 and 12 with spacing 2 at scale 0.5 give (12 + 14) * 0.5 = 13. Characters without a glyph or
// with an advance below 1 add nothing.
int KCGuiFont::LineWidth(const char16_t* text, std::size_t length) const {
    float w = 0.0f;
    for (std::size_t i = 0; i < length && text[i] != u'\n'; ++i) {
        const KCGuiGlyph* g = Find(text[i]);
        if (g && g->xAdvance >= 1)
            w += (static_cast<float>(g->xAdvance) + static_cast<float>(letterSpacing)) * ScaleX();
    }
    return ClampToInt(w);
}

int KCGuiFont::AlignX(const char16_t* text, std::size_t length) const {
    const int w = LineWidth(text, length);
    switch (alignment) {
        case 1: case 4: case 7: return -(w / 2);
        case 2: case 5: case 8: return -w;
        default: return 0;
    }
}

// Works on the height of all lines together. Line height 20 and one line feed make L = 40: code 1
// gives 20, codes 3 to 5 give -20, codes 6 to 8 give 19, the rest 0.
int KCGuiFont::AlignY(const char16_t* text, std::size_t length) const {
    const double lines = 1.0 + static_cast<double>(std::count(text, text + length, u'\n'));
    const int L = ClampToInt(static_cast<double>(lineHeight) * lines);
    switch (alignment) {
        case 1: return L / 2;
        case 3: case 4: case 5: return static_cast<int>(static_cast<float>(L) * -0.5f);
        case 6: case 7: case 8: return L / 2 - 1;
        default: return 0;
    }
}

void KCGuiFont::Draw(float x, float y, const char16_t* text, std::size_t length) {
    float c = static_cast<float>(AlignX(text, length));
    const float d = static_cast<float>(AlignY(text, length));
    int line = 0;
    float pen = 0.0f;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == u'\n') {
            ++line;
            // Each line is aligned by its own width: LineWidth stops at the next line feed, so the
            // whole remaining text can be passed. After a final line feed the remaining length is
            // 0.
            c = static_cast<float>(AlignX(text + i + 1, length - i - 1));
            pen = 0.0f;
            continue;
        }
        // Only the drawn position is cut to a whole pixel; the pen keeps its fraction, so rounding
        // errors do not add up along the line.
        const float px = static_cast<float>(ClampToInt(x + pen + c));
        const float py = d + static_cast<float>((static_cast<double>(lineHeight) + extraLineGap) * line) + y;
        const int a = DrawChar(text[i], px, py);
        // A zero advance skips the letter spacing too, so a character that drew nothing leaves no
        // gap.
        if (a != 0) pen += (static_cast<float>(a) + static_cast<float>(letterSpacing)) * ScaleX();
    }
}
