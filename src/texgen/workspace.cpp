#include "texgen/workspace.h"

#include <cstddef>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

LayerWorkspace workspace;

void createWorkspace(int capacity) {
#if defined(__GLIBC__)
    // The operators allocate and free image-sized buffers for every
    // command. Kept in the heap rather than mapped and unmapped each time,
    // their pages are not faulted in afresh, which the threads sharing a
    // loop would otherwise queue for in the kernel.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    const size_t bytes = size_t(capacity) * capacity * 4;
    for (uint8_t*& layer : workspace.layers)
        if (!layer) layer = new uint8_t[bytes];
    if (!workspace.scratch) workspace.scratch = new uint8_t[bytes];
    workspace.width = workspace.height = capacity;
}
