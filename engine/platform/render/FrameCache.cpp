#include "engine/platform/render/FrameCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/platform/render/Texture.h"

using KEL::KS_MATRIX;
using KEL::KS_POINT_VERTEX;
using KEL::KS_VERTEX;

namespace {

enum Op : uint32_t { kRenderState = 1, kFilters, kAnisotropy, kAddressing, kTransform, kTexture, kClear, kDraw, kPoints };

// Commands are appended field by field (never as whole structs, whose
// padding would make equal frames differ); every field is a multiple of
// four bytes, so the vertices in the record stay aligned for playing.
void Put(std::vector<unsigned char>& bytes, const void* data, std::size_t size) {
    // Appended as it is (not zero-filled first and then copied over): the
    // vertices of every draw pass through here.
    const auto* p = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), p, p + size);
    bytes.resize((bytes.size() + 3u) & ~std::size_t{3});
}

void PutWord(std::vector<unsigned char>& bytes, uint32_t word) { Put(bytes, &word, sizeof word); }

void PutState(std::vector<unsigned char>& bytes, const KCFrameCache::State& s) {
    Put(bytes, s.renderStates, sizeof s.renderStates);
    PutWord(bytes, static_cast<uint32_t>(s.mag) | static_cast<uint32_t>(s.min) << 8);
    PutWord(bytes, static_cast<uint32_t>(s.maxAnisotropy));
    PutWord(bytes, static_cast<uint32_t>(s.u) | static_cast<uint32_t>(s.v) << 8 | static_cast<uint32_t>(s.w) << 16);
    Put(bytes, s.world.m, sizeof s.world.m);
    Put(bytes, s.view.m, sizeof s.view.m);
    Put(bytes, s.projection.m, sizeof s.projection.m);
    Put(bytes, &s.texture, sizeof s.texture);
}

// Reads a command back in the order Put wrote it.
class Reader {
public:
    Reader(const std::vector<unsigned char>& bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}
    bool More() const { return m_at < m_bytes.size(); }
    uint32_t Word() {
        uint32_t w = 0;
        std::memcpy(&w, m_bytes.data() + m_at, sizeof w);
        m_at += sizeof w;
        return w;
    }
    template <class T>
    void Read(T& out) {
        std::memcpy(&out, m_bytes.data() + m_at, sizeof out);
        m_at += (sizeof out + 3u) & ~std::size_t{3};
    }
    // A run of count records of T kept in the record; the pointer stays
    // valid while the record does.
    template <class T>
    const T* Run(int count) {
        const T* p = reinterpret_cast<const T*>(m_bytes.data() + m_at);
        m_at += (sizeof(T) * static_cast<std::size_t>(count) + 3u) & ~std::size_t{3};
        return p;
    }

private:
    const std::vector<unsigned char>& m_bytes;
    std::size_t m_at;
};

bool SameMatrix(const KS_MATRIX& a, const KS_MATRIX& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// A point through world, view and projection: (x, y) in clip space over w.
bool ToNormalised(const KS_MATRIX& wvp, const KS_VERTEX& v, float& x, float& y, float* z = nullptr) {
    float out[4];
    wvp.ProjectPoint(v.x, v.y, v.z, out);
    if (!(out[3] > 0.0f)) return false;
    x = out[0] / out[3];
    y = out[1] / out[3];
    if (z) *z = out[2] / out[3];
    return true;
}

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f; }

KS_MATRIX WorldViewProjection(const KCFrameCache::State& s) {
    KS_MATRIX wv, wvp;
    s.view.Multiply(wv, s.world);
    s.projection.Multiply(wvp, wv);
    return wvp;
}

int VerticesPer(KCPrimitive p) { return p == KCPrimitive::Points ? 1 : p == KCPrimitive::Lines ? 2 : 3; }

// The target pixels that points through a world-view-projection matrix can
// touch, each widened by its own margin; the whole target once a point lies
// behind the eye or off any number.
class Bounds {
public:
    Bounds(const KS_MATRIX& wvp, int width, int height) : m_wvp(wvp), m_width(width), m_height(height) {}
    void Add(float x, float y, float z, float pad) {
        float out[4];
        m_wvp.ProjectPoint(x, y, z, out);
        const float px = (out[0] / out[3] + 1.0f) * 0.5f * static_cast<float>(m_width);
        const float py = (1.0f - out[1] / out[3]) * 0.5f * static_cast<float>(m_height);
        if (!(out[3] > 1e-6f) || !std::isfinite(px) || !std::isfinite(py)) {
            m_whole = true;
            return;
        }
        m_x0 = std::min(m_x0, px - pad), m_x1 = std::max(m_x1, px + pad);
        m_y0 = std::min(m_y0, py - pad), m_y1 = std::max(m_y1, py + pad);
    }
    KCFrameCache::Box Result() const {
        if (m_whole) return {0, 0, m_width, m_height};
        if (m_x0 > m_x1) return {};
        // A pixel a point is drawn on has its centre inside; one more for
        // the rasteriser's rounding.
        auto lo = [](float v, int limit) { return static_cast<int>(std::max(0.0f, std::min(std::floor(v) - 1.0f, static_cast<float>(limit)))); };
        auto hi = [](float v, int limit) { return static_cast<int>(std::max(0.0f, std::min(std::ceil(v) + 1.0f, static_cast<float>(limit)))); };
        return {lo(m_x0, m_width), lo(m_y0, m_height), hi(m_x1, m_width), hi(m_y1, m_height)};
    }

private:
    const KS_MATRIX& m_wvp;
    int m_width, m_height;
    float m_x0 = 1e30f, m_y0 = 1e30f, m_x1 = -1e30f, m_y1 = -1e30f;
    bool m_whole = false;
};

