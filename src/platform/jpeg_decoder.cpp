// JPEG decoding and encoding on libjpeg-turbo's TurboJPEG interface, and the
// triangle-filter scaling of decoded pictures.
#include "platform/jpeg_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns JPEG bytes into RGBA pixels, whole or fitted to a wanted size, and RGBA pixels back into
// JPEG bytes. Both decoding entry points run through decodeAtLeast, which checks the input, reads
// the header, picks a reduction and decodes into a buffer of its own; the scaled one then
// resamples that buffer to the exact size. Each call makes its own TurboJPEG handle, which this
// holder destroys on every return path, so the file keeps no state between calls.
struct TjHandle {
    tjhandle handle;
    explicit TjHandle(tjhandle h) : handle(h) {}
    ~TjHandle() {
        if (handle) tjDestroy(handle);
    }
    // A copy would make two destructors destroy the same handle.
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

void setProblem(std::string* problem, const std::string& text) {
    if (problem) *problem = text;
}

// Decodes the picture, using the decoder's DCT-domain downscaling when the
// picture is larger than needed: the smallest scale that still gives at
// least minWidth x minHeight (or the picture's own size where that is
// smaller). minWidth 0 decodes at full size.
JpegStatus decodeAtLeast(const uint8_t* data, size_t length, int minWidth, int minHeight,
                         std::vector<uint8_t>* rgba, int* width, int* height,
                         std::string* problem) {
    if (!data || length == 0) {
        setProblem(problem, "JPEG data is empty");
        return JpegFailed;
    }
    // Within this limit the casts to unsigned long below keep the value, even where that type has
    // 32 bits.
    if (length > 0xFFFFFFFFu) {
        setProblem(problem, "JPEG data is too long");
        return JpegFailed;
    }
    TjHandle tj(tjInitDecompress());
    if (!tj.handle) {
        setProblem(problem, "JPEG decoder cannot be created");
        return JpegFailed;
    }
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(length), &w, &h,
                            &subsampling, &colourspace) != 0) {
        // The library's message is copied into a string here, while the handle that owns it still
        // exists.
        setProblem(problem, std::string("JPEG header cannot be read: ") +
                                tjGetErrorStr2(tj.handle));
        return JpegFailed;
    }
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
        setProblem(problem, "CMYK JPEG pictures are not supported");
        return JpegFailed;
    }

    tjscalingfactor scale = {1, 1};
    if (minWidth > 0) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        const int needW = std::min(minWidth, w), needH = std::min(minHeight, h);
        size_t best = size_t(w) * h;
        // Enlarging factors are skipped, and full size stays when nothing smaller qualifies. For a
        // 1000 x 800 picture wanted at 300 x 200, 3/8 gives 375 x 300 and fits, while 1/4 gives
        // 250 x 200 and is too narrow.
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom) continue;
            const int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
            if (sw >= needW && sh >= needH && size_t(sw) * sh < best) {
                best = size_t(sw) * sh;
                scale = f;
            }
        }
    }
    const int sw = TJSCALED(w, scale), sh = TJSCALED(h, scale);
    // The limit applies to the reduced size, before the buffer is allocated, so a picture above it
    // at full size can still pass when scaled down. The message gives the original size.
    if (size_t(sw) * sh > jpegMaxPixels) {
        setProblem(problem, "JPEG picture is too large (" + std::to_string(w) + " x " +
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
        const bool warning = tjGetErrorCode(tj.handle) == TJERR_WARNING;
        setProblem(problem, std::string(warning ? "JPEG data is damaged: "
                                                : "JPEG data cannot be decoded: ") +
                                tjGetErrorStr2(tj.handle));
        // A warning keeps the pixels decoded so far; after an error the caller's outputs stay
        // untouched.
        if (!warning) return JpegFailed;
        status = JpegDamaged;
    }
    *rgba = std::move(pixels);
    *width = sw;
    *height = sh;
    return status;
}

// Filter taps of one axis: output o reads count[o] consecutive input
// samples from start[o], with 14-bit weights summing to 1 << 14.
struct Taps {
    std::vector<int> start, count;
    std::vector<int32_t> weights;  // stride per output
    int stride = 0;
};

constexpr int weightBits = 14;

Taps buildTaps(int inSize, int outSize) {
    Taps taps;
    const double scale = double(inSize) / outSize;
    const double radius = std::max(1.0, scale);
    taps.stride = int(std::ceil(radius)) * 2 + 1;
    taps.start.resize(outSize);
    taps.count.resize(outSize);
    taps.weights.assign(size_t(outSize) * taps.stride, 0);
    std::vector<double> w(taps.stride);
    for (int o = 0; o < outSize; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const int lo = int(std::ceil(centre - radius)), hi = int(std::floor(centre + radius));
        const int first = std::clamp(lo, 0, inSize - 1), last = std::clamp(hi, 0, inSize - 1);
        std::fill(w.begin(), w.end(), 0.0);
        double total = 0;
        for (int i = lo; i <= hi; ++i) {
            const double t = 1.0 - std::fabs(i - centre) / radius;
            if (t <= 0) continue;
            // Samples beyond the edges repeat the edge sample.
            w[std::clamp(i, 0, inSize - 1) - first] += t;
            total += t;
        }
        int32_t* q = &taps.weights[size_t(o) * taps.stride];
        int32_t sum = 0, largest = 0;
        for (int k = 0; k <= last - first; ++k) {
            q[k] = int32_t(std::lrint(w[k] / total * (1 << weightBits)));
            sum += q[k];
            if (q[k] > q[largest]) largest = k;
        }
        q[largest] += (1 << weightBits) - sum;
        taps.start[o] = first;
        taps.count[o] = last - first + 1;
    }
    return taps;
}

