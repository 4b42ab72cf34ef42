// Delay, reverb, high-pass and limiter over whole buffers.
#include "music/effects.h"

#include "music/dsp.h"

#include <algorithm>
#include <cmath>
#include <deque>

// The mono sum of the send enters the left line only, and each line is refilled from the other's
// filtered output, so echoes swap sides. With time 100, an impulse at sample 0 sounds left at 100,
// right at 200 scaled by feedback, and left again at 300. out must not be the same buffer as send,
// because resize zeroes it before any input is read.
void renderDelay(const StereoBuffer& send, const DelaySettings& s, StereoBuffer& out) {
    const int64_t n = send.frames();
    out.resize(n);
    // A time of zero or less becomes one sample, so the lines always have a cell to read.
    const size_t length = size_t(std::max<int64_t>(1, s.time));
    std::vector<double> lineL(length, 0.0), lineR(length, 0.0);
    OnePole lowL, lowR, highL, highR;
    lowL.set(s.lowpassHz);
    lowR.set(s.lowpassHz);
    highL.set(s.highpassHz);
    highR.set(s.highpassHz);
    size_t pos = 0;
    for (int64_t i = 0; i < n; ++i) {
        // Read before the writes below: this cell was filled exactly length samples ago, and that
        // gap is the delay.
        double yL = lineL[pos], yR = lineR[pos];
        double input = 0.5 * (double(send.left[size_t(i)]) + double(send.right[size_t(i)]));
        double backL = highL.highpass(lowL.lowpass(yR));
        double backR = highR.highpass(lowR.lowpass(yL));
        lineL[pos] = input + s.feedback * backL;
        lineR[pos] = s.feedback * backR;
        out.left[size_t(i)] = float(yL);
        out.right[size_t(i)] = float(yR);
        if (++pos == length) pos = 0;
    }
}

namespace {

// A Schroeder all-pass section used to smear the reverb input.
struct AllPass {
    std::vector<double> line;
    size_t pos = 0;
    double gain;
    AllPass(size_t length, double g) : line(length, 0.0), gain(g) {}
    // With gain 0.5, an impulse of 1 gives -0.5 at once, then 0.75 and 0.375 at one and two line
    // lengths later. The line must hold at least one sample.
    double process(double x) {
        double delayed = line[pos];
        double v = x + gain * delayed;
        line[pos] = v;
        if (++pos == line.size()) pos = 0;
        return delayed - gain * v;
    }
};

constexpr int lineCount = 8;
// Mutually prime line lengths between 34 and 68 ms.
constexpr size_t lineLengths[lineCount] = {1499, 1693, 1861, 2053, 2273, 2437, 2719, 2999};

}  // namespace

// Each sample goes through predelay, low cut and four diffusers in series, then into all eight
// lines. The output is taken from the damped line ends, so it holds no dry signal. As in
// renderDelay, out must be separate from send.
void renderReverb(const StereoBuffer& send, const ReverbSettings& s, StereoBuffer& out) {
    const int64_t n = send.frames();
    out.resize(n);
    const size_t predelay = size_t(std::max(1.0, s.predelaySeconds * sampleRateHz));
    std::vector<double> pre(predelay, 0.0);
    size_t prePos = 0;
    Svf lowCut;
    lowCut.set(s.lowCutHz, 0.7);
    AllPass diffusers[4] = {{151, 0.72}, {113, 0.72}, {389, 0.65}, {283, 0.65}};
    std::vector<double> lines[lineCount];
    size_t positions[lineCount] = {};
    double feedback[lineCount];
    OnePole damping[lineCount];
    for (int k = 0; k < lineCount; ++k) {
        lines[k].assign(lineLengths[k], 0.0);
        // The gain per pass that makes every line fall 60 dB in decaySeconds, whatever its length.
        // A line a tenth as long as the decay gets 10^-0.3, about 0.5, and ten passes give 0.001.
        feedback[k] = std::pow(10.0, -3.0 * double(lineLengths[k]) / (s.decaySeconds * sampleRateHz));
        damping[k].set(s.dampingHz);
    }
    static const double inputSigns[lineCount] = {1, -1, 1, -1, -1, 1, -1, 1};
    static const double outSigns[lineCount] = {1, 1, -1, -1, 1, -1, 1, -1};
    for (int64_t i = 0; i < n; ++i) {
        double input = 0.5 * (double(send.left[size_t(i)]) + double(send.right[size_t(i)]));
        double delayed = pre[prePos];
        pre[prePos] = input;
        if (++prePos == predelay) prePos = 0;
        lowCut.process(delayed);
        double x = lowCut.high;
        for (AllPass& a : diffusers) x = a.process(x);

        // All taps are read before any line is written, since each line's new sample depends on
        // the sum of all eight.
        double taps[lineCount];
        double sum = 0.0;
        for (int k = 0; k < lineCount; ++k) {
            taps[k] = damping[k].lowpass(lines[k][positions[k]]);
            sum += taps[k];
        }
        // Householder reflection: lossless mixing of all lines into all.
        double reflect = sum * (2.0 / lineCount);
        double left = 0.0, right = 0.0;
        for (int k = 0; k < lineCount; ++k) {
            // A lone tap of 1 gives reflect 0.25: its own line keeps 0.75 and the other seven get
            // -0.25, and the squares still add up to 1.
            double mixed = taps[k] - reflect;
            lines[k][positions[k]] = feedback[k] * mixed + inputSigns[k] * x * 0.5;
            if (++positions[k] == lineLengths[k]) positions[k] = 0;
            if (k % 2 == 0)
                left += outSigns[k] * taps[k];
            else
                right += outSigns[k] * taps[k];
        }
        out.left[size_t(i)] = float(left * 0.5);
        out.right[size_t(i)] = float(right * 0.5);
    }
}

