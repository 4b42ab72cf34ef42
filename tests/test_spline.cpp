// Spline tracks: both serialized forms, tangents, the eight interpolations
// and rotation tracks.
#include "anim/spline.h"
#include "author/world_writer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A track as the reader builds it, from (time, value) keys.
SplineTrack trackOf(int interpolation, const std::vector<TrackKeyRecord>& keys) {
    // The keys go through the real writer and reader rather than straight into a SplineTrack, so
    // tests see packed times and values and whatever tangents readTrack computes.
    ByteWriter w;
    writeTrack(w, {interpolation, keys});
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size());
    SplineTrack track = readTrack(s);
    // The reader has to consume exactly what the writer produced. A mismatch is recorded as a
    // failure, but the track is still returned and the calling test goes on.
    EXPECT_EQ(s.pos, w.bytes.size());
    return track;
}

// One track per component, ordered w, x, y, z as evaluateRotation and prepareRotation take them.
// Quaternion itself is initialised x, y, z, w, so brace lists for the two types must not be mixed
// up.
struct Rotation {
    SplineTrack w, x, y, z;
    Quaternion at(float t) const { return evaluateRotation(w, x, y, z, t); }
};

// Rotation tracks from quaternion keys at the given times.
Rotation rotationOf(const std::vector<float>& times, const std::vector<Quaternion>& keys) {
    // Splits each quaternion over four tracks that share the same key times. The loop runs over
    // keys, so times needs at least as many entries.
    std::vector<TrackKeyRecord> w, x, y, z;
    for (size_t i = 0; i < keys.size(); ++i) {
        w.push_back({times[i], keys[i].w});
        x.push_back({times[i], keys[i].x});
        y.push_back({times[i], keys[i].y});
        z.push_back({times[i], keys[i].z});
    }
    Rotation r{trackOf(StepInterpolation, w), trackOf(StepInterpolation, x),
               trackOf(StepInterpolation, y), trackOf(StepInterpolation, z)};
    // Has to follow the building of all four tracks: it works on them together and leaves control
    // quaternions in the tangent slots, one component per track, replacing what readTrack put
    // there.
    prepareRotation(r.w, r.x, r.y, r.z);
    return r;
}

// Values that survive the 2-byte packing exactly.
Quaternion packed(Quaternion q) {
    // Only the upper two bytes of each float are kept, so 0.70710678 comes back as 0.70703125. The
    // result is therefore slightly off unit length, and tests compare against either the stored or
    // the normalised form on purpose.
    ByteWriter w;
    for (float c : {q.x, q.y, q.z, q.w}) w.packedFloat(c);
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size());
    Quaternion r;
    // Each read advances the stream, so the order must match the x, y, z, w order of the writes
    // above.
    r.x = readPackedFloat(s, 2);
    r.y = readPackedFloat(s, 2);
    r.z = readPackedFloat(s, 2);
    r.w = readPackedFloat(s, 2);
    return r;
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A tolerance of 0 demands exact equality.
void expectNear(Quaternion a, Quaternion b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

}  // namespace

