/*
 * Reads keyed curves from a stream, fills their tangent slots and evaluates them at a time t. A
 * value track gets its tangents while it is read. A rotation needs prepareRotation on its four
 * tracks before evaluateRotation, because that call replaces the scalar tangents with quaternion
 * controls. Both evaluators find the span around t by scanning key times and hold the end keys
 * outside it. A track owns its keys through a raw pointer, so copies share them and only one copy
 * may be released.
 */
#include "anim/spline.h"

#include <algorithm>
#include <cmath>
#include <string>

// Every track without keys points here; nothing ever writes to it.
static SplineKey emptyTrackKey[1];

// The trailing () zeroes the keys, including the spare one at the end. Only a count of 0 yields
// the shared key, and releaseTrack relies on that to tell it from owned memory.
static SplineKey* allocateKeys(int count) {
    return count == 0 ? emptyTrackKey : new SplineKey[count + 1]();
}

// Key times must not run backwards; evaluation still works but the curve
// skips the keys that are out of order. Oscillators read only their first
// two times as an envelope (attack end, release start); key 2's time is the
// phase speed and needs no order.
static void checkKeyTimes(ProjectStream& s, const SplineTrack& track) {
    const bool oscillator =
        track.interpolation >= SineOscillator && track.interpolation <= SquareOscillator;
    const int ordered = oscillator && track.keyCount > 2 ? 2 : track.keyCount;
    // The test is written as !(a >= b) so that a NaN time is reported too, while equal times pass.
    // One warning per track is enough, so the loop stops at the first.
    for (int i = 1; i < ordered; ++i)
        if (!(track.keys[i].time >= track.keys[i - 1].time)) {
            streamWarn(s, "track key " + std::to_string(i) + " lies before the key ahead of it");
            return;
        }
}

// Both stored forms: values as packed floats or as bytes.
static SplineTrack readKeys(ProjectStream& s, bool byteValues) {
    SplineTrack track{};
    track.keyCount = readU8(s);
    track.interpolation = readU8(s);
    track.keys = allocateKeys(track.keyCount);
    for (int i = 0; i < track.keyCount; ++i) {
        track.keys[i].time = readPackedFloat(s, 2);
        track.keys[i].value = byteValues ? float(readU8(s)) : readPackedFloat(s, 2);
    }
    checkKeyTimes(s, track);
    return track;
}

SplineTrack readTrack(ProjectStream& s) {
    SplineTrack track = readKeys(s, false);
    prepareTangents(track);
    return track;
}

SplineTrack readByteTrack(ProjectStream& s) { return readKeys(s, true); }

// Tangents are value changes per span, not per unit of time, because evaluate runs s from 0 to 1
// within each span. Fewer than two keys leave the slots as they are.
void prepareTangents(SplineTrack& track) {
    const int n = track.keyCount;
    SplineKey* k = track.keys;
    if (n < 2) return;
    auto set = [k](int i, double tangent) { k[i].tangentA = k[i].tangentB = float(tangent); };
    if (n == 2) {
        const double slope = double(k[1].value) - k[0].value;
        set(0, slope);
        set(1, slope);
        return;
    }
    // The inner tangents must come first, since both end formulas read their neighbour's. Values
    // 0, 2, 6 give 3 in the middle, then 1.5 * 2 - 0.5 * 3 = 1.5 at the start and 1.5 * 4 - 0.5 *
    // 3 = 4.5 at the end.
    for (int i = 1; i < n - 1; ++i) set(i, (double(k[i + 1].value) - k[i - 1].value) / 2);
    set(0, 1.5 * (double(k[1].value) - k[0].value) - 0.5 * k[1].tangentA);
    set(n - 1, 1.5 * (double(k[n - 1].value) - k[n - 2].value) - 0.5 * k[n - 2].tangentA);
}

// d such that key d and key d + 1 bound t: -1 before the first key, n - 1
// beyond the last.
static int segmentIndex(const SplineKey* keys, int n, float t) {
    // Counts the leading keys strictly before t, so a t equal to a key's time belongs to the span
    // ending there. With times 0, 0.5 and 1, t = 0.5 gives 0 and t = 0 gives -1. Keys with equal
    // times therefore never form the chosen span, which keeps the callers' division by its length
    // away from zero.
    int d = 0;
    while (d < n && keys[d].time < t) ++d;
    return d - 1;
}

// A zero-length span counts as already run through.
static float fraction(double numerator, double denominator) {
    return denominator == 0 ? 1.0f : float(numerator / denominator);
}

