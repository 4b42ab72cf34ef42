// Out of memory on Windows. One heap serves all threads and std::thread's
// stacks take the executable's reserve (2 MB), so only the handler is set.
#include "platform/platform.h"

#include <new>

void platformLimitProcessMemory(void (*onOutOfMemory)()) { std::set_new_handler(onOutOfMemory); }

// Large blocks go back to the system when freed: nothing can be readied.
size_t platformHeapShortfall(size_t) { return 0; }
