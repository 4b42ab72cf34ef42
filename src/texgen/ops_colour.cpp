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

Hsv rgbToHsv(float r, float g, float b) {
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    Hsv out{-1, max != 0 ? (max - min) / max : 0, max};
    if (out.s == 0) return out;
    const double delta = max - min;
    if (r == max) out.h = (g - b) / delta;
    else if (g == max) out.h = 2 + (b - r) / delta;
    else out.h = 4 + (r - g) / delta;
    out.h *= 60;
    while (out.h < 0) out.h += 360;
    while (out.h >= 360) out.h -= 360;
    return out;
}

uint8_t toColourByte(double c) {
    int v = roundToInt(c);
    return uint8_t(v > 255 ? 255 : v < 0 ? 0 : v);
}

// The packed pixel (r, g, b, 0).
uint32_t hsvToRgb(double h, double s, double v) {
    while (h < 0) h += 360;
    while (h >= 360) h -= 360;
    double r = v, g = v, b = v;
    if (s != 0) {
        const double x = h / 60;
        const int i = std::min(int(std::floor(x)), 5);
        const double f = x - i;
        const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    return uint32_t(toColourByte(r)) | uint32_t(toColourByte(g)) << 8 |
           uint32_t(toColourByte(b)) << 16;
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
                const Hsv c = rgbToHsv(p[0], p[1], p[2]);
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
