// The instruments: one render function per instrument, chosen by the track's
// instrument number through the table. A voice is one note, rendered from its
// start with fresh state, so any stretch of the song can be rendered on its
// own and gives the same samples.
#pragma once

#include "music/score.h"

// Writes the first count samples of the note (count <= the voice length).
using VoiceRender = void (*)(const Track& track, const Note& note, uint32_t seed, float* left,
                             float* right, int64_t count);
// Samples from the note's start until the voice is silent.
using VoiceLength = int64_t (*)(const Track& track, const Note& note);

struct InstrumentDef {
    const char* name;
    VoiceRender render;
    VoiceLength length;
};

extern const InstrumentDef instrumentTable[InstrumentCount];

// Control-rate step: filters and automation are updated every this many samples.
constexpr int controlStep = 16;

void renderKick(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderClap(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderSnare(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderHat(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderCrash(const Track&, const Note&, uint32_t, float*, float*, int64_t);
int64_t kickLength(const Track&, const Note&);
int64_t clapLength(const Track&, const Note&);
int64_t snareLength(const Track&, const Note&);
int64_t hatLength(const Track&, const Note&);
int64_t crashLength(const Track&, const Note&);

void renderBass(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderSupersaw(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderKeys(const Track&, const Note&, uint32_t, float*, float*, int64_t);
int64_t envelopeLength(const Track&, const Note&);
int64_t keysLength(const Track&, const Note&);

void renderRiser(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderImpact(const Track&, const Note&, uint32_t, float*, float*, int64_t);
void renderSwell(const Track&, const Note&, uint32_t, float*, float*, int64_t);
int64_t gateLength(const Track&, const Note&);
int64_t impactLength(const Track&, const Note&);
