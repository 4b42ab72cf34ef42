// Per-frame cost of animating Worlds: spline evaluation, rotation tracks, and
// evaluating every object's clip of a World with its matrices rebuilt.
#include "anim/spline.h"
#include "author/world_writer.h"
#include "world/world.h"
#include "world/world_playback.h"
#include "world/world_section.h"

#include <benchmark/benchmark.h>

// Tracks and Worlds are built as author records, written to bytes and read back through the
// section readers, so the timed loops work on data in its loaded form. All of that setup stays
// outside the loops. Each loop then sweeps t from 0 towards 1 in steps of 0.001 and wraps, which
// averages the cost over the whole key range instead of timing one spot.
static SplineTrack benchTrack(int interpolation, int keys) {
    TrackRecord record{interpolation, {}};
    // Needs at least 2 keys, because the times divide by keys - 1. With 8 keys the times run 0,
    // 1/7 ... 1 and the values 0, 4, 8, 1, 5, 9, 2, 6, so neighbouring keys always differ.
    for (int i = 0; i < keys; ++i)
        record.keys.push_back({float(i) / float(keys - 1), float((i * 37) % 11)});
    ByteWriter w;
    writeTrack(w, record);
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size());
    return readTrack(s);
}

// range(0): interpolation; range(1): key count (the scan is linear).
static void BM_EvaluateTrack(benchmark::State& state) {
    SplineTrack track = benchTrack(int(state.range(0)), int(state.range(1)));
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(track, t));
        t = t >= 1 ? 0 : t + 0.001f;
    }
}
// Four interpolations times two key counts give eight runs.
BENCHMARK(BM_EvaluateTrack)->ArgsProduct({{1, 2, 4, 5}, {8, 255}});

static void BM_EvaluateRotation(benchmark::State& state) {
    SplineTrack w = benchTrack(0, 8), x = benchTrack(0, 8), y = benchTrack(0, 8), z = benchTrack(0, 8);
    // Done once before the loop, so its cost is not part of the measured time.
    prepareRotation(w, x, y, z);
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluateRotation(w, x, y, z, t));
        t = t >= 1 ? 0 : t + 0.001f;
    }
}
BENCHMARK(BM_EvaluateRotation);

// A World of range(0) objects whose clip animates position, scale, colour
// and rotation with catmull-rom tracks of 8 keys, as the show's Worlds do.
static void BM_AnimateWorldObjects(benchmark::State& state) {
    WorldRecord record;
    record.id = 1;
    record.clipIds = {0};
    for (int i = 0; i < state.range(0); ++i) {
        WorldObjectRecord o;
        o.id = i;
        // Object 0 is the root and every other object its direct child, so the hierarchy is two
        // levels deep at any count.
        o.parentId = i == 0 ? -1 : 0;
        o.type = SceneInstance;
        ClipRecord clip;
        TrackRecord curve{CatmullRomInterpolation, {}};
        for (int k = 0; k < 8; ++k) curve.keys.push_back({k / 7.0f, float(k % 3)});
        for (TrackRecord* t : {&clip.positionX, &clip.positionY, &clip.positionZ, &clip.scaleX,
                               &clip.scaleY, &clip.scaleZ, &clip.colourR, &clip.colourG,
                               &clip.colourB, &clip.colourA, &clip.rotationW, &clip.rotationX,
                               &clip.rotationY, &clip.rotationZ})
            *t = curve;
        o.clips = {clip};
        record.objects.push_back(o);
    }
    ByteWriter bytes;
    writeWorldSection(bytes, {record});
    ProjectStream s = makeStream(bytes.bytes.data(), bytes.bytes.size());
    World* worlds = nullptr;
    WorldPlayback playback;
    readWorldSection(s, &worlds, nullptr, 0, nullptr, playback);
    World& world = worlds[0];
    float t = 0;
    for (auto _ : state) {
        // Every object's motion is evaluated at this t before the matrices are rebuilt in one pass
        // over the World.
        for (int i = 0; i < world.objectCount; ++i) {
            const WorldObject& o = world.objects[i];
            ObjectMotion& m = objectMotion(playback, o);
            evaluateObjectTransform(m, o.clips[0], t);
            evaluateObjectAppearance(m, o.clips[0], t);
        }
        updateLocalMatrices(world, playback);
        benchmark::DoNotOptimize(playback.objects[0].localMatrix);
        t = t >= 1 ? 0 : t + 0.001f;
    }
}
BENCHMARK(BM_AnimateWorldObjects)->Arg(10)->Arg(100);
