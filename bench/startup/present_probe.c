/* Loaded with LD_PRELOAD by startup.py only: notes when a program presents
 * its frames through SDL (the moments SDL_GL_SwapWindow returns), as seconds
 * of CLOCK_MONOTONIC, in the file VANTOR_PRESENT_PROBE names: the first
 * frame's moment, the count of frames and the last frame's moment, rewritten
 * at every frame. The program itself is not changed; a bench program that
 * wants the count in-process looks up vantor_presented_frames with dlsym. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapFunction)(void*);

static volatile long g_count = 0;

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

long vantor_presented_frames(void) { return __atomic_load_n(&g_count, __ATOMIC_RELAXED); }

void SDL_GL_SwapWindow(void* window) {
    static SwapFunction next = NULL;
    static FILE* out = NULL;
    static double first = 0;
    if (!next) next = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (next) next(window);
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
