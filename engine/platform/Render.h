#pragma once
// KCRender draws everything. The scene is the 1024 x 768 design canvas in
// pixels (origin upper left, y downwards) seen through a perspective camera
// placed so that the plane z = 0 maps pixel for pixel onto the canvas; where
// the back buffer (the window's real drawable, or the desktop in full screen
// fitted to it when there is no window) differs from the canvas, a letterbox
// matrix keeps the aspect ratio. The back buffer follows the window's size
// (KCMainWindow) at the start of every frame.
//
// Geometry from meshes, sprites, fonts and particles is batched: every draw
// carries a state word (KCRenderState) and a texture, and draws with the same
// state and texture become one device draw when they follow each other, or
// when nothing queued between them overlaps the later one on the canvas
// (KCBatchQueue). Positions are multiplied by the model matrix while they are
// copied, so one world matrix (the selected camera's) serves every batch.
//
// Choosing the device: KCRender::Init with a window handle (an SDL_Window*
// made with SDL_WINDOW_OPENGL) creates the OpenGL 3.3 device on it; with a
// null handle it uses a KCRecordingDevice (no display needed). A device given
// by UseDevice before Init is used instead of either.
//
// Threads: drawing, frames and modes are main-thread only. CreateTexture,
// LoadTextureMemory, LoadTextureFile and ReleaseTexture may be called from any
// thread; uploads and deletions on the device happen on the main thread
// before the next draw.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "engine/core/Values.h"
#include "engine/platform/render/BatchQueue.h"
#include "engine/platform/render/RenderDevice.h"
#include "engine/platform/render/Texture.h"

class KCMainWindow;

// The render-state word passed with every draw.
struct KCRenderState {
    enum : uint32_t {
        NoBlend = 1u << 0,     // blending forced off
        AlphaBlend = 1u << 1,  // alpha blending, source factor source alpha
        Additive = 1u << 2,    // destination factor one (else inverse source alpha)
        Reserved3 = 1u << 3,   // no device effect, counts as a change
        FilterShift = 4,
        FilterMask = 0xFu << 4,  // 0/1 point, 2 linear, 3 anisotropic, >3 unchanged
        Reserved8 = 1u << 8,   // no device effect, counts as a change
        DepthTest = 1u << 9,
        Textured = 1u << 10,   // bind the draw's texture (else untextured)
        Lighting = 1u << 11,
        PrimitiveShift = 12,
        PrimitiveMask = 0x7u << 12,
        AddressShift = 15,
        AddressMask = 0x3u << 15,  // 0 clamp, 1 wrap U, 2 wrap V, 3 wrap both
        CameraB = 1u << 17,    // set: camera B, clear: camera A
        Antialias = 1u << 18,  // not compared by Differs
        CompareMask = (1u << 18) - 1u,
    };
    // Primitive kinds (bits 12-14); 4 to 7 draw nothing.
    enum Primitive : uint32_t { Points = 0, Lines = 1, Triangles = 2, PointSprites = 3 };

    uint32_t word = 0;

    KCRenderState() = default;
    KCRenderState(uint32_t w) : word(w) {}  // NOLINT: state words are written as numbers

    // Two words differ when any of bits 0 to 17 differ.
    static bool Differs(uint32_t a, uint32_t b) { return ((a ^ b) & CompareMask) != 0u; }
    bool Differs(const KCRenderState& other) const { return Differs(word, other.word); }

    uint32_t Filter() const { return (word & FilterMask) >> FilterShift; }
    uint32_t PrimitiveKind() const { return (word & PrimitiveMask) >> PrimitiveShift; }
    uint32_t Addressing() const { return (word & AddressMask) >> AddressShift; }
    bool Has(uint32_t bits) const { return (word & bits) == bits; }
    bool operator==(const KCRenderState& o) const { return word == o.word; }
    bool operator!=(const KCRenderState& o) const { return word != o.word; }
};

// A camera: view matrix built from position and directions.
class KCCamera {
public:
    KEL::KS_MATRIX view;
    KEL::KS_VECTOR3 position;
    KEL::KS_VECTOR3 look{0.0f, 0.0f, 1.0f};
    KEL::KS_VECTOR3 up{0.0f, 1.0f, 0.0f};
    KEL::KS_VECTOR3 right{1.0f, 0.0f, 0.0f};

    // The canvas camera for w x h: centred, at the distance where the plane
    // z = 0 fills a vertical field of view of pi/4.
    void SetupCanvas(float width, float height);
    // Re-orthonormalises the directions and rebuilds the view matrix.
    void UpdateView();
};

class KCRender {
public:
    static constexpr int kVertexCapacity = 8192;
    static constexpr int kIndexCapacity = (8192 * 6 - 12) / 2;  // 16-bit indices
    static constexpr int kPointCapacity = 4096;
    static constexpr int kPointChunk = 512;
    static constexpr uint32_t kDefaultClearColor = 0xFF444444u;

