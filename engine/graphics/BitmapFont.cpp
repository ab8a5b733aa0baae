#include "engine/graphics/BitmapFont.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <utility>

#include "engine/graphics/GraphicsBridge.h"
#include "engine/graphics/Mesh.h"

using namespace KEL;

namespace {

constexpr uint32_t kFastCodes = 0x500;  // Basic Latin to Cyrillic

// Attribute values are decimal; the 32-bit pattern of the number is kept, so a
// signed amount written as "-2" reads as -2 whether it is taken as signed or
// unsigned. A missing attribute reads as 0.
uint32_t AttrBits(const pugi::xml_node& node, const char* name) {
    const char* text = node.attribute(name).value();
    return static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
}

int32_t AttrSigned(const pugi::xml_node& node, const char* name) {
    return static_cast<int32_t>(AttrBits(node, name));
}

// The tables some font holds, by font element and page texture. Entries go
// when their table's last font lets go of it. Never destroyed: a font that
// outlives the exit-time destructors still drops its table here.
struct TableCache {
    using Key = std::pair<const void*, const KCTexture*>;
    std::mutex mutex;
    std::map<Key, std::weak_ptr<const KCBitmapGlyphTable>> tables;
};

TableCache& Cache() {
    static TableCache* const cache = new TableCache;
    return *cache;
}

// The tables some font holds, by description resource name and page size:
// a description is parsed once while any font uses it.
struct NamedCache {
    using Key = std::tuple<std::string, int, int>;
    std::mutex mutex;
    std::map<Key, std::weak_ptr<const KCBitmapGlyphTable>> tables;
};

NamedCache& Named() {
    static NamedCache* const cache = new NamedCache;
    return *cache;
}

struct DropFromCache {
    TableCache::Key key;
    void operator()(const KCBitmapGlyphTable* table) const {
        {
            TableCache& cache = Cache();
            std::lock_guard<std::mutex> lock(cache.mutex);
            // A newer table may have taken the key meanwhile; it stays.
            auto it = cache.tables.find(key);
            if (it != cache.tables.end() && it->second.expired()) cache.tables.erase(it);
        }
        delete table;
    }
};

}  // namespace

int32_t KCBitmapGlyph::Kerning(uint32_t previous) const {
    const KCBitmapKerning* end = kerning + kerningCount;
    const KCBitmapKerning* k =
        std::lower_bound(kerning, end, previous, [](const KCBitmapKerning& p, uint32_t code) { return p.first < code; });
    return k != end && k->first == previous ? k->amount : 0;
}

bool KCBitmapGlyphTable::Signature::operator==(const Signature& o) const {
    const KCBitmapFontMetrics& m = metrics;
    const KCBitmapFontMetrics& n = o.metrics;
    return m.face == n.face && m.lineHeight == n.lineHeight && m.base == n.base && m.scaleW == n.scaleW &&
           m.scaleH == n.scaleH && pageW == o.pageW && pageH == o.pageH && chars == o.chars &&
           kernings == o.kernings && firstId == o.firstId && lastId == o.lastId && content == o.content;
}

KCBitmapGlyphTable::Signature KCBitmapGlyphTable::Describe(const pugi::xml_node& root, const KCTexture* tex) {
    Signature s;
    KCBitmapFontMetrics& m = s.metrics;
    m.face = root.child("info").attribute("face").as_string();
    const pugi::xml_node common = root.child("common");
    m.lineHeight = AttrBits(common, "lineHeight");
    m.base = AttrBits(common, "base");
    m.scaleW = AttrBits(common, "scaleW");
    m.scaleH = AttrBits(common, "scaleH");
    // A page size of 0 would divide by zero; the texture's size stands in.
    s.pageW = m.scaleW ? m.scaleW : static_cast<uint32_t>(std::max(0, GfxTextureWidth(tex)));
    s.pageH = m.scaleH ? m.scaleH : static_cast<uint32_t>(std::max(0, GfxTextureHeight(tex)));
    const pugi::xml_node chars = root.child("chars");
    s.firstId = AttrBits(chars.first_child(), "id");
    s.lastId = AttrBits(chars.last_child(), "id");
    // FNV-1a over names and values, each closed by a 0 byte.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const char* text) {
        for (const char* c = text;; ++c) {
            h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
            if (!*c) break;
        }
    };
    auto walk = [&mix](const pugi::xml_node& list, std::size_t& count) {
        for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling()) {
            ++count;
            mix(n.name());
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                mix(a.name());
                mix(a.value());
            }
        }
    };
    walk(chars, s.chars);
    walk(root.child("kernings"), s.kernings);
    s.content = h;
    return s;
}

