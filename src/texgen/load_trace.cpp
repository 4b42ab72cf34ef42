/*
 * Collects timed spans from several threads in one preallocated array and writes them out as text
 * when a section run ends. Startup reads the environment once and settles whether tracing is on.
 * beginLoadTrace then resets the array and the time origin, noteLoadTrace fills slots, and
 * endLoadTrace writes them, so no thread may still be noting spans when either of those two runs.
 */
#include "texgen/load_trace.h"

#include "texgen/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

LoadTrace loadTrace;

namespace {

struct TraceSpan {
    uint64_t start, end;
    int16_t thread, recipe, command, op;
    int8_t kind, lane;
};
struct TraceLog {
    std::vector<TraceSpan> spans;  // preallocated; `used` of them filled
    std::atomic<size_t> used{0};
    std::atomic<int> threads{0};
    uint64_t origin = 0;
    int run = 0;
    const char* path = nullptr;
};
TraceLog& traceLog() {
    static TraceLog* log = [] {
        TraceLog* l = new TraceLog;
        l->path = std::getenv("BRIMLIGHT_LOAD_TRACE");
        if (l->path && *l->path) {
            // Room for 2097152 spans, made up front so that noting one never moves the array under
            // another thread.
            l->spans.resize(size_t(1) << 21);
            loadTrace.on = true;
        }
        return l;
    }();
    return *log;
}
// Set before any thread starts, so that loadTrace.on is settled.
const bool traceChecked = (traceLog(), true);
thread_local int traceThread = -1;
thread_local int traceLane = -1;  // helper lane, -1 for workers and the caller

int traceThreadId() {
    if (traceThread < 0) traceThread = traceLog().threads.fetch_add(1);
    return traceThread;
}

}  // namespace

uint64_t loadTraceNow() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void nameTraceThread(int lane) { traceLane = lane; }

int traceLaneOfThisThread() { return traceLane; }

void noteLoadTrace(LoadTraceKind kind, uint64_t start, int recipe, int command, int op, int lane) {
    TraceLog& log = traceLog();
    // The atomic add gives each caller its own slot without a lock. A full log drops the span, yet
    // the counter keeps rising, which is why endLoadTrace caps it.
    const size_t at = log.used.fetch_add(1, std::memory_order_relaxed);
    if (at >= log.spans.size()) return;
    log.spans[at] = {start, loadTraceNow(), int16_t(traceThreadId()), int16_t(recipe),
                     int16_t(command), int16_t(op), int8_t(kind),
                     int8_t(lane == threadTraceLane ? traceLane : lane)};
}

void beginLoadTrace() {
    if (!loadTrace.on) return;
    TraceLog& log = traceLog();
    log.used = 0;
    log.origin = loadTraceNow();
}

void endLoadTrace() {
    if (!loadTrace.on) return;
    TraceLog& log = traceLog();
    // The first run replaces an old file and later runs append. The run number rises only after a
    // successful open.
    FILE* f = std::fopen(log.path, log.run == 0 ? "w" : "a");
    loadTrace.path = log.path;
    if (!f) {
        loadTrace.writeError = errno;
        return;
    }
    const size_t used = std::min(log.used.load(), log.spans.size());
    std::fprintf(f, "run %d threads %d\n", log.run++, textureThreads());
    for (size_t k = 0; k < used; ++k) {
        const TraceSpan& t = log.spans[k];
        std::fprintf(f, "%d %d %d %.1f %.1f %d %d %d\n", t.kind, t.thread, t.lane,
                     double(t.start - log.origin) / 1e3, double(t.end - log.origin) / 1e3,
                     t.recipe, t.command, t.op);
    }
    // The stream's error flag must be read before fclose ends the stream. EIO stands in when errno
    // is 0, so a failure is never recorded as 0.
    const bool failed = std::ferror(f);
    if (std::fclose(f) != 0 || failed) loadTrace.writeError = errno ? errno : EIO;
}

