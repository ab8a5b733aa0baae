// The OpenGL device under Xvfb: clear, a coloured quad, a textured quad, a
// blended quad and point sprites, read back and checked pixel by pixel; and
// textures drawn one texel per pixel with every filter.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/platform/gl_test_window.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Render.h"
#include "engine/platform/render/GlDevice.h"
#include "engine/platform/render/Image.h"
#include "tests/platform/render_test_support.h"

using KEL::KS_POINT_VERTEX;
using KEL::KS_VERTEX;

namespace {

using rendertest::kTextured;
using rendertest::kUntextured;
using rendertest::kQuadIndices;

void Quad(KCRender& r, float x, float y, float w, float h, uint32_t color, KCTexture* t, uint32_t state) {
    KS_VERTEX q[4];
    rendertest::MakeQuad(q, x, y, w, h, color);
    ASSERT_TRUE(r.DrawBatch(q, t, state, 4, kQuadIndices, 6));
}

using gltest::Near;

class RenderGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gltest::InitVideo());
        window = gltest::OpenWindow("render_gl");
        ASSERT_NE(window, nullptr) << SDL_GetError();
        render = std::make_unique<KCRender>();
        ASSERT_EQ(render->Init(window, 0.1f, 0.0f), 1);
    }
    void TearDown() override {
        render.reset();
        gltest::CloseWindow(window);
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<KCRender> render;
};

TEST_F(RenderGlTest, DrawsAndReadsBackTheBackBuffer) {
    KCRender& r = *render;
    r.SetClearColor(0xFF204060u);

    KCTexture* checker = r.CreateTexture(2, 2);
    ASSERT_NE(checker, nullptr);
    checker->SetPixel(0, 0, 0xFFFF0000u);
    checker->SetPixel(1, 0, 0xFF00FF00u);
    checker->SetPixel(0, 1, 0xFF0000FFu);
    checker->SetPixel(1, 1, 0xFFFFFFFFu);
    KCTexture* doomed = r.CreateTexture(4, 4);
    doomed->Fill(0xFFFFFF00u);

    ASSERT_EQ(r.BeginFrame(), 1);
    Quad(r, 100, 100, 100, 100, 0xFFFF0000u, nullptr, kUntextured);
    Quad(r, 300, 100, 64, 64, 0xFFFFFFFFu, checker, kTextured);                          // point filter
    Quad(r, 500, 100, 100, 100, 0x80FFFFFFu, nullptr, kUntextured);                      // half transparent
    Quad(r, 700, 100, 50, 50, 0xFFFFFFFFu, doomed, kTextured);
    EXPECT_EQ(r.ReleaseTexture(doomed), 1);  // drawn first, then freed on the device
    Quad(r, 300, 400, 20, 20, 0xFF00FFFFu, checker, kTextured | KCRenderState::Additive);  // tinted, additive
    const KS_POINT_VERTEX points[2] = {{700.0f, 300.0f, 0.0f, 10.0f, 0xFF00FF00u},
                                       {800.0f, 300.0f, 0.0f, 200.0f, 0xFF00FF00u}};
    r.DrawPointSprites(points, 2, nullptr,
                       KCRenderState::AlphaBlend | (KCRenderState::PointSprites << 12) | KCRenderState::CameraB);
    const KS_POINT_VERTEX textured[1] = {{900.0f, 300.0f, 0.0f, 16.0f, 0xFFFFFFFFu}};
    r.DrawPointSprites(textured, 1, checker, 0x3402);  // textured point sprite, alpha blending
    ASSERT_EQ(r.EndFrame(), 0);

    gltest::Frame frame;
    ASSERT_TRUE(gltest::ReadFrame(r, frame));
    auto at = [&](int x, int y) { return frame.At(x, y); };
    const uint32_t blended = 0xFF000000u | (0x8F << 16) | (0x9F << 8) | 0xAF;  // white at 128/255 over the clear colour
    struct Probe {
        int x, y;
        uint32_t expected;
        const char* what;
    } probes[] = {{10, 10, 0xFF204060u, "clear colour"},
                  {150, 150, 0xFFFF0000u, "coloured quad"},
                  {100, 100, 0xFFFF0000u, "first pixel of the quad"},
                  {199, 199, 0xFFFF0000u, "last pixel of the quad"},
                  {200, 150, 0xFF204060u, "right of the quad"},
                  {150, 99, 0xFF204060u, "above the quad"},
                  {316, 116, 0xFFFF0000u, "texel 0,0"},
                  {348, 116, 0xFF00FF00u, "texel 1,0"},
                  {316, 148, 0xFF0000FFu, "texel 0,1"},
                  {348, 148, 0xFFFFFFFFu, "texel 1,1"},
                  {550, 150, blended, "blended quad"},
                  {725, 125, 0xFFFFFF00u, "released texture drawn before release"},
                  {315, 402, 0xFF20FF60u, "additive tinted texel"},  // green texel x cyan, plus the clear colour
                  {305, 402, 0xFF204060u, "additive black texel"},   // red texel x cyan is black
                  {700, 300, 0xFF00FF00u, "point sprite"},
                  {704, 296, 0xFF00FF00u, "corner of the point sprite"},
                  {706, 300, 0xFF204060u, "beside the point sprite"},
                  {895, 295, 0xFFFF0000u, "textured point sprite, upper left texel"},
                  {905, 305, 0xFFFFFFFFu, "textured point sprite, lower right texel"},
                  {800 + 31, 300, 0xFF00FF00u, "large point clamped to 64: inside"},
                  {800 + 34, 300, 0xFF204060u, "large point clamped to 64: outside"}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(at(p.x, p.y), p.expected, 3))
            << p.what << " at " << p.x << "," << p.y << ": " << std::hex << at(p.x, p.y) << " expected " << p.expected;

    // A second frame starts cleanly (no errors left behind by the first).
    ASSERT_EQ(r.BeginFrame(), 1);
    ASSERT_EQ(r.EndFrame(), 0);
    ASSERT_TRUE(gltest::ReadFrame(r, frame));
    EXPECT_EQ(at(150, 150), 0xFF204060u);

    // The PNG read-back has opaque pixels and the same colours.
    ASSERT_EQ(r.BeginFrame(), 1);
    Quad(r, 100, 100, 100, 100, 0xFFFF0000u, nullptr, kUntextured);
    ASSERT_EQ(r.EndFrame(), 0);
    ASSERT_TRUE(r.ReadBackPng("frame.png"));
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
    KCImage image;
    ASSERT_TRUE(DecodeImageFile("frame.png", image));
    ASSERT_EQ(image.width, 1024);
    const uint8_t* p = image.rgba.data() + (150u * 1024u + 150u) * 4u;
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 255);
}