// Half the size a point is drawn at (the device clamps sizes to 1..64), and
// a pixel more for lines, which may be antialiased.
float PadOf(const KS_POINT_VERTEX& p) { return 0.5f * std::min(64.0f, std::max(1.0f, p.size)); }
float PadOf(KCPrimitive p) { return p == KCPrimitive::Triangles ? 0.0f : 1.0f; }

uint64_t Hash(const unsigned char* p, std::size_t n, uint64_t h) {
    auto mix = [&h](uint64_t w) {
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (n) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        mix(w);
    }
    return h;
}

bool Overlap(const KCFrameCache::Box& a, const KCFrameCache::Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool Inside(const KCFrameCache::Box& a, const KCFrameCache::Box& b) {
    return !a.Empty() && a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
}

KCFrameCache::Box Union(const KCFrameCache::Box& a, const KCFrameCache::Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Pairs (i, j) of a longest order-keeping matching of a[0, n) with b[0, m)
// under same(i, j), by Myers' greedy difference algorithm after the common
// head and tail; false when more than maxEdits insertions and deletions are
// needed.
// Edits beyond which two frames, or two draws, are told apart no further.
constexpr int kMaxEdits = 128;

template <class Same>
bool Match(int n, int m, const Same& same, int maxEdits, std::vector<std::pair<int, int>>& pairs) {
    pairs.clear();
    int lo = 0;
    while (lo < n && lo < m && same(lo, lo)) pairs.emplace_back(lo, lo), ++lo;
    int endA = n, endB = m;
    while (endA > lo && endB > lo && same(endA - 1, endB - 1)) --endA, --endB;
    const int rows = endA - lo, cols = endB - lo;
    if (rows > 0 && cols > 0) {
        const int most = std::min(rows + cols, maxEdits);
        const int mid = most + 1;
        std::vector<int> v(static_cast<std::size_t>(2 * most + 3), 0);
        // Before step d, the furthest x of diagonals -(d-1)..d-1, which
        // step d reads: kept for walking back, (d-1)^2 entries in front.
        std::vector<int> trace;
        auto before = [&trace](int d, int k) { return trace[static_cast<std::size_t>((d - 1) * (d - 1) + k + d - 1)]; };
        int edits = -1;
        for (int d = 0; d <= most && edits < 0; ++d) {
            if (d > 0) trace.insert(trace.end(), v.begin() + mid - (d - 1), v.begin() + mid + d);
            for (int k = -d; k <= d; k += 2) {
                int x = (k == -d || (k != d && v[mid + k - 1] < v[mid + k + 1])) ? v[mid + k + 1] : v[mid + k - 1] + 1;
                int y = x - k;
                while (x < rows && y < cols && same(lo + x, lo + y)) ++x, ++y;
                v[mid + k] = x;
                if (x >= rows && y >= cols) {
                    edits = d;
                    break;
                }
            }
        }
        if (edits < 0) return false;
        std::vector<std::pair<int, int>> middle;
        int x = rows, y = cols;
        for (int d = edits; d > 0; --d) {
            const int k = x - y;
            const int from = (k == -d || (k != d && before(d, k - 1) < before(d, k + 1))) ? k + 1 : k - 1;
            const int fromX = before(d, from), fromY = fromX - from;
            while (x > fromX && y > fromY) --x, --y, middle.emplace_back(lo + x, lo + y);
            x = fromX, y = fromY;
        }
        while (x > 0 && y > 0) --x, --y, middle.emplace_back(lo + x, lo + y);
        pairs.insert(pairs.end(), middle.rbegin(), middle.rend());
    }
    for (int k = 0; endA + k < n; ++k) pairs.emplace_back(endA + k, endB + k);
    return true;
}

// Gaps between matched pairs: calls gap(a0, a1, b0, b1) for each stretch of
// unmatched a[a0, a1) and b[b0, b1); false as soon as gap answers false.
template <class Gap>
bool EachGap(int n, int m, const std::vector<std::pair<int, int>>& pairs, const Gap& gap) {
    int i = 0, j = 0;
    for (std::size_t p = 0; p <= pairs.size(); ++p) {
        const int i1 = p < pairs.size() ? pairs[p].first : n, j1 = p < pairs.size() ? pairs[p].second : m;
        if ((i < i1 || j < j1) && !gap(i, i1, j, j1)) return false;
        i = i1 + 1, j = j1 + 1;
    }
    return true;
}

}  // namespace

// A few rectangles, none touching another: a box that touches one, or lies
// so near that joining them adds at most kSlack pixels, is merged with it,
// and when there are already as many as kept, the box joins the one it
// grows least. Each rectangle is a pass of the frame's draws, and a pass
// costs a software rasteriser memory (about half a megabyte of peak in a
// level with llvmpipe): a few pixels more are cheaper. Two keep a dragged
// frame near twice a bare window's; one would cost over three times.
struct KCFrameCache::Region {
    static constexpr std::size_t kRects = 2;
    static constexpr long long kSlack = 64 * 64;
    Box target;
    std::vector<Box> rects;

    explicit Region(const Box& t) : target(t) {}
    void Add(Box box) {
        box = {std::max(box.x0, target.x0), std::max(box.y0, target.y0), std::min(box.x1, target.x1),
               std::min(box.y1, target.y1)};
        if (box.Empty()) return;
        for (;;) {
            std::size_t join = rects.size();
            for (std::size_t r = 0; r < rects.size() && join == rects.size(); ++r)
                if (Overlap(Box{box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1}, rects[r]) ||
                    Union(box, rects[r]).Area() - box.Area() - rects[r].Area() <= kSlack) join = r;
            if (join == rects.size() && rects.size() >= kRects) {
                long long least = -1;
                for (std::size_t r = 0; r < rects.size(); ++r) {
                    const long long growth = Union(rects[r], box).Area() - rects[r].Area();
                    if (least < 0 || growth < least) least = growth, join = r;
                }
            }
            if (join == rects.size()) break;
            box = Union(box, rects[join]);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(join));
        }
        rects.push_back(box);
    }
    long long Area() const {
        long long area = 0;
        for (const Box& b : rects) area += b.Area();
        return area;
    }
};

