// Particle systems: the fixed-step simulation (spawning, lives, colours,
// spawn volumes, attractors, deflectors, trails), their drawing (trails,
// depth-sorted billboards, fading, nested Worlds), the particle reset and the
// camera shake, and a whole particle World against its reference picture.
#include "anim/random.h"
#include "author/world_writer.h"
#include "format/event_format.h"
#include "platform/gl.h"
#include "project/project.h"
#include "support/gl_context.h"
#include "support/reference_image.h"
#include "texgen/texture.h"
#include "timeline/effect_table_entries.h"
#include "timeline/event.h"
#include "world/camera.h"
#include "timeline/timeline_playback.h"
#include "world/particles.h"
#include "world/world_playback.h"
#include "world/world.h"
#include "world/world_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 800, H = 600;

// The particles of every World these tests load; never emptied, so that
// each Loaded stays valid.
WorldPlayback playback;

struct Loaded {
    World* worlds = nullptr;
    int count = 0;
    World& operator[](int i) const { return worlds[i]; }
};

// Reads the Worlds through the section reader, then sets up the particle
// buffers for them as a Project load does.
Loaded load(const std::vector<WorldRecord>& records, TextureNode* textures = nullptr) {
    ByteWriter w;
    writeWorldSection(w, records);
    StreamDiagnostics diag;
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size(), &diag);
    Loaded out;
    out.count = readWorldSection(s, &out.worlds, nullptr, 0, textures, playback);
    EXPECT_FALSE(diag.failed) << diag.error;
    setupParticleBuffers();
    return out;
}

// An emitter shooting straight up at speed 0.5 with nothing random in its
// direction or speed.
EmitterRecord plainEmitter(int life, float rate, int maxParticles = 100) {
    EmitterRecord e;
    e.life = life;
    e.rate = rate;
    e.maxParticles = maxParticles;
    e.speed = 0.5f;
    e.direction[0] = 0, e.direction[1] = 1, e.direction[2] = 0;
    return e;
}

WorldObjectRecord emitterObject(int id, int type, const EmitterRecord& e, int clips = 0) {
    WorldObjectRecord o;
    o.id = id;
    o.type = type;
    o.emitter = e;
    o.clips.resize(size_t(clips));
    return o;
}

WorldObjectRecord placed(WorldObjectRecord o, Vector3 position) {
    o.flags |= transformFlags(true, false, false);
    o.position[0] = position.x, o.position[1] = position.y, o.position[2] = position.z;
    return o;
}

WorldObjectRecord fieldObject(int id, int type, float strength, float mode = 0) {
    WorldObjectRecord o;
    o.id = id;
    o.type = type;
    o.fieldStrength = strength;
    o.fieldMode = mode;
    return o;
}

WorldRecord worldOf(std::vector<WorldObjectRecord> objects, int id = 1) {
    WorldRecord w;
    w.id = id;
    w.objects = std::move(objects);
    return w;
}

EmitterBlock& block(World& world, int index = 0) { return *emitterBlock(world.objects[index]); }
Particle* particles(const EmitterBlock& b) { return emitterParticles(playback, b); }
EmitterClock& clockOf(const EmitterBlock& b) { return emitterClock(playback, b); }

int aliveCount(const EmitterBlock& b) {
    int n = 0;
    for (int i = 0; i < b.maxParticles; ++i) n += particles(b)[i].alive;
    return n;
}

// A single immortal particle (rate 1, life 0) whose state a test then sets.
struct OneParticle {
    Loaded loaded;
    World& world() { return loaded[0]; }
    Particle& particle() { return particles(block(world()))[0]; }
    Vector3* trail() { return particleTrail(playback, block(world()), 0); }
    // Places the particle and runs exactly one step.
    void step(Vector3 position, Vector3 velocity) {
        Particle& p = particle();
        p.position = position;
        p.velocity = velocity;
        EmitterBlock& b = block(world());
        simulateParticles(world(), playback, clockOf(b).lastStepTime);
    }
};

OneParticle oneParticle(std::vector<WorldObjectRecord> others, uint32_t flags = 0) {
    WorldObjectRecord e = emitterObject(1, BoxEmitter, plainEmitter(0, 1, 4));
    e.flags |= flags;
    others.insert(others.begin(), e);
    OneParticle p{load({worldOf(others)})};
    EXPECT_EQ(aliveCount(block(p.world())), 1);
    return p;
}

}  // namespace

// --- steps and interpolation ------------------------------------------------------

TEST(ParticleSimulation, StepsRunOnA25msGridAndInterpolateBetween) {
    // After loading one step has run at time 0; the next is due at 25.
    struct Case {
        int now;
        int steps;          // steps run by this call
        float f;            // interpolation factor of the drawing position
        int lastStepAfter;  // next step still due
    } cases[] = {
        {24, 0, 0.96f, 25},  // one before the due step: interpolation only
        {25, 1, 0.0f, 50},   // exactly at the due step: one step, f = 0
        {40, 1, 0.6f, 50},
        {74, 2, 0.96f, 75},
        {0, 0, 0.0f, 25},     // time went back a step
        {-50, 0, -2.0f, 25},  // no lower bound on the factor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        Loaded l = load({worldOf({emitterObject(1, BoxEmitter, plainEmitter(0, 1))})});
        EmitterBlock& b = block(l[0]);
        ASSERT_EQ(clockOf(b).lastStepTime, 25);
        const Particle& p = particles(b)[0];
        const Vector3 before = p.position;
        simulateParticles(l[0], playback, c.now);
        EXPECT_EQ(clockOf(b).lastStepTime, c.lastStepAfter);
        EXPECT_FLOAT_EQ(p.position.y, before.y + 0.5f * float(c.steps));
        EXPECT_FLOAT_EQ(p.position.x, before.x);
        EXPECT_FLOAT_EQ(p.renderPosition.y, p.previousPosition.y + 0.5f * c.f);
        if (c.steps == 1 && c.f == 0.0f) {
            EXPECT_EQ(p.renderPosition.y, before.y);
        }
    }
}

