// The send effects and the master chain. They run over the whole song in
// order, after the voices have been mixed onto the buses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct StereoBuffer {
    std::vector<float> left, right;
    void resize(int64_t frames) {
        left.assign(size_t(frames), 0.0f);
        right.assign(size_t(frames), 0.0f);
    }
    int64_t frames() const { return int64_t(left.size()); }
};

struct DelaySettings {
    int64_t time;      // samples between echoes
    float feedback;    // 0..1
    float lowpassHz;   // damping in the loop
    float highpassHz;  // thinning in the loop
};

// Ping-pong echo of the send: the first echo on the left, then alternating.
// Writes only the echoes (the wet signal) into out.
void renderDelay(const StereoBuffer& send, const DelaySettings& settings, StereoBuffer& out);

struct ReverbSettings {
    float decaySeconds;  // time to fall by 60 dB
    float predelaySeconds;
    float dampingHz;     // high frequencies decay faster above this
    float lowCutHz;      // the send is thinned below this first
};

// An eight-line feedback delay network with input diffusion; writes the wet
// signal into out.
void renderReverb(const StereoBuffer& send, const ReverbSettings& settings, StereoBuffer& out);

struct LimiterSettings {
    float ceiling;        // linear peak limit
    float lookaheadSeconds;
    float releaseSeconds;
};

// A look-ahead peak limiter: the gain is the running minimum of the gain each
// sample needs, with a slow release, smoothed by a moving average as long as
// the look-ahead, so no output sample exceeds the ceiling and the gain never
// jumps. In place; the output stays aligned with the input.
void limitPeaks(StereoBuffer& audio, const LimiterSettings& settings);

// Makes the mix mono below hz and scales what is left of the side signal by
// sideGain (over 1 widens): the side goes through a fourth-order high-pass
// (two second-order sections), in place.
void shapeStereo(StereoBuffer& audio, float hz, float sideGain);

// Removes DC and sub-sonic rumble below hz (second order), in place.
void highpassInPlace(StereoBuffer& audio, float hz);