void KCFrameCache::Frame::Reset(const State& start) {
    commands.clear();
    key.clear();
    items.clear();
    matrices.clear();
    playItem = 0;
    hashed = false;
    playFrom = 0;
    playState = start;
    startState = start;
    depthTested = false;
    textures.clear();
    if (start.texture) textures.push_back(start.texture);
    playable = true;
}

bool KCFrameCache::Frame::SameAs(const Frame& other) const {
    if (key != other.key || items.size() != other.items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The sizes are in the keys, which are equal.
        if (std::memcmp(commands.data() + items[i].dataAt, other.commands.data() + other.items[i].dataAt,
                        items[i].dataSize) != 0)
            return false;
    }
    return true;
}

void KCFrameCache::Key(Item item, std::size_t dataStart) {
    const uint32_t op = item.op;
    item.keyAt = m_frame.key.size();
    PutWord(m_frame.key, op);
    if (op != kClear) PutState(m_frame.key, m_state);
    // The command's own words (counts, clear values) are short: in the key.
    const std::size_t words = op == kClear ? 4 : op == kDraw ? 6 : 3;
    Put(m_frame.key, m_frame.commands.data() + dataStart, 4 * words);
    item.keySize = m_frame.key.size() - item.keyAt;
    item.dataAt = dataStart + 4 * words;
    item.dataSize = m_frame.commands.size() - item.dataAt;
    m_frame.items.push_back(item);
}

uint32_t KCFrameCache::Matrix(const KS_MATRIX& wvp) {
    // Draws follow each other mostly under one camera.
    std::vector<KS_MATRIX>& all = m_frame.matrices;
    if (all.empty() || !SameMatrix(all.back(), wvp)) all.push_back(wvp);
    return static_cast<uint32_t>(all.size() - 1);
}

KCFrameCache::KCFrameCache(std::unique_ptr<KIRenderDevice> device) : m_inner(std::move(device)) {}

KCFrameCache::~KCFrameCache() = default;

bool KCFrameCache::Create(void* windowHandle, const KCPresentParams& params) {
    m_inScene = m_sceneEnded = m_passThrough = false;
    m_mustDraw = true;
    m_last.playable = false;
    if (!m_inner->Create(windowHandle, params)) return false;
    m_viewportWidth = params.backBufferWidth;
    m_viewportHeight = params.backBufferHeight;
    // A new device starts from its own defaults: tell it everything.
    m_innerState = State{};
    Apply(m_state, true);
    return true;
}

bool KCFrameCache::Reset(const KCPresentParams& params) {
    m_mustDraw = true;
    m_last.playable = false;
    if (!m_inner->Reset(params)) return false;
    m_viewportWidth = params.backBufferWidth;
    m_viewportHeight = params.backBufferHeight;
    Apply(m_state, true);
    return true;
}

bool KCFrameCache::CreateBuffers(int vertexCapacity, int indexCapacity, int pointCapacity) {
    return m_inner->CreateBuffers(vertexCapacity, indexCapacity, pointCapacity);
}

// ---- state ------------------------------------------------------------------------

void KCFrameCache::SetRenderState(KCDeviceRenderState state, uint32_t value) {
    m_state.renderStates[static_cast<size_t>(state)] = value;
    if (Recording()) {
        PutWord(m_frame.commands, kRenderState);
        PutWord(m_frame.commands, static_cast<uint32_t>(state));
        PutWord(m_frame.commands, value);
        return;
    }
    m_innerState.renderStates[static_cast<size_t>(state)] = value;
    m_inner->SetRenderState(state, value);
}

void KCFrameCache::SetFilters(KCFilter mag, KCFilter min) {
    m_state.mag = mag;
    m_state.min = min;
    if (Recording()) {
        PutWord(m_frame.commands, kFilters);
        PutWord(m_frame.commands, static_cast<uint32_t>(mag) | static_cast<uint32_t>(min) << 8);
        return;
    }
    m_innerState.mag = mag;
    m_innerState.min = min;
    m_inner->SetFilters(mag, min);
}

void KCFrameCache::SetMaxAnisotropy(int value) {
    m_state.maxAnisotropy = value;
    if (Recording()) {
        PutWord(m_frame.commands, kAnisotropy);
        PutWord(m_frame.commands, static_cast<uint32_t>(value));
        return;
    }
    m_innerState.maxAnisotropy = value;
    m_inner->SetMaxAnisotropy(value);
}

void KCFrameCache::SetAddressing(KCAddress u, KCAddress v, KCAddress w) {
    m_state.u = u, m_state.v = v, m_state.w = w;
    if (Recording()) {
        PutWord(m_frame.commands, kAddressing);
        PutWord(m_frame.commands, static_cast<uint32_t>(u) | static_cast<uint32_t>(v) << 8 | static_cast<uint32_t>(w) << 16);
        return;
    }
    m_innerState.u = u, m_innerState.v = v, m_innerState.w = w;
    m_inner->SetAddressing(u, v, w);
}

void KCFrameCache::SetTransform(KCTransformKind kind, const KS_MATRIX& matrix) {
    auto slot = [kind](State& s) -> KS_MATRIX& {
        return kind == KCTransformKind::World ? s.world : kind == KCTransformKind::View ? s.view : s.projection;
    };
    slot(m_state) = matrix;
    if (Recording()) {
        PutWord(m_frame.commands, kTransform);
        PutWord(m_frame.commands, static_cast<uint32_t>(kind));
        Put(m_frame.commands, matrix.m, sizeof matrix.m);
        return;
    }
    slot(m_innerState) = matrix;
    m_inner->SetTransform(kind, matrix);
}

