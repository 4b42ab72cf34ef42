// Colour and layer-combining operators: per-pixel recolouring of the scratch
// image, alone or together with other Layers. Layer and channel indices in
// the parameters have been checked by the section reader.
#include "texgen/operators.h"
#include "texgen/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

size_t byteCount(const LayerWorkspace& ws) { return size_t(ws.width) * ws.height * 4; }

// Byte kernels over whole images (always a multiple of 16 bytes), in bands
// on all threads. The fixed 16-byte inner blocks and unaliased pointers let
// the compiler vectorise them.
template <typename F>
void eachByteRange(uint8_t* __restrict image, size_t begin, size_t end, F f) {
    for (size_t i = begin; i < end; i += 16)
        for (int k = 0; k < 16; ++k) image[i + k] = f(image[i + k]);
}

template <typename F>
void eachByte(uint8_t* image, size_t bytes, F f) {
    parallelBytes(bytes, [&](size_t begin, size_t end) { eachByteRange(image, begin, end, f); });
}

template <typename F>
void eachBytePairRange(uint8_t* __restrict image, const uint8_t* __restrict other, size_t begin,
                       size_t end, F f) {
    for (size_t i = begin; i < end; i += 16)
        for (int k = 0; k < 16; ++k) image[i + k] = f(image[i + k], other[i + k]);
}

template <typename F>
void eachBytePair(uint8_t* image, const uint8_t* other, size_t bytes, F f) {
    parallelBytes(bytes, [&](size_t begin, size_t end) {
        eachBytePairRange(image, other, begin, end, f);
    });
}

template <typename F>
void eachByteTriple(uint8_t* __restrict image, const uint8_t* __restrict other,
                    const uint8_t* __restrict weights, size_t bytes, F f) {
    for (size_t i = 0; i < bytes; i += 16)
        for (int k = 0; k < 16; ++k) image[i + k] = f(image[i + k], other[i + k], weights[i + k]);
}

// f(byte, other byte, weight) over the image, the weight of every byte being
// one channel of the same pixel in `weights`. Row by row, the weights are
// first spread over all four bytes of each pixel.
template <typename F>
void eachByteWeighted(const LayerWorkspace& ws, uint8_t* image, const uint8_t* other,
                      const uint8_t* weights, int channel, F f) {
    const size_t rowBytes = size_t(ws.width) * 4;
    parallelRows(ws.height, ws.width, [&](int first, int end) {
        uint8_t spread[4 * workspaceCapacity];
        for (int y = first; y < end; ++y) {
            const size_t row = y * rowBytes;
            for (int x = 0; x < ws.width; ++x)
                storePixel(spread, x, greyPixel(weights[row + 4 * x + channel]));
            eachByteTriple(image + row, other + row, spread, rowBytes, f);
        }
    });
}

// Applies a 256-entry table to one channel of every pixel.
void mapChannel(uint8_t* image, size_t bytes, int channel, const uint8_t* table) {
    parallelBytes(bytes, [&](size_t begin, size_t end) {
        for (size_t i = begin + size_t(channel); i < end; i += 4) image[i] = table[image[i]];
    });
}

// The shade step for one byte c under mask byte m: m <= 128 darkens
// (128 keeps, 0 clears), m > 128 lightens towards 255.
// Written without a branch: for m > 128 the first term is c itself, for
// m <= 128 the second is 0.
// Every product fits 16 bits (at most 255 * 128), so the vectoriser can
// work on 16-bit lanes.
inline uint8_t shadeByte(int c, int m) {
    const uint16_t darken = uint16_t(std::min(m, 128)), lighten = uint16_t(std::max(m - 128, 0));
    const uint16_t kept = uint16_t(uint16_t(c * darken) >> 7);
    const uint16_t lifted = uint16_t(uint16_t((255 - c) * lighten) >> 7);
    const uint16_t sum = uint16_t(kept + lifted);
    return uint8_t(sum > 255 ? 255 : sum);
}

// a + floor((b - a) * t / 256) on every byte, the per-channel step of
// lerpPixel, written as (a (256 - t) + b t) / 256: the same value, with
// terms that fit unsigned 16-bit lanes.
inline uint8_t lerpByte(int a, int b, int t) {
    return uint8_t((uint16_t(a * (256 - t)) + uint16_t(b * t)) >> 8);
}

struct Hsv {
    double h, s, v;
};

// The quotients rgbToHsv divides out, for byte inputs: (max - min) / max
// by max and min, and n / delta for n in -255..255 by delta, each the very
// double the division gives. Worked out once, on first use.
struct HsvQuotients {
    double saturation[256][256];
    double hue[511][256];
};

const HsvQuotients& hsvQuotients() {
    static const HsvQuotients* table = [] {
        HsvQuotients* t = new HsvQuotients();  // zeros: delta 0 divides nothing
        for (int max = 0; max < 256; ++max)
            for (int min = 0; min < 256; ++min)
                t->saturation[max][min] = max != 0 ? (double(max) - min) / max : 0;
        for (int n = -255; n <= 255; ++n)
            for (int delta = 1; delta < 256; ++delta) t->hue[n + 255][delta] = double(n) / delta;
        return t;
    }();
    return *table;
}

