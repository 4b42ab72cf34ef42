/*
 * Splits each shape's mask into bands of rows for several threads; a band stores only into its own
 * rows, so the threads need no locking.
 */
#include "texgen/raster.h"

#include "texgen/parallel.h"

void drawRing(uint8_t* mask, int cx, int cy, int size, int r, int t, int intensity) {
    parallelRows(size, size, [&](int first, int end) {
        rasterRing(mask, cx, cy, size, r, t, intensity, MaskWrite{}, RowBand{first, end});
    });
}

void drawRect(uint8_t* mask, int x, int y, int sw, int sh, int size, int rounding,
              int intensity) {
    parallelRows(size, size, [&](int first, int end) {
        rasterRect(mask, x, y, sw, sh, size, rounding, intensity, MaskWrite{}, RowBand{first, end});
    });
}