TEST(ParticleSimulation, EmissionFollowsTheAccumulator) {
    struct Case {
        int life;
        float rate;
        int maxParticles;
        std::vector<int> alive;  // after the load step, then after each further step
    } cases[] = {
        {100, 2.5f, 100, {5, 7, 10, 12, 15}},  // accumulator starts at the rate
        {100, 0.5f, 100, {1, 1, 2, 2, 3}},
        {0, 3.0f, 100, {3, 3, 3, 3, 3}},  // immortal burst, nothing afterwards
        {0, 3.5f, 100, {3, 3, 3, 3, 3}},
        {100, -1.0f, 100, {0, 0, 0, 0, 0}},  // a negative rate adds nothing
        {2, 1.0f, 100, {2, 1, 1, 1, 1}},     // lives of two steps
        {100, 2.5f, 4, {4, 4, 4, 4, 4}},     // a full array replaces particles
        {100, 3.0f, 0, {0, 0, 0, 0, 0}},     // no particles: nothing is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.life) + " " + std::to_string(c.rate) + " " +
                     std::to_string(c.maxParticles));
        Loaded l = load({worldOf({emitterObject(1, SphereEmitter,
                                                plainEmitter(c.life, c.rate, c.maxParticles))})});
        EmitterBlock& b = block(l[0]);
        for (size_t k = 0; k < c.alive.size(); ++k) {
            if (k > 0) simulateParticles(l[0], playback, 25 * int(k));
            EXPECT_EQ(aliveCount(b), c.alive[k]) << "step " << k;
        }
        if (c.life == 0)
            for (int i = 0; i < aliveCount(b); ++i) {
                EXPECT_EQ(particles(b)[i].mortal, 0);
                EXPECT_EQ(particles(b)[i].life, 1);  // life 0 + 1, never counted down
            }
    }
}

// An emitter owing more spawns than it has particles spawns every one of
// them, each with its draws: later random values of the show depend on it.
TEST(ParticleSimulation, AStepSpawnsEveryParticleTheAccumulatorOwes) {
    // Draws of one spawn, from a step that owes exactly one.
    auto drawsOfLoad = [](float rate, int maxParticles) {
        seedRandom(777);
        load({worldOf({emitterObject(1, BoxEmitter, plainEmitter(10, rate, maxParticles))})});
        const uint32_t after = randomState.state;
        seedRandom(777);
        int draws = 0;
        while (randomState.state != after && draws < 100000) nextRandom(), ++draws;
        return draws;
    };
    const int perSpawn = drawsOfLoad(0.5f, 2);
    ASSERT_GT(perSpawn, 0);
    struct Case {
        float rate;
        int maxParticles;
        int spawns;  // at the load's step: the rate it starts with, plus the rate
    } cases[] = {{6, 2, 12}, {2.5f, 1, 5}, {40, 3, 80}, {3, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", " << c.maxParticles << " particles");
        EXPECT_EQ(drawsOfLoad(c.rate, c.maxParticles), c.spawns * perSpawn);
    }
}

