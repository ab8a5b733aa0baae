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
    const std::size_t at = bytes.size();
    bytes.resize(at + ((size + 3u) & ~std::size_t{3}));
    std::memcpy(bytes.data() + at, data, size);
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
bool ToNormalised(const KS_MATRIX& wvp, const KS_VERTEX& v, float& x, float& y) {
    const float in[4] = {v.x, v.y, v.z, 1.0f};
    float out[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out[c] += in[k] * wvp.m[k][c];
    if (!(out[3] > 0.0f)) return false;
    x = out[0] / out[3];
    y = out[1] / out[3];
    return true;
}

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f; }

}  // namespace

void KCFrameCache::Frame::Reset(const State& start) {
    commands.clear();
    key.clear();
    data.clear();
    playFrom = 0;
    playState = start;
    textures.clear();
    if (start.texture) textures.push_back(start.texture);
    playable = true;
}

bool KCFrameCache::Frame::SameAs(const Frame& other) const {
    if (key != other.key || data.size() != other.data.size()) return false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The sizes are in the keys, which are equal.
        if (std::memcmp(commands.data() + data[i].first, other.commands.data() + other.data[i].first,
                        data[i].second) != 0)
            return false;
    }
    return true;
}

void KCFrameCache::Key(uint32_t op, std::size_t dataStart) {
    PutWord(m_frame.key, op);
    if (op != kClear) PutState(m_frame.key, m_state);
    // The command's own words (counts, clear values) are short: in the key.
    const std::size_t words = op == kClear ? 4 : op == kDraw ? 6 : 3;
    Put(m_frame.key, m_frame.commands.data() + dataStart, 4 * words);
    const std::size_t start = dataStart + 4 * words;
    m_frame.data.emplace_back(start, m_frame.commands.size() - start);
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
    if (std::find(m_frame.textures.begin(), m_frame.textures.end(), texture) == m_frame.textures.end())
        m_frame.textures.push_back(texture);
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
    auto uses = [texture](const Frame& f) {
        return std::find(f.textures.begin(), f.textures.end(), texture) != f.textures.end();
    };
    if ((m_inScene || m_sceneEnded) && uses(m_frame)) {
        // What was drawn with it must reach the device while it exists.
        Materialise();
        m_frame.playable = false;
    }
    if (uses(m_last)) {
        m_last.playable = false;
        m_mustDraw = true;
    }
    if (m_state.texture == texture) m_state.texture = nullptr;
    if (m_innerState.texture == texture) m_innerState.texture = nullptr;  // the device unbinds it
    m_inner->ReleaseTexture(texture);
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
    Key(kClear, start);
    return true;
}

bool KCFrameCache::Covers(const KS_VERTEX* vertices, int vertexCount, const uint16_t* indices, int indexCount) const {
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
    KS_MATRIX wv, wvp;
    s.view.Multiply(wv, s.world);
    s.projection.Multiply(wvp, wv);
    // Every pixel centre of the target lies inside.
    const float marginX = 0.5f / static_cast<float>(std::max(1, m_viewportWidth));
    const float marginY = 0.5f / static_cast<float>(std::max(1, m_viewportHeight));
    for (int q = 0; q + 6 <= indexCount; q += 6) {
        const uint16_t* i = indices + q;
        // A quad: two triangles sharing the diagonal a-c.
        if (i[3] != i[0] || i[4] != i[2]) continue;
        const uint16_t corner[4] = {i[0], i[1], i[2], i[5]};
        float x[4], y[4];
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            if (corner[k] >= vertexCount) return false;
            const KS_VERTEX& v = vertices[corner[k]];
            ok = (!alphaMatters || (v.color >> 24) == 0xFFu) && ToNormalised(wvp, v, x[k], y[k]);
        }
        if (!ok) continue;
        // An upright rectangle: a and c opposite, b and d on the other two corners.
        const bool upright = (Near(x[1], x[0]) && Near(y[1], y[2]) && Near(x[3], x[2]) && Near(y[3], y[0])) ||
                             (Near(y[1], y[0]) && Near(x[1], x[2]) && Near(y[3], y[2]) && Near(x[3], x[0]));
        if (!upright) continue;
        if (std::min(x[0], x[2]) <= -1.0f + marginX && std::max(x[0], x[2]) >= 1.0f - marginX &&
            std::min(y[0], y[2]) <= -1.0f + marginY && std::max(y[0], y[2]) >= 1.0f - marginY)
            return true;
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
    if (primitive == KCPrimitive::Triangles && Covers(vertices, vertexCount, indices, indexCount)) {
        // Nothing recorded before this draw can show.
        m_frame.playFrom = m_frame.commands.size();
        m_frame.playState = m_state;
    }
    const std::size_t start = m_frame.commands.size();
    PutWord(m_frame.commands, kDraw);
    PutWord(m_frame.commands, static_cast<uint32_t>(primitive));
    PutWord(m_frame.commands, static_cast<uint32_t>(primitiveCount));
    PutWord(m_frame.commands, static_cast<uint32_t>(vertexCount));
    PutWord(m_frame.commands, static_cast<uint32_t>(indexCount));
    PutWord(m_frame.commands, stateWord);
    Put(m_frame.commands, vertices, sizeof(KS_VERTEX) * static_cast<std::size_t>(vertexCount));
    if (indexCount > 0) Put(m_frame.commands, indices, sizeof(uint16_t) * static_cast<std::size_t>(indexCount));
    Key(kDraw, start);
}

