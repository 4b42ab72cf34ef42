// The start-up timeline on stderr, when asked for (BRIMLIGHT_STARTUP_TRACE).
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

// Prints each stage with the milliseconds since the first mark, which reads about 0; the variable
// is read once, and an empty value counts as unset.
void platformStartupMark(const char* stage) {
    static const bool on = [] {
        const char* v = std::getenv("BRIMLIGHT_STARTUP_TRACE");
        return v && *v;
    }();
    if (!on) return;
    static const uint32_t origin = platformMilliseconds();
    std::fprintf(stderr, "startup: %5u ms %s\n", unsigned(platformMilliseconds() - origin), stage);
    std::fflush(stderr);
}
