// Shape operators: filled rectangles, rings, rounded rectangles and scattered
// discs or squares, drawn with the wrapping rasterisers of raster.h.
#include "anim/random.h"
#include "texgen/generator_note.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"
#include "texgen/raster.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A zeroed size x size mask, cleared in bands of rows on all threads.
std::unique_ptr<uint8_t[]> zeroMask(int size) {
    std::unique_ptr<uint8_t[]> mask(new uint8_t[size_t(size) * size]);
    parallelRows(size, size, [&](int first, int end) {
        std::memset(mask.get() + size_t(first) * size, 0, size_t(end - first) * size);
    });
    return mask;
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
// is 0 elsewhere, and the maximum with 0 changes nothing. The shapes are
// drawn from the generator first, in order; as the maximum does not depend
// on the order of the shapes, bands of rows then draw all of them.
void scatterShapesOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const uint8_t* p = cmd.params;
    const int count = p[0] | (p[1] << 8);
    const int minIntensity = p[2], maxIntensity = p[3];
    const bool discs = p[4] != 0;
    const int minSize = p[5], maxSize = p[6];
    const int size = ws.width;
    struct Shape {
        int size, intensity, r1, r2;
    };
    std::vector<Shape> shapes;
    shapes.reserve(size_t(count));
    {
        GeneratorUse use;
        seedRandom(p[7]);
        for (int n = 0; n < count; ++n) {
            const int s = minSize + (nextRandom() * (maxSize - minSize)) / 32767;
            const int intensity =
                minIntensity + (nextRandom() * (maxIntensity - minIntensity)) / 32767;
            const int r1 = nextRandom(), r2 = nextRandom();
            if (intensity != 0) shapes.push_back({s, intensity, r1, r2});  // else every value is 0
        }
    }
    auto acc = zeroMask(size);
    // One band per thread: every band walks all shapes.
    const int threads = textureThreads();
    parallelFor(size, (size + threads - 1) / threads, [&](int first, int end) {
        const RowBand band{first, end};
        for (const Shape& sh : shapes) {
            if (discs)
                rasterRing(acc.get(), (size * sh.r1) >> 8, (size * sh.r2) >> 8, size, 0, sh.size,
                           sh.intensity, MaskMax{}, band);
            else
                rasterRect(acc.get(), (size * sh.r1) >> 8, (size * sh.r2) >> 8,
                           (size * sh.size) >> 8, (size * sh.size) >> 8, size, 0, sh.intensity,
                           MaskMax{}, band);
        }
    });
    writeGreyImage(scratch, acc.get(), size_t(size) * size);
}
