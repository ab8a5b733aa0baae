#pragma once
// The window the reference programs of the start-up bench open, and the loop
// they run: one SDL window of 1024 x 768 with an OpenGL 3.3 core context,
// cleared and presented every 16 ms until it is closed or the given seconds
// have passed. The programs differ only in what they draw between the clear
// and the swap, so their memory differs only by that.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>

struct ReferenceWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // False (with a line on stderr naming the program) when SDL or the
    // context cannot start.
    bool Open(const char* program) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "%s: SDL_Init failed: %s\n", program, SDL_GetError());
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow(program, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            std::fprintf(stderr, "%s: no OpenGL 3.3 window: %s\n", program, SDL_GetError());
            SDL_Quit();
            return false;
        }
        SDL_GL_SetSwapInterval(1);
        return true;
    }

    template <typename Draw>
    void Run(double seconds, Draw draw) {
        const Uint64 start = SDL_GetPerformanceCounter();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        bool running = true;
        while (running && static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency < seconds) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev))
                if (ev.type == SDL_QUIT) running = false;
            glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            draw();
            SDL_GL_SwapWindow(window);
            SDL_Delay(16);
        }
    }

    void Close() {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
};
