#include "engine/platform/render/GlDevice.h"

#include <SDL.h>
#include <GL/glcorearb.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/TextUtils.h"
#include "engine/platform/Clock.h"
#include "engine/platform/render/FrameCache.h"
#include "engine/platform/render/Texture.h"

using KEL::KS_MATRIX;
using KEL::KS_POINT_VERTEX;
using KEL::KS_VERTEX;

namespace {

// The GL entry points the device uses, loaded through SDL.
#define VANTOR_GL_FUNCTIONS(X)                                  \
    X(PFNGLGETSTRINGPROC, GetString)                            \
    X(PFNGLGETSTRINGIPROC, GetStringi)                          \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                        \
    X(PFNGLGETFLOATVPROC, GetFloatv)                            \
    X(PFNGLGETERRORPROC, GetError)                              \
    X(PFNGLENABLEPROC, Enable)                                  \
    X(PFNGLDISABLEPROC, Disable)                                \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                            \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                            \
    X(PFNGLDEPTHMASKPROC, DepthMask)                            \
    X(PFNGLCLEARCOLORPROC, ClearColor)                          \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                          \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                      \
    X(PFNGLCLEARPROC, Clear)                                    \
    X(PFNGLVIEWPORTPROC, Viewport)                              \
    X(PFNGLSCISSORPROC, Scissor)                                \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                        \
    X(PFNGLGENTEXTURESPROC, GenTextures)                        \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                  \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                          \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                    \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                    \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                        \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                  \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                        \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)            \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)            \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                    \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                          \
    X(PFNGLBUFFERDATAPROC, BufferData)                          \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)          \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)        \
    X(PFNGLVERTEXATTRIB1FPROC, VertexAttrib1f)                  \
    X(PFNGLVERTEXATTRIB2FPROC, VertexAttrib2f)                  \
    X(PFNGLCREATESHADERPROC, CreateShader)                      \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                      \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                    \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                        \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)              \
    X(PFNGLDELETESHADERPROC, DeleteShader)                      \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                    \
    X(PFNGLATTACHSHADERPROC, AttachShader)                      \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)          \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                        \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                      \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)            \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                    \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                          \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)          \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                            \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)              \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                          \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                      \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                          \
    X(PFNGLREADPIXELSPROC, ReadPixels)                          \
    X(PFNGLFINISHPROC, Finish)

struct GlApi {
#define VANTOR_GL_MEMBER(type, name) type name = nullptr;
    VANTOR_GL_FUNCTIONS(VANTOR_GL_MEMBER)
#undef VANTOR_GL_MEMBER

    bool Load() {
        bool ok = true;
#define VANTOR_GL_LOAD(type, name)                                                        \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                     \
    if (!name) {                                                                          \
        ErrorLine("renderer: OpenGL function gl%s is missing", #name);                    \
        ok = false;                                                                       \
    }
        VANTOR_GL_FUNCTIONS(VANTOR_GL_LOAD)
#undef VANTOR_GL_LOAD
        return ok;
    }
};

// GLX_MESA_copy_sub_buffer, reached through SDL so that nothing links GLX:
// copies a rectangle of the back buffer to the window and leaves the back
// buffer as it is (its use is repainting exposed parts from it).
using GlxDisplay = void*;
using GlxDrawable = unsigned long;
using CopySubBufferFn = void (*)(GlxDisplay, GlxDrawable, int, int, int, int);
using CurrentDisplayFn = GlxDisplay (*)();
using CurrentDrawableFn = GlxDrawable (*)();
using QueryExtensionsFn = const char* (*)(GlxDisplay, int);

// Anisotropic filtering (GL_EXT_texture_filter_anisotropic).
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;

// One program for every draw: texture x vertex colour, or vertex colour alone.
// Depth is remapped from the projection's 0..1 to GL's -1..1.
//
// Anisotropic filtering only ever helps where a pixel covers more than one
// texel; at one texel per pixel or magnified it must give the bilinear
// result, but llvmpipe's anisotropic sampler blurs there (a 1:1 sprite lost
// up to 170 levels at sharp edges). So the texture is bound on two units
// with two samplers: unit 0 with the plain filters, unit 1 anisotropic, and
// the shader takes unit 1 only for fragments whose footprint is minified.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uWorldViewProjection;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    vec4 p = uWorldViewProjection * vec4(aPosition, 1.0);
    p.z = p.z * 2.0 - p.w;
    gl_Position = p;
    vColor = aColor;
    vTexCoord = aTexCoord;
}
)";

