/*
 * Computes texture operators one pixel at a time in plain loops, reading parameters from the bytes
 * at p and leaving the result in scratch. Shapes are drawn into a one-byte mask that is then
 * copied to all four channels. Distortions supply a source position per pixel, and distort does
 * the sampling. Operators that read neighbours or distant pixels work from a copy or write to a
 * temporary, so no pixel sees a result of the same pass. Coordinates wrap with & (size - 1), which
 * needs power-of-two sizes.
 */
#include "support/texgen_literal.h"

#include "anim/random.h"
#include "texgen/operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace literal {
namespace {

using Image = std::vector<uint8_t>;

// w is the row length in pixels. memcpy moves the four bytes as one value without needing an
// aligned pointer.
uint32_t get(const uint8_t* img, int w, int x, int y) {
    uint32_t p;
    std::memcpy(&p, img + 4 * (size_t(y) * w + x), 4);
    return p;
}
void put(uint8_t* img, int w, int x, int y, uint32_t p) {
    std::memcpy(img + 4 * (size_t(y) * w + x), &p, 4);
}
// Rounds in the current mode, by default half to even: 0.5 gives 0 and 1.5 gives 2. A plain int
// cast would truncate.
int rnd(double v) { return int(std::nearbyint(v)); }
void greyFromMask(const Image& mask, uint8_t* scratch, int size) {
    for (int i = 0; i < size * size; ++i)
        for (int c = 0; c < 4; ++c) scratch[4 * i + c] = mask[i];
}

}  // namespace

// Draws the ring centred in the square, then shifts it with wrap-around, so cx = cy = 128 means no
// shift. The shift only permutes positions, so every mask byte is overwritten, with zeros off the
// ring.
void drawRing(uint8_t* mask, int cx, int cy, int size, int r, int t, int intensity) {
    const int R1 = (size * r) >> 8, R2 = (size * (r + t)) >> 8;
    // Width in pixels of the soft edge on either side of each radius: 1 at size 256, 0.5 at size
    // 128. Halfway through it v is 127.5, which rounds to 128.
    const float aa = size / 256.0;
    const double half = size * 0.5;
    const int ox = ((cx - 128) * size) >> 8, oy = ((cy - 128) * size) >> 8;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            const double d = std::sqrt((i - half) * (i - half) + (j - half) * (j - half));
            int v;
            if (R1 < d && d < R2)
                v = 255;
            else if (std::fabs(d - R1) < aa)
                v = rnd(255 - std::fabs(d - R1) / aa * 255);
            else if (std::fabs(d - R2) < aa)
                v = rnd(255 - std::fabs(d - R2) / aa * 255);
            else
                v = 0;
            // The shift by 8 divides by 256, not 255, so full coverage at intensity 255 stores
            // 254.
            mask[((j + oy) & (size - 1)) * size + ((i + ox) & (size - 1))] =
                uint8_t((v * intensity) >> 8);
        }
}

// Writes only inside its rectangle, unlike drawRing, so the caller clears the mask first. The + 1
// lets sw = 255 span the full size; at size 256, sw = 63 gives 64 columns.
void drawRect(uint8_t* mask, int x, int y, int sw, int sh, int size, int rounding, int intensity) {
    const int W = ((sw + 1) * size) >> 8, H = ((sh + 1) * size) >> 8;
    const int X0 = (x * size) >> 8, Y0 = (y * size) >> 8;
    auto at = [&](int col, int row) -> uint8_t& {
        return mask[(row & (size - 1)) * size + (col & (size - 1))];
    };
    for (int i = 0; i < W; ++i)
        for (int k = 0; k < H; ++k) at(X0 + i, Y0 + k) = uint8_t(intensity);
    if (rounding == 0) return;
    const int m = std::min(W, H) / 2;  // a full integer: corners round on every size
    // rounding = 255 makes the radius half the shorter side.
    const int n = (m * rounding) / 255;
    if (n == 0) return;
    const float aa = size / 256.0;
    // i and j count outwards from the inner corner of an n x n square, and one value serves all
    // four mirrored corners. With n = 4 at size 256, the outermost pixel has d = 4.24, so v = 193,
    // and intensity 255 stores 192.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double d = std::sqrt(double(i * i + j * j));
            int v;
            if (d < n)
                v = 255;
            else if (std::fabs(d - n) < aa)
                v = rnd(255 - std::fabs(d - n) / aa * 255);
            else
                v = 0;
            const uint8_t val = uint8_t((v * intensity) >> 8);
            at(X0 + n - 1 - i, Y0 + n - 1 - j) = val;
            at(X0 + W - n + i, Y0 + n - 1 - j) = val;
            at(X0 + n - 1 - i, Y0 + H - n + j) = val;
            at(X0 + W - n + i, Y0 + H - n + j) = val;
        }
}

