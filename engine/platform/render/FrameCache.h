#pragma once
// KCFrameCache: a device in front of another that draws a frame only when it
// would show something other than the frame presented last. Between
// BeginScene and Present it records what the frame asks for (the state it
// starts from, every state change, texture, clear and draw with its
// vertices) instead of passing it on. At Present it compares the record with
// the last presented frame's: when they are the same and nothing showed in
// the window in between, the frame is neither rasterised nor presented (the
// device behind only waits for the refresh boundary, as a present would);
// otherwise the record is played to the device behind and presented.
//
// What can change the window without a draw makes the next frame draw:
// Invalidate (the window was exposed, resized, lost or gained the focus),
// a device created or reset, a texture whose pixels are not on the device
// yet, PresentSolid, a read-back. A frame's draws that an opaque draw
// covering the whole target hides are not played (everything before it,
// the clear included).
//
// When the device behind keeps the presented frame in its back buffer, a
// frame that differs from the last is drawn only in its damaged region: the
// draws of both frames are matched in order (equal draws, then draws of the
// same state primitive by primitive), and what is left unmatched, where it
// lies on the target, is damaged. The whole frame is played once per
// damaged rectangle, clipped to it, each draw skipped where it misses the
// rectangle, and only those rectangles are presented. Outside them both
// frames cover every pixel with the same primitives in the same order, so
// the picture is the one a whole redraw gives.
//
// Read-back inside a scene plays the frame so far and reads it (the frame is
// then presented whatever it holds); outside a scene it reads the kept
// frame, or, from a device that keeps none, plays the last presented frame
// again into the back buffer, without presenting, and reads that, so a
// picture can be read after Present although the window's buffer is
// undefined after a swap.
//
// Main thread only, like the device behind it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/platform/render/RenderDevice.h"

class KCFrameCache final : public KIRenderDevice {
public:
    explicit KCFrameCache(std::unique_ptr<KIRenderDevice> device);
    ~KCFrameCache() override;

    KIRenderDevice& Inner() const { return *m_inner; }
    // Frames presented, and frames found equal to the last one and skipped.
    long long PresentedFrames() const { return m_presented; }
    long long SkippedFrames() const { return m_skipped; }
    // Frames drawn only in part (among those presented), and the pixels of
    // the last presented frame that were drawn.
    long long PartialFrames() const { return m_partial; }
    long long LastDrawnPixels() const { return m_lastDrawnPixels; }

    bool Create(void* windowHandle, const KCPresentParams& params) override;
    bool Reset(const KCPresentParams& params) override;
    KCDeviceStatus TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
    KCDeviceCaps Caps() const override { return m_inner->Caps(); }
    void DesktopSize(int& width, int& height) const override { m_inner->DesktopSize(width, height); }
    bool CreateBuffers(int vertexCapacity, int indexCapacity, int pointCapacity) override;
    void ReleaseBuffers() override { m_inner->ReleaseBuffers(); }

    void SetRenderState(KCDeviceRenderState state, uint32_t value) override;
    void SetFilters(KCFilter mag, KCFilter min) override;
    void SetMaxAnisotropy(int value) override;
    void SetAddressing(KCAddress u, KCAddress v, KCAddress w) override;
    void SetTransform(KCTransformKind kind, const KEL::KS_MATRIX& matrix) override;
    void SetTexture(KCTexture* texture) override;
    void ReleaseTexture(KCTexture* texture) override;
    bool PresentedFrameUses(const KCTexture* texture) const override;

    bool BeginScene() override;
    bool EndScene() override;
    bool Clear(uint32_t argb, float depth, uint32_t stencil) override;
    bool Present() override;
    bool PresentSolid(uint32_t argb) override;
    void Invalidate() override { m_mustDraw = true; }
    void Draw(KCPrimitive primitive, int primitiveCount, const KEL::KS_VERTEX* vertices, int vertexCount,
              const uint16_t* indices, int indexCount, uint32_t stateWord) override;
    void DrawPoints(const KEL::KS_POINT_VERTEX* points, int count, uint32_t stateWord) override;
    int ErrorCount() const override { return m_inner->ErrorCount(); }
    bool ReadBack(int& width, int& height, std::vector<uint32_t>& pixels) override;

    // Everything a draw depends on besides its own vertices.
    struct State {
        uint32_t renderStates[static_cast<size_t>(KCDeviceRenderState::Count)] = {};
        KCFilter mag = KCFilter::Point, min = KCFilter::Point;
        int maxAnisotropy = 1;
        KCAddress u = KCAddress::Wrap, v = KCAddress::Wrap, w = KCAddress::Wrap;
        KEL::KS_MATRIX world, view, projection;
        KCTexture* texture = nullptr;
    };