// The fragment stage comes in variants, one per combination of the
// features below, chosen by #define lines put after the version line. A
// software rasteriser runs both sides of every branch under a mask, so one
// shader that tested uniforms paid for all three texture samples on every
// fragment of every draw.
enum : unsigned {
    kVariantTextured = 1u,
    kVariantAnisotropic = 2u,  // only with kVariantTextured
    kVariantLighting = 4u,
};

const char* const kFragmentShader = R"(
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform sampler2D uAnisoTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#ifdef LIGHTING
    // Lighting without lights leaves only the vertex alpha.
    c.rgb = vec3(0.0);
#endif
#ifdef TEXTURED
    vec2 uv = vTexCoord;
#ifdef ANISOTROPIC
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec2 texels = vec2(textureSize(uTexture, 0));
    // Texels per pixel along the longer side of the footprint.
    float rho = max(length(dx * texels), length(dy * texels));
    c *= rho > 1.0 + 1.0 / 256.0 ? textureGrad(uAnisoTexture, uv, dx, dy) : textureGrad(uTexture, uv, dx, dy);
#else
    c *= texture(uTexture, uv);
#endif
#endif
    fragColor = c;
}
)";

std::string FragmentSource(unsigned variant) {
    std::string source = "#version 330 core\n";
    if (variant & kVariantTextured) source += "#define TEXTURED\n";
    if (variant & kVariantAnisotropic) source += "#define ANISOTROPIC\n";
    if (variant & kVariantLighting) source += "#define LIGHTING\n";
    return source + kFragmentShader;
}

}  // namespace

