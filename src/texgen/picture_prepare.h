// Text and JpegImage commands worked out ahead of their turn.
//
// Rasterising text and decoding pictures depend on a command's parameters
// and the texture size alone, not on the workspace, so while earlier
// commands run, the picture lane prepares the ones to come, in the order
// the recipes run and a bounded amount ahead. The operators then only place the
// result and report the problems found, at the command's own turn.
#pragma once

#include "texgen/operators.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct PreparedPicture {
    // Text: size x size coverage bytes; JpegImage: size x size RGBA pixels.
    std::vector<uint8_t> pixels;
    bool decoded = false;  // JpegImage: the pixels hold a (perhaps damaged) picture
    std::vector<std::string> problems;  // reported in order when the command runs
};

// Works out a Text or JpegImage command for a size x size texture.
void prepareText(const TextureCommand& cmd, int size, PreparedPicture& out);
void prepareJpegImage(const TextureCommand& cmd, int size, PreparedPicture& out);

// The Text and JpegImage commands of a section in reading order.
struct PictureQueue {
    struct Job {
        size_t offset;  // the command's position in the Project image
        TextureCommand cmd;
        uint8_t params[8];  // the fixed Text parameters (cmd.params points here)
        int size;
        PreparedPicture result;
        bool ready = false;
    };
    std::deque<Job> jobs;   // in offset order
    std::vector<size_t> order;  // the order they are prepared in (indices); empty: as read
    size_t bytesAhead = 0;  // pixels prepared and not yet released
    bool stop = false;
    bool running = false;
    std::mutex mutex;
    std::condition_variable changed;
};

// Adds the command read at offset (before the queue starts).
void addPicture(PictureQueue& q, size_t offset, const TextureCommand& cmd, int size);
// Starts preparing on the picture lane.
void startPreparingPictures(PictureQueue& q);
// The prepared result of the command at offset, waiting for it; null when
// the queue holds no such command (it is then worked out in place).
const PreparedPicture* takePreparedPicture(PictureQueue& q, size_t offset);
// Frees the result of the command at offset once it has been used.
void releasePreparedPicture(PictureQueue& q, size_t offset);
// Stops the lane and waits for it.
void stopPreparingPictures(PictureQueue& q);