void KCFrameCache::Note(KCTexture* texture) {
    if (!texture) return;
    // Pixels the device does not have yet show only if the frame is drawn.
    if (texture->IsDirty()) m_mustDraw = true;
    if (!m_frame.Uses(texture)) m_frame.textures.push_back(texture);
}

void KCFrameCache::SetTexture(KCTexture* texture) {
    m_state.texture = texture;
    if (m_inScene || m_sceneEnded) Note(texture);
    if (Recording()) {
        PutWord(m_frame.commands, kTexture);
        Put(m_frame.commands, &texture, sizeof texture);
        return;
    }
    m_innerState.texture = texture;
    m_inner->SetTexture(texture);
}

void KCFrameCache::ReleaseTexture(KCTexture* texture) {
    if (!texture) return;
    if ((m_inScene || m_sceneEnded) && m_frame.Uses(texture)) {
        // What was drawn with it must reach the device while it exists.
        Materialise();
    }
    if (m_last.Uses(texture)) {
        m_last.playable = false;
        m_mustDraw = true;
    }
    // Neither frame may look at the texture once it is gone (the present
    // asks each texture of the frame whether it was written).
    for (Frame* f : {&m_frame, &m_last})
        f->textures.erase(std::remove(f->textures.begin(), f->textures.end(), texture), f->textures.end());
    if (m_state.texture == texture) m_state.texture = nullptr;
    if (m_innerState.texture == texture) m_innerState.texture = nullptr;  // the device unbinds it
    m_inner->ReleaseTexture(texture);
}

bool KCFrameCache::PresentedFrameUses(const KCTexture* texture) const {
    // After a present (or a skipped frame) the frame on screen is m_last;
    // a scene under way may use the texture as well.
    return m_last.Uses(texture) || ((m_inScene || m_sceneEnded) && m_frame.Uses(texture));
}

void KCFrameCache::Apply(const State& s, bool all) {
    State& in = m_innerState;
    KIRenderDevice& d = *m_inner;
    for (size_t i = 0; i < static_cast<size_t>(KCDeviceRenderState::Count); ++i) {
        if (!all && in.renderStates[i] == s.renderStates[i]) continue;
        in.renderStates[i] = s.renderStates[i];
        d.SetRenderState(static_cast<KCDeviceRenderState>(i), s.renderStates[i]);
    }
    // The filters read the anisotropy when they are set.
    const bool anisotropy = all || in.maxAnisotropy != s.maxAnisotropy;
    if (anisotropy) d.SetMaxAnisotropy(in.maxAnisotropy = s.maxAnisotropy);
    if (anisotropy || in.mag != s.mag || in.min != s.min) {
        in.mag = s.mag, in.min = s.min;
        d.SetFilters(s.mag, s.min);
    }
    if (all || in.u != s.u || in.v != s.v || in.w != s.w) {
        in.u = s.u, in.v = s.v, in.w = s.w;
        d.SetAddressing(s.u, s.v, s.w);
    }
    const std::pair<KCTransformKind, KS_MATRIX State::*> matrices[] = {
        {KCTransformKind::World, &State::world},
        {KCTransformKind::View, &State::view},
        {KCTransformKind::Projection, &State::projection}};
    for (const auto& [kind, member] : matrices) {
        if (!all && SameMatrix(in.*member, s.*member)) continue;
        in.*member = s.*member;
        d.SetTransform(kind, s.*member);
    }
    if (all || in.texture != s.texture) d.SetTexture(in.texture = s.texture);
}

// ---- frames -----------------------------------------------------------------------

bool KCFrameCache::BeginScene() {
    if (m_inScene) return false;
    if (m_sceneEnded) {
        // A frame ended and never presented is dropped.
        if (m_passThrough) m_inner->EndScene();
        m_sceneEnded = m_passThrough = false;
        m_mustDraw = true;
    }
    m_frame.Reset(m_state);
    m_inScene = true;
    return true;
}

bool KCFrameCache::EndScene() {
    if (!m_inScene) return false;
    m_inScene = false;
    m_sceneEnded = true;
    return true;
}

bool KCFrameCache::Clear(uint32_t argb, float depth, uint32_t stencil) {
    if (!Recording()) {
        if (!m_inScene && !m_sceneEnded) m_mustDraw = true;
        return m_inner->Clear(argb, depth, stencil);
    }
    const std::size_t start = m_frame.commands.size();
    PutWord(m_frame.commands, kClear);
    PutWord(m_frame.commands, argb);
    Put(m_frame.commands, &depth, sizeof depth);
    PutWord(m_frame.commands, stencil);
    Item item;
    item.op = kClear;
    item.box = TargetBox();
    Key(item, start);
    return true;
}

