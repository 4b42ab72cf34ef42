// The combine step: the operator's result in the scratch image is blended
// into the target Layer, channel by channel, under the command's write flags.
#include "texgen/combine.h"

#include "texgen/parallel.h"

namespace {

// One blend mode over a whole image. The inner 16-byte blocks keep the loops
// branch-free so the compiler turns them into SIMD; the write mask holds
// 0xFF for every byte of a selected channel.
using BlendFunction = void (*)(uint8_t* __restrict layer, const uint8_t* __restrict scratch,
                               size_t bytes, const uint8_t* mask);

template <typename Blend>
inline void blendImage(uint8_t* __restrict layer, const uint8_t* __restrict scratch, size_t bytes,
                       const uint8_t* mask, Blend blend) {
    for (size_t i = 0; i < bytes; i += 16)
        for (int k = 0; k < 16; ++k) {
            uint8_t d = layer[i + k];
            uint8_t r = blend(d, scratch[i + k]);
            layer[i + k] = uint8_t((r & mask[k]) | (d & ~mask[k]));
        }
}

void blendReplace(uint8_t* __restrict layer, const uint8_t* __restrict scratch, size_t bytes,
                  const uint8_t* mask) {
    blendImage(layer, scratch, bytes, mask, [](int, int s) { return uint8_t(s); });
}

void blendAdd(uint8_t* __restrict layer, const uint8_t* __restrict scratch, size_t bytes,
              const uint8_t* mask) {
    blendImage(layer, scratch, bytes, mask, [](int d, int s) {
        int v = d + s;
        return uint8_t(v > 255 ? 255 : v);
    });
}

void blendSubtract(uint8_t* __restrict layer, const uint8_t* __restrict scratch, size_t bytes,
                   const uint8_t* mask) {
    blendImage(layer, scratch, bytes, mask, [](int d, int s) {
        int v = d - s;
        return uint8_t(v < 0 ? 0 : v);
    });
}

void blendMultiply(uint8_t* __restrict layer, const uint8_t* __restrict scratch, size_t bytes,
                   const uint8_t* mask) {
    blendImage(layer, scratch, bytes, mask, [](int d, int s) { return uint8_t((d * s) >> 8); });
}

const BlendFunction blendTable[blendModeCount] = {blendReplace, blendAdd, blendSubtract,
                                                  blendMultiply};

}  // namespace

void combineIntoLayer(uint8_t* layer, const uint8_t* scratch, size_t pixelCount, int blendMode,
                      int writeFlags) {
    if ((writeFlags & 15) == 0) return;
    uint8_t mask[16];
    for (int k = 0; k < 16; ++k) mask[k] = (writeFlags >> (k & 3)) & 1 ? 0xFF : 0;
    const BlendFunction blend = blendTable[blendMode];
    parallelBytes(pixelCount * 4, [&](size_t begin, size_t end) {
        blend(layer + begin, scratch + begin, end - begin, mask);
    });
}
