// JPEG decoding and encoding on libjpeg-turbo's TurboJPEG interface (the
// entry points that check and scale are platform/jpeg_front.cpp).
#include "platform/jpeg_backend.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Owns one TurboJPEG handle for the length of a function, so each early return below releases it
// without its own cleanup. A handle that could not be created is held as null and skipped on
// destruction.
struct TjHandle {
    tjhandle handle;
    explicit TjHandle(tjhandle h) : handle(h) {}
    ~TjHandle() {
        if (handle) tjDestroy(handle);
    }
    // A copy would destroy the same handle a second time.
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

}  // namespace

// The decoder reduces in the DCT domain: by the smallest of its scaling
// factors that still gives the size asked for.
JpegStatus decodeJpegAtLeast(const uint8_t* data, size_t length, int minWidth, int minHeight,
                             std::vector<uint8_t>* rgba, int* width, int* height,
                             std::string* problem) {
    // The length is cast to unsigned long below, which has only 32 bits on some platforms.
    if (length > 0xFFFFFFFFu) {
        setJpegProblem(problem, "JPEG data is too long");
        return JpegFailed;
    }
    TjHandle tj(tjInitDecompress());
    if (!tj.handle) {
        setJpegProblem(problem, "JPEG decoder cannot be created");
        return JpegFailed;
    }
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(length), &w, &h,
                            &subsampling, &colourspace) != 0) {
        setJpegProblem(problem, std::string("JPEG header cannot be read: ") +
                                    tjGetErrorStr2(tj.handle));
        return JpegFailed;
    }
    // TurboJPEG turns these two colour spaces into CMYK pixels only, and the output here is RGBA.
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
        setJpegProblem(problem, "CMYK JPEG pictures are not supported");
        return JpegFailed;
    }

    tjscalingfactor scale = {1, 1};
    // A minWidth of zero or less keeps the full size, whatever minHeight says.
    if (minWidth > 0) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        // Capped at the picture's own size, so a request larger than the picture yields full size
        // and never an enlargement.
        const int needW = std::min(minWidth, w), needH = std::min(minHeight, h);
        size_t best = size_t(w) * h;
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom) continue;
            const int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
            // TJSCALED rounds up. For 1000 x 600 with at least 300 x 200 wanted, 3/8 gives 375 x
            // 225 and fits, while 1/4 gives 250 x 150 and is passed over.
            if (sw >= needW && sh >= needH && size_t(sw) * sh < best) {
                best = size_t(sw) * sh;
                scale = f;
            }
        }
    }
    const int sw = TJSCALED(w, scale), sh = TJSCALED(h, scale);
    // The limit applies to the reduced size and is tested before the pixels are allocated, so a
    // huge picture still passes if it is reduced enough.
    if (size_t(sw) * sh > jpegMaxPixels) {
        setJpegProblem(problem, "JPEG picture is too large (" + std::to_string(w) + " x " +
                                    std::to_string(h) + ")");
        return JpegFailed;
    }
    std::vector<uint8_t> pixels(size_t(sw) * sh * 4);
    // Progressive pictures with an absurd number of scans are refused rather
    // than decoded for minutes.
    const int result = tjDecompress2(tj.handle, data, static_cast<unsigned long>(length),
                                     pixels.data(), sw, 0, sh, TJPF_RGBA, TJFLAG_LIMITSCANS);
    JpegStatus status = JpegDecoded;
    if (result != 0) {
        // After a warning the decoder has still filled in what it could, so the pixels are handed
        // over as JpegDamaged with the problem text. Other errors return before the outputs are
        // touched.
        const bool warning = tjGetErrorCode(tj.handle) == TJERR_WARNING;
        setJpegProblem(problem, std::string(warning ? "JPEG data is damaged: "
                                                    : "JPEG data cannot be decoded: ") +
                                    tjGetErrorStr2(tj.handle));
        if (!warning) return JpegFailed;
        status = JpegDamaged;
    }
    *rgba = std::move(pixels);
    *width = sw;
    *height = sh;
    return status;
}

std::vector<uint8_t> encodeJpeg(const uint8_t* rgba, int width, int height, int quality,
                                bool progressive) {
    TjHandle tj(tjInitCompress());
    if (!tj.handle || width <= 0 || height <= 0) return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
    // With a null buffer and no TJFLAG_NOREALLOC the library allocates the output itself, so it
    // must go back through tjFree on both paths. An empty vector means failure.
    if (tjCompress2(tj.handle, rgba, width, 0, height, TJPF_RGBA, &buffer, &size, TJSAMP_420,
                    std::clamp(quality, 1, 100), flags) != 0) {
        tjFree(buffer);
        return {};
    }
    std::vector<uint8_t> bytes(buffer, buffer + size);
    tjFree(buffer);
    return bytes;
}
