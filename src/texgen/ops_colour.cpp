// Colour and layer-combining operators: per-pixel recolouring of the scratch
// image, alone or together with other Layers. Layer and channel indices in
// the parameters have been checked by the section reader.
#include "texgen/operators.h"
#include "texgen/parallel.h"

#include <algorithm>
#include <array>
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

// HueSaturation in whole numbers. The conversion through (h, s, v) in
// doubles has, for a colour with largest channel M, delta = M - min and
// keep = 255 - desaturation, the exact values
//   p = M - keep delta / 255,  q = M - keep delta f / 255,
//   t = M - keep delta (1 - f) / 255,
// where sector + f = base + n / delta + 2 shift / 85 (mod 6), the hue shift
// being shift * 24/17 degrees. With D = 85 delta and f = r / D these are
// M - keep z / 21675 for z = D, r and D - r: never halfway between two
// integers (2 keep z is even, 21675 odd), so at least 1/43350 from a rounding
// boundary, while the doubles (a handful of roundings of values below 720,
// and the shift constant 1.3e-16 off 24/17) stray from the exact values by
// less than 1e-10. The sector is a multiple of 1/D away from a boundary
// unless it sits on one, where both neighbours give the same bytes (f = 1 in
// one sector is f = 0 in the next). So rounding the exact values gives the
// bytes of the doubles; the tests compare every colour with the doubles.
//
// floor(A / (85 delta)) = (A * reciprocal[delta]) >> 40 for A < 2^20: the
// reciprocal is at most 85 delta / 2^40 too large, which moves no quotient
// of an A that small.
const uint64_t* sectorReciprocals() {
    static const auto table = [] {
        std::array<uint64_t, 256> t{};  // grey: A is 0
        for (uint64_t delta = 1; delta < 256; ++delta)
            t[delta] = ((uint64_t(1) << 40) + 85 * delta - 1) / (85 * delta);
        return t;
    }();
    return table.data();
}

// The packed pixel (r, g, b, 0) for one colour.
inline uint32_t hueSaturationPixel(const uint64_t* reciprocal, int keep, int shiftTerm,
                                   uint32_t pixel) {
    const int r = int(pixel & 255), g = int(pixel >> 8 & 255), b = int(pixel >> 16 & 255);
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    const int delta = max - min, D = 85 * delta;
    // The largest channel, tested R, G, B in that order; its sector base
    // plus one, so that A below is never negative.
    const bool rMax = r == max, gMax = !rMax && g == max;
    const int n = rMax ? g - b : gMax ? b - r : r - g;
    const int base1 = rMax ? 1 : gMax ? 3 : 5;
    // 85 delta (base + 1 + n / delta + 2 shift / 85): below 13 D.
    const uint32_t A = uint32_t(delta * (85 * base1 + shiftTerm) + 85 * n);
    const uint32_t whole = uint32_t((uint64_t(A) * reciprocal[delta]) >> 40);
    const uint32_t rest = A - whole * uint32_t(D);
    // round(keep z / 21675), z at most 21675.
    auto share = [keep](uint32_t z) { return (2 * uint32_t(keep) * z + 21675) / 43350; };
    // (v, p, q, t) in the bytes of one word.
    const uint32_t v = uint32_t(max);
    const uint32_t values = v | (v - share(uint32_t(D))) << 8 | (v - share(rest)) << 16 |
                            (v - share(uint32_t(D) - rest)) << 24;
    // Bit offsets of r, g, b in that word per sector (whole - 1 mod 6):
    // (v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q).
    static constexpr uint8_t pick[13][3] = {
        {0, 8, 16}, {0, 24, 8}, {16, 0, 8}, {8, 0, 24}, {8, 16, 0}, {24, 8, 0}, {0, 8, 16},
        {0, 24, 8}, {16, 0, 8}, {8, 0, 24}, {8, 16, 0}, {24, 8, 0}, {0, 8, 16}};
    const uint8_t* at = pick[whole];
    return (values >> at[0] & 255) | (values >> at[1] & 255) << 8 | (values >> at[2] & 255) << 16;
}

#if defined(__SSE2__)
// hueSaturationPixel on 8 pixels, in 16-bit lanes where the values fit and
// 32-bit lanes where they do not. The two divisions are single-precision
// divides of whole numbers below 2^24 whose exact quotients, when not whole,
// lie further from the next integer (1/21675 and 1/43350) than the rounding
// of a quotient below 256 moves them (2^-17), so truncating gives the floor.
// round(keep delta / 255) is floor((keep delta + 127) / 255), a multiply by
// 0x8081 and a shift for any 16-bit numerator.
// The parameters' vectors, made once per call.
struct HueSaturationVectors {
    __m128i baseR, baseG, baseB;  // 85 (base + 1) + 2 shift, per largest channel
    __m128i keep, shareByZ;       // keep; (2 keep, 21675) pairs
    explicit HueSaturationVectors(int keepValue, int shiftTerm)
        : baseR(_mm_set1_epi16(short(85 + shiftTerm))),
          baseG(_mm_set1_epi16(short(255 + shiftTerm))),
          baseB(_mm_set1_epi16(short(425 + shiftTerm))),
          keep(_mm_set1_epi16(short(keepValue))),
          shareByZ(_mm_set1_epi32(2 * keepValue | 21675 << 16)) {}
};

