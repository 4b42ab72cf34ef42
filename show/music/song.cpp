// The arrangement of the soundtrack, section by section (bars on the beat
// grid; the harmony of each bar comes from chordAt).
#include "music/beat_grid.h"
#include "music/dsp.h"
#include "music/parts.h"

#include <cmath>
#include <initializer_list>
#include <span>
#include <vector>

using namespace BeatGrid;

namespace {

// The hook, over i - VI - III - VII in A minor, and its answer.
const MelodyNote hook[] = {
    {0, 2.7f, 76},  {3, 2.7f, 81},  {6, 1.8f, 84},  {8, 2.7f, 83},  {11, 2.7f, 81}, {14, 1.8f, 76},
    {16, 2.7f, 77}, {19, 2.7f, 81}, {22, 1.8f, 84}, {24, 2.7f, 81}, {27, 2.7f, 79}, {30, 1.8f, 77},
    {32, 2.7f, 76}, {35, 2.7f, 79}, {38, 1.8f, 84}, {40, 2.7f, 84}, {43, 2.7f, 79}, {46, 1.8f, 76},
    {48, 2.7f, 74}, {51, 2.7f, 79}, {54, 1.8f, 83}, {56, 3.7f, 81}, {60, 3.7f, 79}};
const MelodyNote answer[] = {
    {0, 2.7f, 76},  {3, 2.7f, 81},  {6, 1.8f, 84},  {8, 2.7f, 83},  {11, 2.7f, 81}, {14, 1.8f, 76},
    {16, 2.7f, 77}, {19, 2.7f, 81}, {22, 1.8f, 84}, {24, 2.7f, 81}, {27, 2.7f, 79}, {30, 1.8f, 77},
    {32, 2.7f, 76}, {35, 2.7f, 79}, {38, 1.8f, 84}, {40, 2.7f, 86}, {43, 2.7f, 88}, {46, 1.8f, 86},
    {48, 5.7f, 83}, {54, 1.8f, 86}, {56, 7.5f, 81}};
// The answer that closes the first drop, ending up on the fifth.
const MelodyNote answerHigh[] = {
    {0, 2.7f, 76},  {3, 2.7f, 81},  {6, 1.8f, 84},  {8, 2.7f, 83},  {11, 2.7f, 81}, {14, 1.8f, 76},
    {16, 2.7f, 77}, {19, 2.7f, 81}, {22, 1.8f, 84}, {24, 2.7f, 81}, {27, 2.7f, 79}, {30, 1.8f, 77},
    {32, 2.7f, 76}, {35, 2.7f, 79}, {38, 1.8f, 84}, {40, 2.7f, 86}, {43, 2.7f, 88}, {46, 1.8f, 86},
    {48, 5.7f, 83}, {54, 1.8f, 84}, {56, 7.5f, 86}};
// The answer cut short before the silent beat that precedes a drop.
const MelodyNote answerIntoGap[] = {
    {0, 2.7f, 76},  {3, 2.7f, 81},  {6, 1.8f, 84},  {8, 2.7f, 83},  {11, 2.7f, 81}, {14, 1.8f, 76},
    {16, 2.7f, 77}, {19, 2.7f, 81}, {22, 1.8f, 84}, {24, 2.7f, 81}, {27, 2.7f, 79}, {30, 1.8f, 77},
    {32, 2.7f, 76}, {35, 2.7f, 79}, {38, 1.8f, 84}, {40, 2.7f, 86}, {43, 2.7f, 88}, {46, 1.8f, 86},
    {48, 5.7f, 83}, {54, 1.8f, 86}, {56, 3.8f, 81}};
// The groove section's second tune: shorter notes, lower.
const MelodyNote groove[] = {
    {0, 1.6f, 69},  {2, 1.6f, 72},  {4, 1.4f, 76},  {6, 1.8f, 74},  {8, 1.6f, 72},  {10, 1.6f, 71},
    {12, 3.6f, 72}, {16, 1.6f, 69}, {18, 1.6f, 72}, {20, 1.4f, 77}, {22, 1.8f, 76}, {24, 1.6f, 74},
    {26, 1.6f, 72}, {28, 3.6f, 69}, {32, 1.6f, 67}, {34, 1.6f, 72}, {36, 1.4f, 76}, {38, 1.8f, 79},
    {40, 1.6f, 76}, {42, 1.6f, 74}, {44, 3.6f, 72}, {48, 1.6f, 71}, {50, 1.6f, 74}, {52, 1.4f, 79},
    {54, 1.8f, 74}, {56, 3.6f, 76}, {60, 3.6f, 74}};
// The second drop's hook: the same 3-3-2 rhythm over VI - VII - v - i, higher
// and wider in its leaps, and its answer climbing to the top.
const MelodyNote lift[] = {
    {0, 2.7f, 77},  {3, 2.7f, 81},  {6, 1.8f, 84},  {8, 2.7f, 88},  {11, 2.7f, 84}, {14, 1.8f, 81},
    {16, 2.7f, 79}, {19, 2.7f, 83}, {22, 1.8f, 86}, {24, 2.7f, 88}, {27, 2.7f, 86}, {30, 1.8f, 83},
    {32, 2.7f, 83}, {35, 2.7f, 79}, {38, 1.8f, 83}, {40, 2.7f, 88}, {43, 2.7f, 91}, {46, 1.8f, 88},
    {48, 5.7f, 84}, {54, 1.8f, 83}, {56, 7.5f, 81}};
const MelodyNote liftAnswer[] = {
    {0, 2.7f, 77},  {3, 2.7f, 81},  {6, 1.8f, 84},  {8, 2.7f, 88},  {11, 2.7f, 84}, {14, 1.8f, 81},
    {16, 2.7f, 79}, {19, 2.7f, 83}, {22, 1.8f, 86}, {24, 2.7f, 88}, {27, 2.7f, 86}, {30, 1.8f, 83},
    {32, 2.7f, 83}, {35, 2.7f, 86}, {38, 1.8f, 88}, {40, 2.7f, 91}, {43, 2.7f, 88}, {46, 1.8f, 86},
    {48, 2.7f, 88}, {51, 2.7f, 84}, {54, 1.8f, 86}, {56, 7.5f, 88}};
// The breakdown's keys tune over VI - VII - v - i, then its rising variant.
const MelodyNote calm[] = {
    {0, 5.5f, 81},  {6, 1.8f, 79},  {8, 7.5f, 77},  {16, 5.5f, 79}, {22, 1.8f, 81}, {24, 7.5f, 83},
    {32, 5.5f, 83}, {38, 1.8f, 81}, {40, 7.5f, 79}, {48, 11.5f, 76}, {60, 3.5f, 72}};
const MelodyNote calmRising[] = {
    {0, 5.5f, 81},  {6, 1.8f, 79},  {8, 7.5f, 77},  {16, 5.5f, 79}, {22, 1.8f, 81}, {24, 7.5f, 83},
    {32, 5.5f, 83}, {38, 1.8f, 84}, {40, 7.5f, 86}, {48, 15.5f, 88}};
// The bridge's long notes into the key change.
const MelodyNote ascent[] = {
    {0, 15.5f, 81}, {16, 15.5f, 83}, {32, 15.5f, 86}, {48, 11.8f, 85}};
// The finale's own tune over i - III - VII - IV (written in A minor), its
// answer reaching up to the ninth, and the long notes of the cadence.
const MelodyNote anthem[] = {
    {0, 5.7f, 81},  {6, 1.8f, 83},  {8, 3.7f, 84},  {12, 3.7f, 83},
    {16, 5.7f, 84}, {22, 1.8f, 83}, {24, 3.7f, 79}, {28, 3.7f, 76},
    {32, 5.7f, 79}, {38, 1.8f, 81}, {40, 3.7f, 83}, {44, 3.7f, 86},
    {48, 7.7f, 86}, {56, 3.7f, 81}, {60, 3.7f, 78}};
const MelodyNote anthemAnswer[] = {
    {0, 5.7f, 81},  {6, 1.8f, 83},  {8, 3.7f, 84},  {12, 3.7f, 88},
    {16, 5.7f, 88}, {22, 1.8f, 86}, {24, 3.7f, 84}, {28, 3.7f, 79},
    {32, 5.7f, 83}, {38, 1.8f, 84}, {40, 3.7f, 86}, {44, 3.7f, 91},
    {48, 11.7f, 88}, {60, 3.7f, 86}};
// The anthem's second time round: the same rhythm, an octave of new ground
// higher in its second half.
const MelodyNote anthemHigh[] = {
    {0, 5.7f, 81},  {6, 1.8f, 83},  {8, 3.7f, 84},  {12, 3.7f, 88},
    {16, 5.7f, 91}, {22, 1.8f, 88}, {24, 3.7f, 84}, {28, 3.7f, 88},
    {32, 5.7f, 86}, {38, 1.8f, 88}, {40, 3.7f, 91}, {44, 3.7f, 93},
    {48, 7.7f, 90}, {56, 3.7f, 88}, {60, 3.7f, 86}};
const MelodyNote cadenceLine[] = {{0, 15.5f, 84}, {16, 15.5f, 86}, {32, 15.5f, 89}};
// The fill bar, over A major, up to the last hit.
const MelodyNote lastRun[] = {{0, 7.5f, 81}, {8, 3.7f, 85}, {12, 3.8f, 88}};

// The same notes with every note off the beat pushed a sixteenth early.
std::vector<MelodyNote> pushed(std::span<const MelodyNote> notes) {
    std::vector<MelodyNote> out(notes.begin(), notes.end());
    for (MelodyNote& n : out)
        if (std::fmod(n.step, 4.0f) != 0.0f) {
            n.step -= 1.0f;
            n.length += 1.0f;
        }
    return out;
}

// The track's width from the downbeat of bar on (set over a sixteenth).
void widthFrom(Track& track, int bar, float width) { addRamp(track.width, bar, width, bar + 1, width); }

void leadPhrases(Band& b, int first, int last, int transpose, bool octave) {
    for (int bar = first; bar < last; bar += 8) {
        melody(*b.lead, bar, hook, transpose, 1.0f);
        melody(*b.lead, bar + 4, bar + 8 >= last ? answerHigh : answer, transpose, 1.0f);
        if (octave) {
            melody(*b.leadOctave, bar, hook, transpose + 12, 1.0f);
            melody(*b.leadOctave, bar + 4, answer, transpose + 12, 1.0f);
        }
    }
}

void intro(Band& b) {
    // A reversed swell into the first downbeat.
    Note swell;
    swell.start = 0;
    swell.gate = originSamples;
    swell.velocity = 0.7f;
    b.swell->notes.push_back(swell);
    impactAt(b, introBar, 0.5f);

    padChords(*b.pad, 0, 16, 1.0f);
    widthFrom(*b.pad, 0, 1.0f);  // the drop opens out of it
    widthFrom(*b.pad, dropBar, 1.4f);
    addRamp(b.pad->cutoff, 0, 0.25f, 8, 0.55f);
    addRamp(b.pad->cutoff, 12, 0.7f, 16, 1.0f);
    arpeggio(*b.arp, 0, 16, 0.9f);
    addRamp(b.arp->cutoff, 0, 0.2f, 16, 0.7f);
    subNotes(*b.subPad, 0, 12, 0.6f);
    // The hook, first heard softly on the keys.
    melody(*b.keys, 4, hook, 0, 0.55f);

    // The kick and the bass leave for the last bar, under the roll.
    fourOnTheFloor(b, 8, 15, 0.9f);
    sixteenthHats(*b.shaker, 10, 16, 0.7f);
    offbeatHats(*b.closedHat, 12, 16, 0.85f);
    claps(b, 12, 16);
    rollingBass(b, 12, 15);
    addRamp(b.bass->cutoff, 12, 0.3f, 16, 1.0f);
    riserInto(b, 12, 16);
    snareRoll(b, 14, 16);
    crashAt(b, 8, 0.6f);
}

void firstDrop(Band& b) {
    crashAt(b, dropBar);
    impactAt(b, dropBar);
    fourOnTheFloor(b, 16, 32);
    claps(b, 16, 32);
    offbeatHats(*b.closedHat, 16, 32, 1.15f);
    sixteenthHats(*b.shaker, 16, 32, 1.1f);
    rollingBass(b, 16, 32);
    // Held back for the drops to come: no pad in the first phrase, no octave
    // layer, no counter-lines.
    padChords(*b.pad, 24, 32, 0.5f);
    // ...but a soft, closed arpeggio fills the low mids of the first phrase.
    arpeggio(*b.arp, 16, 24, 0.4f);
    addRamp(b.arp->cutoff, 16, 0.35f, 24, 0.5f);
    leadPhrases(b, 16, 32, 0, false);
    // The bass a little lower here, so the ducked lead and the hats still
    // stand over it.
    addRamp(b.bass->level, 16, 0.78f, 32, 0.78f);
    addRamp(b.bass->level, 32, 1.0f, 33, 1.0f);
    fill(b, 23);
    fill(b, 31);
}

void grooveSection(Band& b) {
    fourOnTheFloor(b, 32, 48);
    claps(b, 32, 48);
    offbeatHats(*b.openHat, 32, 48, 0.8f);
    sixteenthHats(*b.shaker, 32, 48, 0.8f);
    gallopBass(b, 32, 48);
    offbeatStabs(b, 32, 48, 0.75f);
    padChords(*b.pad, 32, 48, 0.45f);
    arpeggio(*b.arp, 32, 48, 0.7f);
    addRamp(b.arp->cutoff, 32, 0.45f, 40, 1.0f);
    bellLine(*b.bell, 32, 40, 0.6f);  // a line to follow before the tune
    melody(*b.lead, 40, groove, 0, 0.95f);
    melody(*b.lead, 44, groove, 0, 1.0f);
    fill(b, 39);
    fill(b, 47);
    impactAt(b, breakdownBar, 0.5f);
}

void breakdownAndBuild(Band& b) {
    // Calm: no drums, the pad opens and closes under the keys.
    padChords(*b.pad, 48, 64, 0.9f);
    addRamp(b.pad->cutoff, 48, 0.55f, 52, 0.9f);
    addRamp(b.pad->cutoff, 54, 0.8f, 56, 0.5f);
    subNotes(*b.subPad, 48, 62, 0.75f);
    // The pad narrow here, opening a little through the build, so the drop
    // is the widest the image has been.
    widthFrom(*b.pad, breakdownBar, 0.5f);
    addRamp(b.pad->width, buildBar, 0.5f, 63.75, 0.8f);
    widthFrom(*b.pad, drop2Bar, 1.4f);
    keysChords(*b.keys, 48, 60, 0.3f);
    melody(*b.keys, 48, calm, 0, 0.8f);
    melody(*b.keys, 52, calmRising, 0, 0.85f);

    // Build: the hook returns an octave down through a closed filter, snare
    // roll and riser, then one silent beat before the drop.
    addRamp(b.pad->cutoff, 56, 0.5f, 64, 1.2f);
    melody(*b.lead, 56, hook, -12, 0.9f);
    widthFrom(*b.lead, buildBar, 0.8f);
    widthFrom(*b.lead, drop2Bar, 1.4f);
    melody(*b.lead, 60, answerIntoGap, -12, 1.0f);
    addRamp(b.lead->cutoff, 56, 0.1f, 63.75, 1.0f);
    addRamp(b.lead->level, 56, 0.5f, 63.75, 1.0f);
    arpeggio(*b.arp, 56, 64, 0.6f, 12);
    addRamp(b.arp->cutoff, 56, 0.3f, 64, 1.0f);
    snareRoll(b, 56, 64, true);
    addNote(*b.riser, 56, 0, 16 * 8 - 4, 69, 1.0f);
}

void secondDrop(Band& b) {
    crashAt(b, drop2Bar);
    impactAt(b, drop2Bar);
    fourOnTheFloor(b, 64, 80);
    claps(b, 64, 80);
    offbeatHats(*b.openHat, 64, 80, 0.85f);
    sixteenthHats(*b.closedHat, 64, 80, 0.55f);
    rollingBass(b, 64, 72);
    gallopBass(b, 72, 80);
    padChords(*b.pad, 64, 80, 0.6f);
    // New from the first bar: the lifted hook over VI - VII - v - i with its
    // octave, the pluck figure and the bells; then the hook itself over
    // i - iv - III - VII with its rhythm pushed.
    melody(*b.lead, 64, lift, 0, 1.0f);
    melody(*b.lead, 68, liftAnswer, 0, 1.0f);
    melody(*b.leadOctave, 64, lift, 12, 1.0f);
    melody(*b.leadOctave, 68, liftAnswer, 12, 1.0f);
    counterPlucks(*b.pluck, 64, 80, 0.9f);
    bellLine(*b.bell, 64, 72, 0.7f);
    const std::vector<MelodyNote> hookPushed = pushed(hook), answerPushed = pushed(answer);
    melody(*b.lead, 72, hookPushed, 0, 1.0f);
    melody(*b.lead, 76, answerPushed, 0, 1.0f);
    melody(*b.leadOctave, 72, hookPushed, 12, 1.0f);
    melody(*b.leadOctave, 76, answerPushed, 12, 1.0f);
    bellLine(*b.bell, 72, 80, 0.8f);
    arpeggio(*b.arp, 64, 80, 0.5f);
    addRamp(b.arp->cutoff, 64, 0.8f, 80, 0.8f);
    fill(b, 71);
    fill(b, 79);
}

void bridgeSection(Band& b) {
    // Four bars of the beat under the pad and soft keys, then the build to the key
    // change over VI - VII - Isus - I.
    fourOnTheFloor(b, 80, 84, 0.95f);
    offbeatHats(*b.closedHat, 80, 84, 0.6f);
    keysChords(*b.keys, 80, 84, 0.5f);
    sixteenthHats(*b.shaker, 80, 88, 0.7f);
    padChords(*b.pad, 80, 88, 0.85f);
    addRamp(b.pad->cutoff, 80, 1.0f, 84, 0.4f);
    addRamp(b.pad->cutoff, 84, 0.4f, 88, 1.2f);
    arpeggio(*b.arp, 80, 88, 0.65f, 12);
    addRamp(b.arp->cutoff, 80, 0.8f, 84, 0.35f);
    addRamp(b.arp->cutoff, 84, 0.35f, 88, 1.0f);
    subNotes(*b.subPad, 84, 88, 0.7f);
    melody(*b.lead, 84, ascent, 0, 0.9f);
    // The image closes in for the break and opens again with the finale.
    widthFrom(*b.pad, bridgeBar, 1.0f);
    widthFrom(*b.pad, finaleBar, 1.4f);
    widthFrom(*b.lead, bridgeBar, 1.0f);
    widthFrom(*b.lead, finaleBar, 1.4f);
    addRamp(b.lead->cutoff, 84, 0.4f, 88, 1.0f);
    snareRoll(b, 84, 88, true);
    addNote(*b.riser, 84, 0, 16 * 4 - 4, 71, 0.9f);
}

void finale(Band& b) {
    // A whole tone up: a tune of its own over new chords, the bells and the
    // stabs around it. Its second time round (bar 96) climbs higher over
    // sixteenth open hats, and the cadence builds to the fill bar.
    crashAt(b, finaleBar);
    impactAt(b, finaleBar);
    fourOnTheFloor(b, 88, fillBar, 0.85f);
    claps(b, 88, fillBar);
    offbeatHats(*b.openHat, 88, fillBar, 0.9f);
    sixteenthHats(*b.closedHat, 88, fillBar, 0.6f);
    rollingBass(b, 88, 96);
    gallopBass(b, 96, lastHitBar);
    // The pad lower than in the bridge: the lead's tune has the midrange.
    padChords(*b.pad, 88, lastHitBar, 0.65f);
    melody(*b.lead, 88, anthem, 2, 1.0f);
    melody(*b.leadOctave, 88, anthem, 14, 1.0f);
    melody(*b.lead, 92, anthemAnswer, 2, 1.0f);
    melody(*b.leadOctave, 92, anthemAnswer, 14, 1.0f);
    melody(*b.lead, 96, anthemHigh, 2, 0.9f);
    melody(*b.leadOctave, 96, anthemHigh, 14, 0.8f);
    sixteenthHats(*b.openHat, 96, fillBar, 0.35f);
    melody(*b.lead, 100, cadenceLine, 2, 1.0f);
    melody(*b.leadOctave, 100, cadenceLine, 14, 1.0f);
    // The build over the cadence: the arpeggio and the pad open, a snare in
    // eighths getting louder.
    addRamp(b.arp->cutoff, 100, 0.7f, fillBar, 1.2f);
    addRamp(b.pad->cutoff, 100, 0.8f, fillBar, 1.2f);
    for (int bar = 100; bar < fillBar; ++bar)
        for (int s = 0; s < 16; s += 2)
            addHit(*b.snare, bar, s, 0.25f + 0.25f * float((bar - 100) * 8 + s / 2) / 24.0f, 55);
    bellLine(*b.bell, 88, fillBar, 0.85f);
    arpeggio(*b.arp, 88, lastHitBar, 0.5f);
    counterPlucks(*b.pluck, 88, fillBar, 0.9f);
    offbeatStabs(b, 88, fillBar, 0.45f);
    sixteenthHats(*b.shaker, 88, fillBar, 0.8f);
    fill(b, 95);
    fill(b, 99);

    // The fill bar: kicks speed up under a snare crescendo.
    for (int s : {0, 4, 8, 10, 12, 14}) addHit(*b.kick, fillBar, s, 1.0f, 33);
    for (int s = 0; s < 16; ++s) addHit(*b.snare, fillBar, s, 0.4f + 0.04f * s, 55);
    addNote(*b.riser, fillBar, 0, 16, 71, 0.8f);
    melody(*b.lead, fillBar, lastRun, 0, 1.0f);
    melody(*b.leadOctave, fillBar, lastRun, 12, 1.0f);
}

void ending(Band& b) {
    // The last chord on B minor, a bar before the show ends: crash, impact
    // and kick under a wide chord over three octaves that rings through the
    // bar while the master fades it out with the picture.
    const int bar = lastHitBar;
    crashAt(b, bar);
    // The low hits are kept short of the chord: they would take the
    // limiter's room without sounding louder.
    impactAt(b, bar, 0.45f);
    addHit(*b.kick, bar, 0, 1.0f, 33);
    Chord c = chordAt(bar);
    for (int t : c.tones) {
        addNote(*b.tailPad, bar, 0, 12, float(t), 1.0f);
        addNote(*b.tailPad, bar, 0, 12, float(t + 12), 0.8f);
        addNote(*b.stab, bar, 0, 1.2, float(t + 12), 0.8f);
    }
    // The root in the sub, held through the ring.
    addNote(*b.subPad, bar, 0, 12, float(c.bass + 12), 0.7f);
    addNote(*b.lead, bar, 0, 12, 83, 0.9f);
    addNote(*b.leadOctave, bar, 0, 12, 95, 0.9f);
}

}  // namespace

