#include "texgen/operators.h"

#include <cstring>

static inline uint32_t pixelAt(const uint8_t* image, int width, int x, int y) {
    uint32_t p;
    std::memcpy(&p, image + 4 * (size_t(y) * width + x), 4);
    return p;
}

uint32_t sampleBilinear(const LayerWorkspace& ws, const uint8_t* image, int x, int y) {
    const int wMask = ws.width - 1, hMask = ws.height - 1;
    const int X = x >> 8, Y = y >> 8;  // arithmetic shift: floor division
    const int fx = x & 255, fy = y & 255;
    const int x0 = X & wMask, x1 = (X + 1) & wMask, y0 = Y & hMask, y1 = (Y + 1) & hMask;
    uint32_t left = lerpPixel(pixelAt(image, ws.width, x0, y0), pixelAt(image, ws.width, x0, y1), fy);
    uint32_t right = lerpPixel(pixelAt(image, ws.width, x1, y0), pixelAt(image, ws.width, x1, y1), fy);
    return lerpPixel(left, right, fx);
}
