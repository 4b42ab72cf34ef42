// The texture generator's band pool: the operators' pixel loops run in
// bands of rows on all cores (the helper lanes, texgen/helper_lanes.h,
// share its threads).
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

// memcpy in bands.
void parallelCopy(void* destination, const void* source, size_t bytes);