bool KCFrameCache::Covers(const KS_VERTEX* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                          Box& cover) const {
    cover = {};
    const State& s = m_state;
    auto rs = [&s](KCDeviceRenderState r) { return s.renderStates[static_cast<size_t>(r)]; };
    if (rs(KCDeviceRenderState::DepthTest)) return false;
    bool alphaMatters = false;
    if (rs(KCDeviceRenderState::AlphaBlend)) {
        const uint32_t src = rs(KCDeviceRenderState::SrcBlend), dst = rs(KCDeviceRenderState::DestBlend);
        // Only source-over blending shows nothing behind a fragment of alpha 1.
        if ((src && src != KCBlendSrcAlpha) || (dst && dst != KCBlendInvSrcAlpha)) return false;
        if (s.texture && (s.texture->IsDirty() || !s.texture->deviceOpaque)) return false;
        alphaMatters = true;
    }
    if (!indices || indexCount < 6) return false;
    const KS_MATRIX wvp = WorldViewProjection(s);
    // Every pixel centre of the target lies inside.
    const float marginX = 0.5f / static_cast<float>(std::max(1, m_viewportWidth));
    const float marginY = 0.5f / static_cast<float>(std::max(1, m_viewportHeight));
    for (int q = 0; q + 6 <= indexCount; q += 6) {
        const uint16_t* i = indices + q;
        // A quad: two triangles sharing the diagonal a-c.
        if (i[3] != i[0] || i[4] != i[2]) continue;
        const uint16_t corner[4] = {i[0], i[1], i[2], i[5]};
        float x[4], y[4], z = 0.0f;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            if (corner[k] >= vertexCount) {
                cover = {};
                return false;
            }
            const KS_VERTEX& v = vertices[corner[k]];
            // Outside the depth range the quad is clipped away, not drawn.
            ok = (!alphaMatters || (v.color >> 24) == 0xFFu) && ToNormalised(wvp, v, x[k], y[k], &z) &&
                 z >= 0.0f && z <= 1.0f;
        }
        if (!ok) continue;
        // An upright rectangle: a and c opposite, b and d on the other two corners.
        const bool upright = (Near(x[1], x[0]) && Near(y[1], y[2]) && Near(x[3], x[2]) && Near(y[3], y[0])) ||
                             (Near(y[1], y[0]) && Near(x[1], x[2]) && Near(y[3], y[2]) && Near(x[3], x[0]));
        if (!upright) continue;
        if (std::min(x[0], x[2]) <= -1.0f + marginX && std::max(x[0], x[2]) >= 1.0f - marginX &&
            std::min(y[0], y[2]) <= -1.0f + marginY && std::max(y[0], y[2]) >= 1.0f - marginY) {
            cover = TargetBox();
            return true;
        }
        // The pixels whose centres lie inside, not on an edge the
        // rasteriser may leave out.
        const float w = static_cast<float>(m_viewportWidth), h = static_cast<float>(m_viewportHeight);
        const float px0 = (std::min(x[0], x[2]) + 1.0f) * 0.5f * w, px1 = (std::max(x[0], x[2]) + 1.0f) * 0.5f * w;
        const float py0 = (1.0f - std::max(y[0], y[2])) * 0.5f * h, py1 = (1.0f - std::min(y[0], y[2])) * 0.5f * h;
        auto first = [](float edge, float limit) { return std::max(0.0f, std::min(limit, std::floor(edge - 0.499f) + 1.0f)); };
        auto end = [](float edge, float limit) { return std::max(0.0f, std::min(limit, std::ceil(edge - 0.501f))); };
        const Box inside{static_cast<int>(first(px0, w)), static_cast<int>(first(py0, h)), static_cast<int>(end(px1, w)),
                         static_cast<int>(end(py1, h))};
        if (inside.Area() > cover.Area()) cover = inside;
    }
    return false;
}

void KCFrameCache::Draw(KCPrimitive primitive, int primitiveCount, const KS_VERTEX* vertices, int vertexCount,
                        const uint16_t* indices, int indexCount, uint32_t stateWord) {
    if (!Recording()) {
        if (!m_inScene && !m_sceneEnded) m_mustDraw = true;
        m_inner->Draw(primitive, primitiveCount, vertices, vertexCount, indices, indexCount, stateWord);
        return;
    }
    if (!vertices || vertexCount <= 0) return;
    if (!indices) indexCount = 0;
    NoteDepthTest();
    // Only the indices of the primitives asked for are drawn.
    Item item;
    if (!m_frame.depthTested && primitive == KCPrimitive::Triangles &&
        Covers(vertices, vertexCount, indices, std::min(indexCount, 3 * std::max(0, primitiveCount)), item.cover)) {
        // Nothing recorded before this draw can show.
        m_frame.playFrom = m_frame.commands.size();
        m_frame.playItem = m_frame.items.size();
        m_frame.playState = m_state;
    }
    item.op = kDraw;
    item.primitive = primitive;
    item.primitiveCount = primitiveCount;
    item.vertexCount = vertexCount;
    item.indexCount = indexCount;
    const KS_MATRIX wvp = WorldViewProjection(m_state);
    item.matrix = Matrix(wvp);
    Bounds bounds(wvp, m_viewportWidth, m_viewportHeight);
    for (int i = 0; i < vertexCount; ++i) bounds.Add(vertices[i].x, vertices[i].y, vertices[i].z, PadOf(primitive));
    item.box = bounds.Result();
    const std::size_t start = m_frame.commands.size();
    PutWord(m_frame.commands, kDraw);
    PutWord(m_frame.commands, static_cast<uint32_t>(primitive));
    PutWord(m_frame.commands, static_cast<uint32_t>(primitiveCount));
    PutWord(m_frame.commands, static_cast<uint32_t>(vertexCount));
    PutWord(m_frame.commands, static_cast<uint32_t>(indexCount));
    PutWord(m_frame.commands, stateWord);
    Put(m_frame.commands, vertices, sizeof(KS_VERTEX) * static_cast<std::size_t>(vertexCount));
    if (indexCount > 0) Put(m_frame.commands, indices, sizeof(uint16_t) * static_cast<std::size_t>(indexCount));
    Key(item, start);
}

