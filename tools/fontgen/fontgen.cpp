// fontgen: rasterises a TrueType font at one pixel size into a single PNG
// page and writes the matching BMFont XML (info, common, pages, chars,
// kernings) that the engine's bitmap fonts read.
//
//   fontgen [--font FILE.ttf] [--size PX] [--out BASE] [--face NAME]
//           [--chars RANGES] [--padding N] [--max-page PX]
//
// Writes BASE.png and BASE.xml. RANGES is a comma-separated list of code
// points or ranges ("32-126,1024-1119", decimal or 0x hex); the default is
// printable ASCII, Latin-1, Cyrillic and the common typographic marks.
// Glyphs are white with the coverage in alpha. Exit codes: 0 done, 1 bad
// arguments, 2 the font cannot be read, 3 a file cannot be written.
#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDefaultRanges =
    "32-126,160-255,1024-1119,0x2013-0x2014,0x2018-0x201E,0x2022,0x2026,0x2116,0x20AC,0x20BD";

struct Options {
    std::string font = kDefaultFont;
    int size = 32;
    std::string out = "font";
    // Empty means main uses the family name stored in the font, or "font" when it has none.
    std::string face;
    std::string ranges = kDefaultRanges;
    int padding = 1;
    int maxPage = 4096;
};

// One rendered character. main fills everything but x and y while the face is open; Pack sets
// those two later, through pointers.
struct Glyph {
    uint32_t code = 0;
    FT_UInt index = 0;
    int width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    int x = 0, y = 0;
    std::vector<uint8_t> coverage;  // width * height
};

struct Kerning {
    uint32_t first, second;
    int amount;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: fontgen [--font FILE.ttf] [--size PX] [--out BASE] [--face NAME]\n"
                 "               [--chars RANGES] [--padding N] [--max-page PX]\n");
}

// Base 0 lets strtol read the prefix, so "0x20" gives 32. errno is cleared first because strtol
// sets it on overflow but never resets it. The check on end refuses trailing text such as "12px"
// and input without digits.
bool ParseNumber(const std::string& text, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

bool ParseRanges(const std::string& text, std::vector<uint32_t>& codes) {
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, ',')) {
        if (piece.empty()) continue;
        // The search starts at index 1, so a leading minus stays part of the number: "32-126"
        // splits at index 2, while "-5" parses as -5 and is refused below.
        const size_t dash = piece.find('-', 1);
        long a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!ParseNumber(piece, a)) return false;
            b = a;
        } else if (!ParseNumber(piece.substr(0, dash), a) || !ParseNumber(piece.substr(dash + 1), b)) {
            return false;
        }
        // Capping b at the last Unicode code point also keeps the loop short and the cast to
        // uint32_t lossless.
        if (a < 0 || b < a || b > 0x10FFFF) return false;
        for (long c = a; c <= b; ++c) codes.push_back(static_cast<uint32_t>(c));
    }
    // Overlapping ranges must not yield a glyph twice: "32-34,33-35" becomes 32, 33, 34, 35. The
    // ascending order carries through to the chars in the XML.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return !codes.empty();
}

// Each option takes exactly one value, so a name at the end of the line fails. A repeated option
// overwrites the earlier value.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        long n = 0;
        if (arg == "--font") {
            o.font = value;
        } else if (arg == "--out") {
            o.out = value;
        } else if (arg == "--face") {
            o.face = value;
        } else if (arg == "--chars") {
            o.ranges = value;
        } else if (arg == "--size" && ParseNumber(value, n) && n >= 4 && n <= 512) {
            o.size = static_cast<int>(n);
        } else if (arg == "--padding" && ParseNumber(value, n) && n >= 0 && n <= 16) {
            o.padding = static_cast<int>(n);
        } else if (arg == "--max-page" && ParseNumber(value, n) && n >= 16 && n <= 16384) {
            o.maxPage = static_cast<int>(n);
        } else {
            // Reached by unknown names and also by numeric options whose value does not parse or
            // is out of range: "--size 3" fails its own branch, matches no other and ends here.
            return false;
        }
    }
    return !o.out.empty();
}

