// The texture generator's threads: a pool that runs the operators' pixel
// loops in bands of rows on all cores, and helper threads that run texture
// recipes side by side and rasterise text and decode pictures of commands
// still to come, while the thread that owns the GL context uploads.
//
// Bands never overlap and together cover the range exactly, and each body
// writes only the rows of its own band, so a loop gives the same bytes on
// any number of threads. Work that must stay in order (the generator's
// draws, progress reports, GL calls) stays outside the bands, on the calling
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ParallelState {
    // Threads sharing band work, the caller included: 1 runs every band on
    // the caller. 0 until chosen: then all cores.
    int threadCount = 0;
};

extern ParallelState parallelState;

// 1: everything on the calling thread; 0: one thread per core.
void setTextureThreads(int count);
// The thread count in use (at least 1).
int textureThreads();

using BandFunction = void (*)(void* context, int begin, int end);

// Calls body on bands [begin, end) of [0, count), each at least minBand long
// (the last may be shorter), spread over the pool and the caller; returns
// when every band is done. Small ranges run on the caller alone.
void parallelBands(int count, int minBand, BandFunction body, void* context);

template <class F>
void parallelFor(int count, int minBand, const F& body) {
    parallelBands(
        count, minBand,
        [](void* context, int begin, int end) { (*static_cast<const F*>(context))(begin, end); },
        const_cast<F*>(&body));
}

// Bands of image rows, sized so that a band holds at least a few thousand
// pixels: body(firstRow, endRow).
constexpr int minBandPixels = 8192;
template <class F>
void parallelRows(int rows, int rowPixels, const F& body) {
    const int minRows = rowPixels >= minBandPixels ? 1 : minBandPixels / (rowPixels > 0 ? rowPixels : 1);
    parallelFor(rows, minRows, body);
}

// Byte ranges of a buffer in bands of whole 64-byte blocks (bytes is a
// multiple of 16): body(firstByte, endByte).
template <class F>
void parallelBytes(size_t bytes, const F& body) {
    const int blocks = int((bytes + 63) / 64);
    parallelFor(blocks, minBandPixels / 16, [&](int begin, int end) {
        const size_t first = size_t(begin) * 64;
        const size_t last = size_t(end) * 64 < bytes ? size_t(end) * 64 : bytes;
        body(first, last);
    });
}

// memcpy and memset in bands.
void parallelCopy(void* destination, const void* source, size_t bytes);

// Helper threads, each running one task at a time beside the caller: the
// picture lane works out Text and JpegImage commands ahead of their turn,
// the storage lane readies the memory the uploads will take, the recipe
// lanes run texture recipes side by side while the thread that owns the GL
// context uploads what they make.
enum HelperLane : int { PictureLane = 0, StorageLane = 1, FirstRecipeLane = 2 };
constexpr int recipeLaneCount = 4;
constexpr int helperLaneCount = 2 + recipeLaneCount;

// Runs task(context) on the lane's thread (on the caller when the thread
// count is 1); the task may use parallelBands. helperTaskDone tells whether
// it has finished, finishHelperTask waits for it.
void startHelperTask(int lane, void (*task)(void*), void* context);
bool helperTaskDone(int lane);
void finishHelperTask(int lane);

// One block of seeding and drawing from this thread's generator
// (anim/random.h): the thread notes the state its last block left, so that
// the state after a section run side by side can be set to the one the last
// block in section order left.
class GeneratorUse {
public:
    GeneratorUse();
    ~GeneratorUse();
    GeneratorUse(const GeneratorUse&) = delete;
    GeneratorUse& operator=(const GeneratorUse&) = delete;
};
struct GeneratorNote {
    bool drew = false;
    uint32_t state = 0;
};
// This thread's note; the caller resets it.
GeneratorNote& threadGeneratorNote();

// A timeline of the texture section, to see what bounds it: with
// BRIMLIGHT_LOAD_TRACE naming a file, every band, command, upload and wait
// is noted with its thread and times, and each section run appends to the
// file a line "run N threads T" and a line per span:
//   kind thread lane start_us end_us recipe command operator
// (thread: numbered as first seen; lane: the helper lane, for a band the
// lane whose loop it belongs to, -1 for the calling thread; the last three
// -1 where they do not apply, operator the size for an upload). Costs one
// test per band when off.
enum LoadTraceKind : int8_t {
    TraceBand,         // a band of a loop; lane: the slot's submitter
    TraceCommand,      // a recipe command on its lane
    TraceUpload,       // the GL thread uploading a texture
    TraceGlWait,       // the GL thread waiting for the lanes
    TraceLaneWait,     // a lane waiting for uploads to catch up
    TracePictureWait,  // a lane waiting for its picture
    TraceMipmaps,      // a lane building a mipmap chain
    TraceWarming,      // the storage lane faulting in a block
};
struct LoadTrace {
    bool on = false;
    // Set when a timeline could not be written: the errno, and the file.
    int writeError = 0;
    const char* path = nullptr;
};
extern LoadTrace loadTrace;
uint64_t loadTraceNow();  // nanoseconds
void noteLoadTrace(LoadTraceKind kind, uint64_t start, int recipe = -1, int command = -1,
                   int op = -1);
// Starts a section run's timeline and appends it to the file.
void beginLoadTrace();
void endLoadTrace();
// Names the calling thread in the timeline (its lane when it is a helper).
void nameTraceThread(int lane);
