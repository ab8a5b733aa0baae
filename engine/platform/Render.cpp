/*
 * Draws textured geometry through a KIRenderDevice, collecting it in batches so that fewer draw
 * calls and state changes are needed. DrawBatch moves vertices into world space on the CPU and
 * queues them; Flush, or a full queue, sends them on through DrawQueued. The word m_state and the
 * pointer m_currentTexture mirror what the device was last told, and ResetDevice brings both sides
 * back into agreement. A frame runs from a BeginFrame that answers 1 to EndFrame, and Init has to
 * come first. Textures belong to the renderer: releasing one only lists it, and
 * ProcessReleasedTextures deletes it later, once no queued batch needs it.
 */
#include "engine/platform/Render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/Results.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/render/GlDevice.h"
#include "engine/platform/render/Image.h"
#include "engine/platform/render/RecordingDevice.h"

using KEL::KS_MATRIX;
using KEL::KS_POINT_VERTEX;
using KEL::KS_VECTOR3;
using KEL::KS_VERTEX;

namespace {

constexpr float kPi = 3.14159265358979323846f;

KS_VECTOR3 Cross(const KS_VECTOR3& a, const KS_VECTOR3& b) {
    return KS_VECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const KS_VECTOR3& a, const KS_VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

KS_VECTOR3 Normalize(const KS_VECTOR3& v) {
    const float len = std::sqrt(Dot(v, v));
    // A zero vector comes back as it is instead of being divided by zero.
    if (len <= 0.0f) return v;
    return KS_VECTOR3(v.x / len, v.y / len, v.z / len);
}

// The rotation by yaw (about y), pitch (about x) and roll (about z): roll is
// applied first, then pitch, then yaw (row vectors).
KS_MATRIX RotationYawPitchRoll(float yaw, float pitch, float roll) {
    // With yaw and roll of pi and no pitch, as ResetDevice uses it, cy = cr = -1, cp = 1 and the
    // sines are about 0: the diagonal becomes 1, -1, -1, which turns y and z around and leaves x
    // alone.
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    KS_MATRIX m;
    m.m[0][0] = cr * cy + sr * sp * sy;
    m.m[0][1] = sr * cp;
    m.m[0][2] = sr * sp * cy - cr * sy;
    m.m[1][0] = cr * sp * sy - sr * cy;
    m.m[1][1] = cr * cp;
    m.m[1][2] = sr * sy + cr * sp * cy;
    m.m[2][0] = cp * sy;
    m.m[2][1] = -sp;
    m.m[2][2] = cp * cy;
    return m;
}

// Left-handed perspective with depth mapped to 0 (near) .. 1 (far).
KS_MATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    // The third column gives depth and the fourth copies z into w. With zn = 1 and zf = 101, z = 1
    // gives 1.01 - 1.01 = 0, and z = 101 gives 102.01 - 1.01 = 101, which divided by w = 101 is 1.
    // The planes must differ and the aspect must not be zero, or the divisions fail.
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    KS_MATRIX m;
    m.m[0][0] = xScale;
    m.m[1][1] = yScale;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    m.m[3][3] = 0.0f;
    return m;
}

// The rectangle of the positions seen so far, and whether all lie in z = 0.
struct VertexArea {
    // The limits start inside out, so the first vertex added sets all four sides. The upper ones
    // need lowest(), since min() of a float is the smallest positive value, not the most negative.
    float left = std::numeric_limits<float>::max(), top = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest(), bottom = std::numeric_limits<float>::lowest();
    bool flat = true;
    void Add(const KS_VERTEX& v) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
        flat = flat && v.z == 0.0f;
    }
};

// Copies vertices, multiplying each position (x, y, z, 1) by the matrix
// (row vector on the left); normal, colour and texture coordinates are copied
// as they are. Answers the rectangle of the results (unbounded when one lies
// off the plane z = 0). This is the renderer's hottest loop.
KCBatchBounds TransformVertices(KS_VERTEX* out, const KS_VERTEX* in, int count, const KS_MATRIX& matrix) {
    VertexArea area;
#if defined(__SSE2__)
    // Each row is scaled by one coordinate and the sums are taken in all four lanes at once: x *
    // r0 + y * r1 + z * r2 + r3. The fourth lane (w) is computed along with the others but never
    // stored in the vertex.
    const __m128 r0 = _mm_loadu_ps(matrix.m[0]), r1 = _mm_loadu_ps(matrix.m[1]);
    const __m128 r2 = _mm_loadu_ps(matrix.m[2]), r3 = _mm_loadu_ps(matrix.m[3]);
    // The area in lanes: x, y and z of the smallest and largest positions.
    __m128 lowest = _mm_set1_ps(std::numeric_limits<float>::max());
    __m128 highest = _mm_set1_ps(std::numeric_limits<float>::lowest());
    // Each vertex is read and written through its own fields: the position
    // goes through the four lanes of a temporary, never past a member.
    for (int i = 0; i < count; ++i) {
        const KS_VERTEX& v = in[i];
        KS_VERTEX& o = out[i];
        const __m128 p = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x), r0), _mm_mul_ps(_mm_set1_ps(v.y), r1)),
                       _mm_mul_ps(_mm_set1_ps(v.z), r2)),
            r3);
        alignas(16) float position[4];
        _mm_store_ps(position, p);
        // The whole vertex is copied first and its position overwritten after. The position was
        // already read into p, so this also works when out and in are the same array.
        o = v;
        o.x = position[0];
        o.y = position[1];
        o.z = position[2];
        lowest = _mm_min_ps(lowest, p);
        highest = _mm_max_ps(highest, p);
    }
    alignas(16) float low[4], high[4];
    _mm_store_ps(low, lowest);
    _mm_store_ps(high, highest);
    area.left = low[0], area.top = low[1], area.right = high[0], area.bottom = high[1];
    // Smallest and largest z both being 0 means that every z is 0, the same test that
    // VertexArea::Add makes vertex by vertex.
    area.flat = low[2] == 0.0f && high[2] == 0.0f;