bool IsSoftwareRasteriser(const std::string& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

namespace {

GLenum GlBlend(uint32_t b) {
    switch (b) {
        case KCBlendOne: return GL_ONE;
        case KCBlendSrcAlpha: return GL_SRC_ALPHA;
        default: return GL_ONE_MINUS_SRC_ALPHA;
    }
}

GLenum GlPrimitive(KCPrimitive p) {
    switch (p) {
        case KCPrimitive::Points: return GL_POINTS;
        case KCPrimitive::Lines: return GL_LINES;
        default: return GL_TRIANGLES;
    }
}

int VerticesPer(KCPrimitive p) { return p == KCPrimitive::Points ? 1 : p == KCPrimitive::Lines ? 2 : 3; }

class KCGlDevice final : public KIRenderDevice {
public:
    ~KCGlDevice() override { Destroy(); }

    bool Create(void* windowHandle, const KCPresentParams& params) override;
    bool Reset(const KCPresentParams& params) override;
    KCDeviceStatus TestCooperativeLevel() override { return KCDeviceStatus::Ok; }
    KCDeviceCaps Caps() const override { return m_caps; }
    void DesktopSize(int& width, int& height) const override;
    bool CreateBuffers(int, int, int) override { return m_context != nullptr; }
    void ReleaseBuffers() override {}
    void SetRenderState(KCDeviceRenderState state, uint32_t value) override;
    void SetFilters(KCFilter mag, KCFilter min) override;
    void SetMaxAnisotropy(int value) override { m_maxAnisotropy = value < 1 ? 1 : value; }
    void SetAddressing(KCAddress u, KCAddress v, KCAddress w) override;
    void SetTransform(KCTransformKind kind, const KS_MATRIX& matrix) override;
    void SetTexture(KCTexture* texture) override;
    void ReleaseTexture(KCTexture* texture) override;
    bool BeginScene() override;
    bool EndScene() override;
    bool Clear(uint32_t argb, float depth, uint32_t stencil) override;
    bool Present() override;
    void WaitForRefresh() override;
    bool PresentSolid(uint32_t argb) override;
    bool KeepsPresentedFrame() const override { return m_copySubBuffer != nullptr; }
    void SetClipRect(const KCPixelRect* rect) override;
    bool PresentRects(const std::vector<KCPixelRect>& rects) override;
    void Draw(KCPrimitive primitive, int primitiveCount, const KS_VERTEX* vertices, int vertexCount,
              const uint16_t* indices, int indexCount, uint32_t stateWord) override;
    void DrawPoints(const KS_POINT_VERTEX* points, int count, uint32_t stateWord) override;
    bool ReadBack(int& width, int& height, std::vector<uint32_t>& pixels) override;
    int ErrorCount() const override { return m_errors; }

private:
    // One linked program per fragment variant, made on first use.
    struct Program {
        GLuint name = 0;
        GLint uWvp = -1;
        uint32_t matrixVersion = 0;  // the matrix last given to it
        bool failed = false;
    };
    static constexpr unsigned kVariants = 8;

    bool BuildProgram(unsigned variant);
    unsigned Variant() const;
    bool MakeBackBuffer(const KCPresentParams& params);
    void Upload(KCTexture* texture);
    // Sleeps to the next 1/60 s boundary when the swap did not wait for the display.
    void Pace(std::chrono::steady_clock::duration swapTime);
    // Whether blending can be left out of this draw: source-over blending of
    // fragments that all come out with alpha 1 shows just the fragments.
    bool OpaqueDraw(const KS_VERTEX* vertices, int vertexCount) const;
    void BindSecondUnit(GLuint name);
    bool PrepareDraw();
    // m_wvp from the world, view and projection matrices.
    void UpdateMatrix();
    // Presents by copying the back buffer where a software rasteriser's
    // swap is a copy anyway; leaves m_copySubBuffer null elsewhere.
    void FindCopyPresent(bool softwareRasteriser);
    // Copies a rectangle of the back buffer to the window.
    void CopyToWindow(const KCPixelRect& rect);
    // The whole back buffer to the window: copied where frames are kept, else swapped.
    void ShowBackBuffer();
    // A new m_wvp: every program takes it again before its next draw.
    void NewMatrixVersion() {
        if (++m_matrixVersion == 0) m_matrixVersion = 1;  // 0 is a new program's
    }
    void Destroy();

    GlApi gl;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    KCDeviceCaps m_caps;
    KCPresentParams m_params;
    GLuint m_vao = 0, m_vbo = 0, m_ibo = 0, m_sampler = 0;
    GLuint m_anisoSampler = 0;  // unit 1: anisotropic, for minified fragments
    GLuint m_vertexShader = 0;
    std::array<Program, kVariants> m_programs{};
    unsigned m_usedVariant = kVariants;  // none yet
    bool m_textured = false, m_anisotropic = false, m_pointSprite = false, m_lighting = false;
    KS_MATRIX m_world, m_view, m_projection, m_wvp;
    bool m_matrixDirty = true;
    uint32_t m_matrixVersion = 0;
    KCTexture* m_bound = nullptr;
    // Points expanded to squares, and the indices of their triangles.
    std::vector<KS_VERTEX> m_quadVertices;
    std::vector<uint16_t> m_quadIndices;
    std::array<uint32_t, static_cast<size_t>(KCDeviceRenderState::Count)> m_states{};
    KCFilter m_mag = KCFilter::Point, m_min = KCFilter::Point;
    int m_maxAnisotropy = 1;
    bool m_inScene = false;
    int m_errors = 0;
    std::chrono::steady_clock::time_point m_paceBase;
    CopySubBufferFn m_copySubBuffer = nullptr;
    GlxDisplay m_glxDisplay = nullptr;
    GlxDrawable m_glxDrawable = 0;
};

bool KCGlDevice::Create(void* windowHandle, const KCPresentParams& params) {
    Destroy();
    m_window = static_cast<SDL_Window*>(windowHandle);
    if (!m_window) return false;
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        ErrorLine("renderer: cannot create an OpenGL context: %s", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    // The textured variant is made at once, so a driver that cannot compile
    // the shaders fails here rather than at the first draw. It is the one
    // nearly every draw uses; every variant built costs the driver memory
    // for as long as it lives, so the others wait until a draw needs them.
    if (!gl.Load() || !BuildProgram(kVariantTextured)) {
        Destroy();
        return false;
    }
    SDL_GL_SetSwapInterval(1);  // best effort; Present paces itself as well
    m_paceBase = std::chrono::steady_clock::now();

    // A software rasteriser computes anisotropic footprints per fragment at
    // a cost of about twice the rest of a frame, for a difference seen only
    // on minified pictures: there quads ask for it in vain and are filtered
    // bilinearly, unless VANTOR_SOFTWARE_ANISOTROPY=1 is set.
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    const char* wanted = std::getenv("VANTOR_SOFTWARE_ANISOTROPY");
    const bool software = IsSoftwareRasteriser(renderer ? renderer : "");
    const bool anisotropyOffered = !software || (wanted && std::strcmp(wanted, "1") == 0);
    FindCopyPresent(software);
    m_caps = KCDeviceCaps{};
    GLint extensions = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; anisotropyOffered && i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && (std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0 ||
                     std::strcmp(name, "GL_ARB_texture_filter_anisotropic") == 0)) {
            GLfloat maxAniso = 1.0f;
            gl.GetFloatv(kMaxTextureMaxAnisotropy, &maxAniso);
            // Anisotropy works on minified footprints; magnification stays
            // bilinear.
            m_caps.anisotropicMin = maxAniso > 1.0f;
            m_caps.anisotropicMag = false;
            m_caps.maxAnisotropy = static_cast<int>(maxAniso);
        }
    }

    gl.GenVertexArrays(1, &m_vao);
    gl.GenBuffers(1, &m_vbo);
    gl.GenBuffers(1, &m_ibo);
    gl.BindVertexArray(m_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    const GLsizei stride = sizeof(KS_VERTEX);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(KS_VERTEX, x)));
    // 0xAARRGGBB read as bytes is blue, green, red, alpha.
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<void*>(offsetof(KS_VERTEX, color)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(KS_VERTEX, u)));

    gl.BindVertexArray(0);

    gl.GenSamplers(1, &m_sampler);
    gl.BindSampler(0, m_sampler);
    gl.GenSamplers(1, &m_anisoSampler);
    gl.BindSampler(1, m_anisoSampler);
    gl.SamplerParameteri(m_anisoSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.SamplerParameteri(m_anisoSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    SetFilters(KCFilter::Point, KCFilter::Point);
    SetAddressing(KCAddress::Wrap, KCAddress::Wrap, KCAddress::Wrap);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Disable(GL_CULL_FACE);
    gl.DepthFunc(GL_LEQUAL);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!MakeBackBuffer(params)) {
        Destroy();
        return false;
    }
    return true;
}

