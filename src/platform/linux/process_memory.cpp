// Address-space limits of the process and its heap's pages (glibc, Linux).
#include "platform/platform.h"

#include <malloc.h>
#include <new>
#include <pthread.h>

#include <algorithm>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIM_CHECKED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRIM_CHECKED_HEAP 1
#endif

void platformLimitProcessMemory(void (*onOutOfMemory)()) {
    mallopt(M_ARENA_MAX, 4);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setstacksize(&attr, size_t(2) << 20);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    std::set_new_handler(onOutOfMemory);
}

size_t platformHeapShortfall(size_t bytes) {
#if defined(BRIM_CHECKED_HEAP)
    // The checked allocator keeps freed blocks aside instead of reusing them.
    (void)bytes;
    return 0;
#else
    // Blocks below the mmap threshold (createWorkspace raises it to 64 MB)
    // come from the heap; freed, they stay there while the free space at
    // its top is under the trim threshold.
    mallopt(M_TRIM_THRESHOLD, int(std::min(size_t(1) << 30, bytes + (size_t(256) << 20))));
    const size_t free = mallinfo2().fordblks;
    return bytes > free ? bytes - free : 0;
#endif
}
