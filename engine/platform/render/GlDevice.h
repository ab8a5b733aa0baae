#pragma once
// The OpenGL 3.3 core device. The window handle given to Create is an
// SDL_Window* made with SDL_WINDOW_OPENGL; the device makes its GL context on
// it and draws straight into the window's own back buffer, whose size the
// present size must be (the window's drawable size), and swaps with vertical
// sync (waiting for the next 1/60 s boundary when the swap returns early).
// CreateGlDevice puts a KCFrameCache in front of it, so a frame that would
// show what the window already shows is not drawn again. On a software
// rasteriser under X with GLX_MESA_copy_sub_buffer the device presents by
// copying the back buffer to the window, which keeps it: frames are then
// drawn and presented only where they changed (VANTOR_PARTIAL_FRAMES=0
// draws them whole and swaps). Opaque draws (an
// opaque texture or none, vertex alpha 255) are drawn without blending. The anisotropic filter is used only where a fragment
// covers more than one texel; one texel per pixel and magnification are
// bilinear, so 1:1 sprites and text stay exact. A software rasteriser
// offers no anisotropic filter unless VANTOR_SOFTWARE_ANISOTROPY=1 is set.
#include <memory>
#include <string>

#include "engine/platform/render/RenderDevice.h"

std::unique_ptr<KIRenderDevice> CreateGlDevice();

// Whether a GL_RENDERER string names one of Mesa's software rasterisers.
bool IsSoftwareRasteriser(const std::string& renderer);