    // Publishes itself as g_pRender (and clears it again when destroyed).
    KCRender();
    ~KCRender();
    KCRender(const KCRender&) = delete;
    KCRender& operator=(const KCRender&) = delete;

    // Uses this device at the next Init (instead of choosing by window).
    void UseDevice(std::unique_ptr<KIRenderDevice> device);

    // Picks the device (see the top of this file), sets the mode 1024 x 768
    // windowed (creating the device), makes the 16 x 16 transparent default
    // texture and selects camera B. 1, or -1 when no device or no default
    // texture could be made (textures still work without a device).
    int Init(void* windowHandle, float nearPlane, float farPlane);
    // Nothing when unchanged; else stores the mode and resets the device.
    void SetMode(int width, int height, bool fullscreen, bool fit);
    void ResetDevice();

    // 1 scene began; -1 already in a scene, device lost or clear failed;
    // -110 device was lost and has been reset now (frame skipped); 0 the scene
    // could not begin.
    int BeginFrame();
    // 0, or -1 when no scene is open: flush, end the scene, present.
    int EndFrame();
    bool Clear();

    // Queues a batch (positions multiplied by the model matrix); indices may
    // be null (non-indexed). It joins the newest queued batch with the same
    // state word (bits 0-17), texture and indexing when no batch queued after
    // that one overlaps it (KCBatchQueue), else a new batch behind the others.
    // Everything queued is drawn first when the camera bit changes or when
    // the batch would not fit behind the one it joins; the oldest batch is
    // drawn when KCBatchQueue::kOpenBatches are open. The texture counts only
    // when the state has the Textured bit. A zero state word draws nothing
    // (answers true). Answers false when the batch is refused: more vertices
    // or indices than the buffers hold, an index outside the batch's own
    // vertices, or no buffers (device not reset).
    bool DrawBatch(const KEL::KS_VERTEX* vertices, KCTexture* texture, KCRenderState state, int vertexCount,
                   const uint16_t* indices, int indexCount);

    // Draws a list of particles as point sprites, in chunks of 512 through a
    // ring of 4096 points. P is any standard-layout record that begins with
    // the five point-vertex values (x, y, z, size, colour 0xAARRGGBB, laid out
    // as KS_POINT_VERTEX) and has a `next` pointer to the following record
    // (null ends the list). Queued triangles are drawn first. An empty list
    // draws nothing.
    template <class P>
    void DrawPointSprites(const P* first, KCTexture* texture, KCRenderState state) {
        static_assert(std::is_standard_layout<P>::value && sizeof(P) >= sizeof(KEL::KS_POINT_VERTEX),
                      "a particle record begins with the point-vertex values");
        if (!first || !BeginPointSprites(texture, state)) return;
        for (const P* p = first; p; p = p->next) {
            KEL::KS_POINT_VERTEX v;
            std::memcpy(&v, static_cast<const void*>(p), sizeof v);
            AddPointSprite(v);
        }
        EndPointSprites();
    }
    // The same for a plain array of point vertices.
    void DrawPointSprites(const KEL::KS_POINT_VERTEX* points, int count, KCTexture* texture, KCRenderState state);

    // Draws the queued batches, oldest first.
    void Flush();
    // How many batches may be open at once (1 to KCBatchQueue::kOpenBatches,
    // the default); with 1 only consecutive draws merge and the device draws
    // come in the order they were queued. Draws the queue first.
    void SetOpenBatches(int n);
    // Applies a new state word; false (and nothing) when it does not differ.
    bool ApplyState(KCRenderState state);
    // Flush, select camera B and set the projection again.
    void UseCameraB();

    // Textures (any thread). CreateTexture makes a blank (transparent) one and
    // answers null when a side is not 1..16384; the loaders take PNG, BMP or
    // TGA, check the file at once (the default texture when it is not a
    // readable image) and decode it when the picture is first needed. A
    // picture that is not a readable image, or whose data do not decode when
    // it is first needed, is reported by its name (the resource name, the
    // file's path) through ReportPicture.
    KCTexture* CreateTexture(int width, int height);
    KCTexture* LoadTextureMemory(const void* bytes, int size, const std::string& name = std::string());
    KCTexture* LoadTextureFile(const std::string& path);
    // One line on standard error: the picture name cannot be shown, and why.
    // A name is reported once in the renderer's life, however often it is
    // loaded again (screens drop their pictures and load them anew); a
    // picture without a name every time. Any thread.
    void ReportPicture(const std::string& name, const std::string& reason);
    // 1 released; -1 for null, the default texture or an unknown record. The
    // record is freed on the main thread at its next draw or frame, after
    // anything queued with it has been drawn; do not use it after this call.
    int ReleaseTexture(KCTexture* texture);
    int DestroyTexture(KCTexture* texture) { return ReleaseTexture(texture); }
    KCTexture* GetDefaultTexture() const { return m_defaultTexture; }
    bool IsKnownTexture(const KCTexture* texture) const;
    size_t TextureCount() const;
    // After the next frame is presented, frees the device's copy of each
    // picture that frame did not draw, when its image file is kept to make
    // it again (it is decoded and uploaded anew the next time it is drawn).
    // For when a screen has gone: what only it showed need not wait on the
    // device for its return. Main thread.
    void DropPicturesNotInNextFrame() { m_dropNotShown = true; }

