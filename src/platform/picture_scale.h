// Scaling of decoded pictures to the size a texture wants.
#pragma once

#include <cstdint>

// Scales RGBA8 in (inW x inH) to RGBA8 out (outW x outH), alpha 255, with a
// separable triangle filter, pixel centres aligned: bilinear when enlarging,
// a tent as wide as the reduction when shrinking; the same size is a copy.
void scalePicture(const uint8_t* in, int inW, int inH, uint8_t* out, int outW, int outH);