KCBitmapGlyphTable::KCBitmapGlyphTable(const pugi::xml_node& root, Signature signature)
    : m_signature(std::move(signature)) {
    static_cast<KCBitmapFontMetrics&>(*this) = m_signature.metrics;
    const float pageW = static_cast<float>(m_signature.pageW);
    const float pageH = static_cast<float>(m_signature.pageH);
    const float invW = pageW > 0.0f ? 1.0f / pageW : 0.0f;
    const float invH = pageH > 0.0f ? 1.0f / pageH : 0.0f;

    for (pugi::xml_node ch : root.child("chars").children()) {
        KCBitmapGlyph glyph;
        const uint32_t x = AttrBits(ch, "x");
        const uint32_t y = AttrBits(ch, "y");
        const uint32_t w = AttrBits(ch, "width");
        const uint32_t h = AttrBits(ch, "height");
        glyph.width = static_cast<int32_t>(w);
        glyph.height = static_cast<int32_t>(h);
        glyph.xOffset = AttrSigned(ch, "xoffset");
        glyph.yOffset = AttrSigned(ch, "yoffset");
        glyph.xAdvance = static_cast<int32_t>(AttrBits(ch, "xadvance"));
        glyph.u0 = static_cast<float>(x) * invW;
        glyph.v0 = static_cast<float>(y) * invH;
        glyph.u1 = (static_cast<float>(x) + static_cast<float>(w)) * invW;
        glyph.v1 = (static_cast<float>(y) + static_cast<float>(h)) * invH;
        glyphs[AttrBits(ch, "id")] = glyph;  // a later id replaces an earlier one
    }

    // Pairs are kept in one vector ordered by (second, first); of two pairs
    // with the same codes the later one counts.
    struct Pair {
        uint32_t second;
        KCBitmapKerning kerning;
    };
    std::vector<Pair> pairs;
    pairs.reserve(m_signature.kernings);
    for (pugi::xml_node k : root.child("kernings").children()) {
        const uint32_t second = AttrBits(k, "second");
        if (glyphs.find(second) == glyphs.end()) continue;  // no glyph to shift
        pairs.push_back({second, {AttrBits(k, "first"), AttrSigned(k, "amount")}});
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.second != b.second ? a.second < b.second : a.kerning.first < b.kerning.first;
    });
    m_kernings.reserve(pairs.size());
    std::vector<uint32_t> owners;
    owners.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const bool replaced = i + 1 < pairs.size() && pairs[i + 1].second == pairs[i].second &&
                              pairs[i + 1].kerning.first == pairs[i].kerning.first;
        if (replaced) continue;
        m_kernings.push_back(pairs[i].kerning);
        owners.push_back(pairs[i].second);
    }
    for (std::size_t i = 0; i < m_kernings.size();) {
        std::size_t j = i;
        while (j < m_kernings.size() && owners[j] == owners[i]) ++j;
        KCBitmapGlyph& glyph = glyphs[owners[i]];
        glyph.kerning = &m_kernings[i];
        glyph.kerningCount = static_cast<uint32_t>(j - i);
        i = j;
    }

    m_fast.assign(kFastCodes, nullptr);
    for (const auto& entry : glyphs)
        if (entry.first < kFastCodes) m_fast[entry.first] = &entry.second;
}

std::shared_ptr<const KCBitmapGlyphTable> KCBitmapGlyphTable::Acquire(const pugi::xml_node& root,
                                                                       const KCTexture* tex) {
    const TableCache::Key key(root.internal_object(), tex);
    Signature wanted = Describe(root, tex);  // outside the lock: it reads every glyph
    TableCache& cache = Cache();
    // Declared before the lock: should it be the last hold on a stale table,
    // its release takes the lock again.
    std::shared_ptr<const KCBitmapGlyphTable> stale;
    std::lock_guard<std::mutex> lock(cache.mutex);
    std::weak_ptr<const KCBitmapGlyphTable>& slot = cache.tables[key];
    if (std::shared_ptr<const KCBitmapGlyphTable> held = slot.lock()) {
        if (held->m_signature == wanted) return held;
        stale = std::move(held);  // another document lay here; its fonts keep their table
    }
    std::shared_ptr<const KCBitmapGlyphTable> table(new KCBitmapGlyphTable(root, std::move(wanted)),
                                                    DropFromCache{key});
    slot = table;
    return table;
}