#else
    // The matrix is read into locals once: the stores could otherwise alias
    // it and force a reload per vertex.
    const float m00 = matrix.m[0][0], m01 = matrix.m[0][1], m02 = matrix.m[0][2];
    const float m10 = matrix.m[1][0], m11 = matrix.m[1][1], m12 = matrix.m[1][2];
    const float m20 = matrix.m[2][0], m21 = matrix.m[2][1], m22 = matrix.m[2][2];
    const float m30 = matrix.m[3][0], m31 = matrix.m[3][1], m32 = matrix.m[3][2];
    for (int i = 0; i < count; ++i) {
        const KS_VERTEX& v = in[i];
        KS_VERTEX& o = out[i];
        const float x = v.x, y = v.y, z = v.z;
        o = v;
        o.x = x * m00 + y * m10 + z * m20 + m30;
        o.y = x * m01 + y * m11 + z * m21 + m31;
        o.z = x * m02 + y * m12 + z * m22 + m32;
        area.Add(o);
    }
#endif
    KCBatchBounds b;
    // Without vertices the area is still inside out and must not be passed on as a rectangle.
    if (!area.flat || count <= 0) return b;
    b.left = area.left, b.right = area.right, b.top = area.top, b.bottom = area.bottom;
    b.bounded = true;
    return b;
}

void ReportMissingDefaultTexture() { ShowMessageBox("error", "defaultTexture not exist!!!"); }

}  // namespace

// ---- camera ---------------------------------------------------------------------

void KCCamera::SetupCanvas(float width, float height) {
    // The distance fits the 45 degree field of view set in SetProjection, so that the plane z = 0
    // fills the canvas exactly and one unit is one pixel. For 1024 x 768 the camera stands at
    // (512, 384, 384 / 0.4142 = 927.1), and the point (0, 0, 0) lands in the top left corner once
    // m_view has turned y and z around.
    position = KS_VECTOR3(width * 0.5f, height * 0.5f, (height * 0.5f) / std::tan(kPi / 8.0f));
    look = KS_VECTOR3(0.0f, 0.0f, 1.0f);
    up = KS_VECTOR3(0.0f, 1.0f, 0.0f);
    UpdateView();
}

void KCCamera::UpdateView() {
    // The order matters: right is built from up and the normalized look, then up is built again
    // from both, so the three axes are perpendicular even when the given up leaned. An up parallel
    // to look gives a zero cross product and no usable view.
    look = Normalize(look);
    right = Normalize(Cross(up, look));
    up = Normalize(Cross(look, right));
    view.SetIdentity();
    view.m[0][0] = right.x;
    view.m[1][0] = right.y;
    view.m[2][0] = right.z;
    view.m[0][1] = up.x;
    view.m[1][1] = up.y;
    view.m[2][1] = up.z;
    view.m[0][2] = look.x;
    view.m[1][2] = look.y;
    view.m[2][2] = look.z;
    // Moves the world so that the camera's position becomes the origin, measured along the
    // camera's own axes.
    view.m[3][0] = -Dot(position, right);
    view.m[3][1] = -Dot(position, up);
    view.m[3][2] = -Dot(position, look);
}

// ---- life cycle -------------------------------------------------------------------

KCRender::KCRender() { g_pRender = this; }

KCRender::~KCRender() {
    // Textures already released are no longer in m_textures, so they are deleted here and the rest
    // below, each once. All this happens while the device still exists, because it has to let go
    // of each texture and of the buffers before it is destroyed.
    ProcessReleasedTextures();
    std::vector<KCTexture*> all;
    {
        std::lock_guard<std::mutex> lock(m_textureLock);
        all.assign(m_textures.begin(), m_textures.end());
        m_textures.clear();
    }
    for (KCTexture* t : all) {
        if (m_device) m_device->ReleaseTexture(t);
        delete t;
    }
    m_defaultTexture = nullptr;
    m_currentTexture = nullptr;
    if (m_device && m_buffersReady) m_device->ReleaseBuffers();
    m_device.reset();
    // A renderer created later has put itself into g_pRender and must stay there.
    if (g_pRender == this) g_pRender = nullptr;
}

