// The combine step of every operator command.
#pragma once

#include "format/texture_format.h"

#include <cstddef>
#include <cstdint>

// For each channel whose bit is set in writeFlags (bit 0 R .. bit 3 A):
// layer byte = blend(layer byte, scratch byte) over pixelCount pixels, a
// multiple of 4. blendMode is 0..3 (BlendMode); other channels keep the
// Layer's bytes.
void combineIntoLayer(uint8_t* layer, const uint8_t* scratch, size_t pixelCount, int blendMode,
                      int writeFlags);
