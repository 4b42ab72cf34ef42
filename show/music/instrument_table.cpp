// The instrument table, indexed by the track's instrument number.
#include "music/instruments.h"

// Rows are matched by position, so their order must follow the instrument numbers. Each row pairs
// a renderer with the length function that bounds its sample count.
const InstrumentDef instrumentTable[InstrumentCount] = {
    {"kick", renderKick, kickLength},
    {"clap", renderClap, clapLength},
    {"snare", renderSnare, snareLength},
    {"hat", renderHat, hatLength},
    {"crash", renderCrash, crashLength},
    {"bass", renderBass, envelopeLength},
    {"supersaw", renderSupersaw, envelopeLength},
    {"keys", renderKeys, keysLength},
    {"riser", renderRiser, gateLength},
    {"impact", renderImpact, impactLength},
    {"swell", renderSwell, gateLength},
};
