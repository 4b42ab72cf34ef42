// JPEG pictures on the Windows build: stb_image decodes (baseline and
// progressive), the shared front end (platform/jpeg_front.cpp) checks and
// scales; stb_image_write encodes.
#include "platform/jpeg_backend.h"

#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The whole picture is decoded (there is no scaled decoding here), so the
// limit allows for the reduction the host build's decoder does while it
// decodes (down to an eighth in each direction).
constexpr size_t maxDecodedPixels = jpegMaxPixels * 4;

}  // namespace

// stb_image decodes whole pictures only: minWidth and minHeight do not
// reduce it.
JpegStatus decodeJpegAtLeast(const uint8_t* data, size_t length, int, int,
                             std::vector<uint8_t>* rgba, int* width, int* height,
                             std::string* problem) {
    if (length > 0x7FFFFFFF) {
        setJpegProblem(problem, "JPEG data is too long");
        return JpegFailed;
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(length), &w, &h, &channels)) {
        setJpegProblem(problem,
                       std::string("JPEG header cannot be read: ") + stbi_failure_reason());
        return JpegFailed;
    }
    if (size_t(w) * h > maxDecodedPixels) {
        setJpegProblem(problem, "JPEG picture is too large (" + std::to_string(w) + " x " +
                                    std::to_string(h) + ")");
        return JpegFailed;
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, int(length), &w, &h, &channels, 4), stbi_image_free);
    if (!pixels) {
        setJpegProblem(problem,
                       std::string("JPEG data cannot be decoded: ") + stbi_failure_reason());
        return JpegFailed;
    }
    rgba->assign(pixels.get(), pixels.get() + size_t(w) * h * 4);
    for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
    *width = w;
    *height = h;
    return JpegDecoded;
}

namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> encodeJpeg(const uint8_t* rgba, int width, int height, int quality,
                                bool progressive) {
    (void)progressive;  // stb_image_write writes baseline files only
    std::vector<uint8_t> bytes;
    if (!rgba || width <= 0 || height <= 0) return bytes;
    if (!stbi_write_jpg_to_func(appendBytes, &bytes, width, height, 4, rgba,
                                std::clamp(quality, 1, 100)))
        bytes.clear();
    return bytes;
}