// Oscillators: keys 0 and 1 shape the envelope, key 2's time sets the speed.
static float oscillate(const SplineTrack& track, float t) {
    // Reads three keys, which evaluate checks beforehand. The envelope rises from 0 to key 0, runs
    // on to key 1 and falls back to 0 at time 1. With both values 1 and times 0.2 and 0.8, it is
    // 0.5 at t = 0.1 and again at t = 0.9.
    const SplineKey* k = track.keys;
    const double time = t;
    float e = 1.0f;
    if (time < k[0].time) e = lerp(0.0f, k[0].value, fraction(time, k[0].time));
    if (time > k[1].time) e = lerp(k[1].value, 0.0f, fraction(time - k[1].time, 1.0 - k[1].time));
    if (k[0].time <= time && time <= k[1].time)
        e = lerp(k[0].value, k[1].value, fraction(time - k[0].time, double(k[1].time) - k[0].time));
    // A speed key at time 0 holds the phase at 0.
    const double phase = k[2].time == 0.0f ? 0.0 : time / k[2].time;
    switch (track.interpolation) {
    // The phase is in radians, so a sine cycle lasts 2 pi times key 2's time and a smaller time
    // oscillates faster.
    case SineOscillator: return float(std::sin(phase) * e);
    case TriangleOscillator: {
        // The triangle repeats whenever the phase grows by about 3.14, half a sine cycle. It
        // starts at -1, peaks at 1 for f = 0.5 and returns; floor keeps f in range for negative
        // phases too.
        const double u = phase * double(0.31831926f);
        const double f = u - std::floor(u);
        const double wave = f < 0.5 ? 4 * f - 1 : 1 - 4 * (f - 0.5);
        return float(wave * e);
    }
    default: {
        // Where the sine is exactly 0 the square wave has no sign: it gives 0.
        const double s = std::sin(phase);
        return s > 0 ? e : s < 0 ? -e : 0.0f;
    }
    }
}

float evaluate(const SplineTrack& track, float t) {
    const int n = track.keyCount;
    const SplineKey* k = track.keys;
    int interpolation = track.interpolation;
    if (interpolation >= SineOscillator && interpolation <= SquareOscillator) {
        if (n >= 3) return oscillate(track, t);
        // Without its three parameter keys an oscillator steps between keys.
        interpolation = StepInterpolation;
    }
    const int d = segmentIndex(k, n, t);
    // A track without keys also ends here, because d is -1 for n = 0, and reads 0 from the zero
    // key.
    if (d < 0) return k[0].value;
    if (d >= n - 1) return k[n - 1].value;
    const double s = (double(t) - k[d].time) / (double(k[d + 1].time) - k[d].time);
    const double p1 = k[d].value, p2 = k[d + 1].value;
    switch (interpolation) {
    case LinearInterpolation: return lerp(k[d].value, k[d + 1].value, float(s));
    // At s = 0 only p1 has weight and at s = 1 only p2, so the curve meets its keys. Byte tracks
    // have zero tangents and so ease in and out of each key.
    case HermiteInterpolation: {
        const double s2 = s * s, s3 = s2 * s;
        return float((2 * s3 - 3 * s2 + 1) * p1 + (s3 - 2 * s2 + s) * k[d].tangentA +
                     (-2 * s3 + 3 * s2) * p2 + (s3 - s2) * k[d + 1].tangentB);
    }
    // Clamping the outer neighbours repeats the end key in the first and last spans: with n = 4
    // and d = 2, the fourth point is k[3] again.
    case BsplineInterpolation:
        return bsplineBlend(k[std::max(d - 1, 0)].value, k[d].value, k[d + 1].value,
                            k[std::min(d + 2, n - 1)].value, float(s));
    case CatmullRomInterpolation: {
        const double p0 = k[std::max(d - 1, 0)].value, p3 = k[std::min(d + 2, n - 1)].value;
        const double s2 = s * s, s3 = s2 * s;
        return float(0.5 * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s2 +
                            (3 * p1 - p0 - 3 * p2 + p3) * s3));
    }
    // Step and unknown interpolation numbers hold the key that starts the span. At exactly the
    // next key's time the old value still applies.
    default: return k[d].value;
    }
}

int rotationKeyCount(const SplineTrack& w, const SplineTrack& x, const SplineTrack& y,
                     const SplineTrack& z) {
    return std::min({w.keyCount, x.keyCount, y.keyCount, z.keyCount});
}

