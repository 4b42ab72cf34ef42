#include "texgen/raster.h"

void drawRing(uint8_t* mask, int cx, int cy, int size, int r, int t, int intensity) {
    rasterRing(mask, cx, cy, size, r, t, intensity, MaskWrite{});
}

void drawRect(uint8_t* mask, int x, int y, int sw, int sh, int size, int rounding,
              int intensity) {
    rasterRect(mask, x, y, sw, sh, size, rounding, intensity, MaskWrite{});
}

