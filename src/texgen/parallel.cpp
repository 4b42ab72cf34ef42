#include "texgen/parallel.h"

#include "platform/thread_wait.h"
#include "texgen/load_trace.h"
#include "texgen/pool_local.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

ParallelState parallelState;

namespace {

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

}  // namespace

Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

namespace {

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
        {
            // A band belongs to the lane whose loop it is.
            LoadTraceSpan span(TraceBand, -1, -1, -1,
                               loadTrace.on ? slot.traceLane.load(std::memory_order_relaxed) : -1);
            job.body.load(std::memory_order_relaxed)(job.context.load(std::memory_order_relaxed),
                                                     begin, std::min(count, begin + band));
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
    slot.traceLane.store(traceLaneOfThisThread(), std::memory_order_relaxed);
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

