// Neighbourhood filters: Blur, DirectionalBlur, Emboss, Pixelate, CellMosaic.
// All neighbour reads wrap, so filtered textures still tile.
#include "anim/random.h"
#include "texgen/generator_note.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<uint8_t[]> tempImage(int size) {
    return std::unique_ptr<uint8_t[]>(new uint8_t[4 * size_t(size) * size]);
}

// floor(s / n) for s < 65536 and 1 <= n <= 255 as a multiply and shift: the
// reciprocal's error stays below 2^-16 < 1/n, so no quotient moves.
struct Divider {
    uint64_t reciprocal;
    explicit Divider(int n) : reciprocal((uint64_t(1) << 32) / n + 1) {}
    uint32_t operator()(uint32_t s) const { return uint32_t((s * reciprocal) >> 32); }
};

}  // namespace

namespace {

// dst = (left + right + up + down) >> 2 over n bytes.
//
// With SSE2 in bytes, 16 at a time: with a + b = 2 X + e1 and c + d = 2 Y + e2
// (X, Y the floors of the pair means, e1, e2 the bits they drop) and
// X + Y = 2 Z + e3, the sum is 4 Z + 2 e3 + e1 + e2, whose quarter rounded
// down is Z, plus one when e1, e2 and e3 are all 1. Each floor of a mean is
// the rounded-up mean the instruction gives less the dropped bit.
void averageFour(uint8_t* __restrict dst, const uint8_t* __restrict left,
                 const uint8_t* __restrict right, const uint8_t* __restrict up,
                 const uint8_t* __restrict down, size_t n) {
    size_t b = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(1);
    auto meanDown = [&](__m128i a, __m128i c, __m128i& dropped) {
        dropped = _mm_and_si128(_mm_xor_si128(a, c), low);
        return _mm_sub_epi8(_mm_avg_epu8(a, c), dropped);
    };
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; b + 16 <= n; b += 16) {
        __m128i e1, e2, e3;
        const __m128i x = meanDown(load(left + b), load(right + b), e1);
        const __m128i y = meanDown(load(up + b), load(down + b), e2);
        const __m128i z = meanDown(x, y, e3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b),
                         _mm_add_epi8(z, _mm_and_si128(_mm_and_si128(e1, e2), e3)));
    }
#endif
    for (; b < n; ++b)
        dst[b] = uint8_t((unsigned(left[b]) + right[b] + up[b] + down[b]) >> 2);
}

// One pass over one row: dst = the mean of the four neighbours at distance
// dx along the row and in the rows up and down. Along a row the left
// neighbour's column wraps at x = dx and the right one's at x = w - dx:
// between those points both are plain runs.
void blurRow(uint8_t* dst, const uint8_t* row, const uint8_t* up, const uint8_t* down, int w,
             int dx) {
    const int cuts[4] = {0, std::min(dx, w - dx), std::max(dx, w - dx), w};
    for (int k = 0; k < 3; ++k) {
        const int x0 = cuts[k], x1 = cuts[k + 1];
        if (x0 == x1) continue;
        const size_t left = 4 * size_t((x0 - dx) & (w - 1));
        const size_t right = 4 * size_t((x0 + dx) & (w - 1));
        const size_t at = 4 * size_t(x0), n = 4 * size_t(x1 - x0);
        averageFour(dst + at, row + left, row + right, up + at, down + at, n);
    }
}

}  // namespace