// Shelf packing, tallest glyphs first, into a page of the given width; answers
// the height used, or -1 when a glyph is wider than the page.
int Pack(std::vector<Glyph*>& order, int pageWidth, int padding) {
    // Example with padding 1, width 64 and glyphs 30x20, 30x18, 10x10: the first two land at x 1
    // and 32 on the shelf at y 1. The third would end at 63 + 10 + 1 = 74, so it opens a shelf at
    // y 1 + 20 + 1 = 22, and the result is 22 + 10 + 1 = 33.
    int x = padding, y = padding, shelf = 0;
    for (Glyph* g : order) {
        // Guarantees that a glyph moved to a fresh shelf fits there, since the wrap below does not
        // test the width again.
        if (g->width + 2 * padding > pageWidth) return -1;
        if (x + g->width + padding > pageWidth) {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        x += g->width + padding;
        shelf = std::max(shelf, g->height);
    }
    return y + shelf + padding;
}

// Values already a power of two are kept: 33 gives 64, and 64 gives 64.
int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The single quote needs no escape because the XML written here puts attributes in double quotes.
// Other bytes pass unchanged, which keeps UTF-8 names intact.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes through a temporary file renamed over the target.
bool WriteText(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered text may fail only when it reaches the disk, so flush before testing the
        // stream. The enclosing block then closes the file ahead of the rename.
        out.flush();
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    const std::string tmp = path + ".tmp";
    if (!stbi_write_png(tmp.c_str(), w, h, 4, rgba.data(), w * 4)) return false;
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// FreeType's 26.6 values count 64ths of a pixel. Halves round away from zero: 96 gives 2, -96
// gives -2, 80 gives 1.
int RoundPixels(FT_Pos v26_6) { return static_cast<int>(std::lround(static_cast<double>(v26_6) / 64.0)); }

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::vector<uint32_t> codes;
    if (!ParseArgs(argc, argv, opt) || !ParseRanges(opt.ranges, codes)) {
        Usage();
        return 1;
    }

    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return 2;
    if (FT_New_Face(lib, opt.font.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, opt.size) != 0) {
        std::fprintf(stderr, "fontgen: cannot read the font %s\n", opt.font.c_str());
        // face is set here only when the font opened but refused the pixel size.
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
        return 2;
    }
    // Held as a copy because family_name belongs to the face, which is released before the XML is
    // written.
    std::string faceName = opt.face;
    if (faceName.empty()) faceName = face->family_name ? face->family_name : "font";

    std::vector<Glyph> glyphs;
    for (uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is the font's "missing glyph" picture; skipping it keeps placeholder boxes off
        // the page.
        if (index == 0) continue;  // the font has no glyph for it
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        // The face has a single slot that the next FT_Load_Glyph overwrites, hence the copy of the
        // bitmap into coverage.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g;
        g.code = code;
        g.index = index;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.xoffset = slot->bitmap_left;
        // FreeType measures bitmap_top upwards from the baseline, BMFont measures yoffset
        // downwards from the top of the line. With an ascender of 30 and a top of 23 the offset is
        // 7. The ascender is rounded as for base below, so both agree on the baseline.
        g.yoffset = RoundPixels(face->size->metrics.ascender) - slot->bitmap_top;
        g.xadvance = RoundPixels(slot->advance.x);
        // A space has an empty bitmap; it is still kept, because its advance is needed.
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int row = 0; row < g.height; ++row) {
            // Source rows are pitch bytes apart, which need not equal the width, while coverage is
            // packed without gaps. Mono bitmaps hold eight pixels per byte, highest bit first:
            // column 10 is byte 1, mask 0x20.
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
            for (int col = 0; col < g.width; ++col) {
                uint8_t v = 0;
                if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    v = src[col];
                else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                g.coverage[static_cast<size_t>(row) * g.width + col] = v;
            }
        }
        glyphs.push_back(std::move(g));
    }
    if (glyphs.empty()) {
        std::fprintf(stderr, "fontgen: the font has none of the requested characters\n");
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        return 2;
    }

    std::vector<Kerning> kernings;
    // Tries every ordered pair, so the work grows with the square of the glyph count. It needs the
    // open face, and pairs that round to zero are dropped.
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& a : glyphs) {
            for (const Glyph& b : glyphs) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face, a.index, b.index, FT_KERNING_DEFAULT, &delta) != 0) continue;
                const int amount = RoundPixels(delta.x);
                if (amount != 0) kernings.push_back({a.code, b.code, amount});
            }
        }
    }
    const int lineHeight = RoundPixels(face->size->metrics.height);
    const int base = RoundPixels(face->size->metrics.ascender);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // These pointers refer into glyphs, which must not grow or be reordered from here on. Sorting
    // them instead leaves glyphs in code order for the XML, and the stable sort makes equal
    // heights pack in a repeatable order.
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    int pageW = 64, used = -1;
    // Widths are powers of two from 64, so a limit of 1000 tries 64, 128, 256 and 512. Each
    // attempt overwrites the positions of the last one.
    for (; pageW <= opt.maxPage; pageW *= 2) {
        used = Pack(order, pageW, opt.padding);
        if (used > 0 && used <= pageW) break;
    }
    // used alone cannot tell success: a page that came out too tall also leaves it positive. Only
    // a break keeps pageW within the limit.
    if (pageW > opt.maxPage || used <= 0) {
        std::fprintf(stderr, "fontgen: the glyphs do not fit a %d pixel page\n", opt.maxPage);
        return 1;
    }
    // Never exceeds pageW, itself a power of two no smaller than used.
    const int pageH = NextPowerOfTwo(used);

    std::vector<uint8_t> rgba(static_cast<size_t>(pageW) * pageH * 4, 0);
    // Transparent texels are white too, so filtering at a glyph's edge does not blend in black.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                rgba[(static_cast<size_t>(g.y + row) * pageW + g.x + col) * 4 + 3] =
                    g.coverage[static_cast<size_t>(row) * g.width + col];

    const std::string pngPath = opt.out + ".png";
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<font>\n";
    // The gap between glyphs is reported as spacing, with zero padding, because the char
    // rectangles cover the bare bitmaps.
    xml << "  <info face=\"" << Escape(faceName) << "\" size=\"" << opt.size
        << "\" bold=\"0\" italic=\"0\" unicode=\"1\" smooth=\"1\" padding=\"0,0,0,0\" spacing=\"" << opt.padding << ","
        << opt.padding << "\"/>\n";
    xml << "  <common lineHeight=\"" << lineHeight << "\" base=\"" << base << "\" scaleW=\"" << pageW
        << "\" scaleH=\"" << pageH << "\" pages=\"1\" packed=\"0\"/>\n";
    xml << "  <pages>\n    <page id=\"0\" file=\"" << Escape(BaseName(pngPath)) << "\"/>\n  </pages>\n";
    xml << "  <chars count=\"" << glyphs.size() << "\">\n";
    for (const Glyph& g : glyphs) {
        xml << "    <char id=\"" << g.code << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\"" << g.width
            << "\" height=\"" << g.height << "\" xoffset=\"" << g.xoffset << "\" yoffset=\"" << g.yoffset
            << "\" xadvance=\"" << g.xadvance << "\" page=\"0\" chnl=\"15\"/>\n";
    }
    xml << "  </chars>\n";
    xml << "  <kernings count=\"" << kernings.size() << "\">\n";
    for (const Kerning& k : kernings)
        xml << "    <kerning first=\"" << k.first << "\" second=\"" << k.second << "\" amount=\"" << k.amount
            << "\"/>\n";
    xml << "  </kernings>\n</font>\n";

    // The page goes first: if it fails, the XML is not touched.
    if (!WritePng(pngPath, pageW, pageH, rgba) || !WriteText(opt.out + ".xml", xml.str())) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", opt.out.c_str());
        return 3;
    }
    std::printf("%s: %zu glyphs, %zu kerning pairs, page %dx%d, line height %d\n", opt.out.c_str(), glyphs.size(),
                kernings.size(), pageW, pageH, lineHeight);
    return 0;
}
