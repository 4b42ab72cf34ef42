// The soundtrack's beat grid, shared by the score and the show sources so that
// events land on beats. Tempo 1500/11 bpm: a sixteenth is exactly 0.11 s
// (4851 samples at 44.1 kHz), a beat 0.44 s, a bar of four beats 1.76 s.
// Bar 0 starts 0.39 s into the track, after a short swell. The last chord
// lands on bar 104, one bar before the end of the show (bar 105, 185.19 s),
// and rings through that bar; the music ends with the show.
#pragma once

#include <cstdint>

namespace BeatGrid {

constexpr int sampleRate = 44100;
constexpr double tempoBpm = 1500.0 / 11.0;

// Hundredths of a second (the show's clock unit).
constexpr int32_t originHundredths = 39;
constexpr int32_t sixteenthHundredths = 11;
constexpr int32_t beatHundredths = 4 * sixteenthHundredths;
constexpr int32_t barHundredths = 4 * beatHundredths;

// Samples.
constexpr int64_t sixteenthSamples = sampleRate * sixteenthHundredths / 100;
constexpr int64_t beatSamples = 4 * sixteenthSamples;
constexpr int64_t barSamples = 4 * beatSamples;
constexpr int64_t originSamples = sampleRate * originHundredths / 100;
static_assert(sixteenthSamples * 100 == int64_t(sampleRate) * sixteenthHundredths);
static_assert(originSamples * 100 == int64_t(sampleRate) * originHundredths);

// Grid positions as show-clock hundredths.
constexpr int32_t bar(int n) { return originHundredths + n * barHundredths; }
constexpr int32_t beat(int n) { return originHundredths + n * beatHundredths; }
constexpr int32_t sixteenth(int n) { return originHundredths + n * sixteenthHundredths; }
// Beat b (0..3) and sixteenth s (0..3) within bar n.
constexpr int32_t at(int n, int b, int s = 0) {
    return bar(n) + b * beatHundredths + s * sixteenthHundredths;
}

// The same positions in samples (fractional sixteenths allowed).
constexpr int64_t barSample(double n) {
    return originSamples + int64_t(n * 16.0 * double(sixteenthSamples) + 0.5);
}

// Sections, by first bar.
constexpr int introBar = 0;       // pad and filtered arpeggio; kick from bar 8
constexpr int dropBar = 16;       // first drop: full beat, rolling bass, lead hook
constexpr int grooveBar = 32;     // stabs, galloping bass, second melody from bar 40
constexpr int breakdownBar = 48;  // no drums: pad and keys
constexpr int buildBar = 56;      // snare roll and riser into the second drop
constexpr int drop2Bar = 64;      // second drop: hook with arpeggio and octave layer
constexpr int bridgeBar = 80;     // short break, build and key change
constexpr int finaleBar = 88;     // a whole tone up: a new tune over new chords
constexpr int fillBar = 103;      // one bar of drum fill
constexpr int lastHitBar = 104;   // the last chord; it rings through this bar
constexpr int showEndBar = 105;   // the show ends, and the music with it
constexpr int barCount = 107;     // two bars of silence after the show's end

constexpr int32_t showEnd = bar(showEndBar);
static_assert(showEnd == 18519, "the show ends at 185.19 s");

// Total length of the track: the show's end and two silent bars, so that
// the show's clock, which stops at the track's end, always reaches the end
// of the show, and the last chord's hits end inside the track.
constexpr int32_t lengthHundredths = bar(barCount);
constexpr int64_t lengthSamples = int64_t(sampleRate) * lengthHundredths / 100;

}  // namespace BeatGrid