// Average of the four neighbours at distance d, per pass.
//
// Each thread makes the rows of one band of the result through all passes
// at once: pass k needs the rows of pass k - 1 up to dy away, so a band of
// rows of pass k needs that band widened by dy on each side from pass
// k - 1, back to the incoming image. Each pass's rows are made in order and
// kept in a ring of 2 dy + 1 rows, so they stay in the thread's cache
// instead of the image being swept once per pass; the rows within
// (passes - 1) dy of a band are made by both of the threads next to it.
// The incoming image is read from the target Layer, which scratch holds a
// copy of, so the result goes straight into scratch. On one thread, and
// where the widened bands would cost more than the sweeps save, pass by
// pass (one thread sweeps the image faster than it works through a ring).
void blurOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int passes = cmd.params[0];
    const int w = ws.width, h = ws.height;
    const int d = (cmd.params[1] * w) >> 8;
    if (passes == 0 || d == 0) return;  // (4 * S) >> 2 is S itself
    const int dx = d & (w - 1), dy = d & (h - 1);
    const size_t rowBytes = 4 * size_t(w);
    const int bands = std::min(textureThreads(), h);
    const int bandRows = (h + bands - 1) / bands;
    const int ringRows = 2 * dy + 1;
    const size_t ringBytes = size_t(passes - 1) * ringRows * rowBytes;
    if (bands > 1 && passes > 1 && size_t(passes - 1) * dy <= size_t(bandRows) && ringBytes <= (size_t(1) << 20)) {
        const uint8_t* source = ws.layers[cmd.targetLayer];
        parallelFor(bands, 1, [&](int firstBand, int endBand) {
            thread_local std::vector<uint8_t> rings;
            if (rings.size() < ringBytes) rings.resize(ringBytes);
            // Row y (any whole number, wrapped for the image) of pass k:
            // 0 is the incoming image, 1 .. passes - 1 the rings.
            auto rowOf = [&](int k, int y) -> uint8_t* {
                if (k == 0) return const_cast<uint8_t*>(source) + size_t(y & (h - 1)) * rowBytes;
                const int slot = ((y % ringRows) + ringRows) % ringRows;
                return rings.data() + (size_t(k - 1) * ringRows + slot) * rowBytes;
            };
            // Bands handed over together (a busy pool runs them all here)
            // are next to each other: one wider band.
            const int a = firstBand * bandRows, b = std::min(h, endBand * bandRows);
            if (a >= b) return;
            const int reach = (passes - 1) * dy;
            // Step r makes row r - (k - 1) dy of pass k, which needs rows up
            // to r - (k - 2) dy of pass k - 1, made just before.
            for (int r = a - reach; r < b + reach; ++r)
                for (int k = 1; k <= passes; ++k) {
                    const int y = r - (k - 1) * dy, spread = (passes - k) * dy;
                    if (y < a - spread || y >= b + spread) continue;
                    uint8_t* dst = k == passes ? scratch + size_t(y) * rowBytes : rowOf(k, y);
                    blurRow(dst, rowOf(k - 1, y), rowOf(k - 1, y - dy), rowOf(k - 1, y + dy), w, dx);
                }
        });
        return;
    }
    auto temp = tempImage(w);
    // Passes alternate between the scratch image and the temporary one; an
    // odd pass count ends with a copy back.
    uint8_t* source = scratch;
    uint8_t* target = temp.get();
    for (int pass = 0; pass < passes; ++pass) {
        parallelRows(h, w, [&](int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y)
                blurRow(target + size_t(y) * rowBytes, source + size_t(y) * rowBytes,
                        source + size_t((y - dy) & (h - 1)) * rowBytes,
                        source + size_t((y + dy) & (h - 1)) * rowBytes, w, dx);
        });
        std::swap(source, target);
    }
    if (source != scratch) parallelCopy(scratch, source, rowBytes * h);
}

namespace {

// Sums n samples for len <= N consecutive pixels whose sample offsets are
// ox, oy, and writes their means. The N-pixel segment is read whole when it
// does not wrap (N is fixed, so the sums stay in registers).
template <int N>
void directionalChunk(const uint8_t* scratch, int w, int h, int x, int y, int len, int n,
                      const int* ox, const int* oy, const Divider& divide, uint8_t* out) {
    const size_t rowBytes = 4 * size_t(w);
    // n <= 255 samples of at most 255: every sum fits 16 bits.
    uint16_t acc[4 * N] = {};
    for (int i = 0; i < n; ++i) {
        const uint8_t* src = scratch + size_t((y + oy[i]) & (h - 1)) * rowBytes;
        const int start = (x + ox[i]) & (w - 1);
        if (start + N <= w) {
            const uint8_t* a = src + 4 * size_t(start);
            for (int b = 0; b < 4 * N; ++b) acc[b] = uint16_t(acc[b] + a[b]);
        } else {
            for (int k = 0; k < len; ++k) {
                const uint8_t* a = src + 4 * size_t((start + k) & (w - 1));
                for (int c = 0; c < 4; ++c) acc[4 * k + c] = uint16_t(acc[4 * k + c] + a[c]);
            }
        }
    }
    for (int b = 0; b < 4 * len; ++b) out[b] = uint8_t(divide(acc[b]));
}

}  // namespace