// Keys are {time, value}. In oscillator rows with three keys, keys 0 and 1 shape the amplitude and
// the time of key 2 divides t to give the phase. For the square rows 0.25 gives phase 2 at t =
// 0.5, where the sine is positive, hence 2, and phase 3.6 at t = 0.9, where it is negative, hence
// -2. The B-spline row weights three neighbours 1, 4, 1: (0 + 4 * 10 + 0) / 6 = 40 / 6.
TEST(Spline, EvaluationEdgeCases) {
    struct Case {
        const char* what;
        int interpolation;
        std::vector<TrackKeyRecord> keys;
        float t;
        float expected;
    } cases[] = {
        {"one key, before it", LinearInterpolation, {{0.5f, 3}}, 0.0f, 3},
        {"one key, after it", CatmullRomInterpolation, {{0.5f, 3}}, 1.0f, 3},
        {"no keys: step", StepInterpolation, {}, 0.5f, 0},
        {"no keys: linear", LinearInterpolation, {}, 0.5f, 0},
        {"no keys: hermite", HermiteInterpolation, {}, 0.5f, 0},
        {"no keys: bspline", BsplineInterpolation, {}, 0.5f, 0},
        {"no keys: catmull-rom", CatmullRomInterpolation, {}, 0.5f, 0},
        {"no keys: sine", SineOscillator, {}, 0.5f, 0},
        {"two-key hermite is the line", HermiteInterpolation, {{0, 0}, {1, 1}}, 0.5f, 0.5f},
        {"two-key hermite at a quarter", HermiteInterpolation, {{0, 0}, {1, 1}}, 0.25f, 0.25f},
        {"step at a key time keeps the earlier value", StepInterpolation,
         {{0, 0}, {0.5f, 1}, {1, 2}}, 0.5f, 0},
        {"step just after the key", StepInterpolation, {{0, 0}, {0.5f, 1}, {1, 2}}, 0.5001f, 1},
        {"linear at a key time", LinearInterpolation, {{0, 0}, {0.5f, 1}, {1, 2}}, 0.5f, 1},
        {"hermite at a key time", HermiteInterpolation, {{0, 0}, {0.5f, 1}, {1, 0}}, 0.5f, 1},
        {"linear between keys", LinearInterpolation, {{0, 0}, {0.5f, 1}, {1, 2}}, 0.75f, 1.5f},
        {"before the first key", LinearInterpolation, {{0.25f, 4}, {0.75f, 8}}, 0.1f, 4},
        {"after the last key", LinearInterpolation, {{0.25f, 4}, {0.75f, 8}}, 0.9f, 8},
        {"bspline does not pass through its keys", BsplineInterpolation,
         {{0, 0}, {0.25f, 10}, {0.5f, 0}, {0.75f, 10}}, 0.25f, 40.0f / 6},
        {"catmull-rom passes through its keys", CatmullRomInterpolation,
         {{0, 0}, {0.25f, 10}, {0.5f, 0}, {0.75f, 10}}, 0.5f, 0},
        {"catmull-rom between keys", CatmullRomInterpolation,
         {{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}}, 0.375f, 0.5f},
        {"catmull-rom clamps the first neighbour", CatmullRomInterpolation,
         {{0, 0}, {1, 1}}, 0.5f, 0.5f},
        {"other interpolation values step", 9, {{0, 1}, {0.5f, 2}, {1, 3}}, 0.75f, 2},
        {"square oscillator", SquareOscillator, {{0, 2}, {1, 2}, {0.25f, 0}}, 0.5f, 2},
        {"square oscillator, negative half", SquareOscillator, {{0, 2}, {1, 2}, {0.25f, 0}},
         0.9f, -2},
        {"square oscillator where the sine is 0", SquareOscillator, {{0, 2}, {1, 2}, {0.25f, 0}},
         0.0f, 0},
        {"triangle at phase 0", TriangleOscillator, {{0, 1}, {1, 1}, {0.5f, 0}}, 0.0f, -1},
        {"triangle at its peak", TriangleOscillator, {{0, 1}, {1, 1}, {0.5f, 0}},
         0.5f * 0.5f / 0.31831926f, 1},
        {"triangle at a quarter", TriangleOscillator, {{0, 1}, {1, 1}, {0.5f, 0}},
         0.5f * 0.25f / 0.31831926f, 0},
        // Key 2 at time 0.5 makes the phase 2t.
        {"sine attack from 0", SineOscillator, {{0.5f, 2}, {0.75f, 2}, {0.5f, 0}}, 0.25f,
         1.0f * std::sin(0.5f)},
        {"sine release to 0 at time 1", SineOscillator, {{0.0f, 2}, {0.75f, 2}, {0.5f, 0}},
         0.875f, 1.0f * std::sin(1.75f)},
        {"sine between the envelope keys", SineOscillator, {{0.0f, 1}, {1.0f, 3}, {0.5f, 0}},
         0.5f, 2.0f * std::sin(1.0f)},
        {"triangle under its envelope", TriangleOscillator, {{0.5f, 2}, {0.75f, 2}, {0.5f, 0}},
         0.25f, 1.0f * (4 * (0.5f * 0.31831926f) - 1)},
        {"oscillator with two keys steps", SineOscillator, {{0, 5}, {0.5f, 7}}, 0.25f, 5},
        {"speed key at time 0 holds the phase", SineOscillator, {{0, 1}, {1, 1}, {0, 0}}, 0.5f, 0},
    };
    // All rows share this one check, so the text in c.what is what identifies a failing row.
    for (const Case& c : cases) {
        SplineTrack track = trackOf(c.interpolation, c.keys);
        EXPECT_NEAR(evaluate(track, c.t), c.expected, 2e-3f) << c.what;
    }
}

