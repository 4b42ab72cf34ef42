// The texture operator contract, the 37-entry operator table and the shared
// per-pixel helpers.
#pragma once

#include "format/texture_format.h"
#include "texgen/workspace.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

struct TextureCommand {
    int8_t operatorId;
    int8_t blendMode;  // 0 replace, 1 add, 2 subtract, 3 multiply
    bool writeR, writeG, writeB, writeA;
    int8_t targetLayer;
    // A private copy of the operator's parameter bytes.
    const uint8_t* params;
    // Text: the zero-terminated string in the Project image.
    const char* text;
    // JpegImage: the JPEG bytes in the Project image and their length.
    const uint8_t* data;
    uint32_t dataLength;
    // Text and JpegImage: the rasterised text or decoded picture when it
    // was worked out ahead of the command's turn (texgen/picture_prepare.h),
    // else null.
    const struct PreparedPicture* prepared;
};

// Writes the complete result into the first size x size pixels of scratch;
// on entry scratch holds a copy of Layer[targetLayer] for the operators that
// read it (operatorReadsScratch). The sampling distortions (all but
// Offset), Displace and Emboss read that Layer instead and are given no
// copy; Blur's one-sweep form reads it too. They write their result straight
// into scratch, so the Layer must stay unchanged until the operator returns.
using TextureOperator = void (*)(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd);

extern const TextureOperator operatorTable[operatorCount];
const char* operatorName(int operatorId);

// Parameter bytes that hold Layer indices (0..7) or channel indices (0..3),
// bit i standing for byte i. The section reader checks and clamps them
// before the operator runs, so operators index with them directly.
struct OperatorIndexParams {
    uint32_t layers;
    uint32_t channels;
};
extern const OperatorIndexParams operatorIndexParams[operatorCount];

// Whether the operator reads the scratch image it is given. Those that do
// not overwrite every pixel from their parameters and other Layers, so the
// section reader skips copying the target Layer in for them. JpegImage is
// never given the copy: on undecodable data it leaves the previous
// command's result.
extern const bool operatorReadsScratch[operatorCount];

// Generators.
void radialGradientOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void sinePlasmaOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void noiseOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void noiseOctavesOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void cellDistanceOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void cornerGradientOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void fractalNoiseOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
// Shapes.
void fillRectOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void ringShapeOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void roundRectOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void scatterShapesOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
// Colour and layer combining.
void colourMapOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void shadeByLayerOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void shadeOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void copyLayerOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void mixLayerOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void maskedMixOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void clampChannelOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void sineChannelOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void lightenOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void hueSaturationOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void invertOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void contrastOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
// Distortions.
void displaceOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void twirlOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void sineWarpOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void bumpDisplaceOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void offsetOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void rotoZoomOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
// Filters.
void blurOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void directionalBlurOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void embossOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void pixelateOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void cellMosaicOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
// Text and pictures.
void textOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
void jpegImageOp(LayerWorkspace&, uint8_t*, const TextureCommand&);
// Lets an operator report a problem with its data (an undecodable picture,
// a parameter it cannot use); the section reader passes it on with the
// texture record and command it came from.
void reportOperatorProblem(const char* message);
// Damage the operator found in its data (a picture that does not decode
// cleanly): an error of the checked load; the player draws what it got.
void reportOperatorError(const char* message);

// Entry 30: MakeTexture is handled by the section reader.
void noOp(LayerWorkspace&, uint8_t*, const TextureCommand&);

// out_c = a_c + floor((b_c - a_c) * t / 256) per channel, t in 0..255.
inline uint32_t lerpPixel(uint32_t a, uint32_t b, int t) {
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        int ac = int((a >> c) & 255), bc = int((b >> c) & 255);
        out |= uint32_t(ac + (((bc - ac) * t) >> 8)) << c;
    }
    return out;
}

// Round to nearest, ties to even (the default rounding mode), without a
// library call: for the per-pixel loops.
inline int roundToInt(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return int(std::lrint(v));
#endif
}

inline uint32_t loadPixel(const uint8_t* image, size_t index) {
    uint32_t p;
    std::memcpy(&p, image + 4 * index, 4);
    return p;
}
inline void storePixel(uint8_t* image, size_t index, uint32_t p) {
    std::memcpy(image + 4 * index, &p, 4);
}
// The grey pixel (v, v, v, v).
inline uint32_t greyPixel(uint8_t v) { return 0x01010101u * v; }
// Writes count grey pixels (v, v, v, v) from count value bytes.
void writeGreyImage(uint8_t* image, const uint8_t* values, size_t count);

// Bilinear sample of a ws.width-square RGBA8 image at fixed-point x, y (8
// fractional bits), wrapping at every edge. Pixels are read as packed
// little-endian uint32 (R in the low byte).
//
// Inline, as the distortions call it for every pixel. Each lerpPixel step
// a + floor((b - a) t / 256) equals floor((a (256 - t) + b t) / 256), whose
// terms are never negative and never exceed 65280, so the vector form works
// on unsigned 16-bit lanes: the two vertical steps at once, then the
// horizontal one.
inline uint32_t sampleBilinear(const LayerWorkspace& ws, const uint8_t* image, int x, int y) {
    const int wMask = ws.width - 1, hMask = ws.height - 1;
    const int X = x >> 8, Y = y >> 8;  // arithmetic shift: floor division
    const int fx = x & 255, fy = y & 255;
    const size_t x0 = X & wMask, x1 = (X + 1) & wMask;
    const size_t row0 = size_t(Y & hMask) * ws.width, row1 = size_t((Y + 1) & hMask) * ws.width;
    const uint32_t p00 = loadPixel(image, row0 + x0), p10 = loadPixel(image, row0 + x1);
    const uint32_t p01 = loadPixel(image, row1 + x0), p11 = loadPixel(image, row1 + x1);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(p10), int(p00)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(p11), int(p01)), zero);
    const __m128i vertical = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - fy))),
                      _mm_mullo_epi16(bottom, _mm_set1_epi16(short(fy)))),
        8);
    const __m128i right = _mm_unpackhi_epi64(vertical, vertical);
    const __m128i result = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(vertical, _mm_set1_epi16(short(256 - fx))),
                      _mm_mullo_epi16(right, _mm_set1_epi16(short(fx)))),
        8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(result, result)));
#else
    return lerpPixel(lerpPixel(p00, p01, fy), lerpPixel(p10, p11, fy), fx);
#endif
}