// The device is only stored here; the next Init takes it over, ahead of a device it already has.
void KCRender::UseDevice(std::unique_ptr<KIRenderDevice> device) { m_pendingDevice = std::move(device); }

int KCRender::Init(void* windowHandle, float nearPlane, float farPlane) {
    m_window = windowHandle;
    m_near = nearPlane;
    m_far = farPlane;
    // A device given through UseDevice wins, then the one kept from an earlier Init. Otherwise a
    // window gets a GL device and a null handle gets the recording one.
    if (m_pendingDevice) {
        m_device = std::move(m_pendingDevice);
    } else if (!m_device) {
        if (windowHandle)
            m_device = CreateGlDevice();
        else
            m_device = std::make_unique<KCRecordingDevice>();
    }
    // Makes ResetDevice, reached through SetMode below, go through CreateDevice again with the new
    // window instead of only resetting.
    m_deviceCreated = false;
    m_modeWidth = m_modeHeight = 0;  // the mode is always set (and the device reset) here
    SetMode(1024, 768, false, false);
    if (!m_defaultTexture) m_defaultTexture = CreateTexture(16, 16);
    if (!m_defaultTexture) return -1;
    SelectCamera(true);
    SetProjection();
    // A renderer without a device cannot draw; say so instead of reporting
    // success and failing every frame silently.
    return m_deviceCreated ? 1 : -1;
}

void KCRender::SetMode(int width, int height, bool fullscreen, bool fit) {
    if (width <= 0 || height <= 0) return;
    // Asking for the mode already set costs nothing. Any real change resets the device, which
    // drops the queued batches.
    if (width == m_modeWidth && height == m_modeHeight && fullscreen == m_fullscreen && fit == m_fit) return;
    m_modeWidth = width;
    m_modeHeight = height;
    m_fullscreen = fullscreen;
    m_fit = fit;
    // The mode is the canvas size the game draws in, while the back buffer is what the device
    // really has. They start out equal and differ when the window or the fitted desktop has
    // another size; UpdateLetterbox makes up for the difference.
    m_present.backBufferWidth = width;
    m_present.backBufferHeight = height;
    m_present.windowed = !fullscreen;
    if (KCMainWindow* window = Window()) {
        // Drawn into the window's own buffer: the size it really has.
        window->RefreshSize();
        m_present.backBufferWidth = window->DrawableWidth();
        m_present.backBufferHeight = window->DrawableHeight();
    } else if (fullscreen && fit && m_device) {
        int dw = 0, dh = 0;
        m_device->DesktopSize(dw, dh);
        if (dw > 0 && dh > 0) {
            m_present.backBufferWidth = dw;
            m_present.backBufferHeight = dh;
        }
    }
    ResetDevice();
}

KCMainWindow* KCRender::Window() const {
    // The main window counts only when it is the one given to Init. Otherwise the answer is null
    // and the back buffer keeps the size that SetMode chose.
    return m_window && g_pMainWindow && g_pMainWindow->GetHandle() == m_window ? g_pMainWindow : nullptr;
}

bool KCRender::FollowWindow() {
    KCMainWindow* window = Window();
    if (!window) return false;
    window->RefreshSize();
    // The device is used unchecked here, so callers must have made sure there is one, as
    // BeginFrame does.
    if (window->TakeContentLost()) m_device->Invalidate();
    const int w = window->DrawableWidth(), h = window->DrawableHeight();
    // A width or height of zero keeps the present back buffer, since nothing could be drawn into
    // an empty one.
    if (w <= 0 || h <= 0 || (w == m_present.backBufferWidth && h == m_present.backBufferHeight)) return false;
    m_present.backBufferWidth = w;
    m_present.backBufferHeight = h;
    // True tells BeginFrame that the device was reset, whether or not that worked; m_buffersReady
    // holds the result.
    ResetDevice();
    return true;
}

bool KCRender::CreateDevice() {
    if (!m_device || !m_device->Create(m_window, m_present)) return false;
    m_deviceCreated = true;
    m_caps = m_device->Caps();
    return true;
}

