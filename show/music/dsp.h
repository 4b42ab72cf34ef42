// Small signal-processing building blocks shared by the instruments and the
// effects: band-limited oscillators, noise, a state-variable filter, one-pole
// filters and envelopes. Everything is deterministic: state starts at zero,
// noise comes from a seeded generator.
#pragma once

#include <cmath>
#include <cstdint>

constexpr double sampleRateHz = 44100.0;
constexpr double twoPi = 6.283185307179586476925;
constexpr double pi = 3.141592653589793238463;

inline double midiHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }
inline double centsRatio(double cents) { return std::exp2(cents / 1200.0); }
inline double dbGain(double db) { return std::pow(10.0, db / 20.0); }
inline int64_t secondsToSamples(double s) { return int64_t(s * sampleRateHz + 0.5); }

// Per-voice white noise in [-1, 1) from a 32-bit xorshift generator.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) * (2.0 / 4294967296.0) - 1.0;
    }
};

// Mixes two numbers into a well-spread 32-bit seed.
inline uint32_t hashSeed(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x85EBCA6Bu ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The polynomial correction that removes most of the aliasing of a unit step
// at phase 0 (t in [0, 1), dt the phase increment).
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// Band-limited sawtooth, -1..1, rising.
struct SawOsc {
    double phase = 0.0;
    double next(double step) {
        double value = 2.0 * phase - 1.0 - polyBlep(phase, step);
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
        return value;
    }
};

// Band-limited pulse, -1..1, with the given duty cycle.
struct PulseOsc {
    double phase = 0.0;
    double next(double step, double width = 0.5) {
        double value = phase < width ? 1.0 : -1.0;
        value += polyBlep(phase, step);
        double shifted = phase - width;
        if (shifted < 0.0) shifted += 1.0;
        value -= polyBlep(shifted, step);
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
        return value;
    }
};

struct SineOsc {
    double phase = 0.0;
    double next(double step) {
        double value = std::sin(twoPi * phase);
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
        return value;
    }
};

// Trapezoidal state-variable filter: stable under fast cutoff changes, with
// low-, band- and high-pass outputs from one state.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, k = 1.0;
    double low = 0.0, band = 0.0, high = 0.0;

    void set(double hz, double q) {
        double limited = hz < 10.0 ? 10.0 : (hz > 18000.0 ? 18000.0 : hz);
        double g = std::tan(pi * limited / sampleRateHz);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void process(double x) {
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};

// One-pole low-pass; high-pass is the input minus the low-pass.
struct OnePole {
    double z = 0.0, a = 0.0;
    void set(double hz) { a = 1.0 - std::exp(-twoPi * hz / sampleRateHz); }
    double lowpass(double x) { return z += a * (x - z); }
    double highpass(double x) { return x - lowpass(x); }
};

inline double smoothStep(double x) { return x * x * (3.0 - 2.0 * x); }

// Attack (smooth rise), exponential decay towards sustain while the gate is
// open, then a cubic release that reaches exactly zero with zero slope. The
// level is continuous everywhere, so notes start and stop without clicks.
struct Envelope {
    double attack = 1, decayFactor = 0, sustain = 1, release = 1;  // samples
    int64_t gate = 0;
    int64_t n = 0;
    double level = 0.0, releaseFrom = 0.0;

    Envelope(double attackS, double decayS, double sustainLevel, double releaseS,
             int64_t gateSamples)
        : attack(std::fmax(1.0, attackS * sampleRateHz)),
          decayFactor(std::exp(-1.0 / std::fmax(1.0, decayS * sampleRateHz))),
          sustain(sustainLevel),
          release(std::fmax(1.0, releaseS * sampleRateHz)),
          gate(gateSamples) {}

    // Samples until the release has reached zero (the last one is zero).
    static int64_t lengthFor(int64_t gateSamples, double releaseS) {
        return gateSamples + int64_t(std::ceil(std::fmax(1.0, releaseS * sampleRateHz))) + 1;
    }
    int64_t length() const { return gate + int64_t(std::ceil(release)) + 1; }

    double next() {
        if (n < gate) {
            if (n < attack) {
                level = smoothStep(double(n) / attack);
            } else if (n < attack + 1.0) {
                level = 1.0;
            } else {
                level = sustain + (level - sustain) * decayFactor;
            }
            if (n + 1 == gate) releaseFrom = level;
        } else {
            double x = double(n - gate) / release;
            double r = x < 1.0 ? 1.0 - x : 0.0;
            level = releaseFrom * r * r * r;
        }
        ++n;
        return level;
    }
};

// Exponential decay from 1 with a short smooth attack and a fade to exactly
// zero over the last part of a fixed length: the shape of a drum hit.
struct HitEnvelope {
    double attack, decayFactor, fadeFrom, fadeLength;
    int64_t n = 0;
    double level = 1.0;
    HitEnvelope(double attackS, double decayS, double lengthS, double fadeS)
        : attack(std::fmax(1.0, attackS * sampleRateHz)),
          decayFactor(std::exp(-1.0 / std::fmax(1.0, decayS * sampleRateHz))),
          fadeFrom((lengthS - fadeS) * sampleRateHz),
          fadeLength(std::fmax(1.0, fadeS * sampleRateHz)) {}
    double next() {
        double t = double(n++);
        double a = t < attack ? smoothStep(t / attack) : 1.0;
        double value = a * level;
        level *= decayFactor;
        if (t > fadeFrom) {
            double x = (t - fadeFrom) / fadeLength;
            double r = x < 1.0 ? 1.0 - x : 0.0;
            value *= r * r;
        }
        return value;
    }
};