namespace {
// Gathers key i of the four tracks, turning the w-first track order into the x, y, z, w order of
// Quaternion. It holds references, so the tracks must outlive it.
struct RotationKeys {
    const SplineTrack &w, &x, &y, &z;
    Quaternion value(int i) const {
        return {x.keys[i].value, y.keys[i].value, z.keys[i].value, w.keys[i].value};
    }
    Quaternion incoming(int i) const {
        return {x.keys[i].tangentA, y.keys[i].tangentA, z.keys[i].tangentA, w.keys[i].tangentA};
    }
    Quaternion outgoing(int i) const {
        return {x.keys[i].tangentB, y.keys[i].tangentB, z.keys[i].tangentB, w.keys[i].tangentB};
    }
};
}  // namespace

void prepareRotation(SplineTrack& w, SplineTrack& x, SplineTrack& y, SplineTrack& z) {
    const int n = rotationKeyCount(w, x, y, z);
    if (n < 2) return;
    const RotationKeys keys{w, x, y, z};
    const float third = 0.33333334f;
    for (int i = 0; i < n; ++i) {
        const Quaternion q = keys.value(i);
        Quaternion in, out;
        // An end key has one neighbour, so both slots get the point a third of the way towards it.
        if (i == 0) {
            in = out = quaternionSlerp(q, keys.value(1), third);
        } else if (i == n - 1) {
            in = out = quaternionSlerp(q, keys.value(n - 2), third);
        } else {
            // An inner key averages two estimates of the point ahead, one continuing the arc from
            // the previous key and one leading to the next. The incoming control is that average
            // mirrored about q. For turns of 0, 30 and 90 degrees about one axis, the middle key
            // gets 40 and 50, average 45, hence out = 45 and in = 15.
            const Quaternion beyond = quaternionSlerp(q, keys.value(i - 1), -third);
            const Quaternion ahead = quaternionSlerp(q, keys.value(i + 1), third);
            const Quaternion middle = quaternionSlerp(beyond, ahead, 0.5f);
            in = quaternionSlerp(q, middle, -1.0f);
            out = quaternionSlerp(q, middle, 1.0f);
        }
        // The controls only overwrite tangent slots, never the key values
        // that later keys read.
        SplineTrack* tracks[4] = {&w, &x, &y, &z};
        const float inParts[4] = {in.w, in.x, in.y, in.z};
        const float outParts[4] = {out.w, out.x, out.y, out.z};
        for (int c = 0; c < 4; ++c) {
            tracks[c]->keys[i].tangentA = inParts[c];
            tracks[c]->keys[i].tangentB = outParts[c];
        }
    }
}

Quaternion evaluateRotation(const SplineTrack& w, const SplineTrack& x, const SplineTrack& y,
                            const SplineTrack& z, float t) {
    const int n = rotationKeyCount(w, x, y, z);
    const RotationKeys keys{w, x, y, z};
    const int d = segmentIndex(w.keys, n, t);
    // The end keys are returned as stored, without normalising. With n = 0, key 0 is still
    // readable in each track.
    if (d < 0) return keys.value(0);
    if (d >= n - 1) return keys.value(n - 1);
    const float s =
        float((double(t) - w.keys[d].time) / (double(w.keys[d + 1].time) - w.keys[d].time));
    const Quaternion q0 = quaternionNormalize(keys.value(d));
    const Quaternion a = quaternionNormalize(keys.outgoing(d));
    const Quaternion b = quaternionNormalize(keys.incoming(d + 1));
    const Quaternion q1 = quaternionNormalize(keys.value(d + 1));
    // A cubic Bezier curve by repeated interpolation, with slerp in place of lerp: four points
    // become three, then two, then one. It starts at q0 for s = 0 and ends at q1 for s = 1.
    const Quaternion m01 = quaternionSlerp(q0, a, s);
    const Quaternion m12 = quaternionSlerp(a, b, s);
    const Quaternion m23 = quaternionSlerp(b, q1, s);
    const Quaternion n0 = quaternionSlerp(m01, m12, s);
    const Quaternion n1 = quaternionSlerp(m12, m23, s);
    return quaternionNormalize(quaternionSlerp(n0, n1, s));
}

// Pointing back at the shared key makes a second release of the same track do nothing and lets it
// still evaluate to 0.
void releaseTrack(SplineTrack& track) {
    if (track.keys != emptyTrackKey) delete[] track.keys;
    track.keys = emptyTrackKey;
    track.keyCount = 0;
}