// Mean of n whole-pixel samples along the direction a Layer channel gives
// (the byte as a fraction of a turn). Neighbouring pixels with the same
// direction share the same sample offsets, so each run of equal directions
// along a row is summed in chunks, one contiguous source segment per sample.
void directionalBlurOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int n = p[2];
    if (n == 0) {
        reportOperatorProblem("sample count 0: the image is left unchanged");
        return;
    }
    const int w = ws.width, h = ws.height;
    const uint8_t* direction = ws.layers[p[0]] + p[1];
    // Sample offsets per direction byte: floor(i * step / 256).
    std::vector<int> offsetX(256 * size_t(n)), offsetY(256 * size_t(n));
    for (int v = 0; v < 256; ++v) {
        const double a = v * 0.024531250819563866;
        const int stepX = roundToInt(std::cos(a) * w);
        const int stepY = roundToInt(std::sin(a) * h);
        for (int i = 0, sx = 0, sy = 0; i < n; ++i, sx += stepX, sy += stepY) {
            offsetX[size_t(v) * n + i] = sx >> 8;
            offsetY[size_t(v) * n + i] = sy >> 8;
        }
    }
    const Divider divide(n);
    auto out = tempImage(w);
    const size_t rowBytes = 4 * size_t(w);
    parallelFor(h, 1, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const uint8_t* dirRow = direction + size_t(y) * rowBytes;
            uint8_t* outRow = out.get() + size_t(y) * rowBytes;
            for (int x0 = 0; x0 < w;) {
                const uint8_t v = dirRow[4 * size_t(x0)];
                int x1 = x0 + 1;
                while (x1 < w && dirRow[4 * size_t(x1)] == v) ++x1;
                const int* ox = &offsetX[size_t(v) * n];
                const int* oy = &offsetY[size_t(v) * n];
                for (int x = x0; x < x1;) {
                    const int len = std::min(8, x1 - x);
                    uint8_t* dst = outRow + 4 * size_t(x);
                    if (len > 4)
                        directionalChunk<8>(scratch, w, h, x, y, len, n, ox, oy, divide, dst);
                    else if (len > 1)
                        directionalChunk<4>(scratch, w, h, x, y, len, n, ox, oy, divide, dst);
                    else
                        directionalChunk<1>(scratch, w, h, x, y, len, n, ox, oy, divide, dst);
                    x += len;
                }
                x0 = x1;
            }
        }
    });
    parallelCopy(scratch, out.get(), rowBytes * h);
}

// Horizontal three-row difference of the neighbours scaled by size / 256,
// around 128.
void embossOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int w = ws.width, h = ws.height;
    // (v * w) >> 8 for a power of two w: a shift one way or the other.
    int up = 0, down = 0;
    for (int k = w; k > 256; k >>= 1) ++up;
    for (int k = w; k < 256; k <<= 1) ++down;
    // The incoming image is read from the target Layer (scratch gets no copy
    // of it), so the result goes straight into scratch.
    const uint8_t* source = ws.layers[cmd.targetLayer];
    const size_t rowBytes = 4 * size_t(w);
    parallelRows(h, w, [&](int firstRow, int endRow) {
        // Local copies: byte stores could alias captured values, which
        // would keep the loops below scalar.
        const size_t bytes = rowBytes;
        const int shiftUp = up, shiftDown = down, rows = h;
        const uint8_t* image = source;
        // Per column and channel, the sum of the three rows' scaled values
        // (at most 3 * 1020), with the wrapped neighbours of the first and
        // last column copied to its ends.
        std::vector<int16_t> columns(bytes + 8);
        int16_t* column = columns.data() + 4;
        for (int y = firstRow; y < endRow; ++y) {
            const uint8_t* above = image + size_t((y - 1) & (rows - 1)) * bytes;
            const uint8_t* row = image + size_t(y) * bytes;
            const uint8_t* below = image + size_t((y + 1) & (rows - 1)) * bytes;
            size_t b = 0;
#if defined(__SSE2__)
            // 16 bytes at a time in 16-bit lanes, the same shifts and sums.
            const __m128i zero = _mm_setzero_si128();
            const __m128i upCount = _mm_cvtsi32_si128(shiftUp);
            const __m128i downCount = _mm_cvtsi32_si128(shiftDown);
            auto scaled = [&](__m128i v) { return _mm_srl_epi16(_mm_sll_epi16(v, upCount), downCount); };
            for (; b + 16 <= bytes; b += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + b));
                const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + b));
                const __m128i low = _mm_add_epi16(
                    _mm_add_epi16(scaled(_mm_unpacklo_epi8(a, zero)), scaled(_mm_unpacklo_epi8(r, zero))),
                    scaled(_mm_unpacklo_epi8(d, zero)));
                const __m128i high = _mm_add_epi16(
                    _mm_add_epi16(scaled(_mm_unpackhi_epi8(a, zero)), scaled(_mm_unpackhi_epi8(r, zero))),
                    scaled(_mm_unpackhi_epi8(d, zero)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(column + b), low);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(column + b + 8), high);
            }
