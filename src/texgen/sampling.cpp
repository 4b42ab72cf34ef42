// The sampling and pixel helpers the operators share.
#include "texgen/operators.h"

uint32_t sampleBilinear(const LayerWorkspace& ws, const uint8_t* image, int x, int y) {
    const int wMask = ws.width - 1, hMask = ws.height - 1;
    const int X = x >> 8, Y = y >> 8;  // arithmetic shift: floor division
    const int fx = x & 255, fy = y & 255;
    const size_t x0 = X & wMask, x1 = (X + 1) & wMask;
    const size_t row0 = size_t(Y & hMask) * ws.width, row1 = size_t((Y + 1) & hMask) * ws.width;
    uint32_t left = lerpPixel(loadPixel(image, row0 + x0), loadPixel(image, row1 + x0), fy);
    uint32_t right = lerpPixel(loadPixel(image, row0 + x1), loadPixel(image, row1 + x1), fy);
    return lerpPixel(left, right, fx);
}

void writeGreyImage(uint8_t* image, const uint8_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t v = values[i];
        image[4 * i] = v;
        image[4 * i + 1] = v;
        image[4 * i + 2] = v;
        image[4 * i + 3] = v;
    }
}
