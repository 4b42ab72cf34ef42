#include "texgen/parallel.h"

#include "anim/random.h"
#include "platform/thread_wait.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

ParallelState parallelState;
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
thread_local int traceSlot = -1;  // the slot whose band this thread runs

int traceThreadId() {
    if (traceThread < 0) traceThread = traceLog().threads.fetch_add(1);
    return traceThread;
}

// Bands handed out per thread, so that uneven bands even out.
constexpr int bandsPerThread = 4;
// Operators run their loops back to back: a thread that has just finished
// one looks for the next for a little while before it sleeps.
constexpr auto spinTime = std::chrono::microseconds(50);

inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until done() or spinTime has passed; true when done.
template <class Done>
bool spinUntil(const Done& done) {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (done()) return true;
            pauseBriefly();
        }
        if (std::chrono::steady_clock::now() > until) return done();
    }
}

// A job: body over [0, count) in bands of `band`. Fields are atomics, as a
// late worker may read them while the next job is being set up; it then
// fails to claim a band and leaves them alone.
struct Job {
    std::atomic<BandFunction> body{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> count{0}, band{1};
};

// Loops of different threads (recipes run side by side) share the workers:
// each submitter takes a slot of its own. In a slot, jobs alternate between
// two records; `claim` holds the generation of the slot's open job in its
// high half and the next unclaimed item in its low half, so a band can only
// be claimed from the job it belongs to.
struct Slot {
    Job jobs[2];
    std::atomic<uint64_t> claim{0};
    std::atomic<int> remaining{0};  // bands of the open job not finished
    std::atomic<int> traceLane{-1};  // the submitter's lane, for the timeline
};
constexpr int slotCount = 1 + helperLaneCount;

struct Pool {
    Slot slots[slotCount];
    std::atomic<unsigned> slotsInUse{0};  // bit per slot
    std::atomic<uint32_t> activity{0};    // changes whenever a job opens
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Recipe lanes running a task, and a count that changes with it and on
    // stop: the workers that stand aside for the lanes wait on it.
    std::atomic<int> lanesBusy{0};
    std::atomic<uint32_t> laneChanges{0};
    // Whether busy lanes take workers' cores, and the workers started (both
    // set with the threads).
    bool lanesReserveCores = false;
    std::atomic<int> workerTotal{0};

    // Starting and stopping the threads excludes everything else.
    std::mutex control;

    // The helper threads, each with its one task.
    std::mutex mutex;
    struct Helper {
        std::thread thread;
        std::condition_variable wake, done;
        void (*task)(void*) = nullptr;
        void* context = nullptr;
        bool pending = false;
    } helpers[helperLaneCount];
};

// Never destroyed: the threads wait on its members until the process ends.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

// Set while a thread runs a band: loops inside a band run on that thread.
thread_local bool inBand = false;

// Claims and runs bands of the slot's job whose generation `seen` holds,
// until none is left or another job has replaced it. False when there was
// nothing to claim.
bool takeBands(Slot& slot, uint64_t seen) {
    const uint64_t generation = seen >> 32;
    const Job& job = slot.jobs[generation & 1];
    uint64_t state = seen;
    bool took = false;
    for (;;) {
        if (state >> 32 != generation) return took;
        const int begin = int(uint32_t(state));
        const int count = job.count.load(std::memory_order_relaxed);
        const int band = job.band.load(std::memory_order_relaxed);
        if (begin >= count) return took;
        if (!slot.claim.compare_exchange_weak(state, state + uint64_t(band),
                                              std::memory_order_acquire, std::memory_order_relaxed))
            continue;  // state now holds the current value
        // The claim succeeded, so the job is still open and unchanged.
        took = true;
        inBand = true;
        const uint64_t start = loadTrace.on ? loadTraceNow() : 0;
        const int lane = loadTrace.on ? slot.traceLane.load(std::memory_order_relaxed) : -1;
        job.body.load(std::memory_order_relaxed)(job.context.load(std::memory_order_relaxed), begin,
                                                 std::min(count, begin + band));
        if (loadTrace.on) {
            traceSlot = lane;
            noteLoadTrace(TraceBand, start);
            traceSlot = -1;
        }
        inBand = false;
        if (slot.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) atomicWakeAll(slot.remaining);
        state = slot.claim.load(std::memory_order_acquire);
    }
}

// The workers that stand aside while `busy` recipe lanes run: the last
// ones, one per busy lane.
bool standsAside(const Pool& p, int index, int busy) {
    return p.lanesReserveCores && index >= p.workerTotal.load(std::memory_order_acquire) - busy;
}

void workerLoop(Pool* p, int index) {
    for (int first = 0;; first = (first + 1) % slotCount) {
        // While the lanes run, a worker whose core a lane takes sleeps until
        // the number of busy lanes changes.
        for (;;) {
            const uint32_t changes = p->laneChanges.load(std::memory_order_acquire);
            if (p->stop.load(std::memory_order_acquire)) return;
            if (!standsAside(*p, index, p->lanesBusy.load(std::memory_order_acquire))) break;
            atomicWait(p->laneChanges, changes);
        }
        // Reads the activity count before looking, so that a job opened
        // while it looks wakes it again.
        const uint32_t seen = p->activity.load(std::memory_order_acquire);
        bool took = false;
        for (int k = 0; k < slotCount; ++k) {
            Slot& slot = p->slots[(first + k) % slotCount];
            took = takeBands(slot, slot.claim.load(std::memory_order_acquire)) || took;
        }
        if (took) continue;
        auto fresh = [&] {
            return p->activity.load(std::memory_order_acquire) != seen ||
                   p->stop.load(std::memory_order_relaxed);
        };
        if (!spinUntil(fresh)) atomicWait(p->activity, seen);
        if (p->stop.load(std::memory_order_acquire)) return;
    }
}

void helperLoop(Pool* p, Pool::Helper* h) {
    if (loadTrace.on) nameTraceThread(int(h - p->helpers));
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        h->wake.wait(lock, [&] { return p->stop.load() || h->pending; });
        if (p->stop.load()) return;
        void (*task)(void*) = h->task;
        void* context = h->context;
        lock.unlock();
        task(context);
        if (h - p->helpers >= FirstRecipeLane) {
            p->lanesBusy.fetch_sub(1, std::memory_order_acq_rel);
            p->laneChanges.fetch_add(1, std::memory_order_acq_rel);
            atomicWakeAll(p->laneChanges);
        }
        lock.lock();
        h->pending = false;
        h->done.notify_all();
    }
}

