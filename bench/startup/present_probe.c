/* Loaded with LD_PRELOAD by startup.py only: notes when a program presents
 * its frames through SDL (the moments SDL_GL_SwapWindow returns), as seconds
 * of CLOCK_MONOTONIC, in the file VANTOR_PRESENT_PROBE names: the first
 * frame's moment, the count of frames and the last frame's moment, rewritten
 * at every frame. The program itself is not changed and reads nothing of this. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapFunction)(void*);

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

void SDL_GL_SwapWindow(void* window) {
    static SwapFunction next = NULL;
    static FILE* out = NULL;
    static long count = 0;
    static double first = 0;
    if (!next) next = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (next) next(window);
    const double now = Now();
    if (count++ == 0) {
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