void KCRender::ResetDevice() {
    if (!m_device) return;
    // Buffers go before the device is reset or created. m_buffersReady stays false on every early
    // return below, which keeps DrawBatch from drawing and makes BeginFrame try again. Batches
    // still queued are dropped, not drawn.
    if (m_buffersReady) m_device->ReleaseBuffers();
    m_buffersReady = false;
    m_batches.Clear();
    m_pointCursor = 0;
    if (m_deviceCreated) {
        if (!m_device->Reset(m_present)) return;
    } else if (!CreateDevice()) {
        return;
    }
    if (!m_device->CreateBuffers(kVertexCapacity, kIndexCapacity, kPointCapacity)) return;
    if (m_points.empty()) m_points.resize(kPointCapacity);
    m_buffersReady = true;

    // The word names just what the calls below set: blending on, camera B, everything else off.
    // Changing one side without the other would make ApplyState skip a change the device needs.
    m_state = KCRenderState(KCRenderState::AlphaBlend | KCRenderState::CameraB);
    m_currentTexture = nullptr;
    KIRenderDevice& d = *m_device;
    // A reset returns a device to its defaults; set everything the state
    // word stands for, so device and word agree.
    d.SetMaxAnisotropy(std::max(1, m_caps.maxAnisotropy));
    d.SetRenderState(KCDeviceRenderState::PointScale, 0);
    d.SetRenderState(KCDeviceRenderState::DepthTest, 0);
    d.SetRenderState(KCDeviceRenderState::Lighting, 0);
    d.SetRenderState(KCDeviceRenderState::AlphaBlend, 1);
    d.SetRenderState(KCDeviceRenderState::SrcBlend, KCBlendSrcAlpha);
    d.SetRenderState(KCDeviceRenderState::DestBlend, KCBlendInvSrcAlpha);
    d.SetRenderState(KCDeviceRenderState::CullNone, 1);
    d.SetRenderState(KCDeviceRenderState::PointSprite, 0);
    d.SetRenderState(KCDeviceRenderState::MultisampleAntialias, 0);
    d.SetRenderState(KCDeviceRenderState::AntialiasedLine, 0);
    d.SetFilters(KCFilter::Point, KCFilter::Point);
    d.SetAddressing(KCAddress::Clamp, KCAddress::Clamp, KCAddress::Clamp);
    d.SetTexture(nullptr);

    // Turns y and z around, so that y grows downwards on the screen.
    m_view = RotationYawPitchRoll(kPi, 0.0f, kPi);
    d.SetTransform(KCTransformKind::View, m_view);
    UpdateLetterbox();
    SetProjection();
    // Fired last, so that a handler finds buffers, state and projection ready.
    g_EngineHooks.Fire(KCHookId::DeviceRestored);
}

void KCRender::UpdateLetterbox() {
    m_letterbox.SetIdentity();
    if (m_modeWidth <= 0 || m_modeHeight <= 0) return;
    const int bw = m_present.backBufferWidth, bh = m_present.backBufferHeight;
    if (bw == m_modeWidth && bh == m_modeHeight) return;
    // The axis with too much room is scaled down. A 1024 x 768 mode in a 1920 x 1080 buffer has rx
    // = 1.875 and ry = 1.40625, so x is scaled by 0.75: the picture is 1440 x 1080 with 240 pixels
    // free on each side.
    const float rx = static_cast<float>(bw) / static_cast<float>(m_modeWidth);
    const float ry = static_cast<float>(bh) / static_cast<float>(m_modeHeight);
    if (rx > ry)
        m_letterbox.m[0][0] = ry / rx;
    else if (rx < ry)
        m_letterbox.m[1][1] = rx / ry;
}

void KCRender::SetProjection() {
    // Before the first mode there is no canvas (and the far plane must not be
    // fixed from a zero height).
    if (m_modeWidth <= 0 || m_modeHeight <= 0) return;
    const float w = static_cast<float>(m_modeWidth), h = static_cast<float>(m_modeHeight);
    // The aspect ratio of the canvas itself: with (w + 1) / (h + 1) the x
    // axis came out up to 0.17 pixel off at the canvas edges, which blurs
    // every 1:1 texture drawn with a linear filter.
    const float aspect = w / h;
    // A far plane of 0 is worked out once, from the first mode: for height 768 it is 384.5 /
    // 0.4142 * 2, about 1857, roughly twice the camera's distance. Later modes keep that value
    // because it is no longer zero.
    if (m_far == 0.0f) m_far = ((h + 1.0f) * 0.5f / std::tan(kPi / 8.0f)) * 2.0f;
    const KS_MATRIX perspective = PerspectiveFovLH(kPi / 4.0f, aspect, m_near, m_far);
    perspective.Multiply(m_projection, m_letterbox);  // letterbox x perspective
    // Both cameras return to the standard canvas view here, so a camera moved by hand loses its
    // place at each mode change and each camera switch.
    m_cameraA.SetupCanvas(w, h);
    m_cameraB.SetupCanvas(w, h);
    if (m_device && m_deviceCreated) m_device->SetTransform(KCTransformKind::Projection, m_projection);
}

void KCRender::SelectCamera(bool cameraB) { m_selectedCamera = cameraB ? &m_cameraB : &m_cameraA; }

void KCRender::UseCameraB() {
    // Queued batches take the view of the selected camera when they are drawn, so they must go out
    // before the selection changes.
    Flush();
    SelectCamera(true);
    SetProjection();
}

// ---- frames -----------------------------------------------------------------------

