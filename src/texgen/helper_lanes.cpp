// The helper lanes: one task at a time on each lane's thread.
#include "texgen/helper_lanes.h"

#include "texgen/load_trace.h"
#include "platform/thread_wait.h"
#include "texgen/pool_local.h"

void helperLoop(Pool* p, Pool::Helper* h) {
    if (loadTrace.on) nameTraceThread(int(h - p->helpers));
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        // A stop wins over a pending task, which then never runs and stays pending.
        h->wake.wait(lock, [&] { return p->stop.load() || h->pending; });
        if (p->stop.load()) return;
        void (*task)(void*) = h->task;
        void* context = h->context;
        // All lanes share this mutex, so holding it through the task would keep others from
        // starting, finishing or being polled.
        lock.unlock();
        task(context);
        if (h - p->helpers >= FirstRecipeLane) {
            // The busy count falls before laneChanges rises, so a thread woken by the change
            // already sees the lower count.
            p->lanesBusy.fetch_sub(1, std::memory_order_acq_rel);
            p->laneChanges.fetch_add(1, std::memory_order_acq_rel);
            atomicWakeAll(p->laneChanges);
        }
        lock.lock();
        h->pending = false;
        h->done.notify_all();
    }
}

void startHelperTask(int lane, void (*task)(void*), void* context) {
    if (textureThreads() == 1) {
        task(context);
        return;
    }
    Pool& p = pool();
    Pool::Helper& h = p.helpers[lane];
    // Counted before the task is published, so the helper's decrement cannot come first.
    if (lane >= FirstRecipeLane) p.lanesBusy.fetch_add(1, std::memory_order_acq_rel);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // A lane has one slot and no queue: its previous task must have finished, or it is
        // overwritten here.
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
