/*
 * Builds grey noise and cell pictures with plain loops over fields of ints. Three of the four
 * generators draw on noiseField, which puts random values on a lattice and fills the gaps with
 * cubic; the two octave forms sum several such fields modulo 256. cellDistance instead measures
 * the way to the nearest of its scattered points. The random generator is shared state, so each
 * seeding comes just before its draws, and the order of the draws decides the picture.
 */
#include "support/texgen_literal_generators.h"

#include "anim/random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace literal {
namespace {

using Field = std::vector<int>;

int rnd(double v) { return int(std::nearbyint(v)); }

// The cubic through p1 and p2 with t as a float, the polynomial in double.
int cubic(int p0, int p1, int p2, int p3, float tf) {
    // At t = 0 this gives p1 and at t = 1 p2. Between them it can overshoot, hence the clamp: 0,
    // 255, 255, 0 at t = 0.5 gives 318.75, held to 255.
    const double t = tf, P = p3 - p2 - p0 + p1, Q = 2 * p0 - 2 * p1 + p2 - p3;
    const int v = rnd(p1 + (p2 - p0) * t + Q * t * t + P * t * t * t);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

void writeGrey(uint8_t* scratch, const Field& v) {
    for (size_t i = 0; i < v.size(); ++i)
        for (int c = 0; c < 4; ++c) scratch[4 * i + c] = uint8_t(v[i]);
}

}  // namespace

// The value-noise field, pass by pass and pixel by pixel.
std::vector<int> noiseField(long long cells, uint32_t seed, int w, int mask, bool variantB) {
    std::vector<int> buf(size_t(w) * w, 0);
    if (cells > w) {
        if (variantB) return buf;
        cells = w;
    }
    const int step = int(w / cells);
    seedRandom(seed);
    for (int gy = 0; gy < cells; ++gy)
        for (int gx = 0; gx < cells; ++gx)
            buf[size_t(gy * step) * w + gx * step] = (nextRandom() & 255) & (mask & 255);
    if (step <= 1) return buf;
    for (int gy = 0; gy < cells; ++gy) {
        const int y = gy * step;
        // The wrap by mask makes the field tile and needs w to be a power of two. Working in place
        // is sound because only lattice points are read, and at f = 0 those are rewritten
        // unchanged.
        auto v = [&](int k) { return buf[size_t(y) * w + (k & (w - 1))]; };
        for (int x = 0; x < w; ++x) {
            const int x0 = x & ~(step - 1), f = x % step;
            buf[size_t(y) * w + x] =
                cubic(v(x0 - step), v(x0), v(x0 + step), v(x0 + 2 * step), float(f) / float(step));
        }
    }
    // Needs the lattice rows already filled across, since each column interpolates between whole
    // rows.
    for (int y = 0; y < w; ++y) {
        const int y0 = y & ~(step - 1), f = y % step;
        auto at = [&](int row, int x) { return buf[size_t(row & (w - 1)) * w + x]; };
        for (int x = 0; x < w; ++x)
            buf[size_t(y) * w + x] = cubic(at(y0 - step, x), at(y0, x), at(y0 + step, x),
                                           at(y0 + 2 * step, x), float(f) / float(step));
    }
    return buf;
}


void noise(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    writeGrey(scratch, noiseField(1ll << (p[0] % 32), p[1], ws.width, 255, false));
}

void noiseOctaves(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int first = p[0], last = p[1], c = p[2], offset = p[3];
    Field acc(size_t(ws.width) * ws.width, 0);
    const int share = 255 / (last - first + 1);
    for (int k = first; k <= last; ++k) {
        const Field buf = noiseField(1ll << k, uint32_t(k + offset), ws.width, 255, false);
        const double position = double(k - first) / double(last - first);
        // With octaves 1 to 4, share is 63: c = 128 weighs each by 63, while c = 255 runs from 0
        // at the first octave to 126 at the last.
        const int W = rnd(2 * share * (0.5 + (c - 128) * double(0.007874015718698502f) * (position - 0.5)));
        for (size_t i = 0; i < acc.size(); ++i) acc[i] = (acc[i] + ((buf[i] * (W & 255)) >> 8)) % 256;
    }
    writeGrey(scratch, acc);
}

void fractalNoise(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    Field acc(size_t(ws.width) * ws.width, 0);
    for (int o = 1; o <= 6; ++o) {
        // The masks run 127, 63, 31, 15, 7, 3 as the cells double from 2 to 64. Octaves with more
        // cells than pixels across add zeros.
        const Field buf = noiseField(1ll << o, p[0], ws.width, (1 << (8 - o)) - 1, true);
        for (size_t i = 0; i < acc.size(); ++i) acc[i] = (acc[i] + buf[i]) % 256;
    }
    writeGrey(scratch, acc);
}

void cellDistance(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int n = p[0], s = p[1], w = ws.width, h = ws.height;
    const float k = float(double(s * 10) / w);
    Field D(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) D[size_t(y) * w + x] = rnd(std::sqrt(double(x * x + y * y)) * k);
    seedRandom(p[2]);
    std::vector<int> px(n), py(n);
    for (int i = 0; i < n; ++i) {
        px[i] = ((nextRandom() & 255) * w) >> 8;
        py[i] = ((nextRandom() & 255) * h) >> 8;
    }
    Field m(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int best = 255;
            for (int i = 0; i < n; ++i) {
                // Distances wrap round the tile and never exceed w / 2, so they stay inside D.
                // With w = 256 and px = 200 the distance is 0 at x = 184.
                const int dx = std::abs(w / 2 - ((px[i] + x) & (w - 1)));
                const int dy = std::abs(h / 2 - ((py[i] + y) & (h - 1)));
                best = std::min(best, D[size_t(dy) * w + dx]);
            }
            m[size_t(y) * w + x] = best;
        }
    writeGrey(scratch, m);
}

}  // namespace literal
