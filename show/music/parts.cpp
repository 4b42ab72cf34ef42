// The harmony and the pattern writers.
#include "music/parts.h"

#include "music/beat_grid.h"
#include "music/dsp.h"

#include <cmath>

using namespace BeatGrid;

namespace {

// Chords in A minor (the finale transposes them a whole tone up).
constexpr Chord Am{33, {57, 60, 64, 69}};
constexpr Chord Dm{26, {57, 62, 65, 69}};
// Dm with its third raised from 65 to 66, which makes it major; only the anthem uses it.
constexpr Chord D{26, {57, 62, 66, 69}};
constexpr Chord F{29, {57, 60, 65, 69}};
constexpr Chord C{36, {55, 60, 64, 67}};
constexpr Chord G{31, {55, 59, 62, 67}};
constexpr Chord Em{28, {55, 59, 64, 67}};
// The 62 here falls to 61 in the A that follows it in the turn, while the other notes stay.
constexpr Chord Asus{33, {57, 62, 64, 69}};
constexpr Chord A{33, {57, 61, 64, 69}};

// Works on a copy, so the shared chord constants keep their pitch. Am up 2 becomes bass 35 with
// tones 59, 62, 66 and 71.
Chord transposed(Chord c, int semitones) {
    c.bass += semitones;
    for (int& t : c.tones) t += semitones;
    return c;
}

// A small, repeatable variation of a hit's loudness.
float humanise(const Track& track, double bar, double step, float amount) {
    // The hash mixes the number of notes already in the track with the position in quarter steps,
    // so adding or removing an earlier note changes the variation of the later ones. Bar 2, step 4
    // gives position 144.
    uint32_t h = hashSeed(uint32_t(track.notes.size()), uint32_t(std::lround((bar * 16 + step) * 4)));
    return 1.0f - amount * float(h & 0xFFFF) / 65535.0f;
}

}  // namespace

// The single source of harmony for the writers below, so parts that play the same bar agree. The
// tests run from the end of the song backwards and the first match wins: a new section must go in
// before the tests for earlier bars. Bars before dropBar + 8 fall through to the verse.
Chord chordAt(int bar) {
    static const Chord verse[4] = {Am, F, C, G};       // i - VI - III - VII
    static const Chord turnaround[8] = {F, Dm, Am, Em, F, Dm, C, G};  // the hook reharmonised
    static const Chord groove[4] = {Am, Dm, C, G};     // i - iv - III - VII
    static const Chord fifths[4] = {Dm, G, C, F};      // iv - VII - III - VI
    static const Chord grooveTurn[4] = {Dm, Am, F, G};  // iv - i - VI - VII
    static const Chord breakdown[8] = {F, G, Em, Am, Dm, Em, G, C};  // VI - VII - v - i, rising
    static const Chord lift[4] = {F, G, Em, Am};       // the second drop: VI - VII - v - i
    static const Chord rise[4] = {Dm, Em, F, G};       // iv - v - VI - VII
    static const Chord turn[4] = {F, G, Asus, A};      // into the key change
    static const Chord anthem[4] = {Am, C, G, D};      // i - III - VII - IV
    static const Chord cadence[4] = {F, G, F, G};      // VI - VII, to the last chord
    // Counted from the start of the song, not of the section: a section that does not begin on a
    // multiple of its table length enters the progression midway. The bar must not be negative,
    // since the remainder would then index before the table.
    const int i = bar % 4, j = bar % 8;
    if (bar >= lastHitBar) return transposed(Am, 2);
    if (bar >= finaleBar + 12) return transposed(cadence[i], 2);
    if (bar >= finaleBar) return transposed(anthem[i], 2);
    if (bar >= bridgeBar + 4) return turn[i];
    if (bar >= bridgeBar) return rise[i];
    if (bar >= drop2Bar + 8) return groove[i];  // the hook's return, reharmonised
    if (bar >= drop2Bar) return lift[i];
    if (bar >= buildBar) return verse[i];
    if (bar >= breakdownBar) return breakdown[j];
    if (bar >= grooveBar + 8) return grooveTurn[i];
    if (bar >= grooveBar) return fifths[i];
    if (bar >= dropBar + 8) return turnaround[j];
    return verse[i];
}

// Steps are sixteenths of a bar and may run below 0 or past 16: bar 3, step 18 is the same place
// as bar 4, step 2.
int64_t gridSample(double bar, double step) { return barSample(bar + step / 16.0); }

void addNote(Track& track, double bar, double step, double lengthSteps, float pitch,
             float velocity) {
    Note n;
    n.start = gridSample(bar, step);
    // The gate is the distance between two grid positions, not a converted length, so a note of 4
    // steps from step 0 ends on the very sample where step 4 starts. A length of zero still gives
    // one sample.
    n.gate = std::max<int64_t>(1, gridSample(bar, step + lengthSteps) - n.start);
    n.pitch = pitch;
    n.velocity = velocity;
    track.notes.push_back(n);
}

void addHit(Track& track, double bar, double step, float velocity, float pitch) {
    addNote(track, bar, step, 1.0, pitch, velocity);
}