// Key 2 contributes its time alone: its value of 123 must not show in the result. At t = 0.25 the
// expected value is sin(1).
TEST(Spline, SineOscillatorIsSinOfFourT) {
    // Envelope held at 1 by keys (1, time 0) and (1, time 1); key 2's time
    // 0.25 makes the phase 4t.
    SplineTrack track = trackOf(SineOscillator, {{0, 1}, {1, 1}, {0.25f, 123}});
    // The step of 1/16 is exact in binary, so t accumulates no rounding error and the loop does
    // include t = 1.
    for (float t = 0; t <= 1.0f; t += 0.0625f)
        EXPECT_NEAR(evaluate(track, t), std::sin(4 * t), 1e-6f) << t;
}

// An inner tangent is half the difference of its two neighbours. An end tangent is 1.5 times the
// end difference minus half the tangent next to it. For values 0, 2, 4, 10 the inner ones are 2
// and 4, the first is 3 - 1 = 2 and the last 9 - 2 = 7. Two keys give the plain difference, a
// single key gives 0.
TEST(Spline, TangentsPerKeyIndex) {
    struct Case {
        std::vector<TrackKeyRecord> keys;
        std::vector<float> tangents;
    } cases[] = {
        {{{0, 0}, {1, 1}}, {1, 1}},
        {{{0, 0}, {0.5f, 1}, {1, 0}}, {1.5f, 0, -1.5f}},
        // Times do not scale the tangents.
        {{{0, 0}, {0.1f, 2}, {0.9f, 4}, {1, 10}}, {1.5f * 2 - 0.5f * 2, 2, 4, 1.5f * 6 - 0.5f * 4}},
        {{{0, 5}}, {0}},
    };
    for (const Case& c : cases) {
        SplineTrack track = trackOf(HermiteInterpolation, c.keys);
        for (size_t i = 0; i < c.tangents.size(); ++i) {
            // On value tracks both slots hold the same number; rotation tracks use them for
            // control quaternions instead.
            EXPECT_FLOAT_EQ(track.keys[i].tangentA, c.tangents[i]) << c.keys.size() << " keys, " << i;
            EXPECT_FLOAT_EQ(track.keys[i].tangentB, c.tangents[i]) << c.keys.size() << " keys, " << i;
        }
    }
}

TEST(Spline, SerializedForms) {
    ByteWriter w;
    writeTrack(w, {CatmullRomInterpolation, {{0.25f, -2}, {0.5f, 100}}});
    writeByteTrack(w, {StepInterpolation, {{0, 3}, {0.75f, 255}}});
    // Layout: key count, interpolation, then for each key a two-byte time and a value of two
    // bytes, or one byte in a byte track. The two bytes are the upper half of the float, low byte
    // first: 0.25 is 0x3E800000 and is stored as 0x80, 0x3E.
    const std::vector<uint8_t> expected = {2,    4,    0x80, 0x3E, 0x00, 0xC0, 0x00, 0x3F,
                                           0xC8, 0x42, 2,    0,    0x00, 0x00, 3,    0x40,
                                           0x3F, 255};
    EXPECT_EQ(w.bytes, expected);

    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size());
    SplineTrack values = readTrack(s);
    SplineTrack bytes = readByteTrack(s);
    // Both tracks were read back to back from one stream, so a reader that took too much or too
    // little would also spoil the second track.
    EXPECT_EQ(s.pos, w.bytes.size());
    ASSERT_EQ(values.keyCount, 2);
    EXPECT_EQ(values.interpolation, CatmullRomInterpolation);
    EXPECT_EQ(values.keys[0].time, 0.25f);
    EXPECT_EQ(values.keys[1].value, 100.0f);
    // The two-key difference, 100 - (-2). Tangents are computed here even though the track is
    // Catmull-Rom, not Hermite.
    EXPECT_EQ(values.keys[0].tangentA, 102.0f);
    ASSERT_EQ(bytes.keyCount, 2);
    EXPECT_EQ(bytes.keys[1].time, 0.75f);
    EXPECT_EQ(bytes.keys[1].value, 255.0f);
    EXPECT_EQ(bytes.keys[0].tangentA, 0.0f);  // byte tracks get no tangents
    // The extra zeroed key.
    EXPECT_EQ(values.keys[2].value, 0.0f);
    EXPECT_EQ(values.keys[2].time, 0.0f);

    // A byte track accepts whole numbers that fit in one byte: 256 is the first value too large,
    // and 1.5 would lose its fraction.
    EXPECT_THROW(writeByteTrack(w, {StepInterpolation, {{0, 256}}}), std::invalid_argument);
    EXPECT_THROW(writeByteTrack(w, {StepInterpolation, {{0, 1.5f}}}), std::invalid_argument);
}

