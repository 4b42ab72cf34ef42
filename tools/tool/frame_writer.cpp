/*
 * Passes a fixed set of pixel buffers round between the rendering thread and the workers:
 * queueFrame fills a spare one, encodeFrames compresses it and hands it back. One mutex guards the
 * queue, buffers and counters, and one condition variable announces every change. Calls go
 * openFrameWriter, queueFrame per frame, closeFrameWriter.
 */
#include "tool/frame_writer.h"

#include "tool/png_write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static void encodeFrames(FrameWriter& w) {
    std::vector<uint8_t> encoded;
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.changed.wait(lock, [&] { return !w.waiting.empty() || w.closing; });
        // Tested after closing wakes the workers too, so queued frames are finished before a
        // worker exits.
        if (w.waiting.empty()) return;
        FrameJob job = std::move(w.waiting.front());
        w.waiting.pop_front();
        const bool skip = w.failed;
        lock.unlock();
        std::string error;
        bool ok = skip || encodePng(w.width, w.height, job.rgba.data(), encoded, &error);
        lock.lock();
        // Files appear in frame order: wait for the frames before this one.
        w.changed.wait(lock, [&] { return w.nextToWrite == job.sequence; });
        if (ok && !w.failed) {
            lock.unlock();
            ok = writeFileBytes(job.path, encoded, &error);
            lock.lock();
        }
        if (!ok && !w.failed) {
            w.failed = true;
            w.error = error;
        }
        // Advanced even after a failure, or workers holding later frames would wait forever.
        ++w.nextToWrite;
        w.spare.push_back(std::move(job.rgba));
        w.changed.notify_all();
    }
}

int frameWriterThreads() {
    // May be 0 when unknown; the clamp turns the resulting -1 into 1.
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

void openFrameWriter(FrameWriter& w, int width, int height, int workers) {
    w.width = width;
    w.height = height;
    workers = std::max(1, workers);
    const size_t bytes = size_t(width) * height * 4;
    for (int k = 0; k < 2 * workers; ++k) w.spare.emplace_back(bytes);
    for (int k = 0; k < workers; ++k) w.workers.emplace_back(encodeFrames, std::ref(w));
}

bool queueFrame(FrameWriter& w, const std::string& path, const uint8_t* rgba, std::string* error) {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.changed.wait(lock, [&] { return !w.spare.empty() || w.failed; });
    if (w.failed) {
        if (error) *error = w.error;
        return false;
    }
    FrameJob job;
    job.sequence = w.queued++;
    job.path = path;
    job.rgba = std::move(w.spare.back());
    w.spare.pop_back();
    lock.unlock();
    // Copied without the lock so workers can go on; the job owns its buffer, and rgba must hold
    // width * height * 4 bytes.
    std::memcpy(job.rgba.data(), rgba, job.rgba.size());
    lock.lock();
    w.waiting.push_back(std::move(job));
    w.changed.notify_all();
    return true;
}

bool closeFrameWriter(FrameWriter& w, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.closing = true;
    }
    w.changed.notify_all();
    for (std::thread& t : w.workers) t.join();
    w.workers.clear();
    // Needs no lock, since the workers have been joined.
    if (w.failed && error) *error = w.error;
    return !w.failed;
}