void addRamp(Lane& lane, double fromBar, float fromValue, double toBar, float toValue) {
    // Hold the value the lane had until one step before the ramp.
    const int64_t from = gridSample(fromBar);
    // Read before the new points go in, otherwise it would see the ramp's own first value.
    const float before = lane.points.empty() ? lane.defaultValue : lane.at(from);
    // If the lane stood at 0.2 and the ramp starts from 1 at bar 8, this pins 0.2 one step before
    // bar 8, so the change takes a sixteenth. Equal values need no extra point.
    if (before != fromValue) lane.add(gridSample(fromBar, -1), before);
    lane.add(from, fromValue);
    lane.add(gridSample(toBar), toValue);
}

// The bar range excludes last, as in the other writers that take first and last, so adjacent
// sections can share a boundary without doubled hits.
void fourOnTheFloor(Band& band, int first, int last, float velocity) {
    for (int bar = first; bar < last; ++bar)
        for (int beat = 0; beat < 4; ++beat) addHit(*band.kick, bar, beat * 4, velocity, 33);
}

void claps(Band& band, int first, int last) {
    for (int bar = first; bar < last; ++bar) {
        // Steps 4 and 12 are the second and fourth beats; the first of the two is kept slightly
        // softer.
        addHit(*band.clap, bar, 4, 0.95f * humanise(*band.clap, bar, 4, 0.05f));
        addHit(*band.clap, bar, 12, humanise(*band.clap, bar, 12, 0.05f));
    }
}

void offbeatHats(Track& hats, int first, int last, float velocity) {
    for (int bar = first; bar < last; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            addHit(hats, bar, beat * 4 + 2, velocity * humanise(hats, bar, beat * 4 + 2, 0.12f));
}

void sixteenthHats(Track& hats, int first, int last, float velocity) {
    // The step on the beat is the quietest and the one just before the next beat the loudest.
    static const float accent[4] = {0.45f, 0.7f, 0.55f, 1.0f};
    for (int bar = first; bar < last; ++bar)
        for (int s = 0; s < 16; ++s)
            addHit(hats, bar, s, velocity * accent[s % 4] * humanise(hats, bar, s, 0.2f));
}

void rollingBass(Band& band, int first, int last) {
    static const float accent[3] = {0.85f, 0.95f, 1.0f};
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        // Starts at s = 1, so the first sixteenth of each beat, where fourOnTheFloor puts the
        // kick, stays empty.
        for (int beat = 0; beat < 4; ++beat)
            for (int s = 1; s < 4; ++s) {
                int pitch = c.bass + 12;
                // Only step 15 jumps an octave, leading into the next bar: over Am the line stays
                // on 45 and ends on 57.
                if (beat == 3 && s == 3) pitch += 12;
                addNote(*band.bass, bar, beat * 4 + s, 0.72, float(pitch), accent[s - 1]);
            }
    }
}

// The same three sixteenths after each beat as rollingBass, but the middle one leaps an octave:
// 45, 57, 45 over Am.
void gallopBass(Band& band, int first, int last) {
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        for (int beat = 0; beat < 4; ++beat) {
            addNote(*band.bass, bar, beat * 4 + 1, 0.7, float(c.bass + 12), 0.85f);
            addNote(*band.bass, bar, beat * 4 + 2, 0.7, float(c.bass + 24), 1.0f);
            addNote(*band.bass, bar, beat * 4 + 3, 0.7, float(c.bass + 12), 0.9f);
        }
    }
}

void padChords(Track& pad, int first, int last, float velocity, double gateBars) {
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        // A gateBars of 1.5 holds the chord for 24 steps, over the first half of the next bar's
        // chord; below 1 it leaves a gap.
        for (int t : c.tones) addNote(pad, bar, 0, 16.0 * gateBars, float(t), velocity);
    }
}

void subNotes(Track& sub, int first, int last, float velocity) {
    for (int bar = first; bar < last; ++bar)
        addNote(sub, bar, 0, 16, float(chordAt(bar).bass + 12), velocity);
}

void offbeatStabs(Band& band, int first, int last, float velocity) {
    // A 3-3-3-3-4 rhythm across the bar.
    static const int steps[5] = {2, 5, 8, 11, 14};
    // The last gap of 4 runs from step 14 to step 2 of the next bar. Step 14 is also the one stab
    // at full velocity.
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        for (int s : steps)
            for (int t : c.tones)
                addNote(*band.stab, bar, s, 1.2, float(t + 12),
                        velocity * (s == 14 ? 1.0f : 0.85f));
    }
}

