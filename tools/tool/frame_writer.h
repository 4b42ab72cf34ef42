// Writes a range of rendered frames as PNG files with the encoding on worker
// threads, so that rendering goes on while earlier frames are compressed.
// Files are written in the order the frames were queued; at most a fixed
// number of frames wait or are being encoded, and queueing the next one
// waits for room. After a failure no further file is written and the first
// failure is reported.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FrameJob {
    int64_t sequence = 0;
    std::string path;
    std::vector<uint8_t> rgba;  // one of the writer's buffers
};

struct FrameWriter {
    int width = 0, height = 0;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<FrameJob> waiting;              // queued, not yet taken by a worker
    std::vector<std::vector<uint8_t>> spare;   // buffers free for the next frame
    int64_t queued = 0;                        // frames queued so far
    int64_t nextToWrite = 0;                   // the frame whose file is written next
    bool closing = false;
    bool failed = false;
    std::string error;                          // the first failure
};

// Starts workers threads (at least one) with room for twice as many frames.
void openFrameWriter(FrameWriter& writer, int width, int height, int workers);
// Copies the frame's RGBA pixels (top row first) and queues its file. False,
// with the first failure's message, once a frame has failed.
bool queueFrame(FrameWriter& writer, const std::string& path, const uint8_t* rgba,
                std::string* error);
// Waits for every queued frame and stops the workers. False with the first
// failure's message when a frame could not be written.
bool closeFrameWriter(FrameWriter& writer, std::string* error);
// Encoding threads for this machine: the cores beside the render thread, at most 8.
int frameWriterThreads();