inline void hueSaturationEight(uint8_t* pixels, const HueSaturationVectors& given) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), byte = _mm_set1_epi32(255);
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
    auto channel = [&](int shift) {
        const __m128i count = _mm_cvtsi32_si128(shift);
        return _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(p0, count), byte),
                               _mm_and_si128(_mm_srl_epi32(p1, count), byte));
    };
    const __m128i r = channel(0), g = channel(8), b = channel(16);
    const __m128i max = _mm_max_epi16(r, _mm_max_epi16(g, b));
    const __m128i min = _mm_min_epi16(r, _mm_min_epi16(g, b));
    const __m128i delta = _mm_sub_epi16(max, min);
    const __m128i rMax = _mm_cmpeq_epi16(r, max);
    const __m128i gMax = _mm_andnot_si128(rMax, _mm_cmpeq_epi16(g, max));
    const __m128i bMax = _mm_cmpeq_epi16(_mm_or_si128(rMax, gMax), zero);
    auto select = [&](__m128i ifR, __m128i ifG, __m128i ifB) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(rMax, ifR), _mm_and_si128(gMax, ifG)),
                            _mm_and_si128(bMax, ifB));
    };
    const __m128i n = select(_mm_sub_epi16(g, b), _mm_sub_epi16(b, r), _mm_sub_epi16(r, g));
    // A = delta (85 (base + 1) + 2 shift) + 85 n, as pairs multiplied and added.
    const __m128i k85 = _mm_set1_epi16(85);
    const __m128i c = select(given.baseR, given.baseG, given.baseB);
    const __m128i aLow = _mm_madd_epi16(_mm_unpacklo_epi16(delta, n), _mm_unpacklo_epi16(c, k85));
    const __m128i aHigh = _mm_madd_epi16(_mm_unpackhi_epi16(delta, n), _mm_unpackhi_epi16(c, k85));
    const __m128i D = _mm_mullo_epi16(delta, k85);
    // Grey (D = 0) has A = 0: divided by 1 instead, the quotient is 0.
    const __m128i divisor = _mm_max_epi16(D, one);
    const __m128i dLow = _mm_unpacklo_epi16(divisor, zero), dHigh = _mm_unpackhi_epi16(divisor, zero);
    auto quotient = [](__m128i numerator, __m128 denominator) {
        return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(numerator), denominator));
    };
    const __m128i wholeLow = quotient(aLow, _mm_cvtepi32_ps(dLow));
    const __m128i wholeHigh = quotient(aHigh, _mm_cvtepi32_ps(dHigh));
    const __m128i whole = _mm_packs_epi32(wholeLow, wholeHigh);
    const __m128i rest = _mm_packs_epi32(_mm_sub_epi32(aLow, _mm_madd_epi16(wholeLow, dLow)),
                                         _mm_sub_epi32(aHigh, _mm_madd_epi16(wholeHigh, dHigh)));
    // Sectors 1, 3, 5 (whole even) take q (z = rest), the others t (z = D - rest).
    const __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(whole, one), one);
    const __m128i z =
        _mm_xor_si128(rest, _mm_and_si128(odd, _mm_xor_si128(rest, _mm_sub_epi16(D, rest))));
    const __m128i pair = given.shareByZ;
    const __m128 by = _mm_set1_ps(43350);
    const __m128i zShare =
        _mm_packs_epi32(quotient(_mm_madd_epi16(_mm_unpacklo_epi16(z, one), pair), by),
                        quotient(_mm_madd_epi16(_mm_unpackhi_epi16(z, one), pair), by));
    const __m128i dShare = _mm_srli_epi16(
        _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(delta, given.keep),
                                      _mm_set1_epi16(127)),
                        _mm_set1_epi16(short(0x8081))),
        7);
    const __m128i v = max, p = _mm_sub_epi16(max, dShare), x = _mm_sub_epi16(max, zShare);
    // The sector, whole - 1 mod 6, and per channel where v and p go.
    const __m128i six = _mm_set1_epi16(6);
    __m128i sector = _mm_sub_epi16(whole, one);
    sector = _mm_sub_epi16(sector, _mm_and_si128(_mm_cmpgt_epi16(sector, _mm_set1_epi16(5)), six));
    sector = _mm_add_epi16(sector, _mm_and_si128(_mm_cmplt_epi16(sector, zero), six));
    auto in = [&](int k) { return _mm_cmpeq_epi16(sector, _mm_set1_epi16(short(k))); };
    const __m128i in0 = in(0), in1 = in(1), in2 = in(2), in3 = in(3), in4 = in(4), in5 = in(5);
    const __m128i xv = _mm_xor_si128(x, v), xp = _mm_xor_si128(x, p);
    auto place = [&](__m128i vAt, __m128i pAt) {
        return _mm_xor_si128(x, _mm_xor_si128(_mm_and_si128(xv, vAt), _mm_and_si128(xp, pAt)));
    };
    // (v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q).
    const __m128i outR = place(_mm_or_si128(in0, in5), _mm_or_si128(in2, in3));
    const __m128i outG = place(_mm_or_si128(in1, in2), _mm_or_si128(in4, in5));
    const __m128i outB = place(_mm_or_si128(in3, in4), _mm_or_si128(in0, in1));
    const __m128i rg = _mm_or_si128(outR, _mm_slli_epi16(outG, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(rg, outB));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 16), _mm_unpackhi_epi16(rg, outB));
}
#endif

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
    // 85 delta * 2 shift / 85 = 2 shift delta.
    const int shiftTerm = 2 * cmd.params[0], keep = 255 - cmd.params[1];
    const uint64_t* reciprocal = sectorReciprocals();
    parallelRows(ws.height, ws.width, [&](int first, int end) {
        size_t i = size_t(first) * ws.width;
        const size_t last = size_t(end) * ws.width;
#if defined(__SSE2__)
        const HueSaturationVectors vectors(keep, shiftTerm);
        for (; i + 8 <= last; i += 8) hueSaturationEight(scratch + 4 * i, vectors);
#endif
        for (; i < last; ++i)
            storePixel(scratch, i, hueSaturationPixel(reciprocal, keep, shiftTerm, loadPixel(scratch, i)));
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