    // A box of target pixels, [x0, x1) x [y0, y1), rows from the top.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
        long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    };

private:
    // A clear or draw of a frame: where its key and its data lie, what it
    // draws with, and the box of target pixels it can touch.
    struct Item {
        uint32_t op = 0;
        std::size_t keyAt = 0, keySize = 0;    // in key
        std::size_t dataAt = 0, dataSize = 0;  // in commands
        KCPrimitive primitive = KCPrimitive::Triangles;
        int primitiveCount = 0, vertexCount = 0, indexCount = 0;
        uint32_t matrix = 0;  // its world x view x projection, in the frame's matrices
        Box box;
        Box cover;  // pixels an opaque quad of it hides whole (empty if none)
        uint64_t hash = 0;  // of key and data, made when frames are compared
    };

    // One frame. Its commands as bytes, to be played from playFrom with
    // the state playState (the frame's start, or what an opaque draw over
    // the whole target leaves to show). Frames are compared by what they
    // draw: each clear and draw with the whole state it is drawn with
    // (in key) and its vertices (the runs of commands its item points at),
    // not by the state changes that led there, which depend on the frame
    // before.
    struct Frame {
        std::vector<unsigned char> commands;
        std::size_t playFrom = 0;
        State playState;
        State startState;
        bool depthTested = false;  // then it is played whole: a draw reads the depth before it
        std::vector<unsigned char> key;
        std::vector<Item> items;  // every clear and draw, in order, with its data in commands
        std::vector<KEL::KS_MATRIX> matrices;
        std::size_t playItem = 0;  // the first item played
        bool hashed = false;
        std::vector<KCTexture*> textures;
        bool playable = false;  // can be played again (nothing it uses was freed)
        void Reset(const State& start);
        bool SameAs(const Frame& other) const;
        bool Uses(const KCTexture* texture) const {
            return std::find(textures.begin(), textures.end(), texture) != textures.end();
        }
    };

    bool Recording() const { return m_inScene && !m_passThrough; }
    // Adds a clear or draw to the key with the state it is drawn with; its
    // data (vertices, indices) follows in the commands from start.
    // Adds the item of a clear or draw whose command starts at dataStart.
    void Key(Item item, std::size_t dataStart);
    // The index of a world-view-projection matrix in the frame's matrices.
    uint32_t Matrix(const KEL::KS_MATRIX& wvp);
    Box TargetBox() const { return Box{0, 0, m_viewportWidth, m_viewportHeight}; }
    // Where m_frame differs from m_last, in at most a few rectangles; false
    // when the frame is better drawn whole.
    bool Damage(std::vector<KCPixelRect>& rects);
    static void HashItems(Frame& frame);
    // The damaged region being gathered: a few rectangles.
    struct Region;
    // Adds to the damage what two draws of the same state differ in,
    // primitive by primitive; false when they are too different to tell.
    bool PrimitiveDamage(const Item& was, const Item& now, Region& damage) const;
    void Note(KCTexture* texture);
    void NoteDepthTest();
    // Whether an opaque quad of the draw covers the whole target; cover is
    // the largest box of pixels one covers.
    bool Covers(const KEL::KS_VERTEX* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                Box& cover) const;
    // Plays the frame onto the device behind, which must be in a scene.
    // With a clip box, draws that miss it are skipped.
    void Play(const Frame& frame, const Box* clip = nullptr);
    // Clears what the device's clip rectangle lets through by an opaque
    // quad: a scissored clear costs the rasteriser a path of its own.
    void ClearAsQuad(uint32_t argb);
    // Plays what is recorded so far and passes the rest of the frame on.
    void Materialise();
    // Brings the device behind to the state: only what differs, or all of it.
    void Apply(const State& state, bool all);

    std::unique_ptr<KIRenderDevice> m_inner;
    State m_state;       // as the caller set it
    State m_innerState;  // as the device behind has it
    Frame m_frame, m_last;
    bool m_inScene = false;
    bool m_sceneEnded = false;
    bool m_passThrough = false;  // this frame goes straight to the device behind
    bool m_mustDraw = true;
    int m_viewportWidth = 1024, m_viewportHeight = 768;
    long long m_presented = 0, m_skipped = 0, m_partial = 0, m_lastDrawnPixels = 0;
};
