#pragma once
// The device interface the renderer draws through: the part of a Direct3D 9
// style device that KCRender needs (creation, loss and reset, render and
// sampler states, transforms, textures, clear, scene and present, and draws
// from the renderer's vertex, index and point buffers). Two implementations:
// the OpenGL 3.3 core device (render/GlDevice.h) and the recording device
// (render/RecordingDevice.h) that keeps every draw for tests.
#include <cstdint>
#include <vector>

#include "engine/core/Values.h"

class KCTexture;

enum class KCDeviceStatus { Ok, Lost, NotReset };

enum class KCPrimitive : uint8_t { Points, Lines, Triangles };

// Render states the state word drives. Values are booleans (0/1) unless noted.
enum class KCDeviceRenderState : uint8_t {
    AlphaBlend,
    SrcBlend,            // KCBlend
    DestBlend,           // KCBlend
    DepthTest,
    Lighting,
    NormalizeNormals,
    Specular,
    CullNone,            // 1 = culling off
    PointSprite,
    PointScale,
    MultisampleAntialias,
    AntialiasedLine,
    Count
};

enum KCBlend : uint32_t { KCBlendOne = 1, KCBlendSrcAlpha = 2, KCBlendInvSrcAlpha = 3 };

enum class KCFilter : uint8_t { None, Point, Linear, Anisotropic };
enum class KCAddress : uint8_t { Clamp, Wrap };

// What the device can do (the capability bits the renderer reads).
struct KCDeviceCaps {
    bool anisotropicMag = false;
    bool anisotropicMin = false;
    int maxAnisotropy = 1;
};

// The present parameters: back-buffer size and windowed or full screen.
struct KCPresentParams {
    int backBufferWidth = 1024;
    int backBufferHeight = 768;
    bool windowed = true;
};

enum class KCTransformKind : uint8_t { World, View, Projection };

// A rectangle of the target in pixels, rows counted from the top.
struct KCPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class KIRenderDevice {
public:
    virtual ~KIRenderDevice() = default;

    // Creates the device for the window (null for devices that need none).
    virtual bool Create(void* windowHandle, const KCPresentParams& params) = 0;
    virtual bool Reset(const KCPresentParams& params) = 0;
    virtual KCDeviceStatus TestCooperativeLevel() = 0;
    virtual KCDeviceCaps Caps() const = 0;
    // The desktop size (full screen fitted to the desktop uses it).
    virtual void DesktopSize(int& width, int& height) const = 0;

    // Dynamic buffers: capacities in vertices, indices and points.
    virtual bool CreateBuffers(int vertexCapacity, int indexCapacity, int pointCapacity) = 0;
    virtual void ReleaseBuffers() = 0;

    virtual void SetRenderState(KCDeviceRenderState state, uint32_t value) = 0;
    virtual void SetFilters(KCFilter mag, KCFilter min) = 0;
    virtual void SetMaxAnisotropy(int value) = 0;
    virtual void SetAddressing(KCAddress u, KCAddress v, KCAddress w) = 0;
    virtual void SetTransform(KCTransformKind kind, const KEL::KS_MATRIX& matrix) = 0;
    // Null unbinds (untextured drawing). Uploads the texture when needed.
    virtual void SetTexture(KCTexture* texture) = 0;
    // Frees what the device holds for a texture (main thread).
    virtual void ReleaseTexture(KCTexture* texture) = 0;
    // Whether the frame presented last drew with the texture; true from a
    // device that does not tell.
    virtual bool PresentedFrameUses(const KCTexture* texture) const {
        (void)texture;
        return true;
    }

    virtual bool BeginScene() = 0;
    virtual bool EndScene() = 0;
    virtual bool Clear(uint32_t argb, float depth, uint32_t stencil) = 0;
    virtual bool Present() = 0;
    // A frame that shows nothing new: waits as Present would (until the next
    // refresh boundary) without presenting.
    virtual void WaitForRefresh() {}
    // The window's content changed without a draw (exposed, resized, focus):
    // the next frame must be drawn and presented.
    virtual void Invalidate() {}
    // Shows one solid colour in the window at once, outside any scene and
    // without drawing (the window's own buffer is cleared and presented):
    // the first thing a starting program shows. False when not supported.
    virtual bool PresentSolid(uint32_t argb) {
        (void)argb;
        return false;
    }

    // Whether the back buffer still holds the last presented frame when the
    // next one begins (the device presents by copying it to the window, not
    // by exchanging buffers): a frame may then be drawn only where it
    // differs from the last.
    virtual bool KeepsPresentedFrame() const { return false; }
    // Limits clears and draws to a rectangle of the target, or lifts the
    // limit (null).
    virtual void SetClipRect(const KCPixelRect* rect) { (void)rect; }
    // Presents only these rectangles of the back buffer; the rest of the
    // window shows what it showed. A device that cannot presents it whole.
    virtual bool PresentRects(const std::vector<KCPixelRect>& rects) {
        (void)rects;
        return Present();
    }

    // Draws primitiveCount primitives from the given vertices (positions
    // already in world space). With indices, indexCount of them index into
    // the vertexCount vertices. stateWord is the renderer's state word, for
    // devices that record it.
    virtual void Draw(KCPrimitive primitive, int primitiveCount, const KEL::KS_VERTEX* vertices, int vertexCount,
                      const uint16_t* indices, int indexCount, uint32_t stateWord) = 0;
    virtual void DrawPoints(const KEL::KS_POINT_VERTEX* points, int count, uint32_t stateWord) = 0;

    // Device errors seen so far (GL errors on the GL device).
    virtual int ErrorCount() const { return 0; }
    // Reads the back buffer as 0xAARRGGBB words, rows top first; false when
    // not supported.
    virtual bool ReadBack(int& width, int& height, std::vector<uint32_t>& pixels) = 0;
};