void KCFrameCache::DrawPoints(const KS_POINT_VERTEX* points, int count, uint32_t stateWord) {
    if (!Recording()) {
        if (!m_inScene && !m_sceneEnded) m_mustDraw = true;
        m_inner->DrawPoints(points, count, stateWord);
        return;
    }
    if (!points || count <= 0) return;
    const std::size_t start = m_frame.commands.size();
    PutWord(m_frame.commands, kPoints);
    PutWord(m_frame.commands, static_cast<uint32_t>(count));
    PutWord(m_frame.commands, stateWord);
    Put(m_frame.commands, points, sizeof(KS_POINT_VERTEX) * static_cast<std::size_t>(count));
    Key(kPoints, start);
}

void KCFrameCache::Play(const Frame& frame) {
    Apply(frame.playState, false);
    State& in = m_innerState;
    KIRenderDevice& d = *m_inner;
    Reader r(frame.commands, frame.playFrom);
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
            d.Clear(argb, depth, r.Word());
            break;
        }
        case kDraw: {
            const auto primitive = static_cast<KCPrimitive>(r.Word());
            const int primitives = static_cast<int>(r.Word()), vertexCount = static_cast<int>(r.Word());
            const int indexCount = static_cast<int>(r.Word());
            const uint32_t stateWord = r.Word();
            const KS_VERTEX* vertices = r.Run<KS_VERTEX>(vertexCount);
            const uint16_t* indices = indexCount > 0 ? r.Run<uint16_t>(indexCount) : nullptr;
            d.Draw(primitive, primitives, vertices, vertexCount, indices, indexCount, stateWord);
            break;
        }
        case kPoints: {
            const int count = static_cast<int>(r.Word());
            const uint32_t stateWord = r.Word();
            d.DrawPoints(r.Run<KS_POINT_VERTEX>(count), count, stateWord);
            break;
        }
        default: return;  // cannot happen: only this file writes records
        }
    }
}

void KCFrameCache::Materialise() {
    if (m_passThrough || (!m_inScene && !m_sceneEnded)) return;
    m_passThrough = true;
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
    if (!m_passThrough && !m_mustDraw && m_last.playable && m_frame.SameAs(m_last)) {
        ++m_skipped;
        m_inner->WaitForRefresh();
        return true;
    }
    bool ok = true;
    if (!m_passThrough) {
        ok = m_inner->BeginScene();
        if (ok) Play(m_frame);
    }
    m_passThrough = false;
    Apply(m_state, false);
    if (ok) ok = m_inner->EndScene() && m_inner->Present();
    if (!ok) {
        m_mustDraw = true;
        return false;
    }
    ++m_presented;
    std::swap(m_frame, m_last);
    m_mustDraw = false;
    return true;
}

bool KCFrameCache::PresentSolid(uint32_t argb) {
    m_mustDraw = true;
    return m_inner->PresentSolid(argb);
}

bool KCFrameCache::ReadBack(int& width, int& height, std::vector<uint32_t>& pixels) {
    m_mustDraw = true;
    if (m_inScene || m_sceneEnded) {
        Materialise();
        return m_inner->ReadBack(width, height, pixels);
    }
    if (m_last.playable && m_inner->BeginScene()) {
        Play(m_last);
        m_inner->EndScene();
        Apply(m_state, false);
    }
    return m_inner->ReadBack(width, height, pixels);
}
