/*
 * Prepares text and JPEG pictures ahead of their use on a helper lane, so the thread running the
 * commands finds the pixels ready. Jobs are added first, then the lane is started; the consumer
 * takes each result by its offset and releases it, and stopping ends the lane. The mutex guards
 * the results, the ready flags, the stop flag and bytesAhead, and releasing pixels lets a lane
 * held at the limit go on.
 */
#include "texgen/picture_prepare.h"

#include "texgen/helper_lanes.h"
#include "texgen/parallel.h"

#include <algorithm>
#include <cstring>

namespace {

// Prepared pixels not yet taken, at most: the lane waits beyond this.
constexpr size_t maxBytesAhead = size_t(64) << 20;

// The picture lane: prepares every job in the queue's order. Text goes
// through the one rasteriser a string at a time; a run of pictures is
// decoded side by side on the pool, each with a decoder of its own.
void prepareAll(void* context) {
    PictureQueue& q = *static_cast<PictureQueue*>(context);
    std::vector<PictureQueue::Job*> run;
    for (size_t k = 0;;) {
        run.clear();
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            // Only a release lowers bytesAhead, so pictures must be taken and released in the
            // queue's order: waiting for a later one while the lane is held here would never end.
            q.changed.wait(lock, [&] { return q.stop || q.bytesAhead < maxBytesAhead; });
            if (q.stop || k == q.jobs.size()) return;
            size_t bytes = q.bytesAhead;
            // The first job is accepted whatever its size. From an empty queue, 1024 x 1024
            // pictures count 4 MiB each, so a run ends after 16.
            do {
                PictureQueue::Job* job = &q.jobs[q.order.empty() ? k : q.order[k]];
                // A text behind pictures stays unclaimed, as k has not moved, and opens the next
                // run alone.
                if (!run.empty() && job->cmd.operatorId != TextureOp::JpegImage) break;
                run.push_back(job);
                bytes += size_t(job->size) * job->size * 4;
                ++k;
            } while (run.front()->cmd.operatorId == TextureOp::JpegImage && k < q.jobs.size() &&
                     bytes < maxBytesAhead);
        }
        // Filled without the lock, so takers and releases are not held up by decoding.
        std::vector<PreparedPicture> results(run.size());
        parallelFor(int(run.size()), 1, [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                const PictureQueue::Job& job = *run[size_t(i)];
                if (job.cmd.operatorId == TextureOp::Text) prepareText(job.cmd, job.size, results[size_t(i)]);
                else prepareJpegImage(job.cmd, job.size, results[size_t(i)]);
            }
        });
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            for (size_t i = 0; i < run.size(); ++i) {
                run[i]->result = std::move(results[i]);
                run[i]->ready = true;
                q.bytesAhead += run[i]->result.pixels.size();
            }
        }
        q.changed.notify_all();
    }
}

}  // namespace

void addPicture(PictureQueue& q, size_t offset, const TextureCommand& cmd, int size) {
    PictureQueue::Job& job = q.jobs.emplace_back();
    job.offset = offset;
    job.cmd = cmd;
    job.size = size;
    if (cmd.operatorId == TextureOp::Text) {
        std::memcpy(job.params, cmd.params, textFixedBytes);
        // Points into the job itself, so a job must stay at its address once added.
        job.cmd.params = job.params;
    } else {
        job.cmd.params = nullptr;  // JpegImage reads its data, not the parameter copy
    }
}

// Add every picture before this call: the lane reads the job list while addPicture takes no lock.
void startPreparingPictures(PictureQueue& q) {
    if (q.jobs.empty()) return;
    q.running = true;
    startHelperTask(PictureLane, prepareAll, &q);
}

namespace {

// The binary search needs jobs added in ascending offset order.
PictureQueue::Job* findJob(PictureQueue& q, size_t offset) {
    auto at = std::lower_bound(q.jobs.begin(), q.jobs.end(), offset,
                               [](const PictureQueue::Job& job, size_t o) { return job.offset < o; });
    return at != q.jobs.end() && at->offset == offset ? &*at : nullptr;
}

}  // namespace

// Null when the lane is not running or the offset is unknown; otherwise the result stays valid
// until its release.
const PreparedPicture* takePreparedPicture(PictureQueue& q, size_t offset) {
    PictureQueue::Job* job = q.running ? findJob(q, offset) : nullptr;
    if (!job) return nullptr;
    std::unique_lock<std::mutex> lock(q.mutex);
    q.changed.wait(lock, [&] { return job->ready; });
    return &job->result;
}

void releasePreparedPicture(PictureQueue& q, size_t offset) {
    PictureQueue::Job* job = findJob(q, offset);
    if (!job) return;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.bytesAhead -= job->result.pixels.size();
        // Emptied, so a second release subtracts 0.
        job->result = PreparedPicture{};
    }
    q.changed.notify_all();
}

void stopPreparingPictures(PictureQueue& q) {
    if (!q.running) return;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Checked between runs only: a run already started is still completed and stored.
        q.stop = true;
    }
    q.changed.notify_all();
    finishHelperTask(PictureLane);
    q.running = false;
}
