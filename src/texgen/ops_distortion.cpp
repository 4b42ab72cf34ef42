// Distortion operators: every output pixel is read from a computed position
// of the incoming image, the target Layer (Offset: scratch, through a
// temporary image).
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

// The pixels a row of bilinear samples reads: for each pixel the index of
// its top-left corner (top) and of the corner below it (bottom), and its
// fixed-point position, whose low 8 bits are the weights. With SSE2 the
// weights are also kept spread over four 16-bit lanes (one per channel),
// as the sampling multiplies them.
struct RowTaps {
    alignas(16) int top[workspaceCapacity], bottom[workspaceCapacity];
    alignas(16) int fx[workspaceCapacity], fy[workspaceCapacity];
#if defined(__SSE2__)
    alignas(16) uint16_t wx[4 * workspaceCapacity], wy[4 * workspaceCapacity];
#endif
};

// The fixed-point positions of source positions u, v in pixels: fixed8 of
// each, four at a time with the rounding fixed8 uses.
void fixedPositions(RowTaps& t, const double* u, const double* v, int w) {
    int x = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(256);
    auto fixed4 = [&](const double* p) {
        return _mm_unpacklo_epi64(_mm_cvtpd_epi32(_mm_mul_pd(_mm_load_pd(p), scale)),
                                  _mm_cvtpd_epi32(_mm_mul_pd(_mm_load_pd(p + 2), scale)));
    };
    for (; x + 4 <= w; x += 4) {
        _mm_store_si128(reinterpret_cast<__m128i*>(t.fx + x), fixed4(u + x));
        _mm_store_si128(reinterpret_cast<__m128i*>(t.fy + x), fixed4(v + x));
    }
#endif
    for (; x < w; ++x) {
        t.fx[x] = fixed8(u[x]);
        t.fy[x] = fixed8(v[x]);
    }
}

// Sets the wrapped corner indices from the fixed-point positions, four
// pixels at a time. The width is a power of two, rowShift its log2.
void tapIndices(RowTaps& t, int w, int h, int rowShift) {
    const int wMask = w - 1, hMask = h - 1;
    int x = 0;
#if defined(__SSE2__)
    const __m128i wm = _mm_set1_epi32(wMask), hm = _mm_set1_epi32(hMask), one = _mm_set1_epi32(1);
    const __m128i shift = _mm_cvtsi32_si128(rowShift);
    for (; x + 4 <= w; x += 4) {
        const __m128i fx = _mm_load_si128(reinterpret_cast<const __m128i*>(t.fx + x));
        const __m128i fy = _mm_load_si128(reinterpret_cast<const __m128i*>(t.fy + x));
        const __m128i column = _mm_and_si128(_mm_srai_epi32(fx, 8), wm);
        const __m128i row = _mm_srai_epi32(fy, 8);
        const __m128i top = _mm_or_si128(_mm_sll_epi32(_mm_and_si128(row, hm), shift), column);
        const __m128i bottom =
            _mm_or_si128(_mm_sll_epi32(_mm_and_si128(_mm_add_epi32(row, one), hm), shift), column);
        _mm_store_si128(reinterpret_cast<__m128i*>(t.top + x), top);
        _mm_store_si128(reinterpret_cast<__m128i*>(t.bottom + x), bottom);
        // The weights of the four pixels, each in four 16-bit lanes.
        auto spread = [&](__m128i f, uint16_t* out) {
            const __m128i low = _mm_and_si128(f, _mm_set1_epi32(255));
            const __m128i pairs = _mm_or_si128(low, _mm_slli_epi32(low, 16));
            _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi32(pairs, pairs));
            _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8), _mm_unpackhi_epi32(pairs, pairs));
        };
        spread(fx, t.wx);
        spread(fy, t.wy);
    }
#endif
    for (; x < w; ++x) {
#if defined(__SSE2__)
        for (int c = 0; c < 4; ++c) {
            t.wx[4 * x + c] = uint16_t(t.fx[x] & 255);
            t.wy[4 * x + c] = uint16_t(t.fy[x] & 255);
        }
#endif
        const int column = (t.fx[x] >> 8) & wMask, row = t.fy[x] >> 8;
        t.top[x] = ((row & hMask) << rowShift) | column;
        t.bottom[x] = (((row + 1) & hMask) << rowShift) | column;
    }
}

// fixed8(b + t) for every whole b of a position below 2^20 in size is
// 256 b + fixed8(t), returned in fixed, unless 256 t lies within 2^-24 of a
// half-integer without being one: rounding b + t moves it by at most 2^-26
// after scaling, which only matters that close to a rounding boundary (an
// exact half-integer has 9 fractional bits, so b + t is then exact).
bool wholeShiftFixed(double t, int& fixed) {
    const double scaled = t * 256;
    fixed = roundToInt(scaled);
    const double fromHalf = std::fabs(scaled - std::floor(scaled) - 0.5);
    return fromHalf == 0 || fromHalf > 0x1p-24;
}

