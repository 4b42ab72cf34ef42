// Byte-mask rasterisers shared by the shape operators.
//
// Masks are size x size bytes, row-major. Every shape wraps around the image
// edges. The rasterisers visit only the shape's bounding box and hand each
// value to a store policy: MaskWrite overwrites (the caller has zeroed the
// mask, so the pixels outside the box already hold the 0 they would get),
// MaskMax keeps the larger value (ScatterShapes accumulates straight into its
// result without clearing a mask per shape).
#pragma once

#include "texgen/operators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

struct MaskWrite {
    void operator()(uint8_t* p, uint8_t v) const { *p = v; }
};
struct MaskMax {
    void operator()(uint8_t* p, uint8_t v) const { *p = std::max(*p, v); }
};

// The mask rows a rasteriser writes, [first, end): the whole mask, or one
// band of rows when threads share a mask. Each row's values are the same
// whichever band draws it.
struct RowBand {
    int first = 0, end = 1 << 30;
    bool has(int row) const { return row >= first && row < end; }
};

// Edge softening width in pixels: 1 on a 256 texture, 4 on 1024, 1/8 on 32.
inline double softEdgeWidth(int size) { return float(size / 256.0); }

// Linear fade over aa pixels: 255 at the edge, falling to 0 at distance aa.
inline int softEdge(double distance, double aa) {
    return roundToInt(255 - distance / aa * 255);
}

// Ring value at distance d from the centre: 255 strictly between r1 and r2,
// soft bands outside it at both radii.
inline int ringValue(double d, int r1, int r2, double aa) {
    if (r1 < d && d < r2) return 255;
    if (std::fabs(d - r1) < aa) return softEdge(std::fabs(d - r1), aa);
    if (std::fabs(d - r2) < aa) return softEdge(std::fabs(d - r2), aa);
    return 0;
}

// Stores v into len consecutive wrapped columns of one mask row.
template <class Store>
inline void storeSpan(uint8_t* row, int size, int start, int len, uint8_t v, Store store) {
    start &= size - 1;
    const int first = std::min(len, size - start);
    for (int c = 0; c < first; ++c) store(row + start + c, v);
    for (int c = 0; c < len - first; ++c) store(row + c, v);
}

// The ring between radii r and r + t (1/256 of size) around (cx, cy), 128 being
// the image centre; r = 0 gives a disc. Values are (v * intensity) >> 8.
template <class Store>
void rasterRing(uint8_t* mask, int cx, int cy, int size, int r, int t, int intensity,
                Store store, RowBand band = {}) {
    const int r1 = (size * r) >> 8, r2 = (size * (r + t)) >> 8;
    const double aa = softEdgeWidth(size);
    const double half = size * 0.5;
    const int ox = ((cx - 128) * size) >> 8, oy = ((cy - 128) * size) >> 8;
    const int wrap = size - 1;
    // Beyond the outer soft band every value is 0; one pixel of margin.
    const double reach = std::max(r1, r2) + aa + 1;
    const int lo = std::max(0, int(std::floor(half - reach)));
    const int hi = std::min(size - 1, int(std::ceil(half + reach)));
    // Squared distances are whole numbers and sqrt is correctly rounded, so
    // r1 < d < r2 exactly when r1^2 < d^2 < r2^2, and beyond the soft bands
    // by a pixel's margin (d^2 above (r2 + aa + 1)^2 or below (r1 - aa - 1)^2)
    // the value is 0, which needs no store: the mask holds 0 or the maximum
    // keeps its value. Only the pixels in between take the square root.
    const double inner2 = double(r1) * r1, outer2 = double(r2) * r2;
    const double farOut = r2 + aa + 1, farIn = r1 - aa - 1;
    const double far2 = farOut * farOut, near2 = farIn > 0 ? farIn * farIn : -1;
    const uint8_t full = uint8_t((255 * intensity) >> 8);
    for (int j = lo; j <= hi; ++j) {
        if (!band.has((j + oy) & wrap)) continue;
        const double dy = j - half, dy2 = dy * dy;
        uint8_t* row = mask + size_t((j + oy) & wrap) * size;
        for (int i = lo; i <= hi; ++i) {
            const double dx = i - half, dist2 = dx * dx + dy2;
            if (dist2 > inner2 && dist2 < outer2) {
                store(row + ((i + ox) & wrap), full);
            } else if (!(dist2 > far2 || dist2 < near2)) {
                const int v = ringValue(std::sqrt(dist2), r1, r2, aa);
                store(row + ((i + ox) & wrap), uint8_t((v * intensity) >> 8));
            }
        }
    }
}

// The rectangle at (x, y) of (sw + 1) x (sh + 1) (1/256 of size) filled with
// intensity, with corners rounded by rounding / 255 of half the smaller side.
// The corner radius is a full integer, so large rectangles on 512 and 1024
// textures round as much as small ones. The corners overwrite the fill, so
// with MaskMax only rounding 0 is meaningful.
template <class Store>
void rasterRect(uint8_t* mask, int x, int y, int sw, int sh, int size, int rounding,
                int intensity, Store store, RowBand band = {}) {
    const int W = ((sw + 1) * size) >> 8, H = ((sh + 1) * size) >> 8;
    const int X0 = (x * size) >> 8, Y0 = (y * size) >> 8;
    const int wrap = size - 1;
    // A fill larger than the image wraps over itself with the same value.
    const int fillW = std::min(W, size), fillH = std::min(H, size);
    for (int k = 0; k < fillH; ++k)
        if (band.has((Y0 + k) & wrap))
            storeSpan(mask + size_t((Y0 + k) & wrap) * size, size, X0, fillW, uint8_t(intensity),
                      store);
    if (rounding == 0) return;
    const int n = (std::min(W, H) / 2 * rounding) / 255;
    if (n == 0) return;
    const double aa = softEdgeWidth(size);
    auto put = [&](int col, int row, uint8_t v) {
        if (band.has(row & wrap)) store(mask + size_t(row & wrap) * size + (col & wrap), v);
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double d = std::sqrt(double(i * i + j * j));
            int v = 0;
            if (d < n)
                v = 255;
            else if (std::fabs(d - n) < aa)
                v = softEdge(std::fabs(d - n), aa);
            const uint8_t val = uint8_t((v * intensity) >> 8);
            put(X0 + n - 1 - i, Y0 + n - 1 - j, val);
            put(X0 + W - n + i, Y0 + n - 1 - j, val);
            put(X0 + n - 1 - i, Y0 + H - n + j, val);
            put(X0 + W - n + i, Y0 + H - n + j, val);
        }
}

// Mask rasterisers with overwriting stores; the mask must be zeroed. They
// draw in bands of rows on all threads.
void drawRing(uint8_t* mask, int cx, int cy, int size, int r, int t, int intensity);
void drawRect(uint8_t* mask, int x, int y, int sw, int sh, int size, int rounding,
              int intensity);