void KCGlDevice::FindCopyPresent(bool softwareRasteriser) {
    m_copySubBuffer = nullptr;
    // A GPU's swap exchanges buffers and waits for the display; copying
    // would tear and gain little there. VANTOR_PARTIAL_FRAMES=0 draws every
    // frame whole and swaps.
    const char* partial = std::getenv("VANTOR_PARTIAL_FRAMES");
    const char* video = SDL_GetCurrentVideoDriver();
    if (!softwareRasteriser || (partial && std::strcmp(partial, "0") == 0) || !video || std::strcmp(video, "x11") != 0)
        return;
    const auto display = reinterpret_cast<CurrentDisplayFn>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    const auto drawable = reinterpret_cast<CurrentDrawableFn>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    const auto extensions = reinterpret_cast<QueryExtensionsFn>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!display || !drawable || !extensions) return;
    m_glxDisplay = display();
    m_glxDrawable = drawable();
    const char* names = m_glxDisplay ? extensions(m_glxDisplay, 0) : nullptr;
    if (!m_glxDrawable || !names) return;
    // A whole name in the list, not a prefix of another.
    const std::string list = std::string(" ") + names + " ";
    if (list.find(" GLX_MESA_copy_sub_buffer ") == std::string::npos) return;
    m_copySubBuffer = reinterpret_cast<CopySubBufferFn>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
}

bool KCGlDevice::Reset(const KCPresentParams& params) {
    // Only a swap makes the driver look at the window's size again: without
    // it the back buffer keeps its old size, and copies past it fail. What
    // it shows is the frame the window shows already; the next frame is
    // drawn whole.
    if (m_context && m_copySubBuffer) SDL_GL_SwapWindow(m_window);
    return MakeBackBuffer(params);
}

void KCGlDevice::CopyToWindow(const KCPixelRect& r) {
    // GLX counts rows from the bottom.
    m_copySubBuffer(m_glxDisplay, m_glxDrawable, r.x, m_params.backBufferHeight - r.y - r.height, r.width, r.height);
}

void KCGlDevice::ShowBackBuffer() {
    if (m_copySubBuffer)
        CopyToWindow({0, 0, m_params.backBufferWidth, m_params.backBufferHeight});
    else
        SDL_GL_SwapWindow(m_window);
}

void KCGlDevice::SetClipRect(const KCPixelRect* r) {
    if (!m_context) return;
    if (!r) {
        gl.Disable(GL_SCISSOR_TEST);
        return;
    }
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(r->x, m_params.backBufferHeight - r->y - r->height, r->width, r->height);
}

bool KCGlDevice::PresentRects(const std::vector<KCPixelRect>& rects) {
    if (!m_context) return false;
    if (!m_copySubBuffer) return Present();
    const auto before = std::chrono::steady_clock::now();
    for (const KCPixelRect& r : rects) CopyToWindow(r);
    Pace(std::chrono::steady_clock::now() - before);
    return true;
}

