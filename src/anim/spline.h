// Keyed animation curves of one float, and rotations stored as four such
// curves (w, x, y, z) evaluated together as a quaternion. Key times are
// normalised: an animation runs from 0 to 1.
#pragma once

#include "anim/math.h"
#include "format/stream.h"

#include <cstdint>

struct SplineKey {
    float value;
    float time;
    float tangentA;  // scalar tangent, or the incoming quaternion control
    float tangentB;  // scalar tangent, or the outgoing quaternion control
};

enum SplineInterpolation : int32_t {
    StepInterpolation = 0,
    LinearInterpolation = 1,
    HermiteInterpolation = 2,
    BsplineInterpolation = 3,
    CatmullRomInterpolation = 4,
    SineOscillator = 5,
    TriangleOscillator = 6,
    SquareOscillator = 7,
};

struct SplineTrack {
    int32_t keyCount;
    // keyCount + 1 keys; the extra last key is all zero and evaluation may
    // read it. Tracks without keys share one read-only zero key.
    SplineKey* keys;
    int32_t interpolation;
};

// The value form: keyCount, interpolation, then (time pf2, value pf2) keys.
// Tangents are prepared.
SplineTrack readTrack(ProjectStream& stream);
// The byte-valued form: each key is a time pf2 and a uint8 value. No
// tangents.
SplineTrack readByteTrack(ProjectStream& stream);

void prepareTangents(SplineTrack& track);
// Frees the track's keys (the shared empty key stays) and empties it.
void releaseTrack(SplineTrack& track);
// Overwrites the tangent slots of the four tracks with quaternion control
// points (incoming in tangentA, outgoing in tangentB).
void prepareRotation(SplineTrack& w, SplineTrack& x, SplineTrack& y, SplineTrack& z);

float evaluate(const SplineTrack& track, float t);
// The rotation at t; key count and times come from the w track.
Quaternion evaluateRotation(const SplineTrack& w, const SplineTrack& x, const SplineTrack& y,
                            const SplineTrack& z, float t);

// The number of keys a rotation uses: the w track's, limited to what the
// other three tracks hold so that no key beyond a track is read.
int rotationKeyCount(const SplineTrack& w, const SplineTrack& x, const SplineTrack& y,
                     const SplineTrack& z);
