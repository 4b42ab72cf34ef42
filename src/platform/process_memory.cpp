// Address-space limits of the process (glibc).
#include "platform/platform.h"

#include <malloc.h>
#include <new>
#include <pthread.h>

// Caps glibc's malloc arenas at four, makes 2 MiB the default stack of threads created later, and
// installs the handler for failed operator new.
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