// One texel per pixel gives the texels themselves with every filter, also at
// the canvas edges; a minified draw with the anisotropic filter still filters.
void ExpectOneTexelPerPixelExactWithEveryFilter(KCRender& r) {
    constexpr int kSide = 32;
    KCTexture* noise = r.CreateTexture(kSide, kSide);
    // The device drops the texture's own copy after the upload: keep the texels.
    std::vector<uint32_t> texels(kSide * kSide);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            texels[y * kSide + x] = (seed >> 31) ? 0xFFFFFFFFu : 0xFF000000u;
            noise->SetPixel(x, y, texels[y * kSide + x]);
        }
    const int places[][2] = {{0, 0}, {500, 300}, {1024 - kSide, 768 - kSide}, {0, 768 - kSide}, {1024 - kSide, 0}};
    for (uint32_t filter : {0u, 2u, 3u}) {
        const uint32_t state = kTextured | (filter << KCRenderState::FilterShift);
        ASSERT_EQ(r.BeginFrame(), 1);
        for (const auto& p : places) Quad(r, float(p[0]), float(p[1]), kSide, kSide, 0xFFFFFFFFu, noise, state);
        Quad(r, 200, 200, kSide / 2, kSide / 2, 0xFFFFFFFFu, noise, state);  // minified by 2
        ASSERT_EQ(r.EndFrame(), 0);
        gltest::Frame shot;
        ASSERT_TRUE(gltest::ReadFrame(r, shot));
        int wrong = 0;
        for (const auto& p : places)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const uint32_t got = shot.At(p[0] + x, p[1] + y);
                    if (!Near(got, texels[y * kSide + x], 1) && ++wrong <= 5)
                        ADD_FAILURE() << "filter " << filter << " at " << p[0] << "," << p[1] << " texel " << x << ","
                                      << y << ": " << std::hex << got;
                }
        EXPECT_EQ(wrong, 0) << "filter " << filter;
        int grey = 0;
        for (int y = 0; y < kSide / 2; ++y)
            for (int x = 0; x < kSide / 2; ++x) {
                const uint32_t g = shot.At(200 + x, 200 + y) & 0xFFu;
                grey += g > 8 && g < 247;
            }
        if (filter == 0)
            EXPECT_EQ(grey, 0);
        else
            EXPECT_GT(grey, kSide * kSide / 8) << "filter " << filter;
    }
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
}