// (h, s, v) of a colour with channels 0..255: s = (max - min) / max, h in
// degrees from the channel that is largest (tested R, G, B in that order),
// -1 when s is 0.
Hsv rgbToHsv(const HsvQuotients& q, int r, int g, int b) {
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    const double s = q.saturation[max][min];
    // The channel tests as selects: on images of many colours their
    // branches would be mispredicted half the time. With s = 0, delta is 0
    // and its quotients are 0; the hue is then replaced by -1.
    const bool rMax = r == max, gMax = !rMax && g == max;
    const int n = rMax ? g - b : gMax ? b - r : r - g;
    const double base = rMax ? 0 : gMax ? 2 : 4;
    double h = (base + q.hue[n + 255][max - min]) * 60;
    // h lies in -60 .. 300: one turn at most.
    h = h < 0 ? h + 360 : h;
    return {s == 0 ? -1 : h, s, double(max)};
}

uint8_t toColourByte(double c) {
    int v = roundToInt(c);
    return uint8_t(v > 255 ? 255 : v < 0 ? 0 : v);
}

// The packed pixel (r, g, b, 0).
uint32_t hsvToRgb(double h, double s, double v) {
    // A hue from rgbToHsv plus a shift of at most 360 degrees needs at most
    // two turns back, done with selects: from pixel to pixel the tests go
    // either way. The loops take care of anything further out.
    h = h < 0 ? h + 360 : h;
    h = h >= 360 ? h - 360 : h;
    h = h >= 360 ? h - 360 : h;
    while (h < 0) h += 360;
    while (h >= 360) h -= 360;
    // x is not negative, so truncation is the floor. With s = 0 every one of
    // v, p, q and t is v, which is the grey the saturation-free case gives.
    const double x = h / 60;
    const int i = std::min(int(x), 5);
    const double f = x - i;
    const double vpqt[4] = {v, v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))};
    // (r, g, b) by sector: (v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q).
    static constexpr uint8_t pick[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3},
                                           {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    return uint32_t(toColourByte(vpqt[pick[i][0]])) |
           uint32_t(toColourByte(vpqt[pick[i][1]])) << 8 |
           uint32_t(toColourByte(vpqt[pick[i][2]])) << 16;
}

}  // namespace

void colourMapOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint32_t a = loadPixel(cmd.params, 0), b = loadPixel(cmd.params, 1);
    const int channel = cmd.params[8];
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = lerpPixel(a, b, i);
    parallelRows(ws.height, ws.width, [&](int first, int end) {
        for (size_t i = size_t(first) * ws.width; i < size_t(end) * ws.width; ++i)
            storePixel(scratch, i, palette[scratch[4 * i + channel]]);
    });
}

void shadeByLayerOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* mask = ws.layers[cmd.params[0]];
    eachByteWeighted(ws, scratch, mask, mask, cmd.params[1],
                     [](int c, int, int m) { return shadeByte(c, m); });
}

void shadeOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int m = cmd.params[0];
    eachByte(scratch, byteCount(ws), [m](int c) { return shadeByte(c, m); });
}

void copyLayerOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    parallelCopy(scratch, ws.layers[cmd.params[0]], byteCount(ws));
}

void mixLayerOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int weight = cmd.params[1];
    eachBytePair(scratch, ws.layers[cmd.params[0]], byteCount(ws),
                 [weight](int a, int b) { return lerpByte(a, b, weight); });
}

void maskedMixOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    eachByteWeighted(ws, scratch, ws.layers[cmd.params[0]], ws.layers[cmd.params[1]],
                     cmd.params[2], [](int a, int b, int t) { return lerpByte(a, b, t); });
}

void clampChannelOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int channel = cmd.params[0], low = cmd.params[1], high = cmd.params[2];
    if (high <= low) return;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = uint8_t(v > high ? high : v < low ? low : v);
    mapChannel(scratch, byteCount(ws), channel, table);
}

void sineChannelOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int channel = cmd.params[0], frequency = cmd.params[1];
    const double k = 0.0123564815f;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = uint8_t(std::abs(roundToInt(std::sin(v * frequency * k) * 255)));
    mapChannel(scratch, byteCount(ws), channel, table);
}

void lightenOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    eachBytePair(scratch, ws.layers[cmd.params[0]], byteCount(ws),
                 [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

void hueSaturationOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const double shift = cmd.params[0] * 1.4117647058823528;
    const int keep = 255 - cmd.params[1];
    const HsvQuotients& quotients = hsvQuotients();
    parallelRows(ws.height, ws.width, [&](int first, int end) {
        // The result depends on R, G and B alone, and recipes often recolour
        // images of few colours (a ColourMap's palette): a small cache of
        // recent colours per band. A key of 1 << 24 marks an empty entry.
        constexpr int cacheSize = 4096;
        std::vector<uint32_t> keys(cacheSize, 1u << 24), values(cacheSize);
        for (size_t i = size_t(first) * ws.width; i < size_t(end) * ws.width; ++i) {
            const uint8_t* p = scratch + 4 * i;
            const uint32_t rgb = loadPixel(scratch, i) & 0xFFFFFFu;
            const uint32_t slot = (rgb ^ (rgb >> 12)) & (cacheSize - 1);
            if (keys[slot] != rgb) {
                const Hsv c = rgbToHsv(quotients, p[0], p[1], p[2]);
                keys[slot] = rgb;
                values[slot] = hsvToRgb(c.h + shift, keep * c.s * 0.00392156862745098, c.v);
            }
            storePixel(scratch, i, values[slot]);
        }
    });
}

void invertOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand&) {
    eachByte(scratch, byteCount(ws), [](int c) { return uint8_t(255 - c); });
}

void contrastOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int factor = cmd.params[0];
    // The division truncates towards zero. (c - 128) * factor lies within
    // -32640 .. 32385, so 16-bit lanes hold it.
    eachByte(scratch, byteCount(ws), [factor](int c) {
        const int16_t scaled = int16_t(int16_t(c - 128) * int16_t(factor));
        const int16_t v = int16_t(scaled / 128 + 128);
        return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    });
}
