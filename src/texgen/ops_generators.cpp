// Generators: gradients, sine plasma, value noise and cell distances. Each
// overwrites the whole scratch image from its parameters alone.
#include "anim/random.h"
#include "texgen/generator_note.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two forms of the value-noise field: A clamps a grid finer than the
// image to one cell per pixel, B leaves such a field all zero.
enum class NoiseVariant { A, B };

// 2^(k mod 32) grid cells per side. Unsigned, so that 2^31 counts as finer
// than any image instead of turning negative.
uint32_t gridCells(int exponent) { return 1u << (exponent & 31); }

// The cubic through p1 (t = 0) and p2 (t = 1):
//   p1 + (p2 - p0) t + (2 p0 - 2 p1 + p2 - p3) t^2 + (p3 - p2 - p0 + p1) t^3,
// regrouped as a weighted sum of p0..p3. With t = f / step (step a power of
// two up to 1024) every weight and product is exact in double precision, so
// both forms give the same value before rounding.
struct CubicWeights {
    double w0, w1, w2, w3;
};

CubicWeights cubicWeights(int f, int step) {
    const double t = float(double(f) / step);
    const double t2 = t * t, t3 = t2 * t;
    return {-t + 2 * t2 - t3, 1 - 2 * t2 + t3, t + t2 - t3, -t2 + t3};
}

inline uint8_t cubic(const CubicWeights& w, int p0, int p1, int p2, int p3) {
    int v = roundToInt(p0 * w.w0 + p1 * w.w1 + p2 * w.w2 + p3 * w.w3);
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Smooth, tiling value noise of width x height bytes: random values at the
// points of a cells x cells grid, interpolated along the grid rows, then
// along every column, all neighbours wrapping.
void noiseField(uint8_t* buf, uint32_t cells, uint32_t seed, int width, int height, int mask,
                NoiseVariant variant) {
    if (cells > uint32_t(width)) {
        if (variant == NoiseVariant::B) {
            std::memset(buf, 0, size_t(width) * height);
            return;
        }
        cells = uint32_t(width);
    }
    const int n = int(cells);
    const int step = width / n;
    {
        GeneratorUse use;
        seedRandom(seed);
        for (int gy = 0; gy < n; ++gy)
            for (int gx = 0; gx < n; ++gx)
                buf[size_t(gy) * step * width + size_t(gx) * step] =
                    uint8_t(nextRandom() & 255 & mask);
    }
    if (step <= 1) return;

    std::vector<CubicWeights> weights(step);
    for (int f = 0; f < step; ++f) weights[f] = cubicWeights(f, step);

    // Along the grid rows; the grid points themselves (f = 0) keep their values.
    // Each grid row reads only itself.
    const int wMask = width - 1, hMask = height - 1;
    parallelRows(n, width, [&](int firstRow, int endRow) {
        for (int gy = firstRow; gy < endRow; ++gy) {
            uint8_t* row = buf + size_t(gy) * step * width;
            for (int x0 = 0; x0 < width; x0 += step) {
                const int p0 = row[(x0 - step) & wMask], p1 = row[x0];
                const int p2 = row[(x0 + step) & wMask], p3 = row[(x0 + 2 * step) & wMask];
                for (int f = 1; f < step; ++f) row[x0 + f] = cubic(weights[f], p0, p1, p2, p3);
            }
        }
    });
    // Along every column, from the finished grid rows, which no band writes.
    parallelRows(height, width, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const int f = y & (step - 1), y0 = y & ~(step - 1);
            if (f == 0) continue;
            const uint8_t* r0 = buf + size_t((y0 - step) & hMask) * width;
            const uint8_t* r1 = buf + size_t(y0) * width;
            const uint8_t* r2 = buf + size_t((y0 + step) & hMask) * width;
            const uint8_t* r3 = buf + size_t((y0 + 2 * step) & hMask) * width;
            uint8_t* out = buf + size_t(y) * width;
            const CubicWeights& w = weights[f];
            for (int x = 0; x < width; ++x) out[x] = cubic(w, r0[x], r1[x], r2[x], r3[x]);
        }
    });
}

// acc = (acc + f(buf)) mod 256 bytewise over count bytes, in bands.
template <typename F>
void accumulate(uint8_t* acc, const uint8_t* buf, size_t count, F f) {
    parallelFor(int(count / 64), minBandPixels / 64, [&](int begin, int end) {
        for (size_t i = size_t(begin) * 64; i < size_t(end) * 64; ++i)
            acc[i] = uint8_t(acc[i] + f(buf[i]));
    });
    for (size_t i = count / 64 * 64; i < count; ++i) acc[i] = uint8_t(acc[i] + f(buf[i]));
}