// One row of sampleBilinear over the taps (w of them, w even), into out.
// Two pixels at a time: their four corners are gathered into the lanes of
// the same vectors (top-left, top-right, bottom-left, bottom-right of both),
// so each of the three interpolation steps is one 8-lane multiply-add with
// the same terms as sampleBilinear. A pixel's two top (and bottom) corners
// are neighbours in memory and read as one 8-byte load unless the column
// wraps.
void sampleRow(const LayerWorkspace& ws, const uint8_t* source, const RowTaps& t, uint8_t* out) {
    const int w = ws.width, wMask = ws.width - 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    // The top and bottom pairs of corners of the pixel at x, low 8 bytes.
    auto corners = [&](int x, __m128i& top, __m128i& bottom) {
        const int i0 = t.top[x], i1 = t.bottom[x];
        if ((i0 & wMask) != wMask) {
            top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + 4 * size_t(i0)));
            bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + 4 * size_t(i1)));
        } else {
            top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(loadPixel(source, size_t(i0)))),
                                     _mm_cvtsi32_si128(int(loadPixel(source, size_t(i0 - wMask)))));
            bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(loadPixel(source, size_t(i1)))),
                                        _mm_cvtsi32_si128(int(loadPixel(source, size_t(i1 - wMask)))));
        }
    };
    for (int x = 0; x < w; x += 2) {
        __m128i topA, bottomA, topB, bottomB;
        corners(x, topA, bottomA);
        corners(x + 1, topB, bottomB);
        const __m128i top = _mm_unpacklo_epi32(topA, topB);  // 00A 00B 10A 10B
        const __m128i bottom = _mm_unpacklo_epi32(bottomA, bottomB);
        const __m128i wy = _mm_load_si128(reinterpret_cast<const __m128i*>(t.wy + 4 * x));
        const __m128i wx = _mm_load_si128(reinterpret_cast<const __m128i*>(t.wx + 4 * x));
        const __m128i wy0 = _mm_sub_epi16(full, wy), wx0 = _mm_sub_epi16(full, wx);
        const __m128i left = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wy0),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wy)),
            8);
        const __m128i right = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), wy0),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), wy)),
            8);
        const __m128i result = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(left, wx0), _mm_mullo_epi16(right, wx)), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * size_t(x)),
                         _mm_packus_epi16(result, result));
    }
#else
    (void)wMask;
    for (int x = 0; x < w; ++x) storePixel(out, size_t(x), sampleBilinear(ws, source, t.fx[x], t.fy[x]));
#endif
}

// The common loop of the sampling distortions. rowFixed(y, taps) fills the
// fixed-point source positions (taps.fx, taps.fy) of output row y. The
// incoming image is read from the target Layer (scratch gets no copy of it:
// operatorReadsScratch), so each row is sampled straight into scratch. Per row the taps are worked out, then the row is
// sampled; the bytes are those of sampling pixel by pixel. (Requesting the
// source pixels ahead of sampling ran slower.)
template <class RowFixed>
void distortFixed(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd,
                  const RowFixed& rowFixed) {
    const int w = ws.width, h = ws.height;
    int rowShift = 0;
    while ((1 << rowShift) < w) ++rowShift;
    const uint8_t* source = ws.layers[cmd.targetLayer];
    parallelRows(h, w, [&](int firstRow, int endRow) {
        RowTaps taps;
        for (int y = firstRow; y < endRow; ++y) {
            rowFixed(y, taps);
            tapIndices(taps, w, h, rowShift);
            sampleRow(ws, source, taps, scratch + 4 * size_t(y) * w);
        }
    });
}

// distortFixed with rowPositions(y, u, v) filling the source positions of
// row y in pixels.
template <class RowPositions>
void distort(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd,
             const RowPositions& rowPositions) {
    distortFixed(ws, scratch, cmd, [&](int y, RowTaps& taps) {
        alignas(16) double u[workspaceCapacity], v[workspaceCapacity];
        rowPositions(y, u, v);
        fixedPositions(taps, u, v, ws.width);
    });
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
    // sampleBilinear at whole pixels is the wrapped pixel itself. The
    // incoming image is read from the target Layer (scratch gets no copy of
    // it), so the result goes straight into scratch.
    const uint8_t* source = ws.layers[cmd.targetLayer];
    parallelRows(h, w, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                const int sx = (x + shiftX[xLayer[4 * i]]) & (w - 1);
                const int sy = (y + shiftY[yLayer[4 * i]]) & (h - 1);
                storePixel(scratch, i, loadPixel(source, size_t(sy) * w + sx));
            }
    });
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
        const double k = std::cos(r * 1.57075);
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
#if defined(__SSE2__)
    // Two pixels at a time, the same products and sums, straight to fixed
    // point as fixed8 rounds.
    distortFixed(ws, scratch, cmd, [&](int y, RowTaps& taps) {
        const int dy = y - hh;
        const Rotation* rotations = &byOffset[size_t(std::abs(dy)) * across];
        const __m128d down = _mm_set1_pd(dy), centreX = _mm_set1_pd(hw), centreY = _mm_set1_pd(hh);
        const __m128d scale = _mm_set1_pd(256);
        for (int x = 0; x < w; x += 2) {
            const int dx = x - hw;
            const Rotation& a = rotations[std::abs(dx)];
            const Rotation& b = rotations[std::abs(dx + 1)];
            const __m128d ra = _mm_loadu_pd(&a.c), rb = _mm_loadu_pd(&b.c);
            const __m128d c = _mm_unpacklo_pd(ra, rb), sn = _mm_unpackhi_pd(ra, rb);
            const __m128d across2 = _mm_set_pd(dx + 1, dx);
            const __m128d u = _mm_add_pd(_mm_add_pd(_mm_mul_pd(across2, c), _mm_mul_pd(down, sn)), centreX);
            const __m128d v = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(down, c), _mm_mul_pd(across2, sn)), centreY);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(taps.fx + x), _mm_cvtpd_epi32(_mm_mul_pd(u, scale)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(taps.fy + x), _mm_cvtpd_epi32(_mm_mul_pd(v, scale)));
        }
    });