TEST_F(RenderGlTest, OneTexelPerPixelIsExactWithEveryFilter) { ExpectOneTexelPerPixelExactWithEveryFilter(*render); }

// Mesa's software rasterisers offer no anisotropic filter unless asked, and
// the anisotropic shader path, when asked for, keeps 1:1 texels exact.
TEST_F(RenderGlTest, ASoftwareRasteriserOffersAnisotropyOnlyWhenAsked) {
    for (const auto& [name, software] : std::vector<std::pair<std::string, bool>>{
             {"llvmpipe (LLVM 15.0.6, 256 bits)", true}, {"softpipe", true}, {"Mesa X11 Software Rasterizer", true},
             {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false}, {"Mesa Intel(R) UHD Graphics 620", false}})
        EXPECT_EQ(IsSoftwareRasteriser(name), software) << name;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    constexpr unsigned kGlRenderer = 0x1F01;
    const std::string renderer = reinterpret_cast<const char*>(getString(kGlRenderer));
    ASSERT_TRUE(IsSoftwareRasteriser(renderer)) << "the tests run on Mesa's llvmpipe, not on " << renderer;
    EXPECT_FALSE(render->Device()->Caps().anisotropicMin);

    render.reset();
    setenv("VANTOR_SOFTWARE_ANISOTROPY", "1", 1);
    render = std::make_unique<KCRender>();
    const int made = render->Init(window, 0.1f, 0.0f);
    unsetenv("VANTOR_SOFTWARE_ANISOTROPY");
    ASSERT_EQ(made, 1);
    EXPECT_TRUE(render->Device()->Caps().anisotropicMin);
    ExpectOneTexelPerPixelExactWithEveryFilter(*render);
}

