// Distortion operators: every output pixel is read from a computed position
// of the incoming image, into a temporary image that then replaces scratch.
// Where a term depends only on the row or only on the column it is computed
// once per row or column; the arithmetic per pixel stays the same, so the
// pixels are exactly those of the per-pixel formulas.
#include "texgen/operators.h"
#include "texgen/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TempImage {
    std::unique_ptr<uint8_t[]> pixels;
    explicit TempImage(int size) : pixels(new uint8_t[4 * size_t(size) * size]) {}
    void copyTo(uint8_t* scratch, int size) const {
        parallelCopy(scratch, pixels.get(), 4 * size_t(size) * size);
    }
};

inline int fixed8(double position) { return roundToInt(position * 256); }

inline void prefetch(const uint8_t* address) {
#if defined(__SSE2__)
    _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

// The common loop of the sampling distortions: position(x, y, u, v) gives
// the source position of output pixel (x, y) in pixels. Each row's
// positions are worked out first and the source rows they read requested
// from memory, then the row is sampled; the bytes are those of sampling
// pixel by pixel.
template <class Position>
void distort(LayerWorkspace& ws, uint8_t* scratch, const Position& position) {
    const int w = ws.width, h = ws.height;
    TempImage out(w);
    parallelRows(h, w, [&](int firstRow, int endRow) {
        int fx[workspaceCapacity], fy[workspaceCapacity];
        for (int y = firstRow; y < endRow; ++y) {
            for (int x = 0; x < w; ++x) {
                double u, v;
                position(x, y, u, v);
                fx[x] = fixed8(u);
                fy[x] = fixed8(v);
                const size_t column = size_t((fx[x] >> 8) & (w - 1));
                prefetch(scratch + 4 * (size_t((fy[x] >> 8) & (h - 1)) * w + column));
                prefetch(scratch + 4 * (size_t(((fy[x] >> 8) + 1) & (h - 1)) * w + column));
            }
            uint8_t* row = out.pixels.get() + 4 * size_t(y) * w;
            for (int x = 0; x < w; ++x) storePixel(row, x, sampleBilinear(ws, scratch, fx[x], fy[x]));
        }
    });
    out.copyTo(scratch, w);
}

}  // namespace

// Whole-pixel shift towards larger coordinates by a channel of two Layers.
void displaceOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int w = ws.width, h = ws.height;
    const uint8_t* xLayer = ws.layers[p[0]] + p[1];
    const uint8_t* yLayer = ws.layers[p[3]] + p[4];
    // The shift for every channel value.
    int shiftX[256], shiftY[256];
    for (int v = 0; v < 256; ++v) {
        shiftX[v] = roundToInt(double(v * p[2] * w) / 65536);
        shiftY[v] = roundToInt(double(v * p[5] * h) / 65536);
    }
    // sampleBilinear at whole pixels is the wrapped pixel itself.
    TempImage out(w);
    parallelRows(h, w, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                const int sx = (x + shiftX[xLayer[4 * i]]) & (w - 1);
                const int sy = (y + shiftY[yLayer[4 * i]]) & (h - 1);
                storePixel(out.pixels.get(), i, loadPixel(scratch, size_t(sy) * w + sx));
            }
    });
    out.copyTo(scratch, w);
}

// Rotation by an angle that is largest at the centre and fades to none at
// half the width.
void twirlOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int w = ws.width, h = ws.height, hw = w / 2, hh = h / 2;
    const double maxAngle = (cmd.params[0] - 127) * 16 * 0.017444444820284843;
    // The rotation depends only on dx^2 + dy^2; inside the fading disc each
    // distinct value that occurs is worked out once, beyond it the rotation
    // is constant.
    struct Rotation {
        double c, s;
    };
    auto rotationAt = [&](int dist2) {
        const double r = std::min(std::sqrt(double(dist2)) / hw, 1.0);
        const double k = std::cos(r * 1.57075f);
        const double theta = k * k * maxAngle;
        return Rotation{std::cos(theta), std::sin(theta)};
    };
    const int inside = hw * hw;
    // Each band of squared distances works out those of its own that occur
    // as dx^2 + dy^2 (below hw^2 both offsets are below hw).
    std::unique_ptr<Rotation[]> table(new Rotation[inside]);
    parallelFor(inside, 4096, [&](int begin, int end) {
        std::vector<uint8_t> done(size_t(end - begin), 0);
        for (int ady = 0; ady * ady < end; ++ady) {
            const int rest = std::max(0, begin - ady * ady);
            int adx = int(std::sqrt(double(rest)));
            while (adx * adx < rest) ++adx;
            while (adx > 0 && (adx - 1) * (adx - 1) >= rest) --adx;
            for (int dist2 = adx * adx + ady * ady; dist2 < end; ++adx, dist2 = adx * adx + ady * ady)
                if (!done[size_t(dist2 - begin)]) {
                    done[size_t(dist2 - begin)] = 1;
                    table[size_t(dist2)] = rotationAt(dist2);
                }
        }
    });
    const Rotation outside = rotationAt(inside);
    // The rotation by |dx| and |dy|, row by row, so that a row of the image
    // reads its rotations in order.
    const size_t across = size_t(hw) + 1;
    std::unique_ptr<Rotation[]> byOffset(new Rotation[across * (size_t(hh) + 1)]);
    parallelRows(hh + 1, hw + 1, [&](int first, int end) {
        for (int ady = first; ady < end; ++ady)
            for (int adx = 0; adx <= hw; ++adx) {
                const int dist2 = adx * adx + ady * ady;
                byOffset[size_t(ady) * across + adx] = dist2 < inside ? table[dist2] : outside;
            }
    });
    distort(ws, scratch, [&](int x, int y, double& u, double& v) {
        const int dx = x - hw, dy = y - hh;
        const Rotation rot = byOffset[size_t(std::abs(dy)) * across + std::abs(dx)];
        u = dx * rot.c + dy * rot.s + hw;
        v = dy * rot.c - dx * rot.s + hh;
    });
}