void fillRect(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int size = ws.width;
    for (int i = 0; i < (((p[2] + 1) * size) >> 8); ++i)
        for (int j = 0; j < (((p[3] + 1) * size) >> 8); ++j)
            put(scratch, size, (((p[0] * size) >> 8) + i) & (size - 1),
                (((p[1] * size) >> 8) + j) & (size - 1), 0xFFFFFFFFu);
}

// The bytes come as radius, thickness, then centre, while drawRing takes the centre first.
void ringShape(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    Image mask(size_t(ws.width) * ws.width, 0);
    drawRing(mask.data(), p[2], p[3], ws.width, p[0], p[1], 255);
    greyFromMask(mask, scratch, ws.width);
}

void roundRect(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    Image mask(size_t(ws.width) * ws.width, 0);
    drawRect(mask.data(), p[0], p[1], p[2], p[3], ws.width, p[4], 255);
    greyFromMask(mask, scratch, ws.width);
}

// Scatters count shapes and keeps the brighter value where they overlap. A count of zero leaves
// scratch all zero.
void scatterShapes(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int size = ws.width;
    const int count = p[0] | (p[1] << 8);
    const int minI = p[2], maxI = p[3], kind = p[4], minS = p[5], maxS = p[6];
    seedRandom(p[7]);
    Image acc(size_t(size) * size, 0), mask(size_t(size) * size);
    for (int n = 0; n < count; ++n) {
        std::fill(mask.begin(), mask.end(), 0);
        // A draw of 0 gives the minimum and 32767 the maximum. Each shape takes its draws in the
        // order size, intensity, r1, r2; changing that order changes the picture for a given seed.
        const int s = minS + (nextRandom() * (maxS - minS)) / 32767;
        const int I = minI + (nextRandom() * (maxI - minI)) / 32767;
        // Drawn in separate statements because C++ leaves the order in which call arguments are
        // evaluated open.
        const int r1 = nextRandom();
        const int r2 = nextRandom();
        if (kind != 0)
            drawRing(mask.data(), (size * r1) >> 8, (size * r2) >> 8, size, 0, s, I);
        else
            drawRect(mask.data(), (size * r1) >> 8, (size * r2) >> 8, (size * s) >> 8,
                     (size * s) >> 8, size, 0, I);
        for (size_t i = 0; i < acc.size(); ++i) acc[i] = std::max(acc[i], mask[i]);
    }
    greyFromMask(acc, scratch, size);
}

// Distortions: each output pixel from the incoming image, via a temporary.
namespace {

// source receives an output pixel and sets fx, fy to the position to read, in 1/256 pixel. scratch
// stays intact until every pixel has been sampled.
template <class Source>
void distort(LayerWorkspace& ws, uint8_t* scratch, Source source) {
    const int w = ws.width, h = ws.height;
    Image tmp(4 * size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int fx, fy;
            source(x, y, fx, fy);
            put(tmp.data(), w, x, y, sampleBilinear(ws, scratch, fx, fy));
        }
    std::memcpy(scratch, tmp.data(), tmp.size());
}

// Reads a stored Layer, not the scratch image, and does not wrap, so callers pass coordinates
// already in range.
int channelAt(LayerWorkspace& ws, int layer, int channel, int x, int y) {
    return ws.layers[layer][4 * (size_t(y) * ws.width + x) + channel];
}

}  // namespace

void displace(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height;
    distort(ws, scratch, [&](int x, int y, int& fx, int& fy) {
        const int vx = channelAt(ws, p[0], p[1], x, y), vy = channelAt(ws, p[3], p[4], x, y);
        // The shift is in whole pixels: a channel value of 128 with p[2] = 128 at width 256 gives
        // 64.
        const int sx = x + rnd(double(vx) * p[2] * w / 65536);
        const int sy = y + rnd(double(vy) * p[5] * h / 65536);
        fx = sx * 256;
        fy = sy * 256;
    });
}