void stopThreads(Pool& p) {
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stop = true;
    }
    p.activity.fetch_add(1, std::memory_order_acq_rel);
    atomicWakeAll(p.activity);
    p.laneChanges.fetch_add(1, std::memory_order_acq_rel);
    atomicWakeAll(p.laneChanges);
    for (Pool::Helper& h : p.helpers) h.wake.notify_all();
    for (std::thread& t : p.workers) t.join();
    p.workers.clear();
    for (Pool::Helper& h : p.helpers)
        if (h.thread.joinable()) h.thread.join();
    p.stop = false;
}

// The recipe lanes take bands of their own loops like the workers, so with
// cores to spare each busy lane takes a worker's core: every thread then
// keeps one, instead of the lanes, which hold the order of the work, waiting
// for one behind spinning workers. Outside a load every worker shares the
// bands.
bool reserveLaneCores(int count) { return count - 1 > 2 * recipeLaneCount; }

// Starts the workers for the chosen count; fewer when the system refuses
// threads, down to the caller alone.
void startThreads(Pool& p, int count) {
    bool helpers = count > 1;
    p.lanesReserveCores = reserveLaneCores(count);
    p.workerTotal = count - 1;
    try {
        while (int(p.workers.size()) < count - 1)
            p.workers.emplace_back(workerLoop, &p, int(p.workers.size()));
        for (Pool::Helper& h : p.helpers)
            if (count > 1) h.thread = std::thread(helperLoop, &p, &h);
    } catch (const std::system_error&) {
        // Runs with the workers it has; without all of its helpers, on the caller alone.
    }
    p.workerTotal = int(p.workers.size());
    p.laneChanges.fetch_add(1, std::memory_order_acq_rel);
    atomicWakeAll(p.laneChanges);
    for (Pool::Helper& h : p.helpers) helpers = helpers && h.thread.joinable();
    parallelState.threadCount = helpers ? int(p.workers.size()) + 1 : 1;
}

int coreCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

}  // namespace

void setTextureThreads(int count) {
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.control);
    if (count <= 0) count = coreCount();
    if (parallelState.threadCount == count) return;
    stopThreads(p);
    startThreads(p, count);
}

int textureThreads() {
    if (parallelState.threadCount == 0) {
        Pool& p = pool();
        std::lock_guard<std::mutex> guard(p.control);
        if (parallelState.threadCount == 0) startThreads(p, coreCount());
    }
    return parallelState.threadCount;
}

