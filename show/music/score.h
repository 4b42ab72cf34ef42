// The score: tracks of notes for the instruments, with the mix settings and
// automation lanes of each track. Times are in samples from the start.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum Instrument : int {
    Kick, Clap, Snare, Hat, Crash, Bass, Supersaw, Keys, Riser, Impact, Swell,
    InstrumentCount
};

struct Note {
    int64_t start = 0;
    int64_t gate = 0;     // samples the key is held (drums: ignored or a length)
    float pitch = 60.0f;  // MIDI note number
    float velocity = 1.0f;
};

// A voice's sound, read by the instrument that plays it; each instrument uses
// the fields it needs.
struct Patch {
    int voices = 1;          // detuned oscillators per note
    float detune = 0;        // cents between the outermost oscillators
    float spread = 0;        // stereo width of the oscillators, 0..1
    float attack = 0.002f, decay = 0.2f, sustain = 1.0f, release = 0.05f;  // seconds
    float cutoff = 4000;     // low-pass cutoff, Hz
    float resonance = 0.7f;  // filter Q
    float envAmount = 0;     // cutoff added at the note start, Hz
    float envDecay = 0.1f;   // seconds
    float keyTrack = 0;      // cutoff follows pitch: 1 = one octave per octave
    float highpass = 0;      // Hz, 0 = off
    float sub = 0;           // sine an octave below (bass), rising tone (riser)
    float pulse = 0;         // pulse oscillator mixed in
    float vibrato = 0;       // cents
    float vibratoRate = 5.5f, vibratoDelay = 0.25f;
    float drive = 0;         // soft saturation amount
    float tone = 0;          // instrument-specific colour (hat length, riser range, ...)
};

// Piecewise-linear automation; before the first and after the last point it
// holds those points' values, with no points it is the default.
struct Lane {
    float defaultValue = 1.0f;
    std::vector<std::pair<int64_t, float>> points;  // sorted by time

    float at(int64_t sample) const;
    // Values for count samples from sample `from`.
    void fill(int64_t from, int count, float* out) const;
    void add(int64_t sample, float value);
};

struct Track {
    std::string name;
    Instrument instrument = Supersaw;
    Patch patch;
    float gain = 1.0f;  // linear
    float pan = 0.0f;   // -1 left .. 1 right
    float reverbSend = 0.0f, delaySend = 0.0f;
    float duck = 0.0f;  // side-chain depth from the kick, 0..1
    float drive = 0.0f;  // saturation of the track's summed voices, 0 = clean
    Lane level;         // volume automation
    // Stereo width of the summed voices: the side signal's gain, 0 = mono,
    // 1 = as played, over 1 wider. The mid, and so the mono fold-down, is
    // left as it is.
    Lane width;
    Lane cutoff;        // multiplier on the patch's filter cutoff
    std::vector<Note> notes;  // sorted by start after composing
};

struct Song {
    int64_t length = 0;
    std::vector<Track> tracks;
    std::vector<int64_t> kicks;  // side-chain triggers, sorted
    Lane masterLevel;
};

// The show's soundtrack.
Song composeSong();
// Sorts the notes and collects the side-chain triggers from the kick tracks.
void finishSong(Song& song);