TEST(ParticleSimulation, ASpawnReusesTheFirstDeadOrTheLeastAliveParticle) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> lives;  // (life, totalLife) of particles 0..9
        int deadIndex;                           // -1: all alive
        int expected;
    } cases[] = {
        {"smallest share, first of equals", {{50, 100}, {20, 100}, {30, 60}, {10, 50}, {90, 90}}, -1, 1},
        {"a dead particle stops the scan", {{50, 100}, {20, 100}, {30, 60}, {10, 50}}, 7, 7},
        {"dead before the smallest share", {{50, 100}, {20, 100}, {30, 60}, {1, 50}}, 2, 2},
        {"all at full life: particle 0", {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l = load({worldOf({emitterObject(1, BoxEmitter, plainEmitter(100, 0, 10))})});
        EmitterBlock& b = block(l[0]);
        for (int i = 0; i < 10; ++i) {
            Particle& p = particles(b)[i];
            p.alive = i != c.deadIndex;
            p.mortal = 1;
            p.life = p.totalLife = 80;
            if (size_t(i) < c.lives.size()) p.life = c.lives[i].first, p.totalLife = c.lives[i].second;
            if (!p.alive) p.life = 0;
        }
        clockOf(b).emitAccumulator = 1;
        simulateParticles(l[0], playback, 25);
        // The new particle has its full life of 100, less the step's one.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(particles(b)[i].totalLife == 100 && particles(b)[i].life == 99, i == c.expected) << i;
    }
}

// Many spawns in one step take the slots the rule gives when it is applied
// anew for every spawn: dead particles, ties of shares, shares of 0/0 and
// x/0, emitters with and without dead particles, and more spawns than
// particles (the ranking then runs out and particle 0 is taken again).
TEST(ParticleSimulation, OneStepsSpawnsTakeTheSlotsTheRuleGivesSpawnBySpawn) {
    auto ruleSlot = [](const std::vector<Particle>& ps) {
        float best = 1.0f;
        int choice = 0;
        for (int i = 0; i < int(ps.size()); ++i) {
            const float share = float(double(ps[i].life) / double(ps[i].totalLife));
            if (share < best) best = share, choice = i;
            if (!ps[i].alive) return i;
        }
        return choice;
    };
    auto giveLife = [](Particle& p) {
        p.alive = 1;
        p.life = p.totalLife = 1000;
    };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const int lives[] = {-3, 0, 1, 2, 5, 10}, totals[] = {0, 5, 10};
    for (int count : {1, 7, 64, 300})
        for (int deadPercent : {0, 5, 50})
            for (int spawns : {1, 3, 5, 9, count, 2 * count + 1})
                for (int trial = 0; trial < 3; ++trial) {
                    SCOPED_TRACE(testing::Message() << count << " particles, " << deadPercent << " % dead, "
                                                    << spawns << " spawns, trial " << trial);
                    std::vector<Particle> expected(static_cast<size_t>(count));
                    for (Particle& p : expected) {
                        p.alive = next(100) >= uint32_t(deadPercent);
                        p.life = lives[next(6)];
                        p.totalLife = totals[next(3)];
                    }
                    std::vector<Particle> actual = expected;
                    reserveSpawnRanking(count);
                    SpawnSlots slots = spawnSlots(actual.data(), count);
                    for (int k = 0; k < spawns; ++k) {
                        const int want = ruleSlot(expected);
                        giveLife(expected[size_t(want)]);
                        const int got = nextSpawnSlot(slots);
                        ASSERT_EQ(got, want) << "spawn " << k;
                        giveLife(actual[size_t(got)]);
                    }
                }
}

TEST(ParticleSimulation, ASpawnDrawsItsRandomValuesInAFixedOrder) {
    // One box-emitter spawn replayed from the generator: life, rotation,
    // spin, size, start colours (alpha skipped when the start alpha is 0),
    // the spawn point z, y, x, the direction's three draws and the spread,
    // then the speed.
    for (int startAlpha : {0, 200}) {
        SCOPED_TRACE(startAlpha);
        EmitterRecord e = plainEmitter(40, 0, 8);
        e.lifeVariation = 20;
        e.randomRotation = 1;
        e.spinVariation = 8;
        e.size = 2;
        e.sizeVariation = 128;
        e.startColour[0] = 100, e.startColour[1] = 250, e.startColour[2] = 5, e.startColour[3] = uint8_t(startAlpha);
        e.colourVariation = 255;
        e.endColour[0] = 10, e.endColour[1] = 20, e.endColour[2] = 30, e.endColour[3] = 0;
        e.speedVariation = 0.25f;
        Loaded l = load({worldOf({placed(emitterObject(1, BoxEmitter, e), {3, 0, -2})})});
        EmitterBlock& b = block(l[0]);
        clockOf(b).emitAccumulator = 1;
        seedRandom(777);
        simulateParticles(l[0], playback, 25);
        const Particle& p = particles(b)[0];

        seedRandom(777);
        auto u = [] { return double(randomSigned()); };
        EXPECT_EQ(p.totalLife, 40 + int(std::lrint(u() * 20)));
        const double rotation = (u() + 0.5) * 360;
        const double spin = (u() + 0.5) * 8;
        EXPECT_FLOAT_EQ(p.angle, float(rotation + spin));  // turned once by its spin
        EXPECT_FLOAT_EQ(p.size, float(((nextRandom() * (2.0 / 32767) - 1) * 128 / 255 + 1) * 2));
        const int base[4] = {100, 250, 5, startAlpha};
        for (int c = 0; c < 4; ++c) {
            if (c == 3 && startAlpha == 0) {
                EXPECT_EQ(p.startColour[3], 0);
                continue;
            }
            const double v = std::clamp(base[c] + u() * 255 * (2.0 / 255), 0.0, 255.0);
            EXPECT_EQ(p.startColour[c], int(std::lrint(v))) << c;
        }
        EXPECT_EQ(p.endColour[0], 10);
        EXPECT_EQ(p.endColour[3], 0);
        const double z = u(), y = u(), x = u();
        for (int i = 0; i < 4; ++i) u();  // direction and spread
        const double speed = 0.5 + u() * 0.25;
        // The step has moved it once by its velocity.
        EXPECT_FLOAT_EQ(p.velocity.y, float(speed));
        EXPECT_FLOAT_EQ(p.position.x, float(3 + x));
        EXPECT_FLOAT_EQ(p.position.y, float(y + speed));
        EXPECT_FLOAT_EQ(p.position.z, float(-2 + z));
        EXPECT_EQ(p.velocity.x, 0.0f);  // no spread: straight along the direction
    }
}

TEST(ParticleSimulation, SpawnVolumesArePlacedByTheEmitterWorldMatrix) {
    // The emitter sits at (2, 0, 0) under a group at (0, 5, 0) scaled by 2.
    WorldObjectRecord group = placed(WorldObjectRecord{}, {0, 5, 0});
    group.id = 9;
    group.flags |= transformFlags(false, true, false);
    group.scale[0] = group.scale[1] = group.scale[2] = 2;
    for (int type : {BoxEmitter, SphereEmitter, CylinderEmitter}) {
        SCOPED_TRACE(type);
        EmitterRecord e = plainEmitter(0, 200, 200);
        e.speed = 0;
        e.innerRadius = 0.5f;
        WorldObjectRecord o = placed(emitterObject(1, type, e), {2, 0, 0});
        o.parentId = 9;
        Loaded l = load({worldOf({group, o})});
        const EmitterBlock& b = block(l[0], 1);
        ASSERT_EQ(aliveCount(b), 200);
        float largest = 0;
        for (int i = 0; i < 200; ++i) {
            const Vector3 v = particles(b)[i].position;
            // Back into the emitter's own space.
            const Vector3 local = {(v.x - 4) / 2, (v.y - 5) / 2, v.z / 2};
            EXPECT_LE(std::max({std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)}), 0.5f + 1e-6f);
            const float radial = type == CylinderEmitter ? std::hypot(local.x, local.z)
                                                         : vectorLength(local);
            if (type != BoxEmitter) {
                // Each axis keeps between innerRadius and all of its share.
                EXPECT_LE(radial, 0.5f + 1e-6f) << i;
                EXPECT_GE(radial, 0.25f - 1e-6f) << i;
            }
            largest = std::max(largest, radial);
        }
        // The volume is filled out to its edge.
        EXPECT_GT(largest, type == BoxEmitter ? 0.6f : 0.42f);
    }
}

TEST(ParticleSimulation, SpreadTurnsTheDirectionAgainForEverySpawnOfACall) {
    // spread 90: one spawn turns the direction by at most 22.5 degrees.
    EmitterRecord e = plainEmitter(100, 50, 200);
    e.spread = 90;
    Loaded l = load({worldOf({emitterObject(1, BoxEmitter, e)})});
    const EmitterBlock& b = block(l[0]);
    ASSERT_EQ(aliveCount(b), 100);  // the load step spawned 50 + 50 in one call
    auto degreesFromUp = [](const Particle& p) {
        return std::acos(std::clamp(p.velocity.y / vectorLength(p.velocity), -1.0f, 1.0f)) * 180 / M_PI;
    };
    double largest = 0;
    for (int i = 0; i < 100; ++i) {
        largest = std::max(largest, degreesFromUp(particles(b)[i]));
        if (i > 0) {
            const Vector3 a = vectorNormalize(particles(b)[i - 1].velocity);
            const Vector3 c = vectorNormalize(particles(b)[i].velocity);
            EXPECT_LE(std::acos(std::min(1.0f, vectorDot(a, c))) * 180 / M_PI, 22.5 + 1e-3) << i;
        }
    }
    EXPECT_GT(largest, 30.0);  // the turns add up within the call
    EXPECT_LE(degreesFromUp(particles(b)[0]), 22.5 + 1e-3);
    // The next call starts again from the emitter's direction.
    simulateParticles(l[0], playback, 25);
    EXPECT_LE(degreesFromUp(particles(b)[100]), 22.5 + 1e-3);
}

// --- attractors and deflectors ------------------------------------------------------

