// JPEG pictures in memory: decoding (baseline and progressive) to RGBA8, with
// scaling to a requested size, and encoding for the tools and tests. Only
// this layer sees libjpeg-turbo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum JpegStatus : uint8_t {
    JpegDecoded,
    // The picture was decoded but its data is damaged (truncated or corrupt
    // entropy-coded data): the missing part comes out grey.
    JpegDamaged,
    // Nothing could be decoded; the output was not touched.
    JpegFailed,
};

// Largest picture decoded, in pixels after the decoder's own downscaling.
constexpr size_t jpegMaxPixels = size_t(4096) * 4096;

// Decodes the JPEG and scales it to exactly width x height RGBA8 pixels
// (alpha 255, top row first, row-major) into rgba, whatever its own size
// and aspect ratio. Scaling uses a separable triangle filter with pixel
// centres aligned: bilinear when enlarging, a tent as wide as the reduction
// when shrinking, so the same size copies the decoded pixels unchanged. On
// anything but JpegDecoded, *problem says what is wrong.
JpegStatus decodeJpegScaled(const uint8_t* data, size_t length, int width, int height,
                            uint8_t* rgba, std::string* problem);

// Decodes at the picture's own size.
JpegStatus decodeJpeg(const uint8_t* data, size_t length, std::vector<uint8_t>* rgba, int* width,
                      int* height, std::string* problem);

// Encodes width x height RGBA8 pixels (alpha ignored, top row first) as a
// JFIF file with 4:2:0 chroma subsampling at quality 1..100; baseline unless
// progressive is set. Empty on failure.
std::vector<uint8_t> encodeJpeg(const uint8_t* rgba, int width, int height, int quality,
                                bool progressive = false);