Song composeSong() {
    Song song;
    song.length = lengthSamples;
    Band band = createBand(song);
    intro(band);
    firstDrop(band);
    grooveSection(band);
    breakdownAndBuild(band);
    secondDrop(band);
    bridgeSection(band);
    finale(band);
    ending(band);

    // The master: the calm sections sit well below the drops, each drop
    // comes in with a jump and is louder than the one before, the beat before
    // the second drop is silent, and the last chord rings at full level until
    // the picture starts to fade, then fades with it to silence at the show's
    // end. Levels are dB against the second drop; a change at a downbeat takes
    // a quarter of a sixteenth.
    struct Level {
        double bar;
        double db;
    };
    const double step = 1.0 / 64.0;
    const double gap = drop2Bar - 0.25;  // the silent beat
    const Level levels[] = {
        {0, -6.3},                       {8 - step, -6.3},
        {8, -3.8},                       {dropBar - step, -3.8},
        {dropBar, -4.0},
        {breakdownBar - step, -4.0},     {breakdownBar, -4.5},
        {buildBar, -4.5},                {gap - step, -3.0},
        {gap - step / 4, -200.0},        {drop2Bar - step / 4, -200.0},
        {drop2Bar, -3.0},
        {bridgeBar - step, -3.0},        {bridgeBar, -5.0},
        {bridgeBar + 4, -5.0},           {finaleBar - 0.25, -3.5},
        {finaleBar - step, -3.5},        {finaleBar, 1.5},
        {lastHitBar - step, 1.5},        {lastHitBar, 2.5},
        {lastHitBar + 0.45, 2.5},        {lastHitBar + 0.62, -1.5},
        {showEndBar - 0.12, -10.0},      {showEndBar - 0.06, -24.0},
        {showEndBar, -200.0},
    };
    const double trim = -0.8;  // the whole mix, so the limiter only touches the biggest hits
    for (const Level& l : levels)
        song.masterLevel.add(gridSample(l.bar), l.db <= -200 ? 0.0f : float(dbGain(l.db + trim)));
    finishSong(song);
    return song;
}