std::shared_ptr<const KCBitmapGlyphTable> KCBitmapGlyphTable::AcquireNamed(const std::string& description,
                                                                            const KCTexture* tex) {
    const NamedCache::Key key(description, GfxTextureWidth(tex), GfxTextureHeight(tex));
    NamedCache& named = Named();
    {
        std::lock_guard<std::mutex> lock(named.mutex);
        auto it = named.tables.find(key);
        if (it != named.tables.end()) {
            if (std::shared_ptr<const KCBitmapGlyphTable> held = it->second.lock()) return held;
            named.tables.erase(it);
        }
    }
    // Read without the lock: the resource manager takes its own.
    KCDocumentRef doc = GfxHoldDocument(description);
    if (!doc) return nullptr;
    std::shared_ptr<const KCBitmapGlyphTable> table = Acquire(doc->document_element(), tex);
    doc.ResetAndFree();
    std::lock_guard<std::mutex> lock(named.mutex);
    // Two threads reading the same description at once: the first one kept wins.
    std::weak_ptr<const KCBitmapGlyphTable>& slot = named.tables[key];
    if (std::shared_ptr<const KCBitmapGlyphTable> held = slot.lock()) return held;
    slot = table;
    return table;
}

std::size_t KCBitmapGlyphTable::CachedTables() {
    TableCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.tables.size();
}

const KCBitmapGlyph* KCBitmapGlyphTable::Find(uint32_t code) const {
    if (code < m_fast.size()) return m_fast[code];
    auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : &it->second;
}

KCBitmapFont::KCBitmapFont() : renderState((0u & ~kQuadStateClear) | kQuadStateSet) {}

KCBitmapFont::~KCBitmapFont() { Unload(); }

bool KCBitmapFont::Load(const pugi::xml_document* doc, KCTexture* tex, int maxChars) {
    if (!doc || !tex) return false;
    return LoadNode(doc->document_element(), tex, maxChars);
}

bool KCBitmapFont::LoadNode(const pugi::xml_node& root, KCTexture* tex, int maxChars) {
    if (!tex) return false;
    // Taken before the old one is let go, so reloading the same font reuses it.
    return LoadTable(KCBitmapGlyphTable::Acquire(root, tex), tex, maxChars);
}

bool KCBitmapFont::LoadTable(std::shared_ptr<const KCBitmapGlyphTable> table, KCTexture* tex, int maxChars) {
    if (!table || !tex) return false;
    Unload();
    texture = tex;
    m_table = std::move(table);
    static_cast<KCBitmapFontMetrics&>(*this) = *m_table;
    Reserve(maxChars);
    loaded = true;
    return true;
}

void KCBitmapFont::Unload() {
    if (!loaded) return;
    m_table.reset();
    color = 0xFFFFFFFFu;
    hotSpot = 4;
    loaded = false;
}

const std::map<uint32_t, KCBitmapGlyph>& KCBitmapFont::Glyphs() const {
    static const std::map<uint32_t, KCBitmapGlyph> none;
    return m_table ? m_table->glyphs : none;
}

void KCBitmapFont::Reserve(int n) {
    if (n < 0) n = 0;
    const std::size_t chars = static_cast<std::size_t>(n) + 1;
    std::vector<KS_VERTEX>().swap(m_vertices);
    std::vector<uint16_t>().swap(m_indices);
    m_text.assign(chars, u'\0');
}

void KCBitmapFont::GrowBuffers(std::size_t quads) {
    const std::size_t had = m_indices.size() / 6;
    if (quads <= had) return;
    m_vertices.resize(quads * 4, KS_VERTEX{});
    m_indices.resize(quads * 6);
    for (std::size_t k = had; k < quads; ++k) {
        const uint16_t b = static_cast<uint16_t>(4 * k);
        uint16_t* idx = &m_indices[6 * k];
        idx[0] = b, idx[1] = static_cast<uint16_t>(b + 1), idx[2] = static_cast<uint16_t>(b + 2);
        idx[3] = b, idx[4] = static_cast<uint16_t>(b + 2), idx[5] = static_cast<uint16_t>(b + 3);
    }
}