int KCRender::BeginFrame() {
    // Answers 1 when the scene is open, kResultRepeated when the device was reset and this frame
    // is skipped, 0 when the device would not begin a scene and -1 for other failures. Only after
    // 1 is m_inScene set, so EndFrame refuses to run after any other answer.
    if (m_inScene) return -1;
    if (!m_device) return -1;
    ProcessReleasedTextures();
    switch (m_device->TestCooperativeLevel()) {
        case KCDeviceStatus::Lost: return -1;
        case KCDeviceStatus::NotReset: ResetDevice(); return KEL::kResultRepeated;
        case KCDeviceStatus::Ok: break;
    }
    if (!m_buffersReady) {
        // An earlier reset failed: try again, skip this frame. A device that
        // could not be created is not tried again (every frame fails).
        if (!m_deviceCreated) return -1;
        ResetDevice();
        return m_buffersReady ? KEL::kResultRepeated : -1;
    }
    // The window changed size: drawn from now on at its new size.
    if (FollowWindow()) return m_buffersReady ? KEL::kResultRepeated : -1;
    if (!m_device->BeginScene()) return 0;
    if (!Clear()) {
        // The scene was begun already and has to be ended again, or the next BeginFrame would
        // begin a second one inside it.
        m_device->EndScene();
        return -1;
    }
    m_inScene = true;
    return 1;
}

int KCRender::EndFrame() {
    if (!m_inScene) return -1;
    // What is still queued belongs to this frame and must be drawn before the scene ends.
    Flush();
    m_device->EndScene();
    m_device->Present();
    m_inScene = false;
    ProcessReleasedTextures();
    // Runs after Present, because the choice depends on which textures the presented frame used.
    if (m_dropNotShown) DropPicturesNotShown();
    return 0;
}

void KCRender::DropPicturesNotShown() {
    // The request holds for one frame. Only the device's copies go: the KCTexture objects stay in
    // m_textures, so pointers to them remain valid.
    m_dropNotShown = false;
    std::lock_guard<std::mutex> lock(m_textureLock);
    for (KCTexture* t : m_textures) {
        // A picture written to has no file to be made from again.
        if (!t->deviceHandle || !t->HasEncodedImage() || m_device->PresentedFrameUses(t)) continue;
        m_device->ReleaseTexture(t);
        t->MarkDirty();  // the next bind uploads it again
    }
}

bool KCRender::Clear() { return m_device && m_device->Clear(m_clearColor, 1.0f, 0); }

// ---- batching ---------------------------------------------------------------------

void KCRender::BindTexture(KCTexture* texture, KCRenderState state) {
    // An untextured state binds null whatever texture was passed. m_currentTexture then matches
    // the effective texture that DrawBatch compares it with.
    KCTexture* bound = (state.word & KCRenderState::Textured) ? texture : nullptr;
    m_device->SetTexture(bound);
    m_currentTexture = bound;
}

bool KCRender::DrawBatch(const KS_VERTEX* vertices, KCTexture* texture, KCRenderState state, int vertexCount,
                         const uint16_t* indices, int indexCount) {
    // A state word of 0 means nothing to draw and counts as success.
    if (state.word == 0) return true;
    if (!indices) indexCount = 0;
    // Empty geometry succeeds only when both counts are zero: 0 vertices with 6 indices answers
    // false.
    if (!vertices || vertexCount <= 0) return vertexCount == 0 && indexCount == 0;
    if (!m_buffersReady || vertexCount > kVertexCapacity || indexCount < 0 || indexCount > kIndexCapacity)
        return false;
    // The flag is read without the lock, so the usual case with nothing released stays cheap. A
    // texture already released may be deleted right here and must not be passed in.
    if (m_hasReleased.load(std::memory_order_acquire)) ProcessReleasedTextures();

    KCTexture* effective = (state.word & KCRenderState::Textured) ? texture : nullptr;
    const bool indexed = indexCount > 0;
    // Geometry queued under the other camera goes out under it.
    if (m_batches.Count() > 0 && ((state.word ^ m_state.word) & KCRenderState::CameraB)) Flush();

    // The model matrix is applied now, so changing m_model later does not move geometry already
    // queued. The staging memory is read again by Append at the end and has to outlast the Flush,
    // DropFront and Open calls in between.
    KS_VERTEX* moved = m_batches.Staging(vertexCount);
    KCBatchBounds bounds = TransformVertices(moved, vertices, vertexCount, m_model);
    // Lines and points cover more than their vertices.
    if (state.PrimitiveKind() != KCRenderState::Triangles) bounds = KCBatchBounds();
    int batch = m_batches.Find(KCRenderState::CompareMask, state.word, effective, indexed, bounds);
    if (batch >= 0) {
        const KCQueuedBatch& joined = m_batches.At(batch);
        // A batch can be joined only while the sum still fits the device's buffers. Otherwise the
        // whole queue is drawn, which keeps its order, and the new geometry opens a batch of its
        // own.
        if (joined.vertexCount + vertexCount > kVertexCapacity || joined.indexCount + indexCount > kIndexCapacity) {
            Flush();
            batch = -1;
        }
    }
    if (batch < 0) {
        // With no free place the oldest batch is drawn to make room, so that what was queued first
        // also reaches the screen first.
        if (m_batches.Full()) {
            DrawQueued(m_batches.At(0));
            m_batches.DropFront();
        }
        if (KCRenderState::Differs(state.word, m_state.word) || effective != m_currentTexture) {
            BindTexture(texture, state);
            ApplyState(state);
        }
        batch = m_batches.Open(state.word, effective, indexed);
    }
    return m_batches.Append(batch, moved, vertexCount, indices, indexCount, bounds);
}