// The filters start from rest on each call, so pass the whole buffer at once; feeding it in pieces
// would restart them at every seam.
void highpassInPlace(StereoBuffer& audio, float hz) {
    Svf l, r;
    l.set(hz, 0.7071);
    r.set(hz, 0.7071);
    for (size_t i = 0; i < audio.left.size(); ++i) {
        l.process(audio.left[i]);
        r.process(audio.right[i]);
        audio.left[i] = float(l.high);
        audio.right[i] = float(r.high);
    }
}

void shapeStereo(StereoBuffer& audio, float hz, float sideGain) {
    // Only the side signal is filtered, so the mid keeps its phase.
    Svf first, second;
    first.set(hz, 0.7071);
    second.set(hz, 0.7071);
    for (size_t i = 0; i < audio.left.size(); ++i) {
        double mid = 0.5 * (double(audio.left[i]) + audio.right[i]);
        // Identical channels give a zero side, so they come out unchanged apart from rounding.
        first.process(0.5 * (double(audio.left[i]) - audio.right[i]));
        second.process(first.high);
        audio.left[i] = float(mid + sideGain * second.high);
        audio.right[i] = float(mid - sideGain * second.high);
    }
}

void limitPeaks(StereoBuffer& audio, const LimiterSettings& s) {
    const int64_t n = audio.frames();
    const int64_t window = std::max<int64_t>(1, int64_t(s.lookaheadSeconds * sampleRateHz));
    const int64_t latency = window - 1;
    const double release = std::exp(-1.0 / (s.releaseSeconds * sampleRateHz));
    const double ceiling = s.ceiling;

    // The gain runs latency samples past the end, with a need of 1 there, so that the last samples
    // find theirs too.
    std::vector<float> gain(size_t(n + latency), 1.0f);
    // Sliding minimum of the needed gain over the last `window` samples.
    std::deque<std::pair<int64_t, double>> minima;
    std::vector<double> ring(size_t(window), 1.0);
    double ringSum = double(window);
    double held = 1.0;
    for (int64_t i = 0; i < n + latency; ++i) {
        double need = 1.0;
        if (i < n) {
            double peak = std::max(std::fabs(audio.left[size_t(i)]), std::fabs(audio.right[size_t(i)]));
            if (peak > ceiling) need = ceiling / peak;
        }
        while (!minima.empty() && minima.back().second >= need) minima.pop_back();
        // Needs in the deque rise from front to back, so the front is the minimum. The entry just
        // added cannot expire, as window is at least 1, so the deque is never empty below.
        minima.emplace_back(i, need);
        while (minima.front().first <= i - window) minima.pop_front();
        double m = minima.front().second;
        // Falls at once and recovers slowly, never above m. With release 0.9, going from 1 to m =
        // 0.5 gives 0.5 immediately; going back to m = 1 gives 0.55 next.
        held = std::min(m, held * release + (1.0 - release) * m);
        size_t slot = size_t(i % window);
        ringSum += held - ring[slot];
        ring[slot] = held;
        gain[size_t(i)] = float(ringSum / double(window));
    }
    // Output sample j uses the gain computed `latency` samples later.
    for (int64_t j = 0; j < n; ++j) {
        // This average covers the held values from j to j + latency, and sample j was inside the
        // minimum window of each, so none exceeds the gain j needs.
        double g = gain[size_t(j + latency)];
        // Catches the rounding left by the running sum and the float gain. The ceiling must not be
        // negative, or the clamp bounds would cross.
        double l = std::clamp(double(audio.left[size_t(j)]) * g, -ceiling, ceiling);
        double r = std::clamp(double(audio.right[size_t(j)]) * g, -ceiling, ceiling);
        audio.left[size_t(j)] = float(l);
        audio.right[size_t(j)] = float(r);
    }
}
