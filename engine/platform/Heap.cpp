#include "engine/platform/Heap.h"

#include <cstdlib>  // defines __GLIBC__ where it applies
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void SetHeapPolicy() {
#if defined(__GLIBC__)
    // Blocks of 32 KB and over (the rasteriser's frame data, decoded
    // pictures freed once uploaded, file buffers) are mapped on their own and
    // given back as soon as they are freed. By default the threshold grows
    // with each such block freed, and later ones are carved from the heap,
    // whose holes then stay resident: about 0.6 MB more at the peak of a
    // 20 x 20 level, for no measurable time per frame.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024);
#endif
}