size_t pixelCount(const LayerWorkspace& ws) { return size_t(ws.width) * ws.height; }

// out[x] = min(out[x], row[x]) over count bytes, a multiple of 16.
void minInto(uint8_t* __restrict out, const uint8_t* __restrict row, int count) {
    for (int x = 0; x < count; x += 16)
        for (int k = 0; k < 16; ++k) out[x + k] = std::min(out[x + k], row[x + k]);
}

// out = lerpPixel(top, bottom, t) per pixel, as bytes.
void lerpRow(uint8_t* __restrict out, const uint8_t* __restrict top,
             const uint8_t* __restrict bottom, int bytes, int t) {
    for (int i = 0; i < bytes; ++i) out[i] = uint8_t(top[i] + (((bottom[i] - top[i]) * t) >> 8));
}

}  // namespace

void radialGradientOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int r = cmd.params[0];
    const float c = float(255.0 / r);  // r = 0: infinite, every pixel 0
    const int half = ws.width / 2;
    // The grey value at squared distance d2 from the centre.
    auto valueAt = [&](int d2) {
        const double d = std::sqrt(double(d2));
        double v = 255.0 - d * c * 255.0 / half;
        if (!(v > 0)) v = 0;  // also catches 0 * infinity at the centre
        if (v > 255) v = 255;
        return roundToInt(v);
    };
    // Every step of valueAt (square root, products, quotient, clamps,
    // rounding) is monotonic, so the value never rises with d2: it is 255
    // (or 0) at the centre and drops by one at each of at most 255
    // thresholds, found from the line the value follows and then checked
    // against valueAt itself. A table by d2 up to the last threshold holds
    // every value.
    const int reach = std::max(half, ws.height - 1 - half);
    const int maxD2 = half * half + reach * reach;
    thread_local std::vector<uint8_t> byD2;
    byD2.clear();
    const int top = valueAt(0);
    int from = 0;  // the first d2 whose value is below level + 1
    for (int level = top; level > 0; --level) {
        // The first d2 whose value is below level: near the d where
        // 255 - d c 255 / half = level - 1/2.
        const double d = (255.5 - level) * half / (double(c) * 255.0);
        int t = std::clamp(int(d * d) - 1, from, maxD2 + 1);
        while (t > from && valueAt(t - 1) < level) --t;
        while (t <= maxD2 && valueAt(t) >= level) ++t;
        byD2.resize(size_t(t), uint8_t(level));
        from = t;
    }
    byD2.push_back(0);  // and beyond
    const int last = int(byD2.size()) - 1;
    const uint8_t* values = byD2.data();
    parallelRows(ws.height, ws.width, [&](int firstRow, int endRow) {
        // Local copies: the pixel stores could alias captured values.
        const int w = ws.width, centre = half, end = last;  // w = 2 centre
        const uint8_t* table = values;
        for (int y = firstRow; y < endRow; ++y) {
            const int dy = y - centre, dy2 = dy * dy;
            uint8_t* row = scratch + 4 * size_t(y) * w;
            auto at = [&](int dx) { return greyPixel(table[std::min(dx * dx + dy2, end)]); };
            // Columns centre - dx and centre + dx share their value (the
            // width is even: column 0 is dx = -centre, with no partner).
            storePixel(row, 0, at(-centre));
            storePixel(row, size_t(centre), at(0));
            for (int dx = 1; dx < centre; ++dx) {
                const uint32_t v = at(dx);
                storePixel(row, size_t(centre - dx), v);
                storePixel(row, size_t(centre + dx), v);
            }
        }
    });
}

void sinePlasmaOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int a = cmd.params[0], b = cmd.params[1];
    const double turn = 6.283f;
    std::vector<double> column(ws.width), row(ws.height);
    for (int x = 0; x < ws.width; ++x) column[x] = std::sin(double(float(x)) / ws.width * a * turn);
    for (int y = 0; y < ws.height; ++y) row[y] = std::sin(double(float(y)) / ws.height * b * turn);
    parallelRows(ws.height, ws.width, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y)
            for (int x = 0; x < ws.width; ++x)
                storePixel(scratch, size_t(y) * ws.width + x,
                           greyPixel(uint8_t(roundToInt((column[x] + row[y]) * 63.5 + 127))));
    });
}

void noiseOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int k = cmd.params[0], seed = cmd.params[1];
    if (k > 30) reportOperatorProblem("grid exponent above 30");
    std::vector<uint8_t> buf(pixelCount(ws));
    noiseField(buf.data(), gridCells(k), seed, ws.width, ws.height, 255, NoiseVariant::A);
    writeGreyImage(scratch, buf.data(), buf.size());
}

void noiseOctavesOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int first = cmd.params[0], last = cmd.params[1];
    const int balance = cmd.params[2], offset = cmd.params[3];
    const size_t count = pixelCount(ws);
    std::vector<uint8_t> acc(count), buf(count);
    if (last > 30) reportOperatorProblem("grid exponent above 30");
    if (first == last) reportOperatorProblem("first octave equals last: weighted as the middle octave");
    if (first <= last) {
        const int share = 255 / (last - first + 1);
        const double balanceStep = (balance - 128) * double(0.007874015718698502f);
        for (int k = first; k <= last; ++k) {
            noiseField(buf.data(), gridCells(k), uint32_t(k + offset), ws.width, ws.height, 255,
                       NoiseVariant::A);
            // A single octave sits in the middle, where the balance has no effect.
            const double position = first == last ? 0.5 : double(k - first) / double(last - first);
            const int weight = roundToInt(2 * share * (0.5 + balanceStep * (position - 0.5)));
            const int w8 = weight & 255;
            accumulate(acc.data(), buf.data(), count, [w8](int v) { return (v * w8) >> 8; });
        }
    }
    writeGreyImage(scratch, acc.data(), count);
}

void cellDistanceOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int pointCount = cmd.params[0], s = cmd.params[1], seed = cmd.params[2];
    const int width = ws.width, height = ws.height, hMask = height - 1;
    const float k = float(double(s * 10) / width);
    // distance(u, v): the capped distance of pixel offset (u, v) from the
    // feature, dx = |width/2 - u|, dy = |height/2 - v|. The pixel (x, y)
    // sees point i at offset ((px_i + x) & (width - 1), (py_i + y) & hMask).
    // Each row is stored twice over, so the wrapped run is contiguous.
    const size_t rowBytes = size_t(width) * 2;
    std::vector<uint8_t> distance(rowBytes * height);
    parallelRows(height, width, [&](int firstRow, int endRow) {
        for (int v = firstRow; v < endRow; ++v)
            for (int u = 0; u < width; ++u) {
                const int dx = std::abs(width / 2 - u), dy = std::abs(height / 2 - v);
                const int d = roundToInt(std::sqrt(double(dx * dx + dy * dy)) * k);
                distance[v * rowBytes + u] = distance[v * rowBytes + u + width] =
                    uint8_t(std::min(d, 255));
            }
    });
    std::vector<int> px(pointCount), py(pointCount);
    {
        GeneratorUse use;
        seedRandom(uint32_t(seed));
        for (int i = 0; i < pointCount; ++i) {
            px[i] = ((nextRandom() & 255) * width) >> 8;
            py[i] = ((nextRandom() & 255) * height) >> 8;
        }
    }
    std::vector<uint8_t> m(size_t(width) * height, 255);
    parallelRows(height, width, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            uint8_t* out = m.data() + size_t(y) * width;
            for (int i = 0; i < pointCount; ++i)
                minInto(out, distance.data() + ((py[i] + y) & hMask) * rowBytes + px[i], width);
        }
    });
    writeGreyImage(scratch, m.data(), m.size());
}

void cornerGradientOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint32_t c0 = loadPixel(cmd.params, 0), c1 = loadPixel(cmd.params, 1);
    const uint32_t c2 = loadPixel(cmd.params, 2), c3 = loadPixel(cmd.params, 3);
    std::vector<uint8_t> top(size_t(ws.width) * 4), bottom(size_t(ws.width) * 4);
    for (int x = 0; x < ws.width; ++x) {
        const int tx = (x * 256) / ws.width;
        storePixel(top.data(), x, lerpPixel(c0, c1, tx));
        storePixel(bottom.data(), x, lerpPixel(c2, c3, tx));
    }
    const int rowBytes = ws.width * 4;
    parallelRows(ws.height, ws.width, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y)
            lerpRow(scratch + size_t(y) * rowBytes, top.data(), bottom.data(), rowBytes,
                    (y * 256) / ws.height);
    });
}

void fractalNoiseOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int seed = cmd.params[0];
    const size_t count = pixelCount(ws);
    std::vector<uint8_t> acc(count), buf(count);
    for (int o = 1; o <= 6; ++o) {
        noiseField(buf.data(), 1u << o, uint32_t(seed), ws.width, ws.height, (1 << (8 - o)) - 1,
                   NoiseVariant::B);
        accumulate(acc.data(), buf.data(), count, [](int v) { return v; });
    }
    writeGreyImage(scratch, acc.data(), count);
}