TEST(ParticleSimulation, AttractorsPullTheVelocity) {
    WorldObjectRecord lifted = placed(WorldObjectRecord{}, {0, 100, 0});
    lifted.id = 20;
    struct Case {
        const char* name;
        std::vector<WorldObjectRecord> objects;
        Vector3 velocityChange;
    } cases[] = {
        {"directional at the origin: no force", {fieldObject(2, Attractor, 50, 1)}, {0, 0, 0}},
        {"directional", {placed(fieldObject(2, Attractor, 50, 1), {0, 4, 0})}, {0, 0.5f, 0}},
        {"point, inverse square", {placed(fieldObject(2, Attractor, 8, 0), {0, 2, 0})}, {0, 0.02f, 0}},
        {"point, negative strength repels", {placed(fieldObject(2, Attractor, -8, 0), {0, 2, 0})}, {0, -0.02f, 0}},
        {"two attractors add", {placed(fieldObject(2, Attractor, 50, 1), {0, 4, 0}),
                                placed(fieldObject(3, Attractor, 50, 1), {3, 0, 0})}, {0.5f, 0.5f, 0}},
        {"only the attractor's own matrix counts", {lifted, [&] {
             WorldObjectRecord a = placed(fieldObject(2, Attractor, 50, 1), {0, 4, 0});
             a.parentId = 20;
             return a;
         }()}, {0, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneParticle one = oneParticle(c.objects);
        one.step({0, 0, 0}, {0.25f, 0, 0});
        const Particle& p = one.particle();
        EXPECT_FLOAT_EQ(p.velocity.x, 0.25f + c.velocityChange.x);
        EXPECT_FLOAT_EQ(p.velocity.y, c.velocityChange.y);
        EXPECT_FLOAT_EQ(p.position.y, c.velocityChange.y);  // moved by the new velocity
    }
}

TEST(ParticleSimulation, DeflectorsBounceParticles) {
    WorldObjectRecord raisedPlane = placed(fieldObject(2, PlaneDeflector, 1), {0, 1, 0});
    raisedPlane.flags |= transformFlags(false, true, false);
    raisedPlane.scale[0] = raisedPlane.scale[1] = raisedPlane.scale[2] = 3;
    WorldObjectRecord ball = fieldObject(2, SphereDeflector, 1);  // radius 1
    ball.flags |= transformFlags(false, true, false);
    ball.scale[0] = ball.scale[1] = ball.scale[2] = 2;
    struct Case {
        const char* name;
        WorldObjectRecord deflector;
        Vector3 position, velocity;
        Vector3 expectedPosition, expectedVelocity;
    } cases[] = {
        // Crossing y = 0 at s = 0.5: it leaves on the side it came from, at
        // the same speed, ending the step at hit + velocity · s.
        {"plane, restitution 1", fieldObject(2, PlaneDeflector, 1), {0, 0.25f, 0}, {0.125f, -0.5f, 0},
         {0.125f, 0.25f, 0}, {0.125f, 0.5f, 0}},
        {"plane, restitution 0.5", fieldObject(2, PlaneDeflector, 0.5f), {0, 0.25f, 0}, {0.125f, -0.5f, 0},
         {0.09375f, 0.125f, 0}, {0.0625f, 0.25f, 0}},
        {"plane from below", fieldObject(2, PlaneDeflector, 1), {0, -0.25f, 0}, {0, 0.5f, 0},
         {0, -0.25f, 0}, {0, -0.5f, 0}},
        {"plane not reached", fieldObject(2, PlaneDeflector, 1), {0, 0.75f, 0}, {0, -0.5f, 0},
         {0, 0.25f, 0}, {0, -0.5f, 0}},
        {"raised, scaled plane", raisedPlane, {0, 1.25f, 0}, {0, -0.5f, 0}, {0, 1.25f, 0}, {0, 0.5f, 0}},
        // Hits the unit-diameter sphere, scaled to radius 1, at (0, 1, 0).
        {"sphere from outside", ball, {0, 1.25f, 0}, {0, -0.5f, 0}, {0, 1.25f, 0}, {0, 0.5f, 0}},
        {"sphere from inside", ball, {0, 0.75f, 0}, {0, 0.5f, 0}, {0, 0.75f, 0}, {0, -0.5f, 0}},
        {"sphere missed", ball, {2, 1.25f, 0}, {0, -0.5f, 0}, {2, 0.75f, 0}, {0, -0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneParticle one = oneParticle({c.deflector}, trailFlags(4, 2));
        one.step(c.position, c.velocity);
        const Particle& p = one.particle();
        EXPECT_FLOAT_EQ(p.position.x, c.expectedPosition.x);
        EXPECT_FLOAT_EQ(p.position.y, c.expectedPosition.y);
        EXPECT_FLOAT_EQ(p.velocity.x, c.expectedVelocity.x);
        EXPECT_FLOAT_EQ(p.velocity.y, c.expectedVelocity.y);
        EXPECT_EQ(p.velocity.z, 0.0f);
        // The trail records the newest position; a sphere bounce records the
        // hit point before it.
        EXPECT_EQ(one.trail()[p.trailHead].y, p.position.y);
        if (std::string(c.name).rfind("sphere from", 0) == 0) {
            const int before = (p.trailHead + 7) % 8;
            EXPECT_FLOAT_EQ(std::fabs(one.trail()[before].y), 1.0f);
        }
    }
    // The plane's normal and distance are kept with its motion.
    OneParticle one = oneParticle({raisedPlane});
    const ObjectMotion& plane = objectMotion(playback, one.world().objects[1]);
    EXPECT_FLOAT_EQ(plane.planeNormal[1], 1);
    EXPECT_FLOAT_EQ(plane.planeDistance, 1);
}

TEST(ParticleSimulation, TrailsKeepARingOfPositions) {
    OneParticle one = oneParticle({}, trailFlags(5, 2));
    Particle& p = one.particle();
    // A new particle fills its whole trail with its spawn position; the load
    // step then moved it once.
    EXPECT_EQ(p.trailHead, 1);
    EXPECT_EQ(one.trail()[0].y, p.previousPosition.y);
    EXPECT_EQ(one.trail()[255].y, p.previousPosition.y);
    for (int k = 0; k < 12; ++k) one.step(k == 0 ? Vector3{0, 0, 0} : p.position, {0, 1, 0});
    EXPECT_EQ(p.trailHead, 13 % 10);  // a ring of points · spacing entries
    EXPECT_EQ(one.trail()[3].y, p.position.y);
    EXPECT_EQ(one.trail()[2].y, p.position.y - 1);
    EXPECT_EQ(one.trail()[4].y, p.position.y - 9);
}

// --- colours, sizes and the depth sort ----------------------------------------------

TEST(ParticleDrawing, ParticleVertexFadesAndFollowsTheClipTracks) {
    WorldRecord w = worldOf({});
    w.clipIds = {4};
    EmitterRecord e = plainEmitter(100, 0, 4);
    e.fadeDistance = 2;
    WorldObjectRecord plain = emitterObject(1, BoxEmitter, e, 1);
    WorldObjectRecord tracked = emitterObject(2, BoxEmitter, e, 1);
    ClipRecord& clip = tracked.clips[0];
    clip.colourR = constantTrack(-20);
    clip.colourG = constantTrack(300);
    clip.colourB = constantTrack(127.5f);
    clip.colourA = linearTrack(0, 200);
    clip.size = linearTrack(1, 3);
    w.objects = {plain, tracked};
    Loaded l = load({w});
    Particle p{};
    p.alive = 1;
    p.life = 75, p.totalLife = 100;  // age 0.25
    p.size = 0.5f;
    const uint8_t start[4] = {255, 200, 100, 255}, end[4] = {255, 100, 0, 55};
    std::memcpy(p.startColour, start, 4);
    std::memcpy(p.endColour, end, 4);

    struct Case {
        int object, clip;
        float depth;
        uint8_t rgba[4];
        float size;
    } cases[] = {
        {0, 0, 0, {0, 0, 0, 0}, 0.5f},             // at the camera plane: faded out
        {0, 0, 1, {128, 87, 37, 102}, 0.5f},        // fade 128 (127.5 to even)
        {0, 0, 2, {255, 175, 75, 205}, 0.5f},       // the fade distance and beyond: unfaded
        {0, 0, 7, {255, 175, 75, 205}, 0.5f},
        {0, 0, -1, {0, 0, 0, 0}, 0.5f},
        {0, -1, 3, {255, 175, 75, 205}, 0.5f},      // no clip: the same colours
        {1, 0, 3, {0, 255, 128, 50}, 1.5f},         // clamped, rounded tracks; size track
        {1, -1, 3, {255, 175, 75, 205}, 0.5f},      // no clip: no tracks
        {1, 0, 1, {0, 128, 64, 25}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " " + std::to_string(c.clip) + " " + std::to_string(c.depth));
        const ParticleLook look = particleVertex(l[0].objects[c.object], p, c.clip, c.depth);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(look.rgba[k], c.rgba[k]) << k;
        EXPECT_FLOAT_EQ(look.size, c.size);
    }
}

namespace {

// The sort as a selection sort that swaps the first pair of greatest depth
// into place.
void selectionSort(std::vector<ParticleDepth>& pairs) {
    for (size_t k = 0; k < pairs.size(); ++k) {
        size_t best = k;
        for (size_t j = k + 1; j < pairs.size(); ++j)
            if (pairs[j].depth > pairs[best].depth) best = j;
        std::swap(pairs[k], pairs[best]);
    }
}

std::vector<int> sortedIndices(std::vector<ParticleDepth> pairs) {
    std::vector<int32_t> tree(size_t(particleDepthTreeSize(int(pairs.size()))));
    sortByDecreasingDepth(pairs.data(), tree.data(), int(pairs.size()));
    std::vector<int> order;
    for (const ParticleDepth& p : pairs) order.push_back(p.index);
    return order;
}

}  // namespace

TEST(ParticleDrawing, DepthSortKeepsTheSelectionSortOrder) {
    // Equal depths do not keep their order: the swap moves the pair at k.
    EXPECT_EQ(sortedIndices({{1, 0}, {1, 1}, {2, 2}}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(sortedIndices({{1, 0}, {2, 1}, {1, 2}}), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(sortedIndices({{5, 7}}), (std::vector<int>{7}));
    for (int n : {2, 3, 5, 17, 64, 333, 2000}) {
        SCOPED_TRACE(n);
        seedRandom(uint32_t(n));
        std::vector<ParticleDepth> pairs;
        for (int i = 0; i < n; ++i) pairs.push_back({float(nextRandom() % 9) - 2.0f, i});  // many ties
        std::vector<ParticleDepth> expected = pairs;
        selectionSort(expected);
        std::vector<int> order;
        for (const ParticleDepth& p : expected) order.push_back(p.index);
        EXPECT_EQ(sortedIndices(pairs), order);
    }
}

// --- drawing ------------------------------------------------------------------------

namespace {

// A soft white disc with alpha falling off to its rim.
TextureNode* discTexture() {
    static TextureNode* node = nullptr;
    if (node) return node;
    constexpr int size = 32;
    std::vector<uint8_t> pixels(size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) / (size / 2.0);
            uint8_t* p = &pixels[(y * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lrint(255 * std::clamp(1.0 - d * d, 0.0, 1.0)));
        }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    node = new TextureNode{name, nullptr, 3, 0, size, nullptr};
    return node;
}

constexpr uint32_t billboardFlags = objectBillboardsFlag | objectTexturedFlag;

CameraState cameraAt(Vector3 eye, Vector3 target, float aspect = float(W) / H) {
    CameraState c{};
    c.eye = eye;
    c.target = target;
    c.up = {0, 1, 0};
    c.fieldOfView = 45;
    setupCamera(c, aspect);
    return c;
}

// The vertices the GL was given, captured in feedback mode: the primitive
// tokens in order and the window positions and colours of their vertices.
struct Feedback {
    std::vector<int> tokens;
    std::vector<std::array<float, 7>> vertices;  // x, y, z, r, g, b, a
};

template <typename Draw>
Feedback capture(Draw draw) {
    static std::vector<float> buffer(1 << 20);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int n = glRenderMode(GL_RENDER);
    Feedback out;
    for (int i = 0; i < n;) {
        const int token = int(buffer[size_t(i++)]);
        int count = 0;
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) count = 2;
        else if (token == GL_POLYGON_TOKEN) count = int(buffer[size_t(i++)]);
        else if (token == GL_POINT_TOKEN) count = 1;
        out.tokens.push_back(token);
        for (int v = 0; v < count; ++v, i += 7) {
            std::array<float, 7> vertex;
            std::copy(&buffer[size_t(i)], &buffer[size_t(i) + 7], vertex.begin());
            out.vertices.push_back(vertex);
        }
    }
    return out;
}

class ParticleRendering : public testing::Test {
protected:
    void SetUp() override {
        useOffscreenContext(W, H);
        glViewport(0, 0, W, H);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

}  // namespace

TEST_F(ParticleRendering, TrailsAreFadingLineStripsAlongTheRing) {
    // trailPoints 5, trailSpacing 2: every second entry of a 10-entry ring,
    // newest first, from full colour down to 1/5 of it.
    OneParticle one = oneParticle({}, trailFlags(5, 2));
    Particle& p = one.particle();
    for (int e = 0; e < 10; ++e) one.trail()[e] = {float(e) * 0.1f - 0.5f, 0, 0};
    p.trailHead = 3;
    p.startColour[0] = 255, p.startColour[1] = 0, p.startColour[2] = 51, p.startColour[3] = 255;
    std::memcpy(p.endColour, p.startColour, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    CameraState camera{};
    camera.target = {0, 0, -1};
    // The incoming matrix places the trail (here 0.05 to the right).
    const Matrix4 incoming = matrixTranslation(0.05f, 0, 0);
    const Feedback f = capture([&] { drawWorldParticles(one.world(), playback, camera, 0, incoming); });
    ASSERT_EQ(f.tokens.size(), 4u);  // 5 vertices: 4 segments of one strip
    for (int token : f.tokens) EXPECT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN);
    const int entries[5] = {3, 1, 9, 7, 5};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto& v = f.vertices[size_t(k == 0 ? 0 : 2 * k - 1)];
        const float x = (float(entries[k]) * 0.1f - 0.5f + 0.05f + 1) / 2 * W;
        EXPECT_NEAR(v[0], x, 0.01f);
        const float fade = 1.0f - float(k) / 5;
        EXPECT_NEAR(v[3], fade, 1e-5f);
        EXPECT_NEAR(v[4], 0, 1e-5f);
        EXPECT_NEAR(v[5], 0.2f * fade, 1e-5f);
        EXPECT_NEAR(v[6], fade, 1e-5f);
    }
}

TEST_F(ParticleRendering, BillboardsAreSortedFarthestFirstAndFaceTheCamera) {
    WorldObjectRecord e = emitterObject(1, BoxEmitter, plainEmitter(0, 3, 8));
    e.flags |= billboardFlags;
    e.textureId = 3;
    e.emitter.size = 0.5f;
    e.emitter.endColour[3] = 255;
    WorldObjectRecord locked = e;
    locked.emitter.lockVertical = 1;
    Loaded l = load({worldOf({e}), worldOf({locked}, 2)}, discTexture());
    const float zs[3] = {0, -2, 1};  // depths 5, 7, 4 from the camera
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 3; ++i) {
            Particle& p = particles(block(l[w]))[i];
            p.renderPosition = {float(i), 0, zs[i]};
            p.angle = 0;
        }
    CameraState camera = cameraAt({0, 0, 5}, {0, 0, 0});
    const ParticleVertex* quads = particleBuffers.vertices;

    drawWorldParticles(l[0], playback, camera, 0, matrixIdentity());
    EXPECT_FLOAT_EQ(camera.viewDirection.z, -5);
    const int order[3] = {1, 0, 2};
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const Particle& p = particles(block(l[0]))[order[m]];
        EXPECT_EQ(p.viewPosition.z, zs[order[m]]);
        // Vertex 0 = p + right + down (the camera's screen-down axis).
        EXPECT_FLOAT_EQ(quads[4 * m].x, float(order[m]) + 0.5f);
        EXPECT_FLOAT_EQ(quads[4 * m].y, -0.5f);
        EXPECT_FLOAT_EQ(quads[4 * m + 2].x, float(order[m]) - 0.5f);
        EXPECT_FLOAT_EQ(quads[4 * m + 2].y, 0.5f);
        EXPECT_EQ(quads[4 * m].z, zs[order[m]]);
        EXPECT_EQ(quads[4 * m + 3].a, 255);
        EXPECT_EQ(quads[4 * m].s, 1.0f);
        EXPECT_EQ(quads[4 * m].t, 1.0f);
    }
    // With lockVertical the vertical edge starts from world Y.
    drawWorldParticles(l[1], playback, camera, 0, matrixIdentity());
    EXPECT_FLOAT_EQ(quads[0].y, 0.5f);
    EXPECT_FLOAT_EQ(quads[2].y, -0.5f);

    // A camera looking down at 45 degrees: unlocked billboards tilt with its
    // down axis, locked ones stand upright; a rotation of (about) 90 degrees
    // about the view direction turns the horizontal edge onto the down axis.
    CameraState tilted = cameraAt({0, 5, 5}, {0, 0, 0});
    for (int w = 0; w < 2; ++w) particles(block(l[w]))[0].angle = 90;
    const auto edge = [&](int a, int b) {
        return vectorSub({quads[a].x, quads[a].y, quads[a].z}, {quads[b].x, quads[b].y, quads[b].z});
    };
    // Along the tilted view the order is still 1, 0, 2: particle 1 (angle 0)
    // is quad 0, particle 0 (angle 90) quad 1.
    drawWorldParticles(l[0], playback, tilted, 0, matrixIdentity());
    Vector3 down = edge(0, 3);  // vertex 0 - vertex 3 = 2 · u'
    EXPECT_NEAR(down.x, 0, 1e-6f);
    EXPECT_NEAR(down.y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(down.z, std::sqrt(0.5f), 1e-6f);
    const Vector3 turnedDown = edge(4, 7);
    const Vector3 turnedRight = edge(4, 5);  // vertex 0 - vertex 1 = 2 · r'
    EXPECT_NEAR(vectorLength(turnedRight), 1, 1e-5f);
    EXPECT_NEAR(vectorDot(turnedRight, turnedDown), 0, 1e-5f);
    EXPECT_NEAR(turnedRight.x, 0, 1e-4f);
    drawWorldParticles(l[1], playback, tilted, 0, matrixIdentity());
    down = edge(0, 3);
    EXPECT_EQ(down.x, 0.0f);
    EXPECT_FLOAT_EQ(down.y, 1);
    EXPECT_EQ(down.z, 0.0f);
    EXPECT_NEAR(vectorLength(edge(4, 7)), 1, 1e-5f);
}

TEST_F(ParticleRendering, BothKindsDrawTrailsFirstAndBillboardsNeedATexture) {
    WorldObjectRecord both = emitterObject(1, BoxEmitter, plainEmitter(0, 2, 4));
    both.flags |= billboardFlags | trailFlags(3, 1);
    both.textureId = 3;
    WorldObjectRecord missing = both;  // its texture is not in the list
    missing.textureId = 4;
    WorldObjectRecord untextured = both;
    untextured.flags &= ~objectTexturedFlag;
    Loaded l = load({worldOf({both}), worldOf({missing}, 2), worldOf({untextured}, 3)}, discTexture());
    CameraState camera = cameraAt({0, 0, 5}, {0, 0, 0});
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(w);
        const Feedback f = capture([&] { drawWorldParticles(l[w], playback, camera, 0, matrixIdentity()); });
        int lines = 0, polygons = 0;
        bool polygonSeen = false, lineAfterPolygon = false;
        for (int token : f.tokens) {
            if (token == GL_POLYGON_TOKEN) ++polygons, polygonSeen = true;
            else if (polygonSeen) lineAfterPolygon = true;
            else ++lines;
        }
        EXPECT_EQ(lines, 2 * 2);  // two particles, three points each
        if (w == 0) EXPECT_TRUE(polygons == 2 || polygons == 4) << polygons;  // quads or triangles
        else EXPECT_EQ(polygons, 0);
        EXPECT_FALSE(lineAfterPolygon);
    }
}

TEST_F(ParticleRendering, NestedWorldsDrawTheirParticlesWithTheirPlacement) {
    WorldObjectRecord e = emitterObject(1, BoxEmitter, plainEmitter(0, 1, 2));
    e.flags |= billboardFlags;
    e.textureId = 3;
    WorldRecord inner = worldOf({e}, 2);
    WorldObjectRecord group = placed(WorldObjectRecord{}, {0, 1, 0});
    group.id = 5;
    WorldObjectRecord instance = placed(WorldObjectRecord{}, {3, 0, 0});
    instance.id = 6;
    instance.parentId = 5;
    instance.type = WorldInstance;
    instance.refId = 2;
    WorldObjectRecord missing = instance;
    missing.id = 7;
    missing.refId = 40;  // no such World: skipped
    Loaded l = load({worldOf({group, instance, missing}), inner}, discTexture());
    Particle& p = particles(block(l[1]))[0];
    p.renderPosition = {0.25f, 0, 0};
    CameraState camera = cameraAt({0, 0, 5}, {0, 0, 0});
    drawWorldParticles(l[0], playback, camera, 0, matrixTranslation(0, 0, -1));
    EXPECT_FLOAT_EQ(p.viewPosition.x, 3.25f);
    EXPECT_FLOAT_EQ(p.viewPosition.y, 1);
    EXPECT_FLOAT_EQ(p.viewPosition.z, -1);
    EXPECT_FLOAT_EQ(particleBuffers.vertices[2].x, 3.25f - p.size);
}

TEST_F(ParticleRendering, BuffersOfASmallerProjectDrawOnlyWhatTheyHold) {
    WorldObjectRecord e = emitterObject(1, BoxEmitter, plainEmitter(0, 20, 20));
    e.flags |= billboardFlags;
    e.textureId = 3;
    Loaded big = load({worldOf({e})}, discTexture());
    load({worldOf({emitterObject(1, BoxEmitter, plainEmitter(0, 1, 3))})});  // buffers for 3
    ASSERT_EQ(particleBuffers.capacity, 3);
    CameraState camera = cameraAt({0, 0, 5}, {0, 0, 0});
    const Feedback f = capture([&] { drawWorldParticles(big[0], playback, camera, 0, matrixIdentity()); });
    EXPECT_LE(f.vertices.size(), 3u * 6);  // three quads, perhaps as triangles
    EXPECT_GE(f.vertices.size(), 3u * 4);
}

// --- the particle reset and the camera shake ------------------------------------------

TEST(ParticleEffects, ResetKillsEveryParticleOfTheWorldOnly) {
    Loaded l = load({worldOf({emitterObject(1, BoxEmitter, plainEmitter(100, 2.5f)),
                              fieldObject(2, Attractor, 1),
                              emitterObject(3, SphereEmitter, plainEmitter(0, 4))}),
                     worldOf({emitterObject(1, BoxEmitter, plainEmitter(100, 2))}, 2),
                     worldOf({}, 3)});
    EmitterBlock& a = block(l[0]);
    const float accumulator = clockOf(a).emitAccumulator;
    const Vector3 position = particles(a)[0].position;
    std::vector<uint8_t> params(sizeof(ResetParticlesParams));
    for (World* world : {(World*)nullptr, &l[2], &l[0]}) {
        ResetParticlesParams p{world};
        std::memcpy(params.data(), &p, sizeof p);
        EffectFrame frame{};
        frame.world = &playback;
        resetParticlesEffect(frame, params.data());
    }
    EXPECT_EQ(aliveCount(a), 0);
    EXPECT_EQ(aliveCount(block(l[0], 2)), 0);
    EXPECT_EQ(aliveCount(block(l[1])), 4);  // another World keeps its particles
    EXPECT_EQ(clockOf(a).emitAccumulator, accumulator);
    EXPECT_EQ(clockOf(a).lastStepTime, 25);
    EXPECT_EQ(particles(a)[0].position.y, position.y);
    // The emitter starts again from an empty array.
    simulateParticles(l[0], playback, 25);
    EXPECT_EQ(aliveCount(a), 2);
}

namespace {

std::vector<uint8_t> shakeParams(float eyeScale, float targetScale, float from, float to, int period) {
    std::vector<uint8_t> block(17);
    const float fields[4] = {eyeScale, targetScale, from, to};
    std::memcpy(block.data(), fields, 16);
    block[16] = uint8_t(period);
    return block;
}

// Six keys seeded with seed, each in [-amplitude, amplitude].
std::vector<double> keys(uint32_t seed, double amplitude) {
    seedRandom(seed);
    std::vector<double> k;
    for (int i = 0; i < 6; ++i) k.push_back((nextRandom() * double(1.0f / 32767) - 0.5) * amplitude * 2);
    return k;
}

}  // namespace

TEST(ParticleEffects, CameraShakeInterpolatesKeysSeededByThePeriodBoundaries) {
    struct Case {
        int period, timeMs;
        uint32_t base, next;
        double f;
    } cases[] = {
        {1, 1234, 1230, 1240, 0.4},
        {1, 1240, 1240, 1250, 0.0},  // the end key of one period starts the next
        {0, 1234, 1230, 1240, 0.4},  // a period of 0 counts as 1
        {25, 1234, 1000, 1250, 0.936},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + " " + std::to_string(c.timeMs));
        ShakeOffsets shake;
        EffectFrame frame{};
        frame.progress = 0.25f;
        frame.timeMs = c.timeMs;
        frame.shake = &shake;
        const std::vector<uint8_t> params = shakeParams(5, -2, 0.04f, 0.0f, c.period);
        cameraShakeEffect(frame, std::vector<uint8_t>(params).data());
        const uint32_t after = randomState.state;
        const double amplitude = 0.04f * 0.75;
        const std::vector<double> r = keys(c.base, amplitude), q = keys(c.next, amplitude);
        EXPECT_EQ(after, randomState.state);  // left after the twelve draws
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(shake.eyeOffset[i], 0.5 * (r[i] + (q[i] - r[i]) * c.f), 1e-7) << i;
            EXPECT_NEAR(shake.targetOffset[i], -0.2 * (r[3 + i] + (q[3 + i] - r[3 + i]) * c.f), 1e-7) << i;
        }
    }
    // Zero amplitude: no offset, but the generator is still seeded and drawn.
    ShakeOffsets shake;
    shake.eyeOffset[0] = shake.targetOffset[2] = 1;
    EffectFrame frame{};
    frame.timeMs = 500;
    frame.shake = &shake;
    std::vector<uint8_t> still = shakeParams(5, 5, 0, 0, 1);
    cameraShakeEffect(frame, still.data());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shake.eyeOffset[i], 0.0f);
        EXPECT_EQ(shake.targetOffset[i], 0.0f);
    }
    const uint32_t after = randomState.state;
    keys(510, 0);
    EXPECT_EQ(after, randomState.state);
}

// --- a whole particle World ---------------------------------------------------------

TEST_F(ParticleRendering, ParticleWorldMatchesItsReference) {
    // A fountain of soft billboards falling onto a plane deflector and
    // bouncing, its colour and size following the clip over each particle's
    // age; a ring of trails circling a point attractor; fog behind.
    WorldRecord w = worldOf({});
    w.fogEnabled = true;
    const uint8_t fog[4] = {10, 12, 30, 0};
    std::memcpy(w.fogColour, fog, 4);
    w.fogStart = 6;
    w.fogEnd = 20;
    w.clipIds = {1};
    CameraRecord camera;
    camera.eyeX = constantTrack(0);
    camera.eyeY = constantTrack(2.5f);
    camera.eyeZ = constantTrack(7);
    camera.targetX = constantTrack(0);
    camera.targetY = constantTrack(1);
    camera.targetZ = constantTrack(0);
    w.cameras = {camera};

    EmitterRecord fountain = plainEmitter(120, 2, 400);
    fountain.lifeVariation = 40;
    fountain.speed = 0.125f;
    fountain.speedVariation = 0.0625f;
    fountain.spread = 40;
    fountain.size = 0.125f;
    fountain.sizeVariation = 100;
    fountain.startColour[0] = 255, fountain.startColour[1] = 230, fountain.startColour[2] = 120;
    fountain.colourVariation = 60;
    fountain.spinVariation = 6;
    fountain.randomRotation = 1;
    fountain.fadeDistance = 2;
    WorldObjectRecord f = placed(emitterObject(1, SphereEmitter, fountain, 1), {-1.25f, 0.25f, 0});
    f.flags |= billboardFlags | blendFlags(6, 1);  // additive over alpha
    f.textureId = 3;
    f.scale[0] = f.scale[1] = f.scale[2] = 0.25f;
    f.flags |= transformFlags(false, true, false);
    f.clips[0].colourR = {LinearInterpolation, {{0, 255}, {1, 60}}};
    f.clips[0].colourG = {LinearInterpolation, {{0, 240}, {1, 90}}};
    f.clips[0].colourB = {LinearInterpolation, {{0, 120}, {1, 255}}};
    f.clips[0].colourA = {LinearInterpolation, {{0, 255}, {1, 0}}};
    f.clips[0].size = {LinearInterpolation, {{0, 0.0625f}, {1, 0.25f}}};
    WorldObjectRecord gravity = placed(fieldObject(2, Attractor, -0.5f, 1), {0, 1, 0});
    gravity.clips.resize(1);
    WorldObjectRecord floor = fieldObject(3, PlaneDeflector, 0.5f);
    floor.clips.resize(1);
    // The gravity pulls everything down, also the trails; the attractor
    // holds them up.
    EmitterRecord ring = plainEmitter(200, 0.25f, 60);
    ring.speed = 0.0625f;
    ring.direction[0] = 1, ring.direction[1] = 0, ring.direction[2] = 0;
    ring.innerRadius = 1;
    ring.startColour[0] = 80, ring.startColour[1] = 200, ring.startColour[2] = 255;
    ring.endColour[0] = 255, ring.endColour[1] = 60, ring.endColour[2] = 200, ring.endColour[3] = 0;
    WorldObjectRecord r = placed(emitterObject(4, CylinderEmitter, ring, 1), {1.5f, 1.5f, 0});
    r.flags |= trailFlags(12, 3) | blendFlags(6, 7);
    WorldObjectRecord pull = placed(fieldObject(5, Attractor, 0.25f, 0), {1.5f, 1.5f, 0});
    pull.clips.resize(1);
    w.objects = {f, gravity, floor, r, pull};
    seedRandom(1);  // the picture depends on the generator's sequence
    Loaded l = load({w}, discTexture());

    // The blocks as the event section builds them.
    World* world = &l[0];
    WorldAnimateParams a{world, 0, 0, 0, 1};
    WorldRenderParams v{world, 0, 1, 0, 1, 0, 1, 0};
    std::vector<uint8_t> animateBlock(sizeof a), renderBlock(sizeof v);
    std::memcpy(animateBlock.data(), &a, sizeof a);
    std::memcpy(renderBlock.data(), &v, sizeof v);
    Event events[2] = {};
    events[0].type = WorldAnimate;
    events[0].params = animateBlock.data();
    events[1].type = WorldRender;
    events[1].params = renderBlock.data();
    for (Event& e : events) {
        e.start = 0;
        e.end = 1000;
        e.startRect = e.endRect = {0, 74, 799, 524};
        e.handler = effectTable[e.type];
    }
    // Six seconds at about 60 frames a second.
    TimelinePlayback timeline;
    timeline.eventActive.assign(2, 0);
    for (int clock = 0; clock <= 600; clock += 2) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        dispatchEvents(clock, events, timeline.eventActive.data(), 2, timeline, playback);
    }
    EXPECT_GT(aliveCount(block(l[0], 0)), 150);
    expectFramebufferMatches("particles_fountain", W, H);
}

TEST(ParticleBuffers, QuadCornersAndIndices) {
    particleBuffers.maxParticleCount = 2;
    setupParticleBuffers();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(particleBuffers.indices[k], uint32_t(k));
    const float corners[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(particleBuffers.vertices[v].s, corners[v % 4][0]);
        EXPECT_EQ(particleBuffers.vertices[v].t, corners[v % 4][1]);
        EXPECT_EQ(particleBuffers.vertices[v].x, 0.0f);
    }
}
