#pragma once
// What the OpenGL tests share: a hidden 1024 x 768 window with an OpenGL 3.3
// core context's attributes, the back buffer read back, and a per-channel
// colour comparison.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/platform/Render.h"

namespace gltest {

// Starts SDL's video subsystem. A missing display is a failure, not a reason
// to skip: the test command runs these tests under xvfb-run, so no display
// there means the run itself is broken.
inline ::testing::AssertionResult InitVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no display (" << SDL_GetError()
                                         << "); the OpenGL tests run under xvfb-run, see scripts/test";
}

// The video subsystem must be initialised; null when the window could not be
// made (SDL_GetError() says why).
inline SDL_Window* OpenWindow(const char* title) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    return SDL_CreateWindow(title, 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

inline void CloseWindow(SDL_Window* window) {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// True when every channel of the two 0xAARRGGBB colours is within tolerance.
inline bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// The back buffer as 0xAARRGGBB pixels, row by row from the top.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // The pixel at (x, y) with its alpha forced to 255.
    uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |
               0xFF000000u;
    }
};

// Reads the renderer's back buffer, which must be the 1024 x 768 canvas.
inline ::testing::AssertionResult ReadFrame(KCRender& render, Frame& frame) {
    if (!render.Device()->ReadBack(frame.width, frame.height, frame.pixels))
        return ::testing::AssertionFailure() << "the back buffer could not be read";
    if (frame.width != 1024 || frame.height != 768 ||
        frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        return ::testing::AssertionFailure() << "back buffer of " << frame.width << " x " << frame.height;
    return ::testing::AssertionSuccess();
}

}  // namespace gltest