bool KCGlDevice::BuildProgram(unsigned variant) {
    Program& program = m_programs[variant];
    auto compile = [&](GLenum kind, const char* source) -> GLuint {
        GLuint s = gl.CreateShader(kind);
        gl.ShaderSource(s, 1, &source, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {0};
            gl.GetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            ErrorLine("renderer: shader does not compile: %s", log);
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    };
    program.failed = true;  // until it links
    // Every variant shares one vertex stage, compiled once.
    if (!m_vertexShader) m_vertexShader = compile(GL_VERTEX_SHADER, kVertexShader);
    const std::string fragment = FragmentSource(variant);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!m_vertexShader || !fs) {
        if (fs) gl.DeleteShader(fs);
        return false;
    }
    const GLuint name = gl.CreateProgram();
    gl.AttachShader(name, m_vertexShader);
    gl.AttachShader(name, fs);
    gl.LinkProgram(name);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        gl.GetProgramInfoLog(name, sizeof log - 1, nullptr, log);
        ErrorLine("renderer: shader program does not link: %s", log);
        gl.DeleteProgram(name);
        return false;
    }
    program.name = name;
    program.failed = false;
    program.uWvp = gl.GetUniformLocation(name, "uWorldViewProjection");
    program.matrixVersion = 0;
    gl.UseProgram(name);
    m_usedVariant = variant;
    gl.Uniform1i(gl.GetUniformLocation(name, "uTexture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(name, "uAnisoTexture"), 1);
    return true;
}

unsigned KCGlDevice::Variant() const {
    unsigned variant = m_lighting ? kVariantLighting : 0u;
    if (m_textured) {
        variant |= kVariantTextured;
        if (m_anisotropic) variant |= kVariantAnisotropic;
    }
    return variant;
}

// The back buffer is the window's own: frames are drawn straight into it
// (a letterboxed canvas by the projection, not by stretching a picture), so
// the present size is the window's drawable size and no off-screen copy of
// the canvas is kept or blitted.
bool KCGlDevice::MakeBackBuffer(const KCPresentParams& params) {
    if (!m_context) return false;
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) return false;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, params.backBufferWidth, params.backBufferHeight);
    gl.Disable(GL_SCISSOR_TEST);
    m_params = params;
    return true;
}

void KCGlDevice::DesktopSize(int& width, int& height) const {
    SDL_DisplayMode mode;
    const int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        width = m_params.backBufferWidth;
        height = m_params.backBufferHeight;
    }
}

void KCGlDevice::SetRenderState(KCDeviceRenderState state, uint32_t value) {
    m_states[static_cast<size_t>(state)] = value;
    if (!m_context) return;
    auto toggle = [&](GLenum cap) { value ? gl.Enable(cap) : gl.Disable(cap); };
    switch (state) {
        case KCDeviceRenderState::AlphaBlend: toggle(GL_BLEND); break;
        case KCDeviceRenderState::SrcBlend:
        case KCDeviceRenderState::DestBlend: {
            const uint32_t src = m_states[static_cast<size_t>(KCDeviceRenderState::SrcBlend)];
            const uint32_t dst = m_states[static_cast<size_t>(KCDeviceRenderState::DestBlend)];
            gl.BlendFunc(GlBlend(src ? src : KCBlendSrcAlpha), GlBlend(dst ? dst : KCBlendInvSrcAlpha));
            break;
        }
        case KCDeviceRenderState::DepthTest:
            toggle(GL_DEPTH_TEST);
            gl.DepthMask(value ? GL_TRUE : GL_FALSE);
            break;
        case KCDeviceRenderState::Lighting: m_lighting = value != 0; break;
        case KCDeviceRenderState::PointSprite: m_pointSprite = value != 0; break;
        case KCDeviceRenderState::MultisampleAntialias: toggle(GL_MULTISAMPLE); break;
        case KCDeviceRenderState::AntialiasedLine: toggle(GL_LINE_SMOOTH); break;
        case KCDeviceRenderState::CullNone: gl.Disable(GL_CULL_FACE); break;
        default: break;  // no effect here (normalisation, specular, point scaling)
    }
}

void KCGlDevice::SetFilters(KCFilter mag, KCFilter min) {
    m_mag = mag;
    m_min = min;
    if (!m_sampler) return;
    // No mipmaps: both filters of unit 0 are plain nearest or linear (an
    // anisotropic magnification is bilinear). Minification by the anisotropic
    // filter samples unit 1 where a fragment is minified.
    gl.SamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, mag == KCFilter::Point ? GL_NEAREST : GL_LINEAR);
    gl.SamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, min == KCFilter::Point ? GL_NEAREST : GL_LINEAR);
    const bool aniso = min == KCFilter::Anisotropic && m_caps.anisotropicMin;
    if (aniso) gl.SamplerParameterf(m_anisoSampler, kTextureMaxAnisotropy, static_cast<float>(m_maxAnisotropy));
    m_anisotropic = aniso;
}

void KCGlDevice::SetAddressing(KCAddress u, KCAddress v, KCAddress w) {
    if (!m_sampler) return;
    auto mode = [](KCAddress a) { return a == KCAddress::Wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
    for (GLuint sampler : {m_sampler, m_anisoSampler}) {
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, mode(u));
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, mode(v));
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, mode(w));
    }
}

void KCGlDevice::SetTransform(KCTransformKind kind, const KS_MATRIX& matrix) {
    switch (kind) {
        case KCTransformKind::World: m_world = matrix; break;
        case KCTransformKind::View: m_view = matrix; break;
        case KCTransformKind::Projection: m_projection = matrix; break;
    }
    m_matrixDirty = true;
}