// The driver keeps the uploaded picture, so the texture's own copy goes after
// the upload (a picture is held once); a later write brings pixels back,
// starting from transparent black, and is uploaded at the next draw.
TEST_F(RenderGlTest, UploadDropsTheCpuCopyAndLaterWritesStillReachTheScreen) {
    KCRender& r = *render;
    KCTexture* t = r.CreateTexture(8, 8);
    t->Fill(0xFFFF0000u);
    ASSERT_TRUE(t->HasPixels());
    auto drawAndSample = [&](uint32_t& pixel) {
        ASSERT_EQ(r.BeginFrame(), 1);
        Quad(r, 100, 100, 32, 32, 0xFFFFFFFFu, t, kTextured);
        ASSERT_EQ(r.EndFrame(), 0);
        gltest::Frame shot;
        ASSERT_TRUE(gltest::ReadFrame(r, shot));
        pixel = shot.At(116, 116);
    };
    uint32_t pixel = 0;
    drawAndSample(pixel);
    EXPECT_TRUE(Near(pixel, 0xFFFF0000u, 1)) << std::hex << pixel;
    EXPECT_FALSE(t->HasPixels());
    EXPECT_EQ(t->GetPixel(1, 1), 0u);
    drawAndSample(pixel);  // the driver's copy still draws
    EXPECT_TRUE(Near(pixel, 0xFFFF0000u, 1)) << std::hex << pixel;

    t->SetPixel(0, 0, 0xFF00FF00u);  // one texel written: the rest is black again
    EXPECT_EQ(t->GetPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(t->GetPixel(4, 4), 0u);
    t->Fill(0xFF0000FFu);
    drawAndSample(pixel);
    EXPECT_TRUE(Near(pixel, 0xFF0000FFu, 1)) << std::hex << pixel;

    t->MarkDirty();  // dirty without pixels: uploads transparent black, reads nothing out of bounds
    drawAndSample(pixel);
    EXPECT_FALSE(t->HasPixels());
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
}

// A picture loaded from a file is only checked at load; it is decoded when it
// is first drawn (or read), and the file's bytes bring it back after the
// upload dropped the decoded copy, until the first write.
TEST_F(RenderGlTest, LoadedPicturesAreDecodedWhenFirstDrawn) {
    KCRender& r = *render;
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 255, rgba[i + 3] = 255;  // opaque red
    ASSERT_TRUE(WritePngFile("red.png", 16, 16, rgba.data()));
    KCTexture* t = r.LoadTextureFile("red.png");
    ASSERT_NE(t, r.GetDefaultTexture());
    EXPECT_EQ(t->width, 16);
    EXPECT_FALSE(t->HasPixels());
    EXPECT_TRUE(t->HasEncodedImage());

    ASSERT_EQ(r.BeginFrame(), 1);
    Quad(r, 100, 100, 32, 32, 0xFFFFFFFFu, t, kTextured);
    ASSERT_EQ(r.EndFrame(), 0);
    gltest::Frame shot;
    ASSERT_TRUE(gltest::ReadFrame(r, shot));
    EXPECT_TRUE(Near(shot.At(116, 116), 0xFFFF0000u, 1)) << std::hex << shot.At(116, 116);
    EXPECT_FALSE(t->HasPixels());  // the driver holds it now
    EXPECT_EQ(t->GetPixel(3, 3), 0xFFFF0000u);  // read back from the file
    t->SetPixel(0, 0, 0xFF00FF00u);
    EXPECT_FALSE(t->HasEncodedImage());
    EXPECT_EQ(t->GetPixel(1, 0), 0xFFFF0000u);  // the write kept the rest of the picture

    // A file whose header and chunks are sound but whose data is not is
    // drawn transparent, with a line on stderr, and nothing else breaks.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile("red.png", bytes));
    const size_t idat = std::string(bytes.begin(), bytes.end()).find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    for (size_t i = idat + 4; i < idat + 12 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    KCTexture* damaged = r.LoadTextureMemory(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(damaged, r.GetDefaultTexture());
    ASSERT_EQ(r.BeginFrame(), 1);
    Quad(r, 100, 100, 32, 32, 0xFFFFFFFFu, damaged, kTextured);
    ASSERT_EQ(r.EndFrame(), 0);
    ASSERT_TRUE(gltest::ReadFrame(r, shot));
    EXPECT_EQ(shot.At(116, 116), shot.At(10, 10));  // the background shows through
    EXPECT_EQ(damaged->GetPixel(3, 3), 0u);
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
}

// Asked after a screen went, the renderer frees the device's copy of each
// loaded picture the next frame does not draw; drawn again, it comes back
// from its file. Pictures the frame draws, pictures written to (no file to
// make them from) and frames not asked keep theirs.
TEST_F(RenderGlTest, PicturesTheNextFrameDoesNotDrawLeaveTheDeviceWhenAsked) {
    KCRender& r = *render;
    auto picture = [&](const char* name, uint8_t red, uint8_t green) {
        std::vector<uint8_t> rgba(16 * 16 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = red, rgba[i + 1] = green, rgba[i + 3] = 255;
        EXPECT_TRUE(WritePngFile(name, 16, 16, rgba.data()));
        return r.LoadTextureFile(name);
    };
    KCTexture* shown = picture("shown.png", 255, 0);
    KCTexture* gone = picture("gone.png", 0, 255);
    KCTexture* written = r.CreateTexture(4, 4);
    written->Fill(0xFF0000FFu);
    auto frame = [&](std::vector<KCTexture*> textures) {
        ASSERT_EQ(r.BeginFrame(), 1);
        float x = 100;
        for (KCTexture* t : textures) Quad(r, x, 100, 32, 32, 0xFFFFFFFFu, t, kTextured), x += 100;
        ASSERT_EQ(r.EndFrame(), 0);
    };
    frame({shown, gone, written});
    ASSERT_NE(gone->deviceHandle, 0u);

    frame({shown});  // not asked: nothing leaves
    EXPECT_NE(gone->deviceHandle, 0u);
    EXPECT_FALSE(gone->IsDirty());

    r.DropPicturesNotInNextFrame();
    frame({shown});
    EXPECT_NE(shown->deviceHandle, 0u);
    EXPECT_EQ(gone->deviceHandle, 0u);
    EXPECT_TRUE(gone->IsDirty());
    EXPECT_NE(written->deviceHandle, 0u);
    EXPECT_EQ(gone->GetPixel(3, 3), 0xFF00FF00u);  // still read from its file

    frame({gone, written});
    EXPECT_NE(gone->deviceHandle, 0u);
    gltest::Frame shot;
    ASSERT_TRUE(gltest::ReadFrame(r, shot));
    EXPECT_TRUE(Near(shot.At(116, 116), 0xFF00FF00u, 1)) << std::hex << shot.At(116, 116);
    EXPECT_TRUE(Near(shot.At(216, 116), 0xFF0000FFu, 1)) << std::hex << shot.At(216, 116);
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
}

// The depth buffer is made when a draw first asks for the depth test, in the
// middle of a frame, and works from there: of two overlapping quads at
// different depths, drawn in both orders, the nearer one wins both times.
TEST_F(RenderGlTest, TheDepthBufferIsMadeWhenTheDepthTestIsFirstUsed) {
    KCRender& r = *render;
    auto quadAt = [&](float z, uint32_t color) {
        KS_VERTEX q[4];
        rendertest::MakeQuad(q, 100, 100, 200, 200, color, z);
        ASSERT_TRUE(r.DrawBatch(q, nullptr, kUntextured | KCRenderState::DepthTest, 4, kQuadIndices, 6));
    };
    uint32_t centre[2] = {0, 0};
    for (int order = 0; order < 2; ++order) {
        ASSERT_EQ(r.BeginFrame(), 1);
        Quad(r, 0, 0, 50, 50, 0xFF0000FFu, nullptr, kUntextured);  // drawn before any depth exists
        if (order == 0) {
            quadAt(0.0f, 0xFFFF0000u);
            quadAt(50.0f, 0xFF00FF00u);
        } else {
            quadAt(50.0f, 0xFF00FF00u);
            quadAt(0.0f, 0xFFFF0000u);
        }
        ASSERT_EQ(r.EndFrame(), 0);
        gltest::Frame shot;
        ASSERT_TRUE(gltest::ReadFrame(r, shot));
        centre[order] = shot.At(200, 200);
        EXPECT_TRUE(Near(shot.At(25, 25), 0xFF0000FFu, 1));
    }
    EXPECT_EQ(centre[0], centre[1]) << std::hex << centre[0] << " " << centre[1];
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
}

// A white picture whose alpha varies (a font page) is kept by the driver as
// its alpha alone; tinted and blended it draws as the same picture stored
// with all four channels (one texel off white keeps the second one RGBA).
TEST_F(RenderGlTest, AWhitePictureKeptAsItsAlphaDrawsTheSame) {
    KCRender& r = *render;
    r.SetClearColor(0xFF204060u);
    KCTexture* white = r.CreateTexture(8, 8);
    KCTexture* rgba = r.CreateTexture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t a = static_cast<uint32_t>(x * 32 + 16) << 24;
            white->SetPixel(x, y, a | 0xFFFFFFu);
            rgba->SetPixel(x, y, a | 0xFFFFFFu);
        }
    rgba->SetPixel(7, 7, 0xFFFFFFFEu);
    ASSERT_EQ(r.BeginFrame(), 1);
    Quad(r, 100, 100, 64, 64, 0xFFFF8000u, white, kTextured);
    Quad(r, 300, 100, 64, 64, 0xFFFF8000u, rgba, kTextured);
    Quad(r, 100, 300, 64, 64, 0x80FFFFFFu, white, kTextured | KCRenderState::Additive);
    Quad(r, 300, 300, 64, 64, 0x80FFFFFFu, rgba, kTextured | KCRenderState::Additive);
    ASSERT_EQ(r.EndFrame(), 0);
    gltest::Frame shot;
    ASSERT_TRUE(gltest::ReadFrame(r, shot));
    for (int y = 0; y < 56; y += 8)
        for (int x = 4; x < 56; x += 8) {
            EXPECT_TRUE(Near(shot.At(100 + x, 100 + y), shot.At(300 + x, 100 + y), 1))
                << x << "," << y << " " << std::hex << shot.At(100 + x, 100 + y) << " " << shot.At(300 + x, 100 + y);
            EXPECT_TRUE(Near(shot.At(100 + x, 300 + y), shot.At(300 + x, 300 + y), 1)) << x << "," << y;
        }
    EXPECT_NE(shot.At(104, 104), shot.At(156, 104));  // the alpha ramp shows
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
}

// A point sprite covers the square of its size in pixels around its centre,
// its texture spread with the first row at the top: the same pixels as that
// square drawn as a quad. Points on the left half, the quads 512 pixels to
// the right (a whole number of pixels, so the sub-pixel positions hold).
TEST_F(RenderGlTest, PointSpritesDrawTheSquaresQuadsOfTheirSizeDraw) {
    KCRender& r = *render;
    r.SetClearColor(0xFF204060u);
    KCTexture* picture = r.CreateTexture(4, 4);
    ASSERT_NE(picture, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 80) << 16 | static_cast<uint32_t>(y * 80) << 8 |
                                        static_cast<uint32_t>(x == y ? 0xC0 : 0x20));
    picture->SetPixel(0, 0, 0xFFFF0000u);
    const uint32_t sprites = KCRenderState::AlphaBlend | (KCRenderState::PointSprites << KCRenderState::PrimitiveShift) |
                             KCRenderState::CameraB;
    const uint32_t linear = 2u << KCRenderState::FilterShift;
    struct Case {
        float x, y, size;
        uint32_t color;
        bool textured;
        uint32_t filter;
    };
    // Sizes below 1 and above 64 are clamped; no pixel centre lies on an edge.
    const Case cases[] = {{20.3f, 30.7f, 1.0f, 0xFFFF0000u, false, 0},   {40.1f, 30.9f, 2.0f, 0xFF00FF00u, false, 0},
                          {60.7f, 30.3f, 3.0f, 0x80FFFFFFu, false, 0},   {80.9f, 30.1f, 5.5f, 0xFF0000FFu, false, 0},
                          {100.3f, 30.3f, 0.25f, 0xFFFFFF00u, false, 0}, {200.0f, 100.0f, 16.0f, 0xFFFFFFFFu, true, 0},
                          {260.3f, 100.7f, 13.0f, 0xFFFFFFFFu, true, linear}, {320.6f, 100.2f, 24.5f, 0x80FF8040u, true, linear},
                          {150.2f, 250.9f, 100.0f, 0xC0FFFFFFu, true, linear}, {400.1f, 250.3f, 40.0f, 0xFF80FF80u, true, 0},
                          {450.7f, 3.3f, 20.0f, 0xFFFFFFFFu, true, 0}};  // partly off the canvas
    ASSERT_EQ(r.BeginFrame(), 1);
    for (const Case& c : cases) {
        const KS_POINT_VERTEX point{c.x, c.y, 0.0f, c.size, c.color};
        const uint32_t texture = c.textured ? KCRenderState::Textured : 0u;
        r.DrawPointSprites(&point, 1, c.textured ? picture : nullptr, sprites | texture | c.filter);
        const float s = c.size < 1.0f ? 1.0f : c.size > 64.0f ? 64.0f : c.size;
        KS_VERTEX q[4];
        rendertest::MakeQuad(q, c.x + 512.0f - s / 2, c.y - s / 2, s, s, c.color);
        ASSERT_TRUE(r.DrawBatch(q, c.textured ? picture : nullptr, kUntextured | texture | c.filter, 4, kQuadIndices, 6));
    }
    // A point whose centre is off the canvas is not drawn at all.
    const KS_POINT_VERTEX outside{-3.3f, 400.7f, 0.0f, 20.0f, 0xFFFFFFFFu};
    r.DrawPointSprites(&outside, 1, nullptr, sprites);
    ASSERT_EQ(r.EndFrame(), 0);
    gltest::Frame shot;
    ASSERT_TRUE(gltest::ReadFrame(r, shot));
    for (int y = 385; y < 416; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(shot.At(x, y), 0xFF204060u) << x << "," << y;
    int differing = 0, drawn = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 512; ++x) {
            if (shot.At(x, y) != 0xFF204060u) ++drawn;
            if (shot.At(x, y) != shot.At(x + 512, y) && ++differing <= 5)
                ADD_FAILURE() << x << "," << y << " point " << std::hex << shot.At(x, y) << " quad " << shot.At(x + 512, y);
        }
    EXPECT_EQ(differing, 0);
    // 5.5 covers 5 or 6 pixel centres a side, 20 at y 3.3 covers 13 rows.
    EXPECT_GE(drawn, 1 + 4 + 9 + 25 + 1 + 256 + 169 + 576 + 4096 + 1600 + 13 * 20);
    EXPECT_EQ(shot.At(20, 30), 0xFFFF0000u);
    EXPECT_EQ(shot.At(193, 93), 0xFFFF0000u);  // upper left texel at the upper left
    EXPECT_EQ(r.Device()->ErrorCount(), 0);
}

}  // namespace
