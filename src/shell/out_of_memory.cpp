#include "shell/out_of_memory.h"

#include "format/stream.h"

#include <unistd.h>

void endProcessOutOfMemory() {
    // Nothing here allocates: a fixed buffer, write and _exit.
    static char text[320];
    const size_t n = describeOutOfMemory(text, sizeof text);
    if (n > 0) (void)!write(2, text, n);
    _exit(1);
}