// True, with the alpha channel copied out, when every texel is white.
static bool AlphaOfWhitePicture(const std::vector<uint8_t>& rgba, std::vector<uint8_t>& alpha) {
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4)
        if ((rgba[i] & rgba[i + 1] & rgba[i + 2]) != 0xFF) return false;
    alpha.resize(rgba.size() / 4);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = rgba[4 * i + 3];
    return true;
}

static bool EveryTexelOpaque(const std::vector<uint8_t>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0xFF) return false;
    return !rgba.empty();
}

void KCGlDevice::Upload(KCTexture* t) {
    if (!t->deviceHandle) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        t->deviceHandle = name;
        gl.BindTexture(GL_TEXTURE_2D, name);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        gl.BindTexture(GL_TEXTURE_2D, t->deviceHandle);
    }
    if (t->TakeDirty() && t->width > 0 && t->height > 0) {
        const std::vector<uint8_t>& rgba = t->PixelsForUpload();
        std::vector<uint8_t> alpha;
        const bool white = AlphaOfWhitePicture(rgba, alpha);
        t->deviceOpaque = EveryTexelOpaque(rgba);
        if (white) {
            // A white picture (a font page, a glow) differs only in alpha: the
            // driver keeps one byte a texel instead of four.
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
        } else {
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        }
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, white ? GL_ONE : GL_RED);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, white ? GL_ONE : GL_GREEN);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, white ? GL_ONE : GL_BLUE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, white ? GL_RED : GL_ALPHA);
        // The driver holds its own copy now.
        t->DropPixels();
    }
    BindSecondUnit(t->deviceHandle);
}

void KCGlDevice::BindSecondUnit(GLuint name) {
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.ActiveTexture(GL_TEXTURE0);
}

void KCGlDevice::SetTexture(KCTexture* texture) {
    m_bound = texture;
    if (!m_context) return;
    if (texture) {
        Upload(texture);
    } else {
        gl.BindTexture(GL_TEXTURE_2D, 0);
        BindSecondUnit(0);
    }
    m_textured = texture != nullptr;
}

void KCGlDevice::ReleaseTexture(KCTexture* texture) {
    if (!texture) return;
    if (m_bound == texture) SetTexture(nullptr);
    if (m_context && texture->deviceHandle) {
        GLuint name = texture->deviceHandle;
        gl.DeleteTextures(1, &name);
    }
    texture->deviceHandle = 0;
}

bool KCGlDevice::BeginScene() {
    if (!m_context || m_inScene) return false;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, m_params.backBufferWidth, m_params.backBufferHeight);
    m_inScene = true;
    return true;
}

bool KCGlDevice::EndScene() {
    if (!m_inScene) return false;
    m_inScene = false;
    return true;
}

// One 8-bit channel of an 0xAARRGGBB colour as 0..1.
static float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; }