uint32_t KCBitmapFont::LineWidth(const char16_t* text, std::size_t length) const {
    if (!loaded) return 0;
    // Kerning moves the pen, so the line is as wide as the pen's travel.
    int64_t width = 0;
    uint32_t previous = 0;
    for (std::size_t i = 0; i < length && text[i] != u'\n'; ++i) {
        const KCBitmapGlyph* g = FindGlyph(text[i]);
        if (!g) continue;
        if (g->kerningCount) width += g->Kerning(previous);
        width += g->xAdvance;
        previous = text[i];
    }
    return width > 0 ? static_cast<uint32_t>(std::min<int64_t>(width, UINT32_MAX)) : 0u;
}

float KCBitmapFont::AlignX(const char16_t* text, std::size_t length) const {
    const float w = static_cast<float>(LineWidth(text, length));
    switch (hotSpot) {
        case 1: case 4: case 7: return -w / 2.0f;
        case 2: case 5: case 8: return -w;
        default: return 0.0f;
    }
}

float KCBitmapFont::AlignY(const char16_t* text, std::size_t length) const {
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(text, text + length, u'\n'));
    const float h = static_cast<float>(lineHeight) * static_cast<float>(lines);
    switch (hotSpot) {
        case 3: case 4: case 5: return -h / 2.0f;
        case 6: case 7: case 8: return -h;
        default: return 0.0f;
    }
}

int KCBitmapFont::Layout(const char16_t* text, std::size_t length) {
    if (!loaded || length == 0 || length > Capacity()) return 0;
    GrowBuffers(length);
    float penX = AlignX(text, length);
    float penY = AlignY(text, length);
    uint32_t previous = 0;
    int quads = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const uint32_t code = text[i];
        if (code == u'\n') {
            penY += static_cast<float>(lineHeight);
            penX = AlignX(text + i + 1, length - i - 1);
            // A pair never spans two lines: the next line starts where its
            // own width (measured from no previous character) puts it.
            previous = 0;
            continue;
        }
        const KCBitmapGlyph* g = FindGlyph(code);
        if (!g) continue;
        // The kerning amount moves the pen: this glyph and all that follow.
        if (g->kerningCount) penX += static_cast<float>(g->Kerning(previous));
        const float x0 = penX + static_cast<float>(g->xOffset);
        const float y0 = penY + static_cast<float>(g->yOffset);
        const float x1 = x0 + static_cast<float>(g->width);
        const float y1 = y0 + static_cast<float>(g->height);
        KS_VERTEX* v = &m_vertices[4 * static_cast<std::size_t>(quads)];
        v[0].x = x0, v[0].y = y0, v[0].u = g->u0, v[0].v = g->v0;
        v[1].x = x1, v[1].y = y0, v[1].u = g->u1, v[1].v = g->v0;
        v[2].x = x1, v[2].y = y1, v[2].u = g->u1, v[2].v = g->v1;
        v[3].x = x0, v[3].y = y1, v[3].u = g->u0, v[3].v = g->v1;
        for (int j = 0; j < 4; ++j) {
            v[j].z = 0.0f;
            v[j].color = color;
        }
        ++quads;
        penX += static_cast<float>(g->xAdvance);
        previous = code;
    }
    return quads;
}

void KCBitmapFont::DrawChars(float x, float y, const char16_t* text, std::size_t length) {
    const int quads = Layout(text, length);
    if (quads <= 0) return;
    transform.position = KS_VECTOR3(x, y, 0.0f);
    transform.parent = parentTransform;
    KS_TRANSFORM3 world;
    transform.ComposeWithParents(world);
    GfxSetWorld(&world);
    // One batch per text, split only where the renderer's buffer would overflow;
    // every chunk reuses the first indices, which are relative to its vertices.
    const int perBatch = std::max(1, GfxMaxBatchVertices() / 4);
    for (int first = 0; first < quads; first += perBatch) {
        const int count = std::min(perBatch, quads - first);
        GfxQueue(&m_vertices[4 * static_cast<std::size_t>(first)], texture, renderState, 4 * count,
                 m_indices.data(), 6 * count);
    }
}