void KCRender::DrawQueued(KCQueuedBatch& batch) {
    // Counts are set to zero after drawing, so a batch that was already sent is not drawn a second
    // time.
    if (batch.vertexCount <= 0) return;
    if (KCRenderState::Differs(batch.state, m_state.word) || batch.texture != m_currentTexture) {
        BindTexture(batch.texture, batch.state);
        ApplyState(batch.state);
    }
    // Indexed batches are counted by their indices, others by their vertices. An incomplete
    // primitive at the end is left out: 7 indices make 7 / 3 = 2 triangles.
    const int n = batch.indexed ? batch.indexCount : batch.vertexCount;
    KCPrimitive primitive = KCPrimitive::Triangles;
    int count = 0;
    switch (m_state.PrimitiveKind()) {
        case KCRenderState::Points:
        case KCRenderState::PointSprites: primitive = KCPrimitive::Points; count = n; break;
        case KCRenderState::Lines: primitive = KCPrimitive::Lines; count = n / 2; break;
        case KCRenderState::Triangles: primitive = KCPrimitive::Triangles; count = n / 3; break;
        default: break;  // kinds 4 to 7 draw nothing
    }
    if (count > 0) {
        // The vertices are already in world space, so the world transform is free to carry the
        // camera's view.
        m_device->SetTransform(KCTransformKind::World, m_selectedCamera->view);
        m_device->Draw(primitive, count, batch.vertices.data(), batch.vertexCount,
                       batch.indexed ? batch.indices.data() : nullptr, batch.indexCount, m_state.word);
    }
    batch.vertexCount = batch.indexCount = 0;
}

void KCRender::SetOpenBatches(int n) {
    // Batches queued under the old limit are drawn before the new one applies.
    Flush();
    m_batches.SetLimit(n);
}

void KCRender::Flush() {
    if (m_batches.Count() == 0) return;
    if (!m_device) {
        m_batches.Clear();
        return;
    }
    for (int i = 0; i < m_batches.Count(); ++i) DrawQueued(m_batches.At(i));
    m_batches.Clear();
}

bool KCRender::ApplyState(KCRenderState next) {
    // Sends the device what differs between the current word and the next, and answers false when
    // nothing differs or there is no device. m_state changes only at the end, because the
    // comparisons, such as m_state.Filter(), still need the old word.
    const uint32_t cur = m_state.word, n = next.word;
    if (!KCRenderState::Differs(cur, n) || !m_device) return false;
    KIRenderDevice& d = *m_device;
    const uint32_t changed = cur ^ n;

    // Blending is on when bit 1 asks for it and bit 0 does not force it off.
    const bool blendWas = (cur & KCRenderState::AlphaBlend) && !(cur & KCRenderState::NoBlend);
    const bool blendNow = (n & KCRenderState::AlphaBlend) && !(n & KCRenderState::NoBlend);
    // Also sent when NoBlend comes on while blending was already off; that only repeats the 0.
    if (blendWas != blendNow || ((n & KCRenderState::NoBlend) && !(cur & KCRenderState::NoBlend)))
        d.SetRenderState(KCDeviceRenderState::AlphaBlend, blendNow ? 1 : 0);
    // Only the destination factor changes. The source factor stays at source alpha from
    // ResetDevice, so additive drawing adds source * alpha to the full colour below it.
    if (changed & KCRenderState::Additive)
        d.SetRenderState(KCDeviceRenderState::DestBlend,
                         (n & KCRenderState::Additive) ? KCBlendOne : KCBlendInvSrcAlpha);
    if (changed & KCRenderState::DepthTest)
        d.SetRenderState(KCDeviceRenderState::DepthTest, (n & KCRenderState::DepthTest) ? 1 : 0);
    if (changed & KCRenderState::Lighting) {
        d.SetRenderState(KCDeviceRenderState::Lighting, (n & KCRenderState::Lighting) ? 1 : 0);
        d.SetRenderState(KCDeviceRenderState::NormalizeNormals, 0);
        d.SetRenderState(KCDeviceRenderState::Specular, 1);
    }
    const uint32_t oldFilter = m_state.Filter(), newFilter = next.Filter();
    // Filters 0 and 1 both mean point sampling, so going from one to the other sends nothing;
    // coming back from 2 or 3 does.
    if (oldFilter != newFilter && newFilter <= 3) {
        if (newFilter == 2) {
            d.SetFilters(KCFilter::Linear, KCFilter::Linear);
        } else if (newFilter == 3) {
            // Each direction falls back to linear by itself when the device lacks anisotropic
            // filtering for it.
            d.SetFilters(m_caps.anisotropicMag ? KCFilter::Anisotropic : KCFilter::Linear,
                         m_caps.anisotropicMin ? KCFilter::Anisotropic : KCFilter::Linear);
        } else if (oldFilter > 1) {
            d.SetFilters(KCFilter::Point, KCFilter::Point);
        }
    }
    if (changed & KCRenderState::PrimitiveMask)
        d.SetRenderState(KCDeviceRenderState::PointSprite,
                         next.PrimitiveKind() == KCRenderState::PointSprites ? 1 : 0);
    if (changed & KCRenderState::CameraB) {
        if (n & KCRenderState::CameraB) {
            UseCameraB();
        } else {
            Flush();
            SelectCamera(false);
            SetProjection();
        }
    }
    static const KCAddress kAddressU[4] = {KCAddress::Clamp, KCAddress::Wrap, KCAddress::Clamp, KCAddress::Wrap};
    static const KCAddress kAddressV[4] = {KCAddress::Clamp, KCAddress::Clamp, KCAddress::Wrap, KCAddress::Wrap};
    // Bit 0 wraps u and bit 1 wraps v: 1 gives wrap and clamp, 2 clamp and wrap, 3 wraps both. The
    // third coordinate wraps for any value but 0. The value indexes the two tables, so it has to
    // stay within 0 to 3.
    const uint32_t addressing = next.Addressing();
    d.SetAddressing(kAddressU[addressing], kAddressV[addressing], addressing ? KCAddress::Wrap : KCAddress::Clamp);
    const uint32_t aa = (n & KCRenderState::Antialias) ? 1 : 0;
    d.SetRenderState(KCDeviceRenderState::MultisampleAntialias, aa);
    d.SetRenderState(KCDeviceRenderState::AntialiasedLine, aa);
    m_state = next;
    return true;
}