#else
    distort(ws, scratch, cmd, [&](int y, double* u, double* v) {
        const int dy = y - hh;
        const Rotation* rotations = &byOffset[size_t(std::abs(dy)) * across];
        for (int x = 0; x < w; ++x) {
            const int dx = x - hw;
            const Rotation rot = rotations[std::abs(dx)];
            u[x] = dx * rot.c + dy * rot.s + hw;
            v[x] = dy * rot.c - dx * rot.s + hh;
        }
    });
#endif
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
    // Positions are a whole pixel plus a shift of the row or the column, so
    // in fixed point they are sums of whole numbers when every shift allows.
    std::vector<int> rowFixed(h), columnFixed(w);
    bool whole = true;
    for (int y = 0; y < h; ++y) whole &= wholeShiftFixed(rowShift[y], rowFixed[y]);
    for (int x = 0; x < w; ++x) whole &= wholeShiftFixed(columnShift[x], columnFixed[x]);
    if (whole) {
        distortFixed(ws, scratch, cmd, [&](int y, RowTaps& taps) {
            const int across = rowFixed[y], down = 256 * y;
            const int* column = columnFixed.data();
            for (int x = 0; x < w; ++x) {
                taps.fx[x] = 256 * x + across;
                taps.fy[x] = down + column[x];
            }
        });
        return;
    }
    distort(ws, scratch, cmd, [&](int y, double* u, double* v) {
        const double shift = rowShift[y];
        for (int x = 0; x < w; ++x) {
            u[x] = x + shift;
            v[x] = y + columnShift[x];
        }
    });
}

// Shift along the negative forward difference of a Layer channel.
void bumpDisplaceOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int w = ws.width, h = ws.height;
    const float k = float(double((p[2] - 127) * w) * (1.0 / 256) * w * (1.0 / 256));
    const uint8_t* bump = ws.layers[p[0]] + p[1];
    const double scale = double(k);
    // The shift for each difference of two channel bytes, in fixed point
    // when every one allows (see wholeShiftFixed).
    int shiftFixed[511];
    bool whole = true;
    for (int d = -255; d <= 255; ++d) whole &= wholeShiftFixed(d * scale * 0.03125, shiftFixed[d + 255]);
    if (whole) {
        distortFixed(ws, scratch, cmd, [&](int y, RowTaps& taps) {
            const uint8_t* row = bump + 4 * size_t(y) * w;
            const uint8_t* below = bump + 4 * size_t((y + 1) & (h - 1)) * w;
            const int* shift = shiftFixed + 255;
            const int down = 256 * y, last = w - 1;
            int* __restrict fx = taps.fx;
            int* __restrict fy = taps.fy;
            // The right neighbour of the last column is column 0.
            for (int x = 0; x < last; ++x) {
                const int e = row[4 * x];
                fx[x] = 256 * x + shift[e - row[4 * x + 4]];
                fy[x] = down + shift[e - below[4 * x]];
            }
            fx[last] = 256 * last + shift[row[4 * last] - row[0]];
            fy[last] = down + shift[row[4 * last] - below[4 * last]];
        });
        return;
    }
    distort(ws, scratch, cmd, [&](int y, double* u, double* v) {
        const uint8_t* row = bump + 4 * size_t(y) * w;
        const uint8_t* below = bump + 4 * size_t((y + 1) & (h - 1)) * w;
        for (int x = 0; x < w; ++x) {
            const int e = row[4 * x], ex = row[4 * ((x + 1) & (w - 1))], ey = below[4 * x];
            u[x] = x + (e - ex) * scale * 0.03125;
            v[x] = y + (e - ey) * scale * 0.03125;
        }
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
    distort(ws, scratch, cmd, [&](int y, double* u, double* v) {
        const double across = sdy[y], down = cdy[y];
        for (int x = 0; x < w; ++x) {
            u[x] = (cdx[x] + across + w / 2) * kx;
            v[x] = (down - sdx[x] + h / 2) * ky;
        }
    });
}