TEST(Spline, TruncatedTrackReadsZerosAndReportsIt) {
    // The header announces 200 keys, but the data ends after the time of key 0 (0x3F80 is 1.0).
    // Its value and the other 199 keys have to be read as zeros.
    const std::vector<uint8_t> bytes = {200, 1, 0x80, 0x3F};
    StreamDiagnostics diag;
    ProjectStream s = makeStream(bytes.data(), bytes.size(), &diag);
    streamBeginSection(s, "world");
    SplineTrack track = readTrack(s);
    EXPECT_TRUE(diag.failed);
    // The count stays as announced, so the key storage must cover all 200 entries even when the
    // data does not.
    EXPECT_EQ(track.keyCount, 200);
    EXPECT_EQ(track.keys[0].time, 1.0f);
    EXPECT_EQ(track.keys[199].value, 0.0f);
    EXPECT_EQ(s.pos, s.size);
}

TEST(Spline, KeyOrderWarningsSkipTheOscillatorPhaseSpeed) {
    // Ordinary tracks need ascending key times. For oscillators the order matters between keys 0
    // and 1 only, so 0.03 after 0.8 is accepted while 0.8 before 0.2 still warns.
    struct Case {
        TrackRecord track;
        bool warned;
    } cases[] = {
        {{LinearInterpolation, {{0.5f, 0}, {0.2f, 1}}}, true},
        {{SineOscillator, {{0.2f, 1}, {0.8f, 1}, {0.03f, 0}}}, false},  // key 2 is a speed
        {{SquareOscillator, {{0.8f, 1}, {0.2f, 1}, {0.03f, 0}}}, true},  // envelope reversed
    };
    for (const Case& c : cases) {
        ByteWriter w;
        writeTrack(w, c.track);
        StreamDiagnostics diag;
        ProjectStream s = makeStream(w.bytes.data(), w.bytes.size(), &diag);
        streamBeginSection(s, "world");
        readTrack(s);
        EXPECT_EQ(!diag.warnings.empty(), c.warned) << c.track.interpolation;
    }
}

TEST(Spline, RotationMeetsItsKeysAndFollowsTheArc) {
    const Quaternion identity{0, 0, 0, 1};
    // A quarter turn about z: the quaternion holds the sine and cosine of half the angle, pi / 4.
    const Quaternion quarter = packed({0, 0, std::sin(0.7853982f), std::cos(0.7853982f)});
    Rotation r = rotationOf({0.25f, 0.75f}, {identity, quarter});
    // Both controls of a two-key track lie a third along the arc.
    expectNear({r.x.keys[0].tangentB, r.y.keys[0].tangentB, r.z.keys[0].tangentB,
                r.w.keys[0].tangentB},
               quaternionSlerp(identity, quarter, 0.33333334f), 1e-6f, "control of key 0");

    // Between keys the result has unit length, but past the last key the stored values come back
    // unchanged. The two differ by about 0.00008 per component, enough for the tolerances below to
    // tell them apart.
    const Quaternion normalisedQuarter = quaternionNormalize(quarter);
    expectNear(r.at(0.0f), identity, 0, "before the first key");
    expectNear(r.at(0.25f), identity, 0, "at the first key");
    expectNear(r.at(0.75f), normalisedQuarter, 1e-6f, "at the last key (s = 1)");
    expectNear(r.at(1.0f), quarter, 0, "after the last key (stored values)");
    expectNear(r.at(0.5f), quaternionSlerp(identity, quarter, 0.5f), 1e-4f, "half way");
    // Between, it stays on the arc between the ends and moves forward.
    float previous = 0;
    // These times lie strictly between the keys, so z must rise at each step and stay below its
    // final value. At t = 0.3 the curve is a tenth of the way, (0.3 - 0.25) / 0.5.
    for (float t : {0.3f, 0.4f, 0.6f, 0.7f}) {
        Quaternion q = r.at(t);
        EXPECT_NEAR(q.x, 0, 1e-6f);
        EXPECT_NEAR(q.y, 0, 1e-6f);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
        EXPECT_GT(q.z, previous);
        EXPECT_LT(q.z, normalisedQuarter.z);
        previous = q.z;
    }
}

