/* Loaded with LD_PRELOAD by startup.py only: notes when a program first
 * presents a frame through SDL (the moment SDL_GL_SwapWindow returns) as
 * seconds of CLOCK_MONOTONIC, written to the file VANTOR_PRESENT_PROBE names.
 * The program itself is not changed and reads nothing of this. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapFunction)(void*);

void SDL_GL_SwapWindow(void* window) {
    static SwapFunction next = NULL;
    static int presented = 0;
    if (!next) next = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (next) next(window);
    if (!presented) {
        presented = 1;
        const char* path = getenv("VANTOR_PRESENT_PROBE");
        FILE* out = path ? fopen(path, "w") : NULL;
        if (out) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            fprintf(out, "%ld.%09ld\n", (long)now.tv_sec, now.tv_nsec);
            fclose(out);
        }
    }
}
