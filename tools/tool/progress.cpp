/*
 * Reports how far a long job has come, with a time estimate from the average rate since the start.
 * One call sets up the state and picks the output style; the caller then passes that state to each
 * update. Updates redraw a bar on a terminal and otherwise print spaced-out lines.
 */
#include "tool/progress.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Progress startProgress(const std::string& unit) {
    Progress p;
    p.unit = unit;
    p.terminal = isatty(2);
    if (const char* text = std::getenv("BRIMLIGHT_PROGRESS_INTERVAL")) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        // The whole text must be a number: 2.5 is taken, while 5s keeps the default. With 0, every
        // update off a terminal prints.
        if (end != text && *end == 0 && seconds >= 0) p.interval = seconds;
    }
    p.start = p.lastLine = std::chrono::steady_clock::now();
    return p;
}

void updateProgress(Progress& p, int64_t done, int64_t total, double showSeconds) {
    if (total <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - p.start).count();
    const double rate = elapsed > 0 ? double(done) / elapsed : 0;
    // 30 of 120 done in 10 s is 3 per second, so 30 s are left.
    const double left = rate > 0 ? double(total - done) / rate : 0;
    char show[48] = "";
    if (showSeconds >= 0) std::snprintf(show, sizeof show, ", show time %.2f s", showSeconds);
    if (p.terminal) {
        const int width = 30;
        // 45 of 120 gives 30 * 45 / 120 = 11 marks and 19 blanks.
        const int filled = int(width * done / total);
        std::fprintf(stderr, "\r[%.*s%*s] %lld/%lld %s%s, %.0f s left ", filled,
                     "##############################", width - filled, "",
                     static_cast<long long>(done), static_cast<long long>(total), p.unit.c_str(),
                     show, left);
        if (done == total) std::fputc('\n', stderr);
        return;
    }
    // Off a terminal: a line every interval, and a last one when lines came before.
    const bool due = std::chrono::duration<double>(now - p.lastLine).count() >= p.interval;
    // A job that ends within the first interval prints nothing.
    if (!(due || (done == total && p.linePrinted))) return;
    std::fprintf(stderr, "brimlight-tool: %lld/%lld %s%s, %.0f s elapsed, %.0f s left\n",
                 static_cast<long long>(done), static_cast<long long>(total), p.unit.c_str(), show,
                 elapsed, left);
    p.lastLine = now;
    p.linePrinted = true;
}
