#include "engine/platform/Heap.h"

#include <cstdlib>  // defines __GLIBC__ where it applies
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void SetHeapPolicy() {
#if defined(__GLIBC__)
    // Blocks of 256 KB and over (decoded pictures, freed once uploaded) are
    // mapped on their own and given back as soon as they are freed. By
    // default the threshold grows with each such block freed, and later
    // pictures are carved from the heap, whose holes then stay resident.
    // A lower threshold would also map the rasteriser's per-frame blocks:
    // 0.5 MB less at the peak of a 20 x 20 level, but a dragged frame costs
    // a third more in page faults.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}
