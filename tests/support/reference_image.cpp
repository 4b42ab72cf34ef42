/*
 * Checks a drawn frame against a stored PNG. The frame is read from GL, averaged down and reduced
 * to RGB; then it either overwrites the reference and returns, or is measured against it in two
 * ways: by the mean difference of each tile, which shows a local change, and by the number of
 * strongly differing pixels in the whole picture. Either measure above its tolerance fails the
 * test and saves the frame.
 */
#include "support/reference_image.h"

#include "support/gl_context.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Image = std::vector<uint8_t>;

bool writeRgb(const std::string& path, int width, int height, const Image& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = unsigned(width);
    image.height = unsigned(height);
    image.format = PNG_FORMAT_RGB;
    // The zeros ask libpng for no conversion to 8 bits and for a row stride worked out from width
    // and format.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool readRgb(const std::string& path, int width, int height, Image& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must follow the begin call, which fills in the file's own format; setting it here asks for
    // conversion to RGB and fixes what PNG_IMAGE_SIZE returns below.
    image.format = PNG_FORMAT_RGB;
    if (image.width != unsigned(width) || image.height != unsigned(height)) {
        // png_image_finish_read frees the read state itself, so only this early way out has to.
        png_image_free(&image);
        return false;
    }
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// RGB of the RGBA frame, each scale x scale block averaged (rounded).
Image downscale(const Image& rgba, int width, int height, int scale) {
    const int w = width / scale, h = height / scale, n = scale * scale;
    Image out(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // k walks the block row by row. Adding n / 2 rounds to nearest: at scale 2 a sum
                // of 10 gives 12 / 4 = 3.
                int sum = 0;
                for (int k = 0; k < n; ++k)
                    sum += rgba[(size_t(scale * y + k / scale) * width + scale * x + k % scale) * 4 + c];
                out[(size_t(y) * w + x) * 3 + c] = uint8_t((sum + n / 2) / n);
            }
    return out;
}

}  // namespace

void expectFramebufferMatches(const std::string& name, int width, int height, int scale,
                              ReferenceTolerance tolerance) {
    const int w = width / scale, h = height / scale;
    const Image frame = downscale(readFramebuffer(width, height), width, height, scale);
    const std::string path = std::string(TEST_SOURCE_DIR) + "/reference/" + name + ".png";
    if (std::getenv("BRIMLIGHT_UPDATE_REFERENCES")) {
        ASSERT_TRUE(writeRgb(path, w, h, frame)) << path;
        return;
    }
    Image reference;
    // How to take a picture that is meant as the new reference.
    const std::string update = "; if the new picture is meant, run make references (or this test "
                               "with BRIMLIGHT_UPDATE_REFERENCES=1) to write it to " + path +
                               " and commit that";
    ASSERT_TRUE(readRgb(path, w, h, reference)) << "missing or mis-sized reference " << path << update;
    constexpr int tile = 16;
    double worstMean = 0;
    int worstX = 0, worstY = 0, farOff = 0;
    for (int ty = 0; ty < h; ty += tile)
        for (int tx = 0; tx < w; tx += tile) {
            long sum = 0;
            int count = 0;
            for (int y = ty; y < std::min(h, ty + tile); ++y)
                for (int x = tx; x < std::min(w, tx + tile); ++x) {
                    const size_t i = (size_t(y) * w + x) * 3;
                    int worst = 0;
                    for (int c = 0; c < 3; ++c) {
                        const int d = std::abs(frame[i + c] - reference[i + c]);
                        sum += d;
                        worst = std::max(worst, d);
                    }
                    farOff += worst > tolerance.farOffThreshold;
                    count += 3;
                }
            // count holds the channels really visited, so a tile cut by the edge keeps a true
            // mean: in an 800 x 600 picture the bottom tiles have 16 x 8 x 3 = 384.
            const double mean = double(sum) / count;
            if (mean > worstMean) {
                worstMean = mean;
                worstX = tx;
                worstY = ty;
            }
        }
    // Both comparisons are strict, so with zero tolerances one channel off by one is enough to
    // fail.
    if (worstMean > tolerance.tileMean || farOff > tolerance.farOffPixels) {
        const std::string actual = testing::TempDir() + "/" + name + ".png";
        writeRgb(actual, w, h, frame);
        ADD_FAILURE() << name << ": worst tile at (" << worstX << ", " << worstY
                      << ") differs by a mean of " << worstMean << ", " << farOff
                      << " pixels differ by more than " << tolerance.farOffThreshold
                      << " (picture in " << actual << ")" << update;
    }
}