// ---- point sprites ----------------------------------------------------------------

void KCRender::DrawPointSprites(const KS_POINT_VERTEX* points, int count, KCTexture* texture,
                                KCRenderState state) {
    // EndPointSprites is called only after a successful start, since without buffers there may be
    // no point array to draw from.
    if (!points || count <= 0 || !BeginPointSprites(texture, state)) return;
    for (int i = 0; i < count; ++i) AddPointSprite(points[i]);
    EndPointSprites();
}

bool KCRender::BeginPointSprites(KCTexture* texture, KCRenderState state) {
    if (!m_buffersReady) return false;
    // Queued triangles belong to the state they were queued under; draw them
    // before the state changes for the points.
    Flush();
    if (m_hasReleased.load(std::memory_order_acquire)) ProcessReleasedTextures();
    ApplyState(state);
    BindTexture(texture, state);
    // m_pointCursor is where the next chunk starts in m_points; it carries over from one group of
    // points to the next.
    if (m_pointCursor >= kPointCapacity) m_pointCursor = 0;
    m_pointsInChunk = 0;
    m_pointState = state.word;
    return true;
}

void KCRender::AddPointSprite(const KS_POINT_VERTEX& p) {
    // The cursor moves by whole chunks, so kPointCapacity has to be a multiple of kPointChunk for
    // this index to stay inside the array. BeginPointSprites must have answered true first.
    KS_POINT_VERTEX& out = m_points[static_cast<size_t>(m_pointCursor + m_pointsInChunk)];
    const KS_MATRIX& m = m_model;
    out.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    out.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    out.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    out.size = p.size;
    out.color = p.color;
    if (++m_pointsInChunk == kPointChunk) DrawPointChunk();
}

void KCRender::EndPointSprites() {
    if (m_pointsInChunk > 0) DrawPointChunk();
}

void KCRender::DrawPointChunk() {
    m_device->SetTransform(KCTransformKind::World, m_selectedCamera->view);
    m_device->DrawPoints(m_points.data() + m_pointCursor, m_pointsInChunk, m_pointState);
    m_pointsInChunk = 0;
    // Moves on by a full chunk even when fewer points were drawn, so that each chunk starts on a
    // chunk boundary and the slots just used are left alone until the cursor wraps.
    m_pointCursor += kPointChunk;
    if (m_pointCursor >= kPointCapacity) m_pointCursor = 0;
}

// ---- textures ---------------------------------------------------------------------

KCTexture* KCRender::RegisterTexture(std::unique_ptr<KCTexture> texture) {
    // From here on the set owns the texture through a plain pointer, and the caller's pointer is
    // valid only until the texture is released or the renderer is destroyed.
    KCTexture* t = texture.release();
    std::lock_guard<std::mutex> lock(m_textureLock);
    m_textures.insert(t);
    return t;
}

