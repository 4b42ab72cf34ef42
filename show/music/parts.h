// Building blocks of the score: the harmony of each bar, the tracks of the
// band, and writers for the recurring patterns (beats, bass lines, chords,
// arpeggios, melodies). Positions are bars and sixteenth steps on the grid.
#pragma once

#include "music/score.h"

#include <span>

struct Chord {
    int bass;      // root for the bass line (MIDI, octave 1 to 2)
    int tones[4];  // voicing for pads and keys, around middle C
};

// The chord of a bar, already transposed (the finale is a whole tone up):
// each section has its own progression.
Chord chordAt(int bar);

// A melody note: start step and length in sixteenths, MIDI pitch.
struct MelodyNote {
    float step, length;
    int pitch;
};

// The band: every track of the song, by role.
struct Band {
    Track *kick, *clap, *snare, *closedHat, *openHat, *shaker, *crash;
    Track *bass, *subPad, *pad, *tailPad, *stab, *lead, *leadOctave, *arp, *keys, *bell;
    Track *riser, *impact, *swell, *pluck;
};
Band createBand(Song& song);

// Sample position of step `step` (sixteenths, may be fractional) of a bar.
int64_t gridSample(double bar, double step = 0);

void addNote(Track& track, double bar, double step, double lengthSteps, float pitch,
             float velocity);
// A drum hit: the gate is one sixteenth.
void addHit(Track& track, double bar, double step, float velocity, float pitch = 60);

// Lanes: a linear ramp of a track's automation between two grid positions,
// reached within one step from the value the lane had before; ramps are added
// in time order.
void addRamp(Lane& lane, double fromBar, float fromValue, double toBar, float toValue);

// Patterns over bars [first, last).
void fourOnTheFloor(Band& band, int first, int last, float velocity = 1.0f);
void claps(Band& band, int first, int last);
void offbeatHats(Track& hats, int first, int last, float velocity);
void sixteenthHats(Track& hats, int first, int last, float velocity);
void rollingBass(Band& band, int first, int last);
void gallopBass(Band& band, int first, int last);
void padChords(Track& pad, int first, int last, float velocity, double gateBars = 1.0);
void subNotes(Track& sub, int first, int last, float velocity);
void offbeatStabs(Band& band, int first, int last, float velocity);
// Sixteenths over the chord; the last bar may stop early.
void arpeggio(Track& arp, int first, int last, float velocity, int lastBarSteps = 16);
// A syncopated pluck figure over the chords (the second drop and the finale).
void counterPlucks(Track& pluck, int first, int last, float velocity);
// A bell counter-line over the chords (the second drop and the finale).
void bellLine(Track& bell, int first, int last, float velocity);
void keysChords(Track& keys, int first, int last, float velocity);
// A melody written in steps from the start of its first bar, transposed.
void melody(Track& track, int firstBar, std::span<const MelodyNote> notes, int transpose,
            float velocity);
// Snare hits accelerating from quarters to sixteenths to thirty-seconds over
// [first, last), getting louder; with gap, the last beat is left silent.
void snareRoll(Band& band, int first, int last, bool gap = false);
// A snare fill on the last beat of a bar, a crash on the next downbeat.
void fill(Band& band, int bar);
void crashAt(Band& band, double bar, float velocity = 1.0f);
void riserInto(Band& band, int first, int last, float velocity = 1.0f);
void impactAt(Band& band, double bar, float velocity = 1.0f);