void KCFrameCache::DrawPoints(const KS_POINT_VERTEX* points, int count, uint32_t stateWord) {
    if (!Recording()) {
        if (!m_inScene && !m_sceneEnded) m_mustDraw = true;
        m_inner->DrawPoints(points, count, stateWord);
        return;
    }
    if (!points || count <= 0) return;
    NoteDepthTest();
    const std::size_t start = m_frame.commands.size();
    PutWord(m_frame.commands, kPoints);
    PutWord(m_frame.commands, static_cast<uint32_t>(count));
    PutWord(m_frame.commands, stateWord);
    Put(m_frame.commands, points, sizeof(KS_POINT_VERTEX) * static_cast<std::size_t>(count));
    Item item;
    item.op = kPoints;
    item.primitive = KCPrimitive::Points;
    item.primitiveCount = item.vertexCount = count;
    const KS_MATRIX wvp = WorldViewProjection(m_state);
    item.matrix = Matrix(wvp);
    Bounds bounds(wvp, m_viewportWidth, m_viewportHeight);
    for (int i = 0; i < count; ++i) bounds.Add(points[i].x, points[i].y, points[i].z, PadOf(points[i]));
    item.box = bounds.Result();
    Key(item, start);
}

void KCFrameCache::NoteDepthTest() {
    if (m_frame.depthTested || !m_state.renderStates[static_cast<size_t>(KCDeviceRenderState::DepthTest)]) return;
    // A depth-tested draw sees the depth of everything before it back to
    // the clear: the frame is played whole from here on.
    m_frame.depthTested = true;
    m_frame.playFrom = 0;
    m_frame.playItem = 0;
    m_frame.playState = m_frame.startState;
}

void KCFrameCache::Play(const Frame& frame, const Box* clip) {
    Apply(frame.playState, false);
    State& in = m_innerState;
    KIRenderDevice& d = *m_inner;
    Reader r(frame.commands, frame.playFrom);
    std::size_t item = frame.playItem;
    // Nothing before the last opaque draw over the whole clip box shows in
    // it, the clear neither: a scissored clear costs the rasteriser a path
    // of its own.
    std::size_t from = item;
    if (clip && !frame.depthTested)
        for (std::size_t i = item; i < frame.items.size(); ++i)
            if (Inside(*clip, frame.items[i].cover)) from = i;
    // Whether the next draw can touch the clip box.
    auto shows = [&] {
        return item >= from && (!clip || item >= frame.items.size() || Overlap(frame.items[item].box, *clip));
    };
    while (r.More()) {
        switch (r.Word()) {
        case kRenderState: {
            const uint32_t state = r.Word(), value = r.Word();
            in.renderStates[state] = value;
            d.SetRenderState(static_cast<KCDeviceRenderState>(state), value);
            break;
        }
        case kFilters: {
            const uint32_t w = r.Word();
            in.mag = static_cast<KCFilter>(w & 0xFFu), in.min = static_cast<KCFilter>((w >> 8) & 0xFFu);
            d.SetFilters(in.mag, in.min);
            break;
        }
        case kAnisotropy:
            in.maxAnisotropy = static_cast<int>(r.Word());
            d.SetMaxAnisotropy(in.maxAnisotropy);
            break;
        case kAddressing: {
            const uint32_t w = r.Word();
            in.u = static_cast<KCAddress>(w & 0xFFu), in.v = static_cast<KCAddress>((w >> 8) & 0xFFu);
            in.w = static_cast<KCAddress>((w >> 16) & 0xFFu);
            d.SetAddressing(in.u, in.v, in.w);
            break;
        }
        case kTransform: {
            const auto kind = static_cast<KCTransformKind>(r.Word());
            KS_MATRIX m;
            r.Read(m.m);
            (kind == KCTransformKind::World ? in.world : kind == KCTransformKind::View ? in.view : in.projection) = m;
            d.SetTransform(kind, m);
            break;
        }
        case kTexture:
            r.Read(in.texture);
            d.SetTexture(in.texture);
            break;
        case kClear: {
            const uint32_t argb = r.Word();
            float depth = 1.0f;
            r.Read(depth);
            const uint32_t stencil = r.Word();
            if (item >= from && clip && !frame.depthTested)
                ClearAsQuad(argb);
            else if (item >= from)
                d.Clear(argb, depth, stencil);
            ++item;
            break;
        }
        case kDraw: {
            const auto primitive = static_cast<KCPrimitive>(r.Word());
            const int primitives = static_cast<int>(r.Word()), vertexCount = static_cast<int>(r.Word());
            const int indexCount = static_cast<int>(r.Word());
            const uint32_t stateWord = r.Word();
            const KS_VERTEX* vertices = r.Run<KS_VERTEX>(vertexCount);
            const uint16_t* indices = indexCount > 0 ? r.Run<uint16_t>(indexCount) : nullptr;
            if (shows()) d.Draw(primitive, primitives, vertices, vertexCount, indices, indexCount, stateWord);
            ++item;
            break;
        }
        case kPoints: {
            const int count = static_cast<int>(r.Word());
            const uint32_t stateWord = r.Word();
            const KS_POINT_VERTEX* points = r.Run<KS_POINT_VERTEX>(count);
            if (shows()) d.DrawPoints(points, count, stateWord);
            ++item;
            break;
        }
        default: return;  // cannot happen: only this file writes records
        }
    }
}

void KCFrameCache::ClearAsQuad(uint32_t argb) {
    KIRenderDevice& d = *m_inner;
    const State& in = m_innerState;
    auto set = [&d](KCDeviceRenderState state, uint32_t value) { d.SetRenderState(state, value); };
    set(KCDeviceRenderState::AlphaBlend, 0);
    set(KCDeviceRenderState::Lighting, 0);
    d.SetTexture(nullptr);
    const KS_MATRIX identity;
    for (KCTransformKind kind : {KCTransformKind::World, KCTransformKind::View, KCTransformKind::Projection})
        d.SetTransform(kind, identity);
    // The whole target in clip space; the scissor keeps it to the clip box.
    KS_VERTEX quad[4];
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) quad[i].x = corner[i][0], quad[i].y = corner[i][1], quad[i].color = argb;
    static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    d.Draw(KCPrimitive::Triangles, 2, quad, 4, indices, 6, 0);
    // Back to what the frame's commands left.
    set(KCDeviceRenderState::AlphaBlend, in.renderStates[static_cast<size_t>(KCDeviceRenderState::AlphaBlend)]);
    set(KCDeviceRenderState::Lighting, in.renderStates[static_cast<size_t>(KCDeviceRenderState::Lighting)]);
    d.SetTexture(in.texture);
    d.SetTransform(KCTransformKind::World, in.world);
    d.SetTransform(KCTransformKind::View, in.view);
    d.SetTransform(KCTransformKind::Projection, in.projection);
}

