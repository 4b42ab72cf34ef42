// Shape operators: filled rectangles, rings, rounded rectangles and scattered
// discs or squares, drawn with the wrapping rasterisers of raster.h.
#include "anim/random.h"
#include "texgen/operators.h"
#include "texgen/raster.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<uint8_t[]> zeroMask(int size) {
    return std::unique_ptr<uint8_t[]>(new uint8_t[size_t(size) * size]());
}

}  // namespace

// White rectangle drawn over the incoming image.
void fillRectOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int size = ws.width, wrap = size - 1;
    const int w = ((p[2] + 1) * size) >> 8, h = ((p[3] + 1) * size) >> 8;
    const int left = ((p[0] * size) >> 8) & wrap, top = (p[1] * size) >> 8;
    const int first = std::min(w, size - left);
    for (int j = 0; j < h; ++j) {
        uint8_t* row = scratch + 4 * size_t((top + j) & wrap) * size;
        std::memset(row + 4 * left, 255, 4 * size_t(first));
        std::memset(row, 255, 4 * size_t(w - first));
    }
}

void ringShapeOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    auto mask = zeroMask(ws.width);
    drawRing(mask.get(), p[2], p[3], ws.width, p[0], p[1], 255);
    writeGreyImage(scratch, mask.get(), size_t(ws.width) * ws.width);
}

void roundRectOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    auto mask = zeroMask(ws.width);
    drawRect(mask.get(), p[0], p[1], p[2], p[3], ws.width, p[4], 255);
    writeGreyImage(scratch, mask.get(), size_t(ws.width) * ws.width);
}

// Random discs or squares, combined by maximum. Each shape is rasterised
// straight into the accumulator over its bounding box only: a shape's mask
// is 0 elsewhere, and the maximum with 0 changes nothing.
void scatterShapesOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int count = p[0] | (p[1] << 8);
    const int minIntensity = p[2], maxIntensity = p[3];
    const bool discs = p[4] != 0;
    const int minSize = p[5], maxSize = p[6];
    const int size = ws.width;
    auto acc = zeroMask(size);
    seedRandom(p[7]);
    for (int n = 0; n < count; ++n) {
        const int s = minSize + (nextRandom() * (maxSize - minSize)) / 32767;
        const int intensity = minIntensity + (nextRandom() * (maxIntensity - minIntensity)) / 32767;
        const int r1 = nextRandom(), r2 = nextRandom();
        if (intensity == 0) continue;  // every value of the shape is 0
        if (discs)
            rasterRing(acc.get(), (size * r1) >> 8, (size * r2) >> 8, size, 0, s, intensity,
                       MaskMax{});
        else
            rasterRect(acc.get(), (size * r1) >> 8, (size * r2) >> 8, (size * s) >> 8,
                       (size * s) >> 8, size, 0, intensity, MaskMax{});
    }
    writeGreyImage(scratch, acc.get(), size_t(size) * size);
}
