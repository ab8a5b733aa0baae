/* Loaded with LD_PRELOAD by startup.py only: notes when a program presents
 * its frames through SDL (the moments SDL_GL_SwapWindow returns, or a frame's
 * copies to the window through glXCopySubBufferMESA end), as seconds
 * of CLOCK_MONOTONIC, in the file VANTOR_PRESENT_PROBE names: the first
 * frame's moment, the count of frames and the last frame's moment, rewritten
 * at every frame. The program itself is not changed; a bench program that
 * wants the count in-process looks up vantor_presented_frames with dlsym. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string.h>

typedef void (*SwapFunction)(void*);
typedef void (*CopyFunction)(void*, unsigned long, int, int, int, int);
typedef void* (*ProcFunction)(const char*);

static volatile long g_count = 0;
static CopyFunction g_copy = NULL;
static double g_lastCopy = 0;

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

long vantor_presented_frames(void) { return __atomic_load_n(&g_count, __ATOMIC_RELAXED); }

static void Presented(void) {
    static FILE* out = NULL;
    static double first = 0;
    const double now = Now();
    const long count = __atomic_add_fetch(&g_count, 1, __ATOMIC_RELAXED);
    if (count == 1) {
        first = now;
        const char* path = getenv("VANTOR_PRESENT_PROBE");
        out = path ? fopen(path, "w") : NULL;
    }
    if (out) {
        rewind(out);
        fprintf(out, "%.6f %ld %.6f\n", first, count, now);
        fflush(out);
    }
}

void SDL_GL_SwapWindow(void* window) {
    static SwapFunction next = NULL;
    if (!next) next = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (next) next(window);
    Presented();
}

/* A frame presented in parts copies them back to back; frames are at least
 * a refresh apart. So a copy more than 4 ms after the last one is a frame. */
static void CopySubBuffer(void* display, unsigned long drawable, int x, int y, int width, int height) {
    const double before = Now();
    const int first = before - g_lastCopy > 0.004;
    g_copy(display, drawable, x, y, width, height);
    g_lastCopy = Now();
    if (first) Presented();
}

void* SDL_GL_GetProcAddress(const char* name) {
    static ProcFunction next = NULL;
    if (!next) next = (ProcFunction)dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    void* found = next ? next(name) : NULL;
    if (found && name && strcmp(name, "glXCopySubBufferMESA") == 0) {
        g_copy = (CopyFunction)found;
        return (void*)CopySubBuffer;
    }
    return found;
}
