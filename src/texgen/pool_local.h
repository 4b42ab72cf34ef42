// The band pool's private state, shared by its two halves: the workers
// that take bands (parallel.cpp) and the helper lanes (helper_lanes.cpp).
#pragma once

#include "texgen/helper_lanes.h"
#include "texgen/parallel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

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
inline constexpr int slotCount = 1 + helperLaneCount;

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

// The pool, made on first use and never destroyed: the threads wait on its
// members until the process ends.
Pool& pool();

// A helper thread's loop: runs each task it is given until the pool stops.
void helperLoop(Pool* p, Pool::Helper* h);