void parallelBands(int count, int minBand, BandFunction body, void* context) {
    if (count <= 0) return;
    minBand = std::max(1, minBand);
    const int threads = textureThreads();
    if (threads == 1 || count < 2 * minBand || inBand) {
        body(context, 0, count);
        return;
    }
    Pool& p = pool();
    // A free slot; with every slot taken (more submitters than lanes) the
    // loop runs here.
    int k = 0;
    for (unsigned used = p.slotsInUse.load(std::memory_order_relaxed);;) {
        while (k < slotCount && (used >> k) & 1) ++k;
        if (k == slotCount) {
            body(context, 0, count);
            return;
        }
        if (p.slotsInUse.compare_exchange_weak(used, used | (1u << k), std::memory_order_acquire))
            break;
        k = 0;
    }
    Slot& slot = p.slots[k];
    slot.traceLane.store(traceLane, std::memory_order_relaxed);
    const int band =
        std::max(minBand, (count + threads * bandsPerThread - 1) / (threads * bandsPerThread));
    // The slot's previous job is finished: every band done, so no worker
    // uses the record this one takes (the one before the previous job's).
    const uint64_t generation = (slot.claim.load(std::memory_order_relaxed) >> 32) + 1;
    Job& job = slot.jobs[generation & 1];
    job.body.store(body, std::memory_order_relaxed);
    job.context.store(context, std::memory_order_relaxed);
    job.count.store(count, std::memory_order_relaxed);
    job.band.store(band, std::memory_order_relaxed);
    slot.remaining.store((count + band - 1) / band, std::memory_order_relaxed);
    const uint64_t opened = generation << 32;
    slot.claim.store(opened, std::memory_order_release);
    p.activity.fetch_add(1, std::memory_order_acq_rel);
    atomicWakeAll(p.activity);
    takeBands(slot, opened);
    if (!spinUntil([&] { return slot.remaining.load(std::memory_order_acquire) == 0; }))
        for (int left = slot.remaining.load(std::memory_order_acquire); left != 0;
             left = slot.remaining.load(std::memory_order_acquire))
            atomicWait(slot.remaining, left);
    p.slotsInUse.fetch_and(~(1u << k), std::memory_order_release);
}

void parallelCopy(void* destination, const void* source, size_t bytes) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    constexpr size_t block = 64 * 1024;
    const int blocks = int((bytes + block - 1) / block);
    parallelFor(blocks, 4, [&](int begin, int end) {
        const size_t first = size_t(begin) * block;
        const size_t last = std::min(bytes, size_t(end) * block);
        std::memcpy(d + first, s + first, last - first);
    });
}

void startHelperTask(int lane, void (*task)(void*), void* context) {
    if (textureThreads() == 1) {
        task(context);
        return;
    }
    Pool& p = pool();
    Pool::Helper& h = p.helpers[lane];
    if (lane >= FirstRecipeLane) p.lanesBusy.fetch_add(1, std::memory_order_acq_rel);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        h.task = task;
        h.context = context;
        h.pending = true;
    }
    h.wake.notify_all();
}

bool helperTaskDone(int lane) {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return !p.helpers[lane].pending;
}

void finishHelperTask(int lane) {
    Pool& p = pool();
    Pool::Helper& h = p.helpers[lane];
    std::unique_lock<std::mutex> lock(p.mutex);
    h.done.wait(lock, [&] { return !h.pending; });
}

namespace {
thread_local GeneratorNote generatorNote;
}  // namespace

GeneratorUse::GeneratorUse() = default;

GeneratorUse::~GeneratorUse() {
    generatorNote.drew = true;
    generatorNote.state = randomState.state;
}

GeneratorNote& threadGeneratorNote() { return generatorNote; }

uint64_t loadTraceNow() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void nameTraceThread(int lane) { traceLane = lane; }

void noteLoadTrace(LoadTraceKind kind, uint64_t start, int recipe, int command, int op) {
    TraceLog& log = traceLog();
    const size_t at = log.used.fetch_add(1, std::memory_order_relaxed);
    if (at >= log.spans.size()) return;
    log.spans[at] = {start, loadTraceNow(), int16_t(traceThreadId()), int16_t(recipe),
                     int16_t(command), int16_t(op), int8_t(kind),
                     int8_t(kind == TraceBand ? traceSlot : traceLane)};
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
    const bool failed = std::ferror(f);
    if (std::fclose(f) != 0 || failed) loadTrace.writeError = errno ? errno : EIO;
}