void twirl(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height;
    // p[0] = 127 is the neutral setting; values on either side turn opposite ways.
    const double maxAngle = (p[0] - 127) * 16 * 0.017444444820284843;
    distort(ws, scratch, [&](int x, int y, int& fx, int& fy) {
        const int dx = x - w / 2, dy = y - h / 2;
        double r = std::sqrt(double(dx * dx + dy * dy)) / (w / 2);
        // Without this limit the squared cosine would rise again beyond w / 2 and turn the
        // corners. At r = 1 it is almost zero, so the twist fades out there.
        if (r > 1) r = 1;
        const double k = std::cos(r * 1.57075);
        const double theta = k * k * maxAngle;
        const double c = std::cos(theta), s = std::sin(theta);
        const double u = dx * c + dy * s + w / 2;
        const double v = dy * c - dx * s + h / 2;
        fx = rnd(u * 256);
        fy = rnd(v * 256);
    });
}

void sineWarp(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height;
    distort(ws, scratch, [&](int x, int y, int& fx, int& fy) {
        // The column shift depends on the row, and the row shift below on the column. p[2] = 64 at
        // width 256 swings by 64 pixels; with p[0] = 0 the cosine stays 1 and the shift is
        // constant.
        const double u = x + std::cos(float(y) / double(w) * p[0] * 6.28f) * ((p[2] * w) >> 8);
        const double v = y + std::cos(float(x) / double(h) * p[1] * 6.28f) * ((p[3] * h) >> 8);
        fx = rnd(u * 256);
        fy = rnd(v * 256);
    });
}

void bumpDisplace(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height;
    const int scaledStrength = (p[2] - 127) * w;
    // Grows with the square of the width. For p[2] = 159, K is 32 at width 256, or one pixel per
    // level of slope after the 0.03125 below; at width 512 it is 128, or four pixels.
    const float K = float(scaledStrength * (1.0 / 256) * w * (1.0 / 256));
    distort(ws, scratch, [&](int x, int y, int& fx, int& fy) {
        const int e = channelAt(ws, p[0], p[1], x, y);
        const int ex = channelAt(ws, p[0], p[1], (x + 1) & (w - 1), y);
        const int ey = channelAt(ws, p[0], p[1], x, (y + 1) & (h - 1));
        const double u = x + (e - ex) * double(K) * 0.03125;
        const double v = y + (e - ey) * double(K) * 0.03125;
        fx = rnd(u * 256);
        fy = rnd(v * 256);
    });
}

