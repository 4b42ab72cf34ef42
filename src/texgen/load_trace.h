// The load timeline of the texture section (BRIMLIGHT_LOAD_TRACE).
#pragma once

#include <cstdint>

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
// The lane noteLoadTrace gives a span by default: the calling thread's.
constexpr int threadTraceLane = -2;
void noteLoadTrace(LoadTraceKind kind, uint64_t start, int recipe = -1, int command = -1,
                   int op = -1, int lane = threadTraceLane);
// Starts a section run's timeline and appends it to the file.
void beginLoadTrace();
void endLoadTrace();
// Names the calling thread in the timeline (its lane when it is a helper).
void nameTraceThread(int lane);
// The lane nameTraceThread gave the calling thread (-1: none).
int traceLaneOfThisThread();

// One span of the timeline, from its making to the end of its scope: noted
// when the trace is on, one test at each end when it is off.
class LoadTraceSpan {
public:
    explicit LoadTraceSpan(LoadTraceKind kind, int recipe = -1, int command = -1, int op = -1,
                           int lane = threadTraceLane)
        : start_(loadTrace.on ? loadTraceNow() : 0), kind_(kind), recipe_(recipe),
          command_(command), op_(op), lane_(lane) {}
    ~LoadTraceSpan() {
        if (loadTrace.on) noteLoadTrace(kind_, start_, recipe_, command_, op_, lane_);
    }
    LoadTraceSpan(const LoadTraceSpan&) = delete;
    LoadTraceSpan& operator=(const LoadTraceSpan&) = delete;

private:
    uint64_t start_;
    LoadTraceKind kind_;
    int recipe_, command_, op_, lane_;
};
