#pragma once
// A device with no GL that keeps every draw, for tests and benchmarks. It can
// simulate a lost device, a lost but resettable device and failures of
// creation, reset, scene begin and clear. With keepDraws false it only counts
// (draws, primitives, vertices), which keeps it cheap for benchmarks. With
// keepsFrame it says it keeps the presented frame, as a device that presents
// by copying does, and records the clip rectangle of every draw and the
// rectangles presented.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/platform/render/RenderDevice.h"

struct KCRecordedDraw {
    bool points = false;  // a DrawPoints call
    KCPrimitive primitive = KCPrimitive::Triangles;
    int primitiveCount = 0;
    uint32_t stateWord = 0;
    KCTexture* texture = nullptr;  // bound texture at the draw
    KEL::KS_MATRIX world;
    std::vector<KEL::KS_VERTEX> vertices;  // as handed over (world space)
    std::vector<uint16_t> indices;         // empty for non-indexed draws
    std::vector<KEL::KS_POINT_VERTEX> pointVertices;
    bool clipped = false;  // drawn inside clip only
    KCPixelRect clip;
};

class KCRecordingDevice : public KIRenderDevice {
public:
    explicit KCRecordingDevice(bool keepDraws = true) : keepDraws(keepDraws) {}

    // ---- simulation switches
    KCDeviceStatus status = KCDeviceStatus::Ok;
    bool failCreate = false;
    bool failReset = false;
    bool failBuffers = false;
    bool failBeginScene = false;
    bool failClear = false;
    KCDeviceCaps caps{true, true, 16};
    int desktopWidth = 1920;
    int desktopHeight = 1080;
    bool keepDraws = true;
    bool keepsFrame = false;

    // ---- what happened
    std::vector<KCRecordedDraw> draws;
    long long drawCount = 0;
    long long primitiveTotal = 0;
    long long vertexTotal = 0;
    int createCount = 0;
    int resetCount = 0;
    int beginSceneCount = 0;
    int endSceneCount = 0;
    int clearCount = 0;
    int presentCount = 0;
    uint32_t lastClearColor = 0;
    bool created = false;
    bool buffers = false;
    bool inScene = false;
    KCPresentParams params;
    std::vector<KCTexture*> releasedTextures;
    std::vector<KCPixelRect> presentedRects;  // of the last present; the whole target for a whole one
    bool clipped = false;
    KCPixelRect clip;

    // ---- current device state
    std::array<uint32_t, static_cast<size_t>(KCDeviceRenderState::Count)> renderStates{};
    KCFilter magFilter = KCFilter::Point;
    KCFilter minFilter = KCFilter::Point;
    int maxAnisotropy = 1;
    KCAddress addressU = KCAddress::Wrap, addressV = KCAddress::Wrap, addressW = KCAddress::Wrap;
    KEL::KS_MATRIX world, view, projection;
    KCTexture* texture = nullptr;

    uint32_t State(KCDeviceRenderState s) const { return renderStates[static_cast<size_t>(s)]; }
    // Maps a world-space point through the current world, view and
    // projection matrices and the viewport onto back-buffer pixels (x, y)
    // and depth z (0 near .. 1 far).
    KEL::KS_VECTOR3 ToScreen(const KEL::KS_VECTOR3& p) const;
    void ClearRecords();

    // ---- KIRenderDevice
    bool Create(void* windowHandle, const KCPresentParams& params) override;
    bool Reset(const KCPresentParams& params) override;
    KCDeviceStatus TestCooperativeLevel() override { return status; }
    KCDeviceCaps Caps() const override { return caps; }
    void DesktopSize(int& width, int& height) const override {
        width = desktopWidth;
        height = desktopHeight;
    }
    bool CreateBuffers(int vertexCapacity, int indexCapacity, int pointCapacity) override;
    void ReleaseBuffers() override { buffers = false; }
    void SetRenderState(KCDeviceRenderState state, uint32_t value) override {
        renderStates[static_cast<size_t>(state)] = value;
    }
    void SetFilters(KCFilter mag, KCFilter min) override {
        magFilter = mag;
        minFilter = min;
    }
    void SetMaxAnisotropy(int value) override { maxAnisotropy = value; }
    void SetAddressing(KCAddress u, KCAddress v, KCAddress w) override {
        addressU = u;
        addressV = v;
        addressW = w;
    }
    void SetTransform(KCTransformKind kind, const KEL::KS_MATRIX& matrix) override;
    void SetTexture(KCTexture* t) override { texture = t; }
    void ReleaseTexture(KCTexture* t) override;
    bool BeginScene() override;
    bool EndScene() override;
    bool Clear(uint32_t argb, float depth, uint32_t stencil) override;
    bool PresentSolid(uint32_t argb) override {
        ++clearCount;
        lastClearColor = argb;
        ++presentCount;
        return true;
    }
    bool Present() override {
        ++presentCount;
        presentedRects.assign(1, KCPixelRect{0, 0, params.backBufferWidth, params.backBufferHeight});
        return true;
    }
    bool KeepsPresentedFrame() const override { return keepsFrame; }
    void SetClipRect(const KCPixelRect* rect) override {
        clipped = rect != nullptr;
        clip = rect ? *rect : KCPixelRect{};
    }
    bool PresentRects(const std::vector<KCPixelRect>& rects) override {
        ++presentCount;
        presentedRects = rects;
        return true;
    }
    void Draw(KCPrimitive primitive, int primitiveCount, const KEL::KS_VERTEX* vertices, int vertexCount,
              const uint16_t* indices, int indexCount, uint32_t stateWord) override;
    void DrawPoints(const KEL::KS_POINT_VERTEX* points, int count, uint32_t stateWord) override;
    bool ReadBack(int&, int&, std::vector<uint32_t>&) override { return false; }

private:
    int vertexCapacity_ = 0, indexCapacity_ = 0, pointCapacity_ = 0;
};