    // Model matrix: multiplied into every position that DrawBatch copies.
    KEL::KS_MATRIX& ModelMatrix() { return m_model; }
    const KEL::KS_MATRIX& ModelMatrix() const { return m_model; }
    void SetModelMatrix(const KEL::KS_MATRIX& m) { m_model = m; }

    const KEL::KS_MATRIX& ProjectionMatrix() const { return m_projection; }
    const KEL::KS_MATRIX& LetterboxMatrix() const { return m_letterbox; }
    const KEL::KS_MATRIX& ViewMatrix() const { return m_view; }
    KCCamera& CameraA() { return m_cameraA; }
    KCCamera& CameraB() { return m_cameraB; }
    const KCCamera& SelectedCamera() const { return *m_selectedCamera; }

    uint32_t GetClearColor() const { return m_clearColor; }
    void SetClearColor(uint32_t argb) { m_clearColor = argb; }

    KCRenderState CurrentState() const { return m_state; }
    KCTexture* CurrentTexture() const { return m_currentTexture; }
    bool InScene() const { return m_inScene; }
    int QueuedVertices() const { return m_batches.Vertices(); }
    int QueuedIndices() const { return m_batches.Indices(); }
    bool HasBuffers() const { return m_buffersReady; }

    int ModeWidth() const { return m_modeWidth; }
    int ModeHeight() const { return m_modeHeight; }
    bool Fullscreen() const { return m_fullscreen; }
    bool FitToDesktop() const { return m_fit; }
    int BackBufferWidth() const { return m_present.backBufferWidth; }
    int BackBufferHeight() const { return m_present.backBufferHeight; }
    float NearPlane() const { return m_near; }
    float FarPlane() const { return m_far; }

    KIRenderDevice* Device() const { return m_device.get(); }
    // Writes the back buffer as a PNG (alpha 255). False when the device
    // cannot read back or the file cannot be written.
    bool ReadBackPng(const std::string& path);

private:
    bool BeginPointSprites(KCTexture* texture, KCRenderState state);
    void AddPointSprite(const KEL::KS_POINT_VERTEX& p);
    void EndPointSprites();
    void DrawPointChunk();

    bool CreateDevice();
    // The main window when the device draws into it, else null.
    KCMainWindow* Window() const;
    // Takes the window's news: content lost (the next frame is drawn) and
    // its drawable size (the back buffer follows it, the device is reset);
    // true when the device was reset.
    bool FollowWindow();
    void SetProjection();
    void UpdateLetterbox();
    void SelectCamera(bool cameraB);
    void BindTexture(KCTexture* texture, KCRenderState state);
    void DrawQueued(KCQueuedBatch& batch);
    KCTexture* RegisterTexture(std::unique_ptr<KCTexture> texture);
    // Keeps an image file whose header reads well, else the default texture.
    KCTexture* LoadTextureBytes(std::vector<uint8_t>&& file, const std::string& name);
    void ProcessReleasedTextures();

    std::unique_ptr<KIRenderDevice> m_device;
    std::unique_ptr<KIRenderDevice> m_pendingDevice;
    bool m_deviceCreated = false;
    KCPresentParams m_present;
    KCDeviceCaps m_caps;
    KCRenderState m_state;
    KCTexture* m_currentTexture = nullptr;
    KCTexture* m_defaultTexture = nullptr;
    bool m_inScene = false;
    void* m_window = nullptr;
    uint32_t m_clearColor = kDefaultClearColor;

    // Texture records (any thread) and those released but not yet freed on
    // the device (freed on the main thread before the next draw).
    mutable std::mutex m_textureLock;
    std::unordered_set<KCTexture*> m_textures;
    std::vector<KCTexture*> m_released;
    std::atomic<bool> m_hasReleased{false};
    bool m_dropNotShown = false;
    std::mutex m_reportLock;
    std::unordered_set<std::string> m_reportedPictures;
    void DropPicturesNotShown();

    float m_near = 0.1f;
    float m_far = 0.0f;
    KEL::KS_MATRIX m_model;
    KEL::KS_MATRIX m_projection;
    KEL::KS_MATRIX m_letterbox;
    KEL::KS_MATRIX m_view;
    KCCamera m_cameraA;
    KCCamera m_cameraB;
    KCCamera* m_selectedCamera = &m_cameraB;

    int m_pointCursor = 0;
    int m_pointsInChunk = 0;
    uint32_t m_pointState = 0;
    bool m_buffersReady = false;
    KCBatchQueue m_batches;
    std::vector<KEL::KS_POINT_VERTEX> m_points;

    int m_modeWidth = 0;
    int m_modeHeight = 0;
    bool m_fullscreen = false;
    bool m_fit = false;
};
