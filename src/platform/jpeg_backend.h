// What each side's JPEG decoder gives the shared front end
// (platform/jpeg_front.cpp): only the platform layer includes it.
#pragma once

#include "platform/jpeg_decoder.h"

// Decodes the picture to RGBA8 at its own size or, where the side's decoder
// can reduce while it decodes, at the smallest reduction that still gives
// at least minWidth x minHeight (or the picture's own size where that is
// smaller); minWidth 0: full size. data is not empty. On anything but
// JpegDecoded, *problem says what is wrong; JpegFailed leaves the outputs
// untouched.
JpegStatus decodeJpegAtLeast(const uint8_t* data, size_t length, int minWidth, int minHeight,
                             std::vector<uint8_t>* rgba, int* width, int* height,
                             std::string* problem);

inline void setJpegProblem(std::string* problem, const std::string& text) {
    if (problem) *problem = text;
}