#endif
            for (; b < bytes; ++b)
                column[b] = int16_t(((above[b] << shiftUp) >> shiftDown) +
                                    ((row[b] << shiftUp) >> shiftDown) +
                                    ((below[b] << shiftUp) >> shiftDown));
            for (int c = 0; c < 4; ++c) {
                column[c - 4] = column[bytes - 4 + c];
                column[bytes + c] = column[c];
            }
            uint8_t* dst = scratch + size_t(y) * bytes;
            // column[b + 4] - column[b - 4], indexed from the buffer's start.
            const int16_t* left = columns.data();
            const int16_t* right = columns.data() + 8;
            b = 0;
#if defined(__SSE2__)
            // Clamped to -127 .. 127 and moved up by 128: 1 .. 255, which the
            // saturating pack keeps.
            const __m128i lowest = _mm_set1_epi16(-127), highest = _mm_set1_epi16(127);
            const __m128i middle = _mm_set1_epi16(128);
            auto level = [&](size_t at) {
                const __m128i g = _mm_sub_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + at)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + at)));
                return _mm_add_epi16(_mm_min_epi16(_mm_max_epi16(g, lowest), highest), middle);
            };
            for (; b + 16 <= bytes; b += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b),
                                 _mm_packus_epi16(level(b), level(b + 8)));
#endif
            for (; b < bytes; ++b) {
                const int16_t g = int16_t(right[b] - left[b]);
                dst[b] = uint8_t((g < -127 ? -127 : g > 127 ? 127 : g) + 128);
            }
        }
    });
}

// Flat cells of the cell's average, in place. One extra row and column of
// cells is visited; cells cut by the edge are divided by the full cell area.
void pixelateOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int nx = cmd.params[0], ny = cmd.params[1];
    if (nx == 0 || ny == 0) {
        reportOperatorProblem("cell count 0: the image is left unchanged");
        return;
    }
    const int w = ws.width, h = ws.height;
    const int cw = std::max(1, w / nx), ch = std::max(1, h / ny);
    const unsigned area = unsigned(cw) * unsigned(ch);
    // Each row of cells covers rows of its own, so the rows of cells are
    // independent bands.
    parallelFor(ny + 1, std::max(1, minBandPixels / (w * ch)), [&](int firstCellRow, int endCellRow) {
        for (int j = firstCellRow; j < endCellRow; ++j) {
            const int y0 = j * ch, y1 = std::min(y0 + ch, h);
            for (int i = 0; i <= nx; ++i) {
                const int x0 = i * cw, x1 = std::min(x0 + cw, w);
                if (x0 >= w || y0 >= h) continue;
                unsigned sum[4] = {0, 0, 0, 0};
                for (int y = y0; y < y1; ++y) {
                    const uint8_t* row = scratch + 4 * (size_t(y) * w);
                    for (int x = x0; x < x1; ++x)
                        for (int c = 0; c < 4; ++c) sum[c] += row[4 * x + c];
                }
                uint8_t avg[4];
                for (int c = 0; c < 4; ++c) avg[c] = uint8_t(sum[c] / area);
                for (int y = y0; y < y1; ++y) {
                    uint8_t* row = scratch + 4 * (size_t(y) * w);
                    for (int x = x0; x < x1; ++x) std::memcpy(row + 4 * x, avg, 4);
                }
            }
        }
    });
}

namespace {

// Smallest and largest |half - k| over the consecutive values k = a .. a + t - 1
// taken modulo size (the per-axis distance of a cell point over a tile).
void axisDistanceRange(int a, int t, int size, int& lo, int& hi) {
    const int half = size / 2;
    auto span = [&](int from, int to, int& mn, int& mx) {
        mn = (from <= half && half <= to) ? 0 : std::min(std::abs(half - from), std::abs(half - to));
        mx = std::max(std::abs(half - from), std::abs(half - to));
    };
    if (a + t <= size) {
        span(a, a + t - 1, lo, hi);
    } else {
        int lo1, hi1, lo2, hi2;
        span(a, size - 1, lo1, hi1);
        span(0, a + t - 1 - size, lo2, hi2);
        lo = std::min(lo1, lo2);
        hi = std::max(hi1, hi2);
    }
}

// The rounded distance the mosaic compares.
inline int roundedDistance(int dist2) { return roundToInt(std::sqrt(double(dist2))); }

// Largest squared distance whose rounded distance is below d: sqrt(D) rounds
// to k exactly for k^2 - k < D <= k^2 + k (sqrt of an integer is never within
// rounding error of k + 1/2).
inline int belowRounded(int d) { return d > 0 ? d * d - d : -1; }

}  // namespace

