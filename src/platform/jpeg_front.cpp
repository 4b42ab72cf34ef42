// The JPEG entry points both sides share: the checks, then the side's
// decoder (platform/jpeg_backend.h), then the shared scaling filter.
#include "platform/jpeg_backend.h"
#include "platform/picture_scale.h"

// Both entry points turn away null or empty data before the shared decoder sees it; the scaled one
// decodes into a temporary buffer and resamples that into the caller's rgba, which must hold width
// * height * 4 bytes.
JpegStatus decodeJpegScaled(const uint8_t* data, size_t length, int width, int height,
                            uint8_t* rgba, std::string* problem) {
    if (width <= 0 || height <= 0) {
        setJpegProblem(problem, "JPEG target size is empty");
        return JpegFailed;
    }
    if (!data || length == 0) {
        setJpegProblem(problem, "JPEG data is empty");
        return JpegFailed;
    }
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    const JpegStatus status =
        decodeJpegAtLeast(data, length, width, height, &pixels, &w, &h, problem);
    // Only a failure returns here, with rgba untouched; a JpegDamaged picture is still scaled and
    // its status passed on.
    if (status == JpegFailed) return status;
    scalePicture(pixels.data(), w, h, rgba, width, height);
    return status;
}

JpegStatus decodeJpeg(const uint8_t* data, size_t length, std::vector<uint8_t>* rgba, int* width,
                      int* height, std::string* problem) {
    if (!data || length == 0) {
        setJpegProblem(problem, "JPEG data is empty");
        return JpegFailed;
    }
    // A 0 x 0 target asks for the picture's own size; decodeJpegScaled rejects such sizes, so the
    // two requests cannot be confused.
    return decodeJpegAtLeast(data, length, 0, 0, rgba, width, height, problem);
}
