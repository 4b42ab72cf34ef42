// Drums: a pitched-sine kick, a clap of noise bursts, a snare, metallic hats
// and a crash. Every hit has a fixed length and fades to exactly zero.
#include "music/dsp.h"
#include "music/instruments.h"

#include <cmath>

namespace {

// Soft saturation normalised so that an input of 1 stays 1.
double saturate(double x, double drive) {
    // A drive of zero or less bypasses the curve and also avoids dividing by tanh(0). With drive
    // 2, an input of 0.5 becomes tanh(1) / tanh(2), about 0.79.
    if (drive <= 0.0) return x;
    return std::tanh(drive * x) / std::tanh(drive);
}

// The six square-wave partials of an analogue-style cymbal (inharmonic
// ratios), summed; base scales them all.
struct Metal {
    // The seed sets only the starting phases, so two instances with the same base but different
    // seeds differ in how their partials line up.
    PulseOsc partials[6];
    double steps[6];
    explicit Metal(double base, uint32_t seed) {
        static const double ratios[6] = {1.0, 1.4828, 1.8002, 2.5459, 2.6303, 3.8966};
        Noise phaseNoise(seed);
        for (int i = 0; i < 6; ++i) {
            // Cycles per sample: with base 330 the highest partial runs at about 1286 Hz, a step
            // of 0.029.
            steps[i] = base * ratios[i] / sampleRateHz;
            // Maps noise from [-1, 1) to [0, 1), the phase range PulseOsc expects.
            partials[i].phase = 0.5 * (phaseNoise.next() + 1.0);
        }
    }
    double next() {
        double sum = 0.0;
        for (int i = 0; i < 6; ++i) sum += partials[i].next(steps[i]);
        return sum * (1.0 / 6.0);
    }
};

constexpr double kickSeconds = 0.42;
constexpr double clapSeconds = 0.5;
constexpr double snareSeconds = 0.35;
constexpr double crashSeconds = 3.2;

// Five decay time constants plus 20 ms, by which time the decay is below 1%. A tone of 0.05 gives
// 0.27 s; from 0.236 upwards the 1.2 s cap applies.
double hatSeconds(const Track& track) { return std::fmin(1.2, 0.02 + 5.0 * track.patch.tone); }

}  // namespace

// Each length comes from the same seconds value that the matching render function gives its
// envelope, so the voice ends where its fade does. Change the shared constant, not one side.
int64_t kickLength(const Track&, const Note&) { return secondsToSamples(kickSeconds); }
int64_t clapLength(const Track&, const Note&) { return secondsToSamples(clapSeconds); }
int64_t snareLength(const Track&, const Note&) { return secondsToSamples(snareSeconds); }
int64_t hatLength(const Track& track, const Note&) { return secondsToSamples(hatSeconds(track)); }
int64_t crashLength(const Track&, const Note&) { return secondsToSamples(crashSeconds); }

// The sine starts at 4.5 times the note's frequency and falls towards it with a 26 ms time
// constant: a 55 Hz note starts at 247.5 Hz.
void renderKick(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                int64_t count) {
    const Patch& p = track.patch;
    const double low = midiHz(note.pitch);
    const double high = low * 4.5;
    const double pitchFactor = std::exp(-1.0 / (0.026 * sampleRateHz));
    const double clickFactor = std::exp(-1.0 / (0.0025 * sampleRateHz));
    HitEnvelope amp(0.0005, p.decay, kickSeconds, 0.12);
    Noise noise(seed);
    Svf clickFilter;
    clickFilter.set(3200.0, 0.9);
    SineOsc body;
    double sweep = 1.0, click = 1.0;
    for (int64_t i = 0; i < count; ++i) {
        double f = low + (high - low) * sweep;
        sweep *= pitchFactor;
        double a = amp.next();
        double x = body.next(f / sampleRateHz) * a;
        clickFilter.process(noise.next());
        // The click has its own 2.5 ms decay but is also multiplied by the amplitude envelope, so
        // it shares the smooth attack and the final fade.
        x += 0.3 * clickFilter.band * click * a;
        click *= clickFactor;
        // Velocity is applied after saturation, so it changes the loudness and not the amount of
        // distortion.
        float y = float(saturate(x, p.drive) * note.velocity);
        left[i] = y;
        right[i] = y;
    }
}

// Separate noise streams and slightly different band centres make the channels differ, while one
// envelope keeps them in time.
void renderClap(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                int64_t count) {
    Noise noiseL(seed), noiseR(seed ^ 0x5bd1e995u);
    Svf bandL, bandR, lowL, lowR;
    // A tone of zero or less counts as 1, which leaves the centre at 1250 Hz.
    double centre = 1250.0 * (track.patch.tone > 0 ? track.patch.tone : 1.0);
    bandL.set(centre, 1.3);
    bandR.set(centre * 1.06, 1.3);
    lowL.set(7000.0, 0.7);
    lowR.set(7000.0, 0.7);
    // Three quick bursts, then the body.
    const double offsets[4] = {0.0, 0.009, 0.018, 0.027};
    // The fade starts 0.3 s into the hit, at sample 13230.
    const double fadeFrom = (clapSeconds - 0.2) * sampleRateHz;
    for (int64_t i = 0; i < count; ++i) {
        double t = double(i) / sampleRateHz;
        double env = 0.0;
        for (int b = 0; b < 4; ++b) {
            double u = t - offsets[b];
            // This burst has not started yet; without the skip, a negative u would make the
            // exponential greater than 1.
            if (u < 0.0) continue;
            double attack = u < 0.0004 ? smoothStep(u / 0.0004) : 1.0;
            // The first three bursts die within milliseconds: the first is down to about 0.08 when
            // the second starts 9 ms later. Only the fourth uses the patch's decay.
            double tau = b < 3 ? 0.0035 : track.patch.decay;
            env += attack * std::exp(-u / tau);
        }
        if (double(i) > fadeFrom) {
            double x = (double(i) - fadeFrom) / (0.2 * sampleRateHz);
            double r = x < 1.0 ? 1.0 - x : 0.0;
            env *= r * r;
        }
        bandL.process(noiseL.next());
        bandR.process(noiseR.next());
        lowL.process(bandL.band);
        lowR.process(bandR.band);
        left[i] = float(lowL.low * env * note.velocity);
        right[i] = float(lowR.low * env * note.velocity);
    }
}