// Voronoi mosaic on the torus: every pixel takes the colour at the feature
// position of its nearest point, the lower index winning equal rounded
// distances. Only points that can be nearest somewhere in a tile are tried
// for its pixels: point j is dropped when even its smallest distance to the
// tile rounds above the smallest largest distance of any point, so it can
// neither win nor tie in the tile. Tiles of 32 pixels select from all points,
// their tiles of 8 from what the larger tile kept.
void cellMosaicOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int half = cmd.params[0];
    if (half == 0) {
        reportOperatorProblem("point count 0: the image is left unchanged");
        return;
    }
    const int count = 2 * half;
    const int w = ws.width, h = ws.height, hw = w / 2, hh = h / 2;
    std::vector<int> px(count), py(count);
    {
        GeneratorUse use;
        seedRandom(cmd.params[1]);
        for (int i = 0; i < count; ++i) {
            px[i] = ((nextRandom() & 255) * w) >> 8;
            py[i] = ((nextRandom() & 255) * h) >> 8;
        }
    }
    std::vector<int> all(count);
    for (int i = 0; i < count; ++i) all[i] = i;
    // Keeps, in index order, the points of `from` that can be nearest to a
    // pixel of the t x t tile at (x0, y0).
    auto select = [&](int x0, int y0, int t, const std::vector<int>& from, int fromCount,
                      std::vector<int>& to, std::vector<int>& minDist2) {
        int bound = 0x7fffffff;
        for (int k = 0; k < fromCount; ++k) {
            const int i = from[k];
            int loX, hiX, loY, hiY;
            axisDistanceRange((px[i] + x0) & (w - 1), t, w, loX, hiX);
            axisDistanceRange((py[i] + y0) & (h - 1), t, h, loY, hiY);
            minDist2[k] = loX * loX + loY * loY;
            bound = std::min(bound, hiX * hiX + hiY * hiY);
        }
        const int boundRounded = roundedDistance(bound);
        const int reach = boundRounded * boundRounded + boundRounded;
        int kept = 0;
        for (int k = 0; k < fromCount; ++k)
            if (minDist2[k] <= reach) to[kept++] = from[k];
        return kept;
    };
    auto out = tempImage(w);
    const int bigTile = std::min(32, w), tile = std::min(8, w);
    // Rows of big tiles are independent bands, each with its own lists.
    parallelFor(h / bigTile, 1, [&](int firstTileRow, int endTileRow) {
        std::vector<int> coarse(count), fine(count), minDist2(count);
        for (int by = firstTileRow * bigTile; by < endTileRow * bigTile; by += bigTile)
            for (int bx = 0; bx < w; bx += bigTile) {
                const int coarseCount = select(bx, by, bigTile, all, count, coarse, minDist2);
                for (int ty = by; ty < by + bigTile; ty += tile)
                    for (int tx = bx; tx < bx + bigTile; tx += tile) {
                        const int fineCount =
                            select(tx, ty, tile, coarse, coarseCount, fine, minDist2);
                        for (int y = ty; y < ty + tile; ++y)
                            for (int x = tx; x < tx + tile; ++x) {
                                int best = -1, bestD = 0, limit = 0;
                                for (int k = 0; k < fineCount; ++k) {
                                    const int i = fine[k];
                                    const int dx = hw - ((px[i] + x) & (w - 1));
                                    const int dy = hh - ((py[i] + y) & (h - 1));
                                    const int dist2 = dx * dx + dy * dy;
                                    if (best < 0 || dist2 <= limit) {
                                        best = i;
                                        bestD = roundedDistance(dist2);
                                        limit = belowRounded(bestD);
                                    }
                                }
                                const int fx = (hw - px[best]) & (w - 1);
                                const int fy = (hh - py[best]) & (h - 1);
                                storePixel(out.get(), size_t(y) * w + x,
                                           loadPixel(scratch, size_t(fy) * w + fx));
                            }
                    }
            }
    });
    parallelCopy(scratch, out.get(), 4 * size_t(w) * h);
}