bool KCGlDevice::Clear(uint32_t argb, float depth, uint32_t stencil) {
    if (!m_context) return false;
    // Errors left by earlier calls belong to them, not to this clear; they
    // are reported once each here so that they are not lost.
    for (GLenum e = gl.GetError(), n = 0; e != GL_NO_ERROR && n < 16; e = gl.GetError(), ++n) {
        ErrorLine("renderer: OpenGL error 0x%04x in the last frame", e);
        ++m_errors;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ClearColor(Channel(argb, 16), Channel(argb, 8), Channel(argb, 0), Channel(argb, 24));
    gl.ClearDepth(depth);
    gl.ClearStencil(static_cast<GLint>(stencil));
    // A clear writes depth even while the depth test is off.
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.DepthMask(m_states[static_cast<size_t>(KCDeviceRenderState::DepthTest)] ? GL_TRUE : GL_FALSE);
    if (gl.GetError() == GL_NO_ERROR) return true;
    ++m_errors;
    return false;
}

bool KCGlDevice::Present() {
    if (!m_context) return false;
    const auto before = std::chrono::steady_clock::now();
    ShowBackBuffer();
    Pace(std::chrono::steady_clock::now() - before);
    return true;
}

void KCGlDevice::WaitForRefresh() { Pace(std::chrono::steady_clock::duration::zero()); }

void KCGlDevice::Pace(std::chrono::steady_clock::duration swapTime) {
    // A swap that did not wait for the display (no vertical sync, as under
    // Xvfb) is followed by a wait for the next 1/60 s boundary. Under a test
    // clock time moves only by the engine's own sleeps, so the frames run as
    // fast as they are drawn.
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    if (swapTime < period / 4 && UsingSystemClock()) {
        const auto sinceBase = clock::now() - m_paceBase;
        const auto next = m_paceBase + period * (sinceBase / period + 1);
        std::this_thread::sleep_until(next);
    }
}

bool KCGlDevice::PresentSolid(uint32_t argb) {
    if (!m_context || m_inScene) return false;
    // A clear and a swap: nothing waits for the driver to build shaders
    // before the window shows the colour.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(Channel(argb, 16), Channel(argb, 8), Channel(argb, 0), 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    ShowBackBuffer();
    return true;
}

bool KCGlDevice::PrepareDraw() {
    const unsigned variant = Variant();
    Program& program = m_programs[variant];
    if (!program.name) {
        if (program.failed || !BuildProgram(variant)) {
            ++m_errors;
            return false;
        }
    }
    if (m_usedVariant != variant) {
        gl.UseProgram(program.name);
        m_usedVariant = variant;
    }
    if (m_matrixDirty) UpdateMatrix();
    if (program.matrixVersion != m_matrixVersion) {
        // Row-vector matrices read column-major are the transposes GL wants.
        gl.UniformMatrix4fv(program.uWvp, 1, GL_FALSE, &m_wvp.m[0][0]);
        program.matrixVersion = m_matrixVersion;
    }
    // Pixels written after the texture was bound still reach the draw.
    if (m_bound && m_bound->IsDirty()) Upload(m_bound);
    return true;
}

bool KCGlDevice::OpaqueDraw(const KS_VERTEX* vertices, int vertexCount) const {
    auto state = [this](KCDeviceRenderState s) { return m_states[static_cast<size_t>(s)]; };
    if (!state(KCDeviceRenderState::AlphaBlend)) return false;
    const uint32_t src = state(KCDeviceRenderState::SrcBlend), dst = state(KCDeviceRenderState::DestBlend);
    if ((src && src != KCBlendSrcAlpha) || (dst && dst != KCBlendInvSrcAlpha)) return false;
    if (m_textured && (!m_bound || m_bound->IsDirty() || !m_bound->deviceOpaque)) return false;
    for (int i = 0; i < vertexCount; ++i)
        if ((vertices[i].color >> 24) != 0xFFu) return false;
    return true;
}

void KCGlDevice::Draw(KCPrimitive primitive, int primitiveCount, const KS_VERTEX* vertices, int vertexCount,
                      const uint16_t* indices, int indexCount, uint32_t) {
    if (!m_context || primitiveCount <= 0 || vertexCount <= 0) return;
    if (!PrepareDraw()) return;
    // Blending an opaque fragment over the target gives the fragment, but
    // costs the rasteriser a read and a blend of every pixel it covers.
    // Lines stay blended: smoothing draws their edges through alpha.
    const bool unblended = primitive == KCPrimitive::Triangles && OpaqueDraw(vertices, vertexCount);
    if (unblended) gl.Disable(GL_BLEND);
    gl.BindVertexArray(m_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * static_cast<GLsizeiptr>(sizeof(KS_VERTEX)),
                  vertices, GL_STREAM_DRAW);
    const int count = primitiveCount * VerticesPer(primitive);
    if (indices && indexCount > 0) {
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * 2, indices, GL_STREAM_DRAW);
        gl.DrawElements(GlPrimitive(primitive), count < indexCount ? count : indexCount, GL_UNSIGNED_SHORT, nullptr);
    } else {
        gl.DrawArrays(GlPrimitive(primitive), 0, count < vertexCount ? count : vertexCount);
    }
    gl.BindVertexArray(0);
    if (unblended) gl.Enable(GL_BLEND);
}

void KCGlDevice::UpdateMatrix() {
    KS_MATRIX worldView;
    m_view.Multiply(worldView, m_world);
    m_projection.Multiply(m_wvp, worldView);
    NewMatrixVersion();
    m_matrixDirty = false;
}

