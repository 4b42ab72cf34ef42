// Transition sounds: the noise riser before a drop, the impact on its first
// beat, and the reversed swell that leads into the first bar.
#include "music/dsp.h"
#include "music/instruments.h"

#include <cmath>

namespace {
constexpr double impactSeconds = 4.0;
constexpr double endFadeSeconds = 0.004;

// A fade to zero over the last samples of a voice that ends on a grid point.
double endFade(int64_t i, int64_t length) {
    double left = double(length - i) / (endFadeSeconds * sampleRateHz);
    return left >= 1.0 ? 1.0 : (left > 0.0 ? smoothStep(left) : 0.0);
}
}  // namespace

int64_t gateLength(const Track&, const Note& note) { return note.gate; }
int64_t impactLength(const Track&, const Note&) { return secondsToSamples(impactSeconds); }

// Band-passed noise whose centre rises over `tone` octaves from 300 Hz while it
// swells, with an optional rising saw chord (patch.sub) two octaves up.
void renderRiser(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                 int64_t count) {
    const Patch& p = track.patch;
    const double octaves = p.tone > 0 ? p.tone : 4.5;
    const double length = double(note.gate);
    Noise noiseL(seed), noiseR(seed ^ 0x94d049bbu);
    Svf bandL, bandR, toneFilter;
    SawOsc saws[3];
    const double toneRatios[3] = {1.0, 1.4983, 2.0};
    for (int i = 0; i < 3; ++i) saws[i].phase = 0.31 * i;
    double toneSteps[3] = {};
    for (int64_t i = 0; i < count; ++i) {
        double x = double(i) / length;
        if (i % controlStep == 0) {
            double centre = 300.0 * std::exp2(octaves * x);
            bandL.set(centre, p.resonance);
            bandR.set(centre * 1.08, p.resonance);
            toneFilter.set(600.0 + 5000.0 * x * x, 0.8);
            double base = midiHz(note.pitch + 24.0 * x * x) / sampleRateHz;
            for (int k = 0; k < 3; ++k) toneSteps[k] = base * toneRatios[k];
        }
        double rise = x * x * endFade(i, note.gate) * note.velocity;
        bandL.process(noiseL.next());
        bandR.process(noiseR.next());
        double t = 0.0;
        if (p.sub > 0) {
            for (int k = 0; k < 3; ++k) t += saws[k].next(toneSteps[k]);
            toneFilter.process(t * 0.33);
            t = p.sub * toneFilter.low;
        }
        left[i] = float((bandL.band + t) * rise);
        right[i] = float((bandR.band + t) * rise);
    }
}

// A falling sine boom with a short burst of low-passed noise.
void renderImpact(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                  int64_t count) {
    const Patch& p = track.patch;
    const double low = midiHz(note.pitch);
    const double sweepFactor = std::exp(-1.0 / (0.12 * sampleRateHz));
    HitEnvelope boomEnv(0.001, p.decay, impactSeconds, 1.8);
    HitEnvelope noiseEnv(0.001, 0.22, impactSeconds, 2.5);
    Noise noiseL(seed), noiseR(seed ^ 0x2545f491u);
    Svf lowL, lowR;
    lowL.set(1600.0, 0.7);
    lowR.set(1700.0, 0.7);
    SineOsc boom;
    double sweep = 1.0;
    const double norm = std::tanh(1.5);
    for (int64_t i = 0; i < count; ++i) {
        double b = boom.next(low * (1.0 + 1.6 * sweep) / sampleRateHz) * boomEnv.next();
        sweep *= sweepFactor;
        double n = noiseEnv.next() * 0.45;
        lowL.process(noiseL.next());
        lowR.process(noiseR.next());
        double dry = std::tanh(1.5 * b) / norm;
        left[i] = float((dry + lowL.low * n) * note.velocity);
        right[i] = float((dry + lowR.low * n) * note.velocity);
    }
}

// High-passed noise that swells exponentially and stops on the downbeat, like
// a reversed cymbal.
void renderSwell(const Track&, const Note& note, uint32_t seed, float* left, float* right,
                 int64_t count) {
    const double length = double(note.gate);
    Noise noiseL(seed), noiseR(seed ^ 0x6c8e9cf5u);
    Svf highL, highR, lowL, lowR;
    highL.set(2500.0, 0.7);
    highR.set(2600.0, 0.7);
    const double k = 5.0, normal = 1.0 / (std::exp(k) - 1.0);
    for (int64_t i = 0; i < count; ++i) {
        double x = double(i) / length;
        if (i % controlStep == 0) {
            lowL.set(3000.0 + 11000.0 * x, 0.7);
            lowR.set(3000.0 + 11000.0 * x, 0.7);
        }
        double env = (std::exp(k * x) - 1.0) * normal * endFade(i, note.gate) * note.velocity;
        highL.process(noiseL.next());
        highR.process(noiseR.next());
        lowL.process(highL.high);
        lowR.process(highR.high);
        left[i] = float(lowL.low * env);
        right[i] = float(lowR.low * env);
    }
}