// Rows shifted sideways by a cosine of the row, columns vertically by a
// cosine of the column.
void sineWarpOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int w = ws.width, h = ws.height;
    const int ampX = (p[2] * w) >> 8, ampY = (p[3] * h) >> 8;
    std::vector<double> rowShift(h), columnShift(w);
    for (int y = 0; y < h; ++y) rowShift[y] = std::cos(float(y) / double(w) * p[0] * 6.28f) * ampX;
    for (int x = 0; x < w; ++x)
        columnShift[x] = std::cos(float(x) / double(h) * p[1] * 6.28f) * ampY;
    distort(ws, scratch, [&](int x, int y, double& u, double& v) {
        u = x + rowShift[y];
        v = y + columnShift[x];
    });
}

// Shift along the negative forward difference of a Layer channel.
void bumpDisplaceOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int w = ws.width, h = ws.height;
    const float k = float(double((p[2] - 127) * w) * (1.0 / 256) * w * (1.0 / 256));
    const uint8_t* bump = ws.layers[p[0]] + p[1];
    auto at = [&](int x, int y) { return int(bump[4 * (size_t(y) * w + x)]); };
    distort(ws, scratch, [&](int x, int y, double& u, double& v) {
        const int e = at(x, y), ex = at((x + 1) & (w - 1), y), ey = at(x, (y + 1) & (h - 1));
        u = x + (e - ex) * double(k) * 0.03125;
        v = y + (e - ey) * double(k) * 0.03125;
    });
}

// Moves the content left and up by whole pixels, wrapping.
void offsetOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int w = ws.width, h = ws.height;
    const int ox = ((p[0] * w) >> 8) & (w - 1), oy = (p[1] * h) >> 8;
    TempImage out(w);
    parallelRows(h, w, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const uint8_t* src = scratch + 4 * size_t((y + oy) & (h - 1)) * w;
            uint8_t* dst = out.pixels.get() + 4 * size_t(y) * w;
            std::memcpy(dst, src + 4 * ox, 4 * size_t(w - ox));
            std::memcpy(dst + 4 * (w - ox), src, 4 * size_t(ox));
        }
    });
    out.copyTo(scratch, w);
}

// Rotation about a chosen output point, then scaling about the source origin.
void rotoZoomOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int w = ws.width, h = ws.height;
    double kx = p[2], ky = p[3];
    if (p[4] != 0) {
        kx = p[2] / 256.0;
        ky = p[3] / 256.0;
    }
    const double phi = p[5] * 0.024542968720197678;
    const double c = std::cos(phi), s = std::sin(phi);
    const int centreX = (p[0] * w) >> 8, centreY = (p[1] * h) >> 8;
    // The products of the rotation, per column and per row.
    std::vector<double> cdx(w), sdx(w), cdy(h), sdy(h);
    for (int x = 0; x < w; ++x) {
        cdx[x] = c * (x - centreX);
        sdx[x] = s * (x - centreX);
    }
    for (int y = 0; y < h; ++y) {
        cdy[y] = c * (y - centreY);
        sdy[y] = s * (y - centreY);
    }
    distort(ws, scratch, [&](int x, int y, double& u, double& v) {
        u = (cdx[x] + sdy[y] + w / 2) * kx;
        v = (cdy[y] - sdx[x] + h / 2) * ky;
    });
}
