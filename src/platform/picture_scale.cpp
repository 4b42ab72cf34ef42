// The triangle-filter scaling of decoded pictures, shared by both JPEG
// decoders.
#include "platform/picture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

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

}  // namespace

// The first pass keeps 8 fractional bits; the axis that keeps the
// intermediate image smaller goes first.
void scalePicture(const uint8_t* in, int inW, int inH, uint8_t* out, int outW, int outH) {
    if (inW == outW && inH == outH) {
        std::memcpy(out, in, size_t(inW) * inH * 4);
        return;
    }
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