void KCFrameCache::Materialise() {
    if (m_passThrough || (!m_inScene && !m_sceneEnded)) return;
    m_passThrough = true;
    // What follows goes to the device unrecorded: the frame cannot be
    // played again, nor stand for the one on screen.
    m_frame.playable = false;
    if (!m_inner->BeginScene()) return;
    Play(m_frame);
    // From here on the caller's state and the device's are the same.
    Apply(m_state, false);
}

bool KCFrameCache::Present() {
    if (!m_sceneEnded) {
        if (m_inScene) return false;
        m_mustDraw = true;
        return m_inner->Present();
    }
    m_sceneEnded = false;
    for (KCTexture* t : m_frame.textures)
        if (t->IsDirty()) m_mustDraw = true;  // written after it was set
    const bool comparable = !m_passThrough && !m_mustDraw && m_last.playable;
    // The window shows the frame already: wait as a present would. The newer
    // record stands for it, as it may know more of what is hidden (a picture
    // known to be opaque once uploaded).
    auto skip = [this] {
        ++m_skipped;
        m_inner->WaitForRefresh();
        std::swap(m_frame, m_last);
        return true;
    };
    if (comparable && m_frame.SameAs(m_last)) return skip();
    std::vector<KCPixelRect> rects;
    const bool partial = comparable && m_inner->KeepsPresentedFrame() && Damage(rects);
    // It differs only in what shows nowhere.
    if (partial && rects.empty()) return skip();
    // A frame passed through from the middle on is recorded only up to
    // there: the next frame cannot be told apart from it.
    const bool recordedWhole = !m_passThrough;
    bool ok = true;
    if (!m_passThrough) {
        ok = m_inner->BeginScene();
        if (ok && partial) {
            for (const KCPixelRect& rect : rects) {
                const Box clip{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
                m_inner->SetClipRect(&rect);
                Play(m_frame, &clip);
            }
            m_inner->SetClipRect(nullptr);
        } else if (ok) {
            Play(m_frame);
        }
    }
    m_passThrough = false;
    Apply(m_state, false);
    if (ok) ok = m_inner->EndScene() && (partial ? m_inner->PresentRects(rects) : m_inner->Present());
    if (!ok) {
        m_mustDraw = true;
        return false;
    }
    ++m_presented;
    m_lastDrawnPixels = static_cast<long long>(m_viewportWidth) * m_viewportHeight;
    if (partial) {
        ++m_partial;
        m_lastDrawnPixels = 0;
        for (const KCPixelRect& rect : rects) m_lastDrawnPixels += static_cast<long long>(rect.width) * rect.height;
    }
    std::swap(m_frame, m_last);
    m_mustDraw = !recordedWhole;
    return true;
}

void KCFrameCache::HashItems(Frame& frame) {
    if (frame.hashed) return;
    for (Item& item : frame.items)
        item.hash = Hash(frame.commands.data() + item.dataAt, item.dataSize,
                         Hash(frame.key.data() + item.keyAt, item.keySize, 0x51A7E5u));
    frame.hashed = true;
}

bool KCFrameCache::Damage(std::vector<KCPixelRect>& rects) {
    HashItems(m_frame);
    HashItems(m_last);
    const Frame& was = m_last;
    const Frame& now = m_frame;
    const Item* a = was.items.data() + was.playItem;
    const Item* b = now.items.data() + now.playItem;
    const int n = static_cast<int>(was.items.size() - was.playItem);
    const int m = static_cast<int>(now.items.size() - now.playItem);
    auto same = [&](int i, int j) {
        const Item& x = a[i];
        const Item& y = b[j];
        return x.hash == y.hash && x.keySize == y.keySize && x.dataSize == y.dataSize &&
               std::memcmp(was.key.data() + x.keyAt, now.key.data() + y.keyAt, x.keySize) == 0 &&
               std::memcmp(was.commands.data() + x.dataAt, now.commands.data() + y.dataAt, x.dataSize) == 0;
    };
    // Drawn with the same state: the op, the state in the key (the counts
    // that follow it aside) and the state word.
    auto alike = [&](int i, int j) {
        const Item& x = a[i];
        const Item& y = b[j];
        if (x.op != y.op || x.op == kClear || x.primitive != y.primitive || x.keySize != y.keySize) return false;
        const std::size_t state = x.keySize - 4 * (x.op == kDraw ? 6 : 3);
        auto word = [](const Frame& f, const Item& it, std::size_t at) {
            uint32_t w = 0;
            std::memcpy(&w, f.key.data() + it.keyAt + at, sizeof w);
            return w;
        };
        const std::size_t stateWordAt = x.keySize - 4;
        return word(was, x, stateWordAt) == word(now, y, stateWordAt) &&
               std::memcmp(was.key.data() + x.keyAt, now.key.data() + y.keyAt, state) == 0;
    };
    Region damage(TargetBox());
    const long long most = TargetBox().Area() / 2;
    std::vector<std::pair<int, int>> pairs, alikePairs;
    if (!Match(n, m, same, kMaxEdits, pairs)) return false;
    const bool ok = EachGap(n, m, pairs, [&](int i0, int i1, int j0, int j1) {
        // In a stretch of changed draws, those of the same state are told
        // apart primitive by primitive; the rest is damaged where it lies.
        auto shifted = [&](int i, int j) { return alike(i0 + i, j0 + j); };
        if (!Match(i1 - i0, j1 - j0, shifted, kMaxEdits, alikePairs)) alikePairs.clear();
        for (const auto& [i, j] : alikePairs)
            if (!PrimitiveDamage(a[i0 + i], b[j0 + j], damage)) {
                damage.Add(a[i0 + i].box);
                damage.Add(b[j0 + j].box);
            }
        return EachGap(i1 - i0, j1 - j0, alikePairs, [&](int p0, int p1, int q0, int q1) {
            for (int i = p0; i < p1; ++i) damage.Add(a[i0 + i].box);
            for (int j = q0; j < q1; ++j) damage.Add(b[j0 + j].box);
            return damage.Area() <= most;
        }) && damage.Area() <= most;
    });
    if (!ok || damage.Area() > most) return false;
    rects.clear();
    for (const Box& box : damage.rects) rects.push_back({box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0});
    return true;
}

bool KCFrameCache::PrimitiveDamage(const Item& x, const Item& y, Region& damage) const {
    const Frame& was = m_last;
    const Frame& now = m_frame;
    // The primitives a draw draws, each as the offsets of its vertices in
    // the commands, and a hash of those vertices.
    struct Primitives {
        std::vector<uint32_t> at;
        std::vector<uint64_t> hash;
        int per = 1;
        std::size_t stride = 0;
    };
    auto list = [](const Frame& f, const Item& it, Primitives& p) {
        const bool points = it.op == kPoints;
        p.per = points ? 1 : VerticesPer(it.primitive);
        p.stride = points ? sizeof(KS_POINT_VERTEX) : sizeof(KS_VERTEX);
        const unsigned char* base = f.commands.data() + it.dataAt;
        const uint16_t* indices = nullptr;
        if (!points && it.indexCount > 0) {
            const std::size_t vertexBytes = (sizeof(KS_VERTEX) * static_cast<std::size_t>(it.vertexCount) + 3u) & ~std::size_t{3};
            indices = reinterpret_cast<const uint16_t*>(base + vertexBytes);
        }
        const int available = points ? it.vertexCount : indices ? it.indexCount : it.vertexCount;
        const int drawn = points ? it.vertexCount : std::min(it.primitiveCount * p.per, available) / p.per;
        for (int t = 0; t < drawn; ++t) {
            uint64_t h = 0x9A11u;
            for (int k = 0; k < p.per; ++k) {
                const int v = indices ? indices[t * p.per + k] : t * p.per + k;
                if (v >= it.vertexCount) return false;
                const std::size_t at = it.dataAt + static_cast<std::size_t>(v) * p.stride;
                p.at.push_back(static_cast<uint32_t>(at));
                h = Hash(f.commands.data() + at, p.stride, h);
            }
            p.hash.push_back(h);
        }
        return true;
    };
    Primitives pa, pb;
    if (!list(was, x, pa) || !list(now, y, pb)) return false;
    const int per = pa.per;
    const std::size_t stride = pa.stride;
    auto same = [&](int i, int j) {
        if (pa.hash[static_cast<std::size_t>(i)] != pb.hash[static_cast<std::size_t>(j)]) return false;
        for (int k = 0; k < per; ++k)
            if (std::memcmp(was.commands.data() + pa.at[static_cast<std::size_t>(i * per + k)],
                            now.commands.data() + pb.at[static_cast<std::size_t>(j * per + k)], stride) != 0)
                return false;
        return true;
    };
    std::vector<std::pair<int, int>> pairs;
    const int na = static_cast<int>(pa.hash.size()), nb = static_cast<int>(pb.hash.size());
    if (!Match(na, nb, same, kMaxEdits, pairs)) return false;
    // The box of one primitive, through its draw's matrices.
    auto box = [&](const Frame& f, const Item& it, const Primitives& p, int t) {
        Bounds bounds(f.matrices[it.matrix], m_viewportWidth, m_viewportHeight);
        for (int k = 0; k < per; ++k) {
            const unsigned char* v = f.commands.data() + p.at[static_cast<std::size_t>(t * per + k)];
            if (it.op == kPoints) {
                KS_POINT_VERTEX point;
                std::memcpy(&point, v, sizeof point);
                bounds.Add(point.x, point.y, point.z, PadOf(point));
            } else {
                KS_VERTEX vertex;
                std::memcpy(&vertex, v, sizeof vertex);
                bounds.Add(vertex.x, vertex.y, vertex.z, PadOf(it.primitive));
            }
        }
        return bounds.Result();
    };
    return EachGap(na, nb, pairs, [&](int i0, int i1, int j0, int j1) {
        for (int i = i0; i < i1; ++i) damage.Add(box(was, x, pa, i));
        for (int j = j0; j < j1; ++j) damage.Add(box(now, y, pb, j));
        return true;
    });
}

bool KCFrameCache::PresentSolid(uint32_t argb) {
    m_mustDraw = true;
    return m_inner->PresentSolid(argb);
}

bool KCFrameCache::ReadBack(int& width, int& height, std::vector<uint32_t>& pixels) {
    if (m_inScene || m_sceneEnded) {
        m_mustDraw = true;
        Materialise();
        return m_inner->ReadBack(width, height, pixels);
    }
    // A back buffer that keeps the presented frame is what the window shows.
    if (m_inner->KeepsPresentedFrame()) return m_inner->ReadBack(width, height, pixels);
    m_mustDraw = true;
    if (m_last.playable && m_inner->BeginScene()) {
        Play(m_last);
        m_inner->EndScene();
        Apply(m_state, false);
    }
    return m_inner->ReadBack(width, height, pixels);
}
