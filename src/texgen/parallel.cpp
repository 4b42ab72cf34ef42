#include "texgen/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

ParallelState parallelState;

namespace {

// Bands handed out per thread, so that uneven bands even out.
constexpr int bandsPerThread = 4;
// Operators run their loops back to back: a thread that has just finished
// one looks for the next for a little while (about 50 us) before it sleeps.
constexpr int spinRounds = 2000;

inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;  // a job opened, or stop
    std::condition_variable idle;  // the last helper left a job
    std::vector<std::thread> workers;
    bool stop = false;

    // The open job; its fields change only while no worker is inside it.
    std::atomic<uint64_t> generation{0};
    bool open = false;
    std::atomic<int> inside{0};  // workers taking bands of the open job
    BandFunction body = nullptr;
    void* context = nullptr;
    int count = 0, band = 1;
    std::atomic<int> next{0};

    // One submitter at a time (the section reader or its helper task).
    std::mutex submit;

    // The helper thread and its one task.
    std::thread helper;
    std::condition_variable helperWake, helperDone;
    void (*task)(void*) = nullptr;
    void* taskContext = nullptr;
    bool taskPending = false;
};

// Never destroyed: the threads wait on its members until the process ends.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

void takeBands(Pool& p) {
    for (;;) {
        const int begin = p.next.fetch_add(p.band, std::memory_order_relaxed);
        if (begin >= p.count) return;
        p.body(p.context, begin, std::min(p.count, begin + p.band));
    }
}

void workerLoop(Pool* p) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        lock.unlock();
        for (int i = 0; i < spinRounds && p->generation.load(std::memory_order_relaxed) == seen; ++i)
            pauseBriefly();
        lock.lock();
        p->wake.wait(lock, [&] { return p->stop || (p->open && p->generation != seen); });
        if (p->stop) return;
        seen = p->generation;
        ++p->inside;
        lock.unlock();
        takeBands(*p);
        lock.lock();
        if (--p->inside == 0) p->idle.notify_all();
    }
}

void helperLoop(Pool* p) {
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        p->helperWake.wait(lock, [&] { return p->stop || p->taskPending; });
        if (p->stop) return;
        void (*task)(void*) = p->task;
        void* context = p->taskContext;
        lock.unlock();
        task(context);
        lock.lock();
        p->taskPending = false;
        p->helperDone.notify_all();
    }
}

void stopThreads(Pool& p) {
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stop = true;
    }
    p.wake.notify_all();
    p.helperWake.notify_all();
    for (std::thread& t : p.workers) t.join();
    p.workers.clear();
    if (p.helper.joinable()) p.helper.join();
    p.stop = false;
}

// Starts the workers for the chosen count; fewer when the system refuses
// threads, down to the caller alone.
void startThreads(Pool& p, int count) {
    try {
        while (int(p.workers.size()) < count - 1) p.workers.emplace_back(workerLoop, &p);
        if (count > 1) p.helper = std::thread(helperLoop, &p);
    } catch (const std::system_error&) {
        // Runs with the workers it has; without the helper, on the caller alone.
    }
    parallelState.threadCount = p.helper.joinable() ? int(p.workers.size()) + 1 : 1;
}

void ensureThreads() {
    if (parallelState.threadCount > 0) return;
    const unsigned cores = std::thread::hardware_concurrency();
    startThreads(pool(), cores > 0 ? int(cores) : 1);
}

}  // namespace

void setTextureThreads(int count) {
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.submit);
    if (count <= 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        count = cores > 0 ? int(cores) : 1;
    }
    if (parallelState.threadCount == count) return;
    stopThreads(p);
    startThreads(p, count);
}

int textureThreads() {
    ensureThreads();
    return parallelState.threadCount;
}

void parallelBands(int count, int minBand, BandFunction body, void* context) {
    if (count <= 0) return;
    minBand = std::max(1, minBand);
    const int threads = textureThreads();
    if (threads == 1 || count < 2 * minBand) {
        body(context, 0, count);
        return;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.submit);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.body = body;
        p.context = context;
        p.count = count;
        p.band = std::max(minBand, (count + threads * bandsPerThread - 1) / (threads * bandsPerThread));
        p.next.store(0, std::memory_order_relaxed);
        ++p.generation;
        p.open = true;
    }
    p.wake.notify_all();
    takeBands(p);
    std::unique_lock<std::mutex> lock(p.mutex);
    p.open = false;  // no worker joins from here on
    lock.unlock();
    for (int i = 0; i < spinRounds && p.inside.load(std::memory_order_acquire) > 0; ++i)
        pauseBriefly();
    lock.lock();
    p.idle.wait(lock, [&] { return p.inside == 0; });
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

void startHelperTask(void (*task)(void*), void* context) {
    if (textureThreads() == 1) {
        task(context);
        return;
    }
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.task = task;
        p.taskContext = context;
        p.taskPending = true;
    }
    p.helperWake.notify_all();
}

bool helperTaskDone() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return !p.taskPending;
}

void finishHelperTask() {
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.helperDone.wait(lock, [&] { return !p.taskPending; });
}
