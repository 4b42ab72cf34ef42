// The band: the sound and mix settings of every track of the song.
#include "music/dsp.h"
#include "music/parts.h"

#include <cstdlib>

namespace {

// Builds the song's track list and hands back a Band of pointers into it, one per instrument part.
// Each block in createBand fills a scratch Patch and passes it to makeTrack with the mix settings;
// makeTrack copies both into a new Track, appends it and returns a reference to the stored
// element. That reference holds only while the vector does not reallocate, so the room must be
// reserved before the first call and nothing may be appended to song.tracks while the Band is in
// use.
Track& makeTrack(Song& song, const char* name, Instrument instrument, const Patch& patch,
                 float gainDb, float pan, float reverb, float delay, float duck) {
    Track t;
    t.name = name;
    t.instrument = instrument;
    t.patch = patch;
    t.gain = float(dbGain(gainDb));
    t.pan = pan;
    t.reverbSend = reverb;
    t.delaySend = delay;
    t.duck = duck;
    song.tracks.push_back(std::move(t));
    return song.tracks.back();
}

}  // namespace

Band createBand(Song& song) {
    // The band points into the track list, which therefore never grows past
    // the room reserved here.
    constexpr size_t bandSize = sizeof(Band) / sizeof(Track*);
    song.tracks.clear();
    song.tracks.reserve(bandSize);
    Band b{};
    Patch p;

    p = Patch{};
    p.decay = 0.15f;
    p.drive = 1.6f;
    b.kick = &makeTrack(song, "kick", Kick, p, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f);

    p = Patch{};
    p.decay = 0.11f;
    b.clap = &makeTrack(song, "clap", Clap, p, -5.0f, 0.0f, 0.22f, 0.0f, 0.0f);

    p = Patch{};
    p.decay = 0.09f;
    b.snare = &makeTrack(song, "snare", Snare, p, -12.0f, 0.05f, 0.25f, 0.0f, 0.0f);

    p = Patch{};
    p.tone = 0.022f;
    b.closedHat = &makeTrack(song, "closed hat", Hat, p, 1.5f, 0.5f, 0.06f, 0.0f, 0.0f);

    p = Patch{};
    p.tone = 0.085f;
    b.openHat = &makeTrack(song, "open hat", Hat, p, -6.0f, -0.45f, 0.1f, 0.0f, 0.1f);

    p = Patch{};
    p.tone = 0.011f;
    b.shaker = &makeTrack(song, "shaker", Hat, p, -5.5f, -0.6f, 0.05f, 0.0f, 0.0f);

    p = Patch{};
    p.decay = 0.85f;
    b.crash = &makeTrack(song, "crash", Crash, p, -10.0f, 0.1f, 0.25f, 0.0f, 0.0f);

    p = Patch{};
    p.attack = 0.002f;
    p.decay = 0.09f;
    p.sustain = 0.6f;
    p.release = 0.016f;
    p.cutoff = 240;
    p.envAmount = 1900;
    p.envDecay = 0.065f;
    p.resonance = 1.1f;
    p.detune = 9;
    p.sub = 0.6f;
    p.drive = 1.2f;
    b.bass = &makeTrack(song, "bass", Bass, p, -9.0f, 0.0f, 0.0f, 0.0f, 0.45f);

    p = Patch{};
    p.attack = 0.3f;
    p.decay = 1.0f;
    p.sustain = 0.9f;
    p.release = 0.6f;
    p.cutoff = 160;
    p.resonance = 0.7f;
    p.detune = 6;
    p.sub = 0.7f;
    b.subPad = &makeTrack(song, "sub", Bass, p, -6.5f, 0.0f, 0.0f, 0.0f, 0.5f);

    p = Patch{};
    p.voices = 7;
    p.detune = 36;
    p.spread = 1.0f;
    p.attack = 0.3f;
    p.decay = 1.2f;
    p.sustain = 0.85f;
    p.release = 0.7f;
    p.cutoff = 5200;  // open: the air of the chords
    p.resonance = 0.6f;
    p.highpass = 190;
    b.pad = &makeTrack(song, "pad", Supersaw, p, -13.0f, 0.0f, 0.35f, 0.0f, 0.8f);
    b.pad->width.defaultValue = 1.4f;  // the breakdown narrows it (song.cpp)
    // The last chord: a quick start and a long ring-out.
    p.attack = 0.005f;
    p.decay = 1.2f;
    p.sustain = 0.7f;
    p.release = 0.6f;
    p.cutoff = 6500;
    p.envAmount = 4000;
    p.envDecay = 0.4f;
    b.tailPad = &makeTrack(song, "tail pad", Supersaw, p, 2.0f, 0.0f, 0.4f, 0.1f, 0.0f);
    b.tailPad->drive = 2.5f;

    p = Patch{};
    p.voices = 7;
    p.detune = 30;
    p.spread = 0.9f;
    p.attack = 0.002f;
    p.decay = 0.12f;
    p.sustain = 0.0f;
    p.release = 0.08f;
    p.cutoff = 1400;
    p.envAmount = 5500;
    p.envDecay = 0.09f;
    p.highpass = 250;
    b.stab = &makeTrack(song, "stab", Supersaw, p, -13.0f, 0.0f, 0.25f, 0.12f, 0.6f);
    b.stab->width.defaultValue = 1.4f;

    p = Patch{};
    p.voices = 7;
    p.detune = 26;
    p.spread = 1.0f;
    p.attack = 0.004f;
    p.decay = 0.35f;
    p.sustain = 0.7f;
    p.release = 0.18f;
    p.cutoff = 5000;
    p.envAmount = 4200;
    p.envDecay = 0.16f;
    p.keyTrack = 0.5f;
    p.highpass = 220;
    p.pulse = 0.1f;  // a little centred body; more would narrow the lead
    p.vibrato = 12;
    p.vibratoDelay = 0.22f;
    b.lead = &makeTrack(song, "lead", Supersaw, p, -5.5f, 0.0f, 0.28f, 0.2f, 0.5f);
    b.lead->drive = 1.0f;  // rounds the supersaw's peaks, which the limiter would take
    // The centred saw and pulse keep the lead mid-heavy; more side opens the
    // drops without touching what a mono speaker plays.
    b.lead->width.defaultValue = 1.4f;
    p.pulse = 0.0f;
    p.voices = 5;
    p.highpass = 500;
    // No key tracking: at the top notes (A7) the low-pass sits near twice the
    // fundamental and takes the highest partials, and what they fold into.
    p.cutoff = 6000;
    p.keyTrack = 0.0f;
    p.envAmount = 2500;
    b.leadOctave = &makeTrack(song, "lead octave", Supersaw, p, -16.0f, 0.3f, 0.3f, 0.25f, 0.5f);
    b.leadOctave->width.defaultValue = 1.5f;

    p = Patch{};
    p.voices = 2;
    p.detune = 8;
    p.spread = 1.0f;
    p.attack = 0.001f;
    p.decay = 0.18f;
    p.sustain = 0.0f;
    p.release = 0.06f;
    p.cutoff = 500;
    p.envAmount = 4200;
    p.envDecay = 0.075f;
    p.resonance = 1.3f;
    p.highpass = 300;
    b.arp = &makeTrack(song, "arp", Supersaw, p, -11.0f, 0.0f, 0.15f, 0.3f, 0.6f);

    p = Patch{};
    p.attack = 0.002f;
    p.decay = 1.6f;
    p.sustain = 0.0f;
    p.release = 0.45f;
    p.detune = 6;
    p.tone = 1.6f;
    b.keys = &makeTrack(song, "keys", Keys, p, -8.0f, 0.0f, 0.4f, 0.18f, 0.0f);
    // Its chorus pair is nearly uncorrelated (more side than mid): at full
    // width the calm sections would be wider than the drops and hollow in mono.
    b.keys->width.defaultValue = 0.5f;
    // The counter-line: short, bright FM bells high up.
    p.decay = 0.55f;
    p.release = 0.25f;
    p.detune = 10;
    p.tone = 3.2f;
    b.bell = &makeTrack(song, "bell", Keys, p, -15.0f, 0.5f, 0.35f, 0.3f, 0.4f);

    p = Patch{};
    p.resonance = 1.6f;
    p.tone = 4.6f;
    p.sub = 0.35f;
    b.riser = &makeTrack(song, "riser", Riser, p, -13.0f, 0.0f, 0.3f, 0.0f, 0.0f);

    p = Patch{};
    p.decay = 0.7f;
    b.impact = &makeTrack(song, "impact", Impact, p, -10.0f, 0.0f, 0.3f, 0.0f, 0.0f);

    p = Patch{};
    b.swell = &makeTrack(song, "swell", Swell, p, -16.0f, 0.0f, 0.3f, 0.0f, 0.0f);

    // The second drop's new layer: a bright, wide pluck, spread across the
    // image and answered by the delay.
    p = Patch{};
    p.voices = 6;
    p.detune = 22;
    p.spread = 1.0f;
    p.attack = 0.001f;
    p.decay = 0.16f;
    p.sustain = 0.0f;
    p.release = 0.08f;
    p.cutoff = 2500;
    p.envAmount = 7000;
    p.envDecay = 0.05f;
    p.keyTrack = 0.4f;
    p.highpass = 600;
    b.pluck = &makeTrack(song, "pluck", Supersaw, p, -14.0f, -0.5f, 0.2f, 0.35f, 0.6f);
    b.pluck->width.defaultValue = 1.4f;
    if (song.tracks.size() != bandSize) std::abort();  // a track added without room
    return b;
}