TEST(Spline, RotationKeepsItsDirectionThroughAnInnerKey) {
    // Turns about different axes, so that a wrongly used control slot shows
    // as a kink at the middle key.
    const Quaternion a = packed({0, 0, 0, 1});
    const Quaternion b = packed({0.3f, 0.1f, 0.2f, 0.93f});
    const Quaternion c = packed({-0.1f, 0.5f, 0.3f, 0.8f});
    Rotation r = rotationOf({0, 0.5f, 1}, {a, b, c});
    // Small enough for the differences on either side of the key to stand for the direction of
    // travel: 0.001 is 1/500 of each half-second segment.
    const float h = 1e-3f;
    const Quaternion before = r.at(0.5f - h), at = r.at(0.5f), after = r.at(0.5f + h);
    expectNear(at, quaternionNormalize(b), 1e-5f, "at the inner key");
    const double in[4] = {at.x - before.x, at.y - before.y, at.z - before.z, at.w - before.w};
    const double out[4] = {after.x - at.x, after.y - at.y, after.z - at.z, after.w - at.w};
    double dot = 0, inLength = 0, outLength = 0;
    for (int i = 0; i < 4; ++i) {
        dot += in[i] * out[i];
        inLength += in[i] * in[i];
        outLength += out[i] * out[i];
    }
    // Makes sure the curve really moves before the key, since the cosine below means nothing for a
    // zero-length step.
    ASSERT_GT(inLength, 1e-10);
    // This is the cosine of the angle between the incoming and outgoing steps; 0.999 allows a bend
    // of roughly 2.6 degrees.
    EXPECT_GT(dot / std::sqrt(inLength * outLength), 0.999);
    // It passes the key heading from the first rotation towards the last.
    const Quaternion na = quaternionNormalize(a), nc = quaternionNormalize(c);
    const double chord[4] = {nc.x - na.x, nc.y - na.y, nc.z - na.z, nc.w - na.w};
    double heading = 0, chordLength = 0;
    for (int i = 0; i < 4; ++i) {
        heading += out[i] * chord[i];
        chordLength += chord[i] * chord[i];
    }
    // Smoothness alone would also accept a curve running backwards through the key. A cosine above
    // 0.5 keeps the heading within 60 degrees of the line from the first key to the last.
    EXPECT_GT(heading / std::sqrt(outLength * chordLength), 0.5);
}

TEST(Spline, RotationWithShortComponentTracksReadsNoFurtherThanTheyHold) {
    // The components hold 2, 1, 1 and 0 keys for w, x, y and z. The usable count is that of the
    // shortest track, here 0, so preparing and evaluating must not index by the length of w.
    Rotation r{trackOf(StepInterpolation, {{0, 1}, {1, 0}}), trackOf(StepInterpolation, {{0, 0}}),
               trackOf(StepInterpolation, {{0, 0}}), trackOf(StepInterpolation, {})};
    prepareRotation(r.w, r.x, r.y, r.z);
    EXPECT_EQ(rotationKeyCount(r.w, r.x, r.y, r.z), 0);
    Quaternion q = r.at(0.5f);  // the shared zero key answers
    EXPECT_EQ(q.z, 0.0f);
}