// A pitched sine body, identical in both channels, under high-passed noise that differs between
// them. The body's decay is fixed at 45 ms; the patch controls only the noise decay.
void renderSnare(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                 int64_t count) {
    const double f = midiHz(note.pitch);
    Noise noiseL(seed), noiseR(seed ^ 0x27d4eb2du);
    Svf highL, highR;
    highL.set(1800.0, 0.8);
    highR.set(1900.0, 0.8);
    SineOsc body;
    HitEnvelope bodyEnv(0.0005, 0.045, snareSeconds, 0.1);
    HitEnvelope noiseEnv(0.0005, track.patch.decay, snareSeconds, 0.15);
    const double dropFactor = std::exp(-1.0 / (0.015 * sampleRateHz));
    double drop = 1.0;
    for (int64_t i = 0; i < count; ++i) {
        // The pitch starts at 1.4 times the note's frequency and settles to it with a 15 ms time
        // constant.
        double b = body.next(f * (1.0 + 0.4 * drop) / sampleRateHz) * bodyEnv.next();
        drop *= dropFactor;
        // Read once per sample and used for both channels, because each call to next() advances
        // the envelope.
        double n = noiseEnv.next();
        highL.process(noiseL.next());
        highR.process(noiseR.next());
        left[i] = float((0.55 * b + 0.6 * highL.high * n) * note.velocity);
        right[i] = float((0.55 * b + 0.6 * highR.high * n) * note.velocity);
    }
}

void renderHat(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
               int64_t count) {
    const double seconds = hatSeconds(track);
    // Pitch 60 gives a base of 330 Hz and each octave doubles it.
    Metal metal(330.0 * std::exp2((note.pitch - 60.0) / 12.0), seed);
    Noise noiseL(seed ^ 0x68e31da4u), noiseR(seed ^ 0xb5297a4du);
    Svf metalBand, highL, highR;
    metalBand.set(9500.0, 1.2);
    highL.set(8000.0, 0.7);
    highR.set(8300.0, 0.7);
    // The fade takes at most half the hit, so very short hats keep some unfaded decay: a 0.07 s
    // hat fades over 0.035 s.
    HitEnvelope env(0.0003, track.patch.tone, seconds, std::fmin(0.1, 0.5 * seconds));
    for (int64_t i = 0; i < count; ++i) {
        double e = env.next() * note.velocity;
        metalBand.process(metal.next());
        highL.process(noiseL.next());
        highR.process(noiseR.next());
        // The metallic part is mono; the stereo width comes from the two noise streams.
        double m = 0.9 * metalBand.band;
        left[i] = float((m + 0.55 * highL.high) * e);
        right[i] = float((m + 0.55 * highR.high) * e);
    }
}

// Each channel has its own metal partials and noise, high-passed and then passed through a
// low-pass that closes over time, so the crash darkens as it decays.
void renderCrash(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                 int64_t count) {
    Metal metalL(520.0, seed), metalR(547.0, seed ^ 0x1b873593u);
    Noise noiseL(seed ^ 0xcc9e2d51u), noiseR(seed ^ 0xe6546b64u);
    Svf highL, highR, lowL, lowR;
    highL.set(4200.0, 0.7);
    highR.set(4400.0, 0.7);
    HitEnvelope env(0.0008, track.patch.decay, crashSeconds, 1.4);
    double cutoff = 15000.0;
    // The factor covers one control step, not one sample, so the 1.2 s time constant holds if
    // controlStep changes.
    const double cutoffFactor = std::exp(-double(controlStep) / (1.2 * sampleRateHz));
    for (int64_t i = 0; i < count; ++i) {
        // The first pass must set the filters before they are used, as their coefficients start at
        // zero. The low-pass starts at 14500 Hz and sinks towards 5500 Hz.
        if (i % controlStep == 0) {
            lowL.set(5500.0 + cutoff * 0.6, 0.6);
            lowR.set(5500.0 + cutoff * 0.6, 0.6);
            cutoff *= cutoffFactor;
        }
        double e = env.next() * note.velocity;
        highL.process(0.6 * metalL.next() + noiseL.next());
        highR.process(0.6 * metalR.next() + noiseR.next());
        lowL.process(highL.high);
        lowR.process(highR.high);
        left[i] = float(lowL.low * e);
        right[i] = float(lowR.low * e);
    }
}