void arpeggio(Track& arp, int first, int last, float velocity, int lastBarSteps) {
    static const int order[16] = {0, 1, 2, 3, 4, 2, 3, 1, 0, 1, 2, 3, 5, 4, 3, 2};
    static const float accent[4] = {1.0f, 0.7f, 0.85f, 0.75f};
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        // Entries 4 and 5 repeat the second and third chord tones an octave higher, so order may
        // use 0 to 5. Over Am they are 69, 72, 76, 81, 84 and 88, and the peak of 88 comes at step
        // 12.
        int tones[6] = {c.tones[0] + 12, c.tones[1] + 12, c.tones[2] + 12, c.tones[3] + 12,
                        c.tones[1] + 24, c.tones[2] + 24};
        // Lets the figure break off early in its final bar: 12 leaves the last beat empty. It must
        // not exceed 16, the length of order.
        int steps = bar == last - 1 ? lastBarSteps : 16;
        for (int s = 0; s < steps; ++s)
            addNote(arp, bar, s, 0.8, float(tones[order[s]]), velocity * accent[s % 4]);
    }
}

void counterPlucks(Track& pluck, int first, int last, float velocity) {
    // A syncopated figure over the top chord tones, an octave up: it runs
    // against the hook's 3-3-2.
    static const int steps[8] = {0, 2, 3, 6, 8, 10, 11, 14};
    static const int order[8] = {3, 1, 2, 3, 1, 2, 3, 2};
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        // steps and order are read in parallel and must stay the same length. Only steps 0 and 8
        // fall on a beat and get full velocity.
        for (int k = 0; k < 8; ++k)
            addNote(pluck, bar, steps[k], 0.9, float(c.tones[order[k]] + 12),
                    velocity * (steps[k] % 4 == 0 ? 1.0f : 0.8f));
    }
}

void bellLine(Track& bell, int first, int last, float velocity) {
    // 3-3-2 eighths over the upper chord tones, two octaves up.
    static const int steps[6] = {0, 3, 6, 8, 11, 14};
    static const int order[6] = {3, 2, 1, 3, 2, 3};
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        // Entries 0 and 3 are steps 0 and 8, the start of each 3-3-2 group, and carry the accent.
        // A length of 2.5 steps overlaps the next note only across the gaps of 2.
        for (int k = 0; k < 6; ++k)
            addNote(bell, bar, steps[k], 2.5, float(c.tones[order[k]] + 24),
                    velocity * (k == 0 || k == 3 ? 1.0f : 0.8f));
    }
}

void keysChords(Track& keys, int first, int last, float velocity) {
    for (int bar = first; bar < last; ++bar) {
        Chord c = chordAt(bar);
        // The chord is struck on steps 0 and 8, with half a step of rest before each new strike.
        for (int half = 0; half < 2; ++half)
            for (int t : c.tones) addNote(keys, bar, half * 8, 7.5, float(t), velocity);
    }
}

void melody(Track& track, int firstBar, std::span<const MelodyNote> notes, int transpose,
            float velocity) {
    // Steps count from firstBar and may run over many bars: step 20 from bar 8 lands on bar 9,
    // step 4. Notes exactly on a beat play at full velocity, the rest at 0.9.
    for (const MelodyNote& n : notes)
        addNote(track, firstBar, n.step, n.length, float(n.pitch + transpose),
                velocity * (std::fmod(n.step, 4.0f) == 0.0f ? 1.0f : 0.9f));
}

void snareRoll(Band& band, int first, int last, bool gap) {
    const int bars = last - first;
    for (int bar = first; bar < last; ++bar) {
        double progress = double(bar - first) / bars;
        // Chosen once per bar from where that bar starts. Over 8 bars, each pair of bars gets hits
        // every 4, 2, 1 and then half a step; a one-bar roll stays at 4.
        double spacing = progress < 0.25 ? 4 : progress < 0.5 ? 2 : progress < 0.75 ? 1 : 0.5;
        for (double s = 0; s < 16; s += spacing) {
            // Leaves the last beat before the next section silent.
            if (gap && bar == last - 1 && s >= 12) break;
            // Unlike the spacing, loudness grows with every hit over the whole roll: 0.35 at the
            // start, about 0.51 halfway and just under 1 at the end.
            double x = (bar - first + s / 16.0) / bars;
            addHit(*band.snare, bar, s, float(0.35 + 0.65 * x * x), 55);
        }
    }
}

// Four snare hits on the last beat, rising from 0.55 to 0.91, then a crash on the downbeat of the
// following bar.
void fill(Band& band, int bar) {
    for (int s = 12; s < 16; ++s) addHit(*band.snare, bar, s, 0.55f + 0.12f * (s - 12), 55);
    crashAt(band, bar + 1);
}

void crashAt(Band& band, double bar, float velocity) { addHit(*band.crash, bar, 0, velocity); }

// The pitch comes from the chord of bar last, where the riser lands, not from the bars it plays
// over: an F there gives 29 + 36 = 65. The gate ends on that downbeat, which is where
// renderRiser's swell and end fade finish.
void riserInto(Band& band, int first, int last, float velocity) {
    addNote(*band.riser, first, 0, 16.0 * (last - first), float(chordAt(last).bass + 36),
            velocity);
}

void impactAt(Band& band, double bar, float velocity) {
    // Pitch 28 is where the boom settles: renderImpact starts its sweep at 2.6 times that
    // frequency.
    addHit(*band.impact, bar, 0, velocity, 28);
}
