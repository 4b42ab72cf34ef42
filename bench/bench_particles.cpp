// Particle costs: the billboard depth sort of a 2000-particle emitter (the
// tournament-tree sort beside the literal selection sort whose order it
// keeps), one simulation step, and drawing an emitter's billboards.
#include "anim/random.h"
#include "author/world_writer.h"
#include "platform/gl.h"
#include "project/project.h"
#include "support/gl_context.h"
#include "texgen/texture.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_playback.h"
#include "world/world_section.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Depths as a spread-out emitter seen from its camera, with some ties.
std::vector<ParticleDepth> benchDepths(int n) {
    // The fixed seed gives the same depths for the same n on each call, so both sorts are timed on
    // identical input.
    seedRandom(5);
    std::vector<ParticleDepth> pairs;
    // Depths run from 0 to 40.95 in steps of 0.01. Index i records the starting position, which
    // tells pairs of equal depth apart after sorting.
    for (int i = 0; i < n; ++i) pairs.push_back({float(nextRandom() % 4096) * 0.01f, i});
    return pairs;
}

// Sorts in place, farthest first. The order of ties comes from the swaps and is not stable: depths
// 3 (index 0), 3 (index 1), 5 (index 2) end as indices 2, 1, 0, because swapping the 5 to the
// front sends index 0 to the back.
void selectionSort(ParticleDepth* pairs, int n) {
    for (int k = 0; k < n; ++k) {
        int best = k;
        // The scan makes n(n-1)/2 comparisons in total: 19,900 for 200 pairs and 1,999,000 for
        // 2000. The strict comparison picks the first of equal depths.
        for (int j = k + 1; j < n; ++j)
            if (pairs[j].depth > pairs[best].depth) best = j;
        const ParticleDepth t = pairs[k];
        pairs[k] = pairs[best];
        pairs[best] = t;
    }
}

void BM_SortBillboards(benchmark::State& state) {
    const std::vector<ParticleDepth> input = benchDepths(int(state.range(0)));
    std::vector<ParticleDepth> pairs;
    // Scratch space for the tree is allocated once, outside the timed loop.
    std::vector<int32_t> tree(size_t(particleDepthTreeSize(int(input.size()))));
    for (auto _ : state) {
        // The sort works in place, so each iteration must start again from the unsorted input.
        // This copy is timed in both sort benchmarks.
        pairs = input;
        sortByDecreasingDepth(pairs.data(), tree.data(), int(pairs.size()));
        benchmark::DoNotOptimize(pairs.data());
    }
}
BENCHMARK(BM_SortBillboards)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_SortBillboards_literal(benchmark::State& state) {
    const std::vector<ParticleDepth> input = benchDepths(int(state.range(0)));
    std::vector<ParticleDepth> pairs;
    for (auto _ : state) {
        pairs = input;
        selectionSort(pairs.data(), int(pairs.size()));
        benchmark::DoNotOptimize(pairs.data());
    }
}
BENCHMARK(BM_SortBillboards_literal)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A World as the show uses them: one 2000-particle sphere emitter kept full,
// a directional attractor and a plane and a sphere deflector.
// The emitters of the benchmark Worlds keep their particles here.
WorldPlayback benchPlayback;

World* benchWorld(uint32_t extraFlags, TextureNode* texture, int maxParticles = 2000,
                  float rate = 25) {
    EmitterRecord e;
    e.life = 80;
    e.lifeVariation = 20;
    e.rate = rate;
    e.maxParticles = maxParticles;
    e.speed = 0.0625f;
    e.speedVariation = 0.03125f;
    e.spread = 60;
    e.size = 0.125f;
    e.randomRotation = 1;
    e.spinVariation = 4;
    WorldObjectRecord emitter;
    emitter.id = 1;
    emitter.type = SphereEmitter;
    emitter.emitter = e;
    emitter.flags = extraFlags;
    emitter.textureId = 1;
    WorldObjectRecord gravity;
    gravity.id = 2;
    gravity.type = Attractor;
    gravity.fieldStrength = -0.25f;
    gravity.fieldMode = 1;
    gravity.flags = transformFlags(true, false, false);
    gravity.position[1] = 1;
    WorldObjectRecord floor;
    floor.id = 3;
    floor.type = PlaneDeflector;
    floor.fieldStrength = 0.5f;
    floor.flags = transformFlags(true, false, false);
    floor.position[1] = -1;
    WorldObjectRecord ball = floor;
    ball.id = 4;
    ball.type = SphereDeflector;
    ball.position[1] = 1.5f;
    WorldRecord w;
    w.id = 1;
    w.objects = {emitter, gravity, floor, ball};
    ByteWriter bytes;
    writeWorldSection(bytes, {w});
    ProjectStream s = makeStream(bytes.bytes.data(), bytes.bytes.size());
    World* worlds = nullptr;
    readWorldSection(s, &worlds, nullptr, 0, texture, benchPlayback);
    setupParticleBuffers();
    // Run until the emitter is full.
    for (int t = 25; t <= 4000; t += 25) simulateParticles(*worlds, benchPlayback, t);
    return worlds;
}

void BM_SimulateStep(benchmark::State& state) {
    World* world = benchWorld(0, nullptr);
    int t = 4000;
    for (auto _ : state) {
        t += particleStepMs;
        simulateParticles(*world, benchPlayback, t);
    }
    state.counters["alive"] = [&] {
        int n = 0;
        const EmitterBlock& b = *emitterBlock(world->objects[0]);
        const Particle* particles = emitterParticles(benchPlayback, b);
        for (int i = 0; i < b.maxParticles; ++i) n += particles[i].alive;
        return double(n);
    }();
}
BENCHMARK(BM_SimulateStep)->Unit(benchmark::kMicrosecond);

// An emitter that owes as many particles every step as it holds, so that
// each step respawns the whole of a full emitter (a damaged or hostile rate
// does this): a step costs about n log n, where choosing every slot by a
// scan of all particles cost n squared.
void BM_SimulateFloodedStep(benchmark::State& state) {
    const int count = int(state.range(0));
    World* world = benchWorld(0, nullptr, count, float(count));
    int t = 4000;
    for (auto _ : state) {
        t += particleStepMs;
        simulateParticles(*world, benchPlayback, t);
    }
}
BENCHMARK(BM_SimulateFloodedStep)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_DrawBillboards(benchmark::State& state) {
    useOffscreenContext(800, 600);
    static const uint8_t white[4] = {255, 255, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    static TextureNode node{name, nullptr, 1, 0, 1, nullptr};
    World* world = benchWorld(objectBillboardsFlag | objectTexturedFlag, &node);
    CameraState camera{};
    camera.eye = {0, 1, 8};
    camera.up = {0, 1, 0};
    camera.fieldOfView = 45;
    glViewport(0, 0, 800, 600);
    setupCamera(camera, 800.0f / 600);
    for (auto _ : state) {
        drawParticles(*world, benchPlayback, camera, -1, matrixIdentity());
        glFinish();
    }
}
BENCHMARK(BM_DrawBillboards)->Unit(benchmark::kMillisecond);

}  // namespace
