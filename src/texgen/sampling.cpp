// The sampling and pixel helpers the operators share.
#include "texgen/operators.h"
#include "texgen/parallel.h"

void writeGreyImage(uint8_t* image, const uint8_t* values, size_t count) {
    // Work is shared out in blocks of 64 pixels: 1000 values give 15 blocks, or 960 pixels, and
    // the last loop writes the other 40.
    parallelFor(int(count / 64), minBandPixels / 64, [&](int begin, int end) {
        for (size_t i = size_t(begin) * 64; i < size_t(end) * 64; ++i)
            storePixel(image, i, greyPixel(values[i]));
    });
    for (size_t i = count / 64 * 64; i < count; ++i) storePixel(image, i, greyPixel(values[i]));
}