KCTexture* KCRender::CreateTexture(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    return RegisterTexture(std::make_unique<KCTexture>(width, height));
}

KCTexture* KCRender::LoadTextureMemory(const void* bytes, int size, const std::string& name) {
    std::vector<uint8_t> file;
    // The bytes are copied because decoding happens later, when the caller's memory may be gone.
    if (bytes && size > 0) file.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    return LoadTextureBytes(std::move(file), name);
}

KCTexture* KCRender::LoadTextureFile(const std::string& path) {
    // An empty path asks for no picture and gives the default texture without a report.
    if (path.empty()) return m_defaultTexture;
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file)) {
        // The overload with an error code keeps the check from throwing; an error there reads as
        // "not found".
        std::error_code ec;
        ReportPicture(path, std::filesystem::exists(path, ec) ? "cannot be read" : "not found");
        if (!m_defaultTexture) ReportMissingDefaultTexture();
        return m_defaultTexture;
    }
    return LoadTextureBytes(std::move(file), path);
}

KCTexture* KCRender::LoadTextureBytes(std::vector<uint8_t>&& file, const std::string& name) {
    // Only the header is read now: the picture is decoded when first drawn.
    int width = 0, height = 0;
    std::string error;
    if (ProbeImage(file.data(), file.size(), width, height, &error))
        return RegisterTexture(std::make_unique<KCTexture>(width, height, std::move(file), name));
    // The caller gets the default texture in place of the bad picture, so drawing can go on. The
    // result is null only when there is no default texture either, and then a box tells the
    // player.
    ReportPicture(name, error);
    if (!m_defaultTexture) ReportMissingDefaultTexture();
    return m_defaultTexture;
}

void KCRender::ReportPicture(const std::string& name, const std::string& reason) {
    // Each name is reported once, however often the picture is asked for, while nameless pictures
    // are reported every time. The lock covers only the set and is given up before the report is
    // made.
    if (!name.empty()) {
        std::lock_guard<std::mutex> lock(m_reportLock);
        if (!m_reportedPictures.insert(name).second) return;
    }
    KCTexture::ReportUndrawable(name, reason);
}

int KCRender::ReleaseTexture(KCTexture* texture) {
    // The default texture cannot be released, since failed loads hand it out. Unknown textures and
    // a second release also answer -1, because the erase below finds nothing.
    if (!texture || texture == m_defaultTexture) return -1;
    std::lock_guard<std::mutex> lock(m_textureLock);
    if (m_textures.erase(texture) == 0) return -1;
    // No device call is made here and nothing is deleted: queued batches may still point to the
    // texture. The flag is set under the lock, after the list has the entry, so whoever sees it
    // finds the texture there.
    m_released.push_back(texture);
    m_hasReleased.store(true, std::memory_order_release);
    return 1;
}

void KCRender::ProcessReleasedTextures() {
    std::vector<KCTexture*> released;
    {
        std::lock_guard<std::mutex> lock(m_textureLock);
        // List and flag are taken together under the lock, so a release that comes later sets the
        // flag again and is not missed. The lock is given up before any drawing or deleting
        // starts.
        released.swap(m_released);
        m_hasReleased.store(false, std::memory_order_release);
    }
    if (released.empty()) return;
    for (KCTexture* t : released) {
        if (m_batches.Uses(t)) Flush();  // the queue still draws with it
        // A stale pointer here could equal the address of a texture created later, which would
        // then pass for already bound.
        if (t == m_currentTexture) {
            m_currentTexture = nullptr;
            if (m_device) m_device->SetTexture(nullptr);
        }
        if (m_device) m_device->ReleaseTexture(t);
        delete t;
    }
}

bool KCRender::IsKnownTexture(const KCTexture* texture) const {
    // Only the address is compared and the texture is never read, so a pointer to a deleted one
    // may be asked about. A released texture is unknown at once, even before it is deleted.
    std::lock_guard<std::mutex> lock(m_textureLock);
    return m_textures.count(const_cast<KCTexture*>(texture)) != 0;
}

size_t KCRender::TextureCount() const {
    std::lock_guard<std::mutex> lock(m_textureLock);
    return m_textures.size();
}

bool KCRender::ReadBackPng(const std::string& path) {
    if (!m_device) return false;
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    // The pixel count must match the size, or the loop and the PNG writer would work on the wrong
    // number of bytes.
    if (!m_device->ReadBack(w, h, argb) || w <= 0 || h <= 0 ||
        argb.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return false;
    std::vector<uint8_t> rgba(argb.size() * 4u);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Turns each ARGB word into red, green, blue and alpha bytes: 0x80FF4020 becomes 255, 64,
        // 32, 255. The alpha read back is replaced by 255, so the saved picture is opaque.
        rgba[i * 4 + 0] = static_cast<uint8_t>(argb[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(argb[i]);
        rgba[i * 4 + 3] = 255;
    }
    return WritePngFile(path, w, h, rgba.data());
}