// Writes one pixel's rounded sums; an RGBA output (OutStep 4) gets alpha 255.
template <typename Out, int OutStep, int Shift>
void store(Out* q, int32_t r, int32_t g, int32_t b) {
    constexpr int32_t half = 1 << (Shift - 1);
    q[0] = Out((r + half) >> Shift);
    q[1] = Out((g + half) >> Shift);
    q[2] = Out((b + half) >> Shift);
    if constexpr (OutStep == 4) q[3] = 255;
}

// Filters each of `rows` rows of red, green and blue samples (InStep and
// OutStep elements per pixel), shifting the weighted sums right with
// rounding.
template <typename In, int InStep, typename Out, int OutStep, int Shift>
void filterRows(const In* in, int inWidth, int rows, Out* out, const Taps& taps) {
    const int outWidth = int(taps.start.size());
    for (int row = 0; row < rows; ++row) {
        const In* line = in + size_t(row) * inWidth * InStep;
        Out* q = out + size_t(row) * outWidth * OutStep;
        for (int o = 0; o < outWidth; ++o, q += OutStep) {
            const int32_t* w = &taps.weights[size_t(o) * taps.stride];
            const In* p = line + taps.start[o] * InStep;
            int32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < taps.count[o]; ++k, p += InStep) {
                r += w[k] * p[0];
                g += w[k] * p[1];
                b += w[k] * p[2];
            }
            store<Out, OutStep, Shift>(q, r, g, b);
        }
    }
}

// Filters down the columns of a width-pixel image one output row at a time,
// summing whole input rows element by element (alpha included, then
// dropped) so that memory is read in order.
template <typename In, int InStep, typename Out, int OutStep, int Shift>
void filterColumns(const In* in, int width, Out* out, const Taps& taps) {
    const size_t n = size_t(width) * InStep;
    std::vector<int32_t> sum(n);
    for (size_t o = 0; o < taps.start.size(); ++o) {
        std::fill(sum.begin(), sum.end(), 0);
        const int32_t* w = &taps.weights[o * taps.stride];
        for (int k = 0; k < taps.count[o]; ++k) {
            const In* p = in + size_t(taps.start[o] + k) * n;
            const int32_t weight = w[k];
            for (size_t i = 0; i < n; ++i) sum[i] += weight * p[i];
        }
        Out* q = out + o * width * OutStep;
        for (size_t i = 0; i < n; i += InStep, q += OutStep)
            store<Out, OutStep, Shift>(q, sum[i], sum[i + 1], sum[i + 2]);
    }
}

// Scales RGBA8 in (inW x inH) to RGBA8 out (outW x outH), alpha 255. The
// first pass keeps 8 fractional bits; the axis that keeps the intermediate
// image smaller goes first.
void scalePicture(const uint8_t* in, int inW, int inH, uint8_t* out, int outW, int outH) {
    const Taps x = buildTaps(inW, outW), y = buildTaps(inH, outH);
    constexpr int firstShift = weightBits - 8, secondShift = weightBits + 8;
    if (size_t(inH) * outW <= size_t(outH) * inW) {
        std::vector<uint16_t> mid(size_t(inH) * outW * 3);
        filterRows<uint8_t, 4, uint16_t, 3, firstShift>(in, inW, inH, mid.data(), x);
        filterColumns<uint16_t, 3, uint8_t, 4, secondShift>(mid.data(), outW, out, y);
    } else {
        std::vector<uint16_t> mid(size_t(outH) * inW * 3);
        filterColumns<uint8_t, 4, uint16_t, 3, firstShift>(in, inW, mid.data(), y);
        filterRows<uint16_t, 3, uint8_t, 4, secondShift>(mid.data(), inW, outH, out, x);
    }
}

}  // namespace

JpegStatus decodeJpegScaled(const uint8_t* data, size_t length, int width, int height,
                            uint8_t* rgba, std::string* problem) {
    if (width <= 0 || height <= 0) {
        setProblem(problem, "JPEG target size is empty");
        return JpegFailed;
    }
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    const JpegStatus status = decodeAtLeast(data, length, width, height, &pixels, &w, &h, problem);
    if (status == JpegFailed) return status;
    if (w == width && h == height)
        std::memcpy(rgba, pixels.data(), pixels.size());
    else
        scalePicture(pixels.data(), w, h, rgba, width, height);
    return status;
}

JpegStatus decodeJpeg(const uint8_t* data, size_t length, std::vector<uint8_t>* rgba, int* width,
                      int* height, std::string* problem) {
    return decodeAtLeast(data, length, 0, 0, rgba, width, height, problem);
}

std::vector<uint8_t> encodeJpeg(const uint8_t* rgba, int width, int height, int quality,
                                bool progressive) {
    TjHandle tj(tjInitCompress());
    if (!tj.handle || width <= 0 || height <= 0) return {};
    // Starting from null makes TurboJPEG allocate the output itself, so both paths below must
    // release it with tjFree.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
    if (tjCompress2(tj.handle, rgba, width, 0, height, TJPF_RGBA, &buffer, &size, TJSAMP_420,
                    std::clamp(quality, 1, 100), flags) != 0) {
        tjFree(buffer);
        return {};
    }
    std::vector<uint8_t> bytes(buffer, buffer + size);
    tjFree(buffer);
    return bytes;
}