// Each pixel reads from further right and down, so the picture itself moves left and up, wrapping
// round.
void offset(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height;
    Image tmp(4 * size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(tmp.data(), w, x, y,
                get(scratch, w, (x + ((p[0] * w) >> 8)) & (w - 1),
                    (y + ((p[1] * h) >> 8)) & (h - 1)));
    std::memcpy(scratch, tmp.data(), tmp.size());
}

void rotoZoom(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height;
    // These factors scale the source position, so larger values shrink the picture. With p[4] set,
    // p[2] = 128 gives 0.5, which doubles its width.
    double kx = p[2], ky = p[3];
    if (p[4] != 0) {
        kx = p[2] / 256.0;
        ky = p[3] / 256.0;
    }
    const double phi = p[5] * 0.024542968720197678;
    const double c = std::cos(phi), s = std::sin(phi);
    distort(ws, scratch, [&](int x, int y, int& fx, int& fy) {
        const int dx = x - ((p[0] * w) >> 8), dy = y - ((p[1] * h) >> 8);
        // The half width is added before scaling, so the pivot pixel reads from w / 2 * kx: column
        // 64 at width 256 with kx = 0.5.
        const double u = (c * dx + s * dy + w / 2) * kx;
        const double v = (c * dy - s * dx + h / 2) * ky;
        fx = rnd(u * 256);
        fy = rnd(v * 256);
    });
}

void blur(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height, d = (p[1] * w) >> 8;
    Image S(4 * size_t(w) * h);
    // Each pass averages four pixels at distance d, leaving out the centre, from a fresh copy of
    // the last result. The shift drops the remainder, so a sum of 3 becomes 0 and repeated passes
    // can darken, though even areas keep their value.
    for (int pass = 0; pass < p[0]; ++pass) {
        std::memcpy(S.data(), scratch, S.size());
        auto at = [&](int x, int y, int c) {
            return int(S[4 * (size_t(y & (h - 1)) * w + (x & (w - 1))) + c]);
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    scratch[4 * (size_t(y) * w + x) + c] = uint8_t(
                        (at(x - d, y, c) + at(x + d, y, c) + at(x, y - d, c) + at(x, y + d, c)) >> 2);
    }
}

void directionalBlur(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height, n = p[2];
    Image tmp(4 * size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = channelAt(ws, p[0], p[1], x, y) * 0.024531250819563866;
            // Steps are in 1/256 pixel, so at width 256 each sample lies about one pixel further
            // on. The walk starts at the pixel itself and goes one way only.
            const int stepX = rnd(std::cos(a) * w), stepY = rnd(std::sin(a) * h);
            int sum[4] = {0, 0, 0, 0};
            int ax = 0, ay = 0;
            for (int i = 0; i < n; ++i) {
                const int sx = ((ax >> 8) + x) & (w - 1), sy = ((ay >> 8) + y) & (h - 1);
                for (int c = 0; c < 4; ++c) sum[c] += scratch[4 * (size_t(sy) * w + sx) + c];
                ax += stepX;
                ay += stepY;
            }
            for (int c = 0; c < 4; ++c) tmp[4 * (size_t(y) * w + x) + c] = uint8_t(sum[c] / n);
        }
    std::memcpy(scratch, tmp.data(), tmp.size());
}

void emboss(LayerWorkspace& ws, uint8_t* scratch, const uint8_t*) {
    const int w = ws.width, h = ws.height;
    Image tmp(4 * size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                auto s = [&](int i, int j) {
                    return (scratch[4 * (size_t((y + j) & (h - 1)) * w + ((x + i) & (w - 1))) + c] *
                            w) >> 8;
                };
                // Right column minus left column. Flat areas give 128, and at width 256 a step
                // from 100 to 110 gives 30 + 128 = 158. The clamp keeps results within 1..255.
                const int g = s(1, -1) - s(-1, -1) + s(1, 0) - s(-1, 0) + s(1, 1) - s(-1, 1);
                tmp[4 * (size_t(y) * w + x) + c] = uint8_t(std::clamp(g, -127, 127) + 128);
            }
    std::memcpy(scratch, tmp.data(), tmp.size());
}

void pixelate(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height;
    const int cw = std::max(1, w / p[0]), ch = std::max(1, h / p[1]);
    // The extra cell takes up what the division leaves over: width 256 with p[0] = 3 gives cells
    // of 85, and the fourth covers column 255. Cells do not overlap, so working in place is
    // possible.
    for (int i = 0; i <= p[0]; ++i)
        for (int j = 0; j <= p[1]; ++j) {
            const int X0 = i * cw, Y0 = j * ch;
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int x = X0; x < X0 + cw && x < w; ++x)
                    for (int y = Y0; y < Y0 + ch && y < h; ++y) sum += scratch[4 * (size_t(y) * w + x) + c];
                // Divides by the full cell area even where the edge cuts the cell, so such a cell
                // comes out darker.
                const unsigned avg = sum / unsigned(cw * ch);
                for (int x = X0; x < X0 + cw && x < w; ++x)
                    for (int y = Y0; y < Y0 + ch && y < h; ++y)
                        scratch[4 * (size_t(y) * w + x) + c] = uint8_t(avg);
            }
        }
}

void cellMosaic(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* p) {
    const int w = ws.width, h = ws.height, N = 2 * p[0];
    seedRandom(p[1]);
    std::vector<int> px(N), py(N);
    for (int i = 0; i < N; ++i) {
        px[i] = ((nextRandom() & 255) * w) >> 8;
        py[i] = ((nextRandom() & 255) * h) >> 8;
    }
    Image tmp(4 * size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int best = 0, bestD = 0;
            for (int i = 0; i < N; ++i) {
                // The distance to a point at w / 2 - px, measured the short way round the wrapped
                // image. For px = 200 at width 256 that point is column 184, where (200 + 184) &
                // 255 = 128 and dx is 0.
                const int dx = w / 2 - ((px[i] + x) & (w - 1));
                const int dy = h / 2 - ((py[i] + y) & (h - 1));
                const int d = rnd(std::sqrt(double(dx * dx + dy * dy)));
                // Distances are rounded before they are compared, so ties are common, and the
                // earliest point wins them.
                if (i == 0 || d < bestD) {
                    best = i;
                    bestD = d;
                }
            }
            // The second % lifts a negative remainder into range: 128 - 200 = -72 becomes 184.
            const int fx = ((w / 2 - px[best]) % w + w) % w;
            const int fy = ((h / 2 - py[best]) % h + h) % h;
            put(tmp.data(), w, x, y, get(scratch, w, fx, fy));
        }
    std::memcpy(scratch, tmp.data(), tmp.size());
}

}  // namespace literal