// Points are drawn as the squares they cover, two triangles each: a software
// rasteriser builds a separate point path and shader variant for GL points,
// and keeps them for the life of the context. Each square is its size in
// window pixels (clamped to 1..64, the usual default maximum of point
// sizes) around the projected centre, with the texture spread from its
// upper left corner as point sprites have it; the corners are given in
// normalised device coordinates and drawn with an identity matrix. A point
// whose centre lies outside the view volume is not drawn, as with GL points.
void KCGlDevice::DrawPoints(const KS_POINT_VERTEX* points, int count, uint32_t stateWord) {
    if (!m_context || count <= 0) return;
    if (m_matrixDirty) UpdateMatrix();
    const KS_MATRIX& m = m_wvp;
    const float halfWidth = 1.0f / static_cast<float>(m_params.backBufferWidth);
    const float halfHeight = 1.0f / static_cast<float>(m_params.backBufferHeight);
    m_quadVertices.clear();
    for (int i = 0; i < count; ++i) {
        const KS_POINT_VERTEX& p = points[i];
        float clip[4];
        m.ProjectPoint(p.x, p.y, p.z, clip);
        const float cx = clip[0], cy = clip[1], cz = clip[2], cw = clip[3];
        if (!(cw > 0.0f) || cx < -cw || cx > cw || cy < -cw || cy > cw || cz < 0.0f || cz > cw) continue;
        const float size = p.size < 1.0f ? 1.0f : p.size > 64.0f ? 64.0f : p.size;
        const float x = cx / cw, y = cy / cw, z = cz / cw, dx = size * halfWidth, dy = size * halfHeight;
        // Upper left, upper right, lower right, lower left (y grows upwards);
        // a point that is no sprite samples the texture's first texel.
        const float xs[4] = {x - dx, x + dx, x + dx, x - dx}, ys[4] = {y + dy, y + dy, y - dy, y - dy};
        const float one = m_pointSprite ? 1.0f : 0.0f;
        const float us[4] = {0.0f, one, one, 0.0f}, vs[4] = {0.0f, 0.0f, one, one};
        for (int c = 0; c < 4; ++c) {
            KS_VERTEX v;
            v.x = xs[c];
            v.y = ys[c];
            v.z = z;
            v.color = p.color;
            v.u = us[c];
            v.v = vs[c];
            m_quadVertices.push_back(v);
        }
    }
    const int quads = static_cast<int>(m_quadVertices.size() / 4);
    if (quads == 0) return;
    // 16-bit indices reach 16384 squares a draw.
    constexpr int kQuadsPerDraw = 16384;
    const int indexed = quads < kQuadsPerDraw ? quads : kQuadsPerDraw;
    for (int q = static_cast<int>(m_quadIndices.size() / 6); q < indexed; ++q) {
        const uint16_t b = static_cast<uint16_t>(q * 4);
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) m_quadIndices.push_back(static_cast<uint16_t>(b + k));
    }
    const KS_MATRIX wvp = m_wvp;
    m_wvp = KS_MATRIX();
    NewMatrixVersion();
    for (int first = 0; first < quads; first += kQuadsPerDraw) {
        const int n = quads - first < kQuadsPerDraw ? quads - first : kQuadsPerDraw;
        Draw(KCPrimitive::Triangles, n * 2, m_quadVertices.data() + first * 4, n * 4, m_quadIndices.data(), n * 6,
             stateWord);
    }
    m_wvp = wvp;
    NewMatrixVersion();
}

bool KCGlDevice::ReadBack(int& width, int& height, std::vector<uint32_t>& pixels) {
    if (!m_context) return false;
    width = m_params.backBufferWidth;
    height = m_params.backBufferHeight;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (gl.GetError() != GL_NO_ERROR) {
        ++m_errors;
        return false;
    }
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // GL rows run bottom up; ours top down.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4u;
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + x * 4;
            out[x] = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
                     (static_cast<uint32_t>(p[1]) << 8) | p[2];
        }
    }
    return true;
}

void KCGlDevice::Destroy() {
    if (m_context) {
        SDL_GL_MakeCurrent(m_window, m_context);
        for (Program& program : m_programs)
            if (gl.DeleteProgram && program.name) gl.DeleteProgram(program.name);
        if (gl.DeleteShader && m_vertexShader) gl.DeleteShader(m_vertexShader);
        if (gl.DeleteBuffers) {
            const GLuint buffers[2] = {m_vbo, m_ibo};
            gl.DeleteBuffers(2, buffers);
        }
        if (gl.DeleteVertexArrays) {
            gl.DeleteVertexArrays(1, &m_vao);
        }
        if (gl.DeleteSamplers && m_sampler) gl.DeleteSamplers(1, &m_sampler);
        if (gl.DeleteSamplers && m_anisoSampler) gl.DeleteSamplers(1, &m_anisoSampler);
        SDL_GL_DeleteContext(m_context);
    }
    m_context = nullptr;
    m_programs = {};
    m_vertexShader = 0;
    m_usedVariant = kVariants;
    m_textured = m_anisotropic = m_pointSprite = m_lighting = false;
    m_matrixDirty = true;
    m_vao = m_vbo = m_ibo = m_sampler = 0;
    m_anisoSampler = 0;
    m_bound = nullptr;
    m_inScene = false;
    m_copySubBuffer = nullptr;
}

}  // namespace

std::unique_ptr<KIRenderDevice> CreateGlDevice() {
    return std::make_unique<KCFrameCache>(std::make_unique<KCGlDevice>());
}
