// The particle simulation: fixed 25 ms steps with interpolated drawing
// positions, spawning into a fixed array, attractors, plane and sphere
// deflectors, trails.
#include "anim/random.h"
#include "format/world_format.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using D = double;

namespace {

constexpr double interpolationPerMs = 0.04;  // 1 / step length
constexpr double sizeRandomScale = 0.00006103702;  // 2 / 32767
constexpr double colourRandomScale = 0.007843138;  // 2 / 255
constexpr double spreadToRadians = 0.008726389;    // 3.1415 / 360

// f = elapsed · 0.04, at most 1 (no lower bound).
float stepFraction(int64_t elapsedMs) {
    const float f = float(D(elapsedMs) * interpolationPerMs);
    return f < 1.0f ? f : 1.0f;
}

Vector3 lerpVector(Vector3 a, Vector3 b, float f) {
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f)};
}

// Clamped to 0..255 and rounded, ties to even; NaN gives 0.
uint8_t colourChannel(D v) {
    const D clamped = v > 0.0 ? (v < 255.0 ? v : 255.0) : 0.0;
    return uint8_t(std::lrint(clamped));
}

void updateDeflectorMatrices(const World& world, WorldPlayback& playback) {
    for (int i = 0; i < world.objectCount; ++i) {
        const WorldObject& o = world.objects[i];
        if (o.type != PlaneDeflector && o.type != SphereDeflector) continue;
        ObjectMotion& d = objectMotion(playback, o);
        d.inverseMatrix = d.localMatrix;
        matrixInverse(d.inverseMatrix);
        d.normalMatrix = d.inverseMatrix;
        matrixTranspose(d.normalMatrix);
        if (o.type != PlaneDeflector || !fieldBlock(o)) continue;
        const Vector3 n = vectorNormalize(transformPoint(d.normalMatrix, {0, 1, 0}));
        d.planeNormal[0] = n.x;
        d.planeNormal[1] = n.y;
        d.planeNormal[2] = n.z;
        const float* m = d.localMatrix.m;
        d.planeDistance = vectorDot(n, {m[3], m[7], m[11]});
    }
}

// The share of its life a particle has left, as the spawn rule compares it.
float lifeShare(const Particle& p) { return float(D(p.life) / D(p.totalLife)); }

// The spawn rule by one scan: the first dead particle, else the one with
// the smallest remaining share of its life below 1 (the first of equals),
// else particle 0.
int scanForSlot(const Particle* particles, int count) {
    float best = 1.0f;
    int choice = 0;
    for (int i = 0; i < count; ++i) {
        const Particle& p = particles[i];
        const float share = lifeShare(p);
        if (share < best) {
            best = share;
            choice = i;
        }
        if (!p.alive) return i;
    }
    return choice;
}

// The simulation's scratch: the particles below all of their life, ranked
// by share (then index) for the spawns of a step once no particle is dead;
// reserved at load for the largest emitter.
struct RankedShare {
    float share;
    int32_t index;
};
struct SpawnScratch {
    std::vector<RankedShare> ranking;
};
SpawnScratch spawnScratch;
// Scans that cost less than ranking, as when a full emitter spawns a few a step.
constexpr int scansBeforeRanking = 2;
// The ranking is a heap with the smallest share (then index) on top.
bool laterInRanking(const RankedShare& a, const RankedShare& b) {
    return a.share > b.share || (a.share == b.share && a.index > b.index);
}

// (u + 0.5) · (1 − inner) + inner: a radius factor between inner and 1.
D shellFactor(float inner) { return (D(randomSigned()) + 0.5) * (1.0 - D(inner)) + D(inner); }

// The random draws follow a fixed order; every spawn depends on it.
void spawnParticle(const WorldObject& o, const EmitterBlock& b, WorldPlayback& playback,
                   const Matrix4& m, Vector3& direction, int slot) {
    Particle& p = emitterParticles(playback, b)[slot];
    p.alive = 1;
    p.mortal = b.life != 0;
    p.life = int32_t(std::lrint(D(randomSigned()) * D(b.lifeVariation))) + b.life + (p.mortal ? 0 : 1);
    p.totalLife = p.life;
    p.angle = 0;
    if (b.randomRotation) p.angle = float((D(randomSigned()) + 0.5) * 360.0);
    p.spinRate = float((D(randomSigned()) + 0.5) * D(b.spinVariation));
    const int r = nextRandom();
    p.size = float(((D(r) * sizeRandomScale - 1.0) * D(b.sizeVariation) * (1.0 / 255) + 1.0) *
                   D(b.size));
    for (int c = 0; c < 4; ++c) {
        if (c == 3 && b.startColour[3] == 0.0f) p.startColour[c] = 0;
        else
            p.startColour[c] = colourChannel(D(b.startColour[c]) + D(randomSigned()) *
                                                                       D(b.colourVariation) *
                                                                       colourRandomScale);
        p.endColour[c] = (c == 3 && b.endColour[3] == 0.0f) ? 0 : colourChannel(b.endColour[c]);
    }
    Vector3 point;
    point.z = randomSigned();
    point.y = randomSigned();
    point.x = randomSigned();

    // Every spawn of the call turns the already turned direction again.
    Vector3 a;
    a.x = randomSigned();
    a.y = randomSigned();
    a.z = randomSigned();
    const Vector3 axis = vectorCross(vectorNormalize(a), direction);
    const float angle = float(D(randomSigned()) * D(b.spread) * spreadToRadians);
    direction = transformDirection(matrixFromAxisAngle(axis, angle), direction);
    p.velocity = vectorScale(direction, float(D(b.speed) + D(randomSigned()) * D(b.speedVariation)));
    p.trailHead = 0;

    if (o.type == SphereEmitter) {
        const Vector3 s = vectorScale(vectorNormalize(point), 0.5f);
        point.x = float(shellFactor(b.innerRadius) * D(s.x));
        point.z = float(shellFactor(b.innerRadius) * D(s.z));
        point.y = float(shellFactor(b.innerRadius) * D(s.y));
    } else if (o.type == CylinderEmitter) {
        point.y = 0;
        const Vector3 s = vectorScale(vectorNormalize(point), 0.5f);
        point.x = float(shellFactor(b.innerRadius) * D(s.x));
        point.z = float(shellFactor(b.innerRadius) * D(s.z));
        point.y = float((D(randomSigned()) + 0.5) - 0.5);
    }
    p.position = transformPoint(m, point);
    if (Vector3* trail = particleTrail(playback, b, slot))
        for (int i = 0; i < particleTrailLength; ++i) trail[i] = p.position;
}

// velocity − n · 2(n · velocity), scaled by the restitution factor.
Vector3 reflect(Vector3 velocity, Vector3 n, float strength) {
    // Needs n of unit length; its sign does not matter. Velocity (1, -2, 0) against (0, 1, 0)
    // mirrors to (1, 2, 0), and strength 0.5 then gives (0.5, 1, 0).
    const Vector3 mirrored =
        vectorSub(velocity, vectorScale(n, float(2.0 * D(vectorDot(n, velocity)))));
    return vectorScale(mirrored, strength);
}

// Both run for every particle of every step: they walk the objects once,
// with the bounds in locals.
void applyAttractors(const World& world, WorldPlayback& playback, Particle& p) {
    const WorldObject* const end = world.objects + world.objectCount;
    for (const WorldObject* o = world.objects; o != end; ++o) {
        const WorldObject& x = *o;
        if (x.type != Attractor || !x.block) continue;
        const FieldBlock& field = *fieldBlock(x);
        const float* m = objectMotion(playback, x).localMatrix.m;
        const Vector3 at = {m[3], m[7], m[11]};
        Vector3 force;
        float k;
        if (field.mode == 1.0f) {
            if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) continue;
            force = vectorNormalize(at);
            k = float(D(field.strength) * 0.01);
        } else {
            force = vectorSub(at, p.position);
            const D length = vectorLength(force);
            k = float(D(field.strength) / (length * length * length) * 0.01);
        }
        p.velocity = vectorAdd(p.velocity, vectorScale(force, k));
    }
}

void applyDeflectors(const World& world, WorldPlayback& playback, const EmitterBlock& b, Particle& p,
                     Vector3* trail) {
    const WorldObject* const end = world.objects + world.objectCount;
    for (const WorldObject* o = world.objects; o != end; ++o) {
        const WorldObject& x = *o;
        if (!x.block) continue;
        if (x.type == PlaneDeflector) {
            const FieldBlock& field = *fieldBlock(x);
            const ObjectMotion& d = objectMotion(playback, x);
            const Vector3 n = {d.planeNormal[0], d.planeNormal[1], d.planeNormal[2]};
            const float d0 = float(D(vectorDot(n, p.position)) - d.planeDistance);
            const float d1 =
                float(D(vectorDot(n, vectorAdd(p.position, p.velocity))) - d.planeDistance);
            if ((d0 < 0.0f) == (d1 < 0.0f)) continue;
            const float s = float(-D(d0) / D(vectorDot(n, p.velocity)));
            const Vector3 hit = vectorAdd(p.position, vectorScale(p.velocity, s));
            p.velocity = reflect(p.velocity, n, field.strength);
            p.position = vectorAdd(hit, vectorScale(p.velocity, float(D(s) - 1.0)));
        } else if (x.type == SphereDeflector) {
            // The unit-diameter sphere of the deflector's local space.
            const FieldBlock& field = *fieldBlock(x);
            const ObjectMotion& d = objectMotion(playback, x);
            const Vector3 pl = transformPoint(d.inverseMatrix, p.position);
            const Vector3 vl = transformDirection(d.inverseMatrix, p.velocity);
            const float a = vectorDot(pl, pl);
            const Vector3 next = vectorAdd(pl, vl);
            const float bb = vectorDot(next, next);
            if ((a <= 0.25f) == (bb <= 0.25f)) continue;
            const D qa = vectorDot(vl, vl);
            const D qb = 2.0 * D(vectorDot(vl, pl));
            const D qc = D(a) - 0.25;
            const D root = std::sqrt(qb * qb - 4.0 * qa * qc);
            float s = float((root - qb) / (2.0 * qa));
            if (s >= 1.0f) s = float((-qb - root) / (2.0 * qa));
            const Vector3 hitLocal = vectorAdd(pl, vectorScale(vl, s));
            const Vector3 n = vectorNormalize(transformPoint(d.normalMatrix, hitLocal));
            const Vector3 hit = transformPoint(d.localMatrix, hitLocal);
            p.velocity = reflect(p.velocity, n, field.strength);
            p.position = vectorAdd(hit, vectorScale(p.velocity, float(D(s) - 1.0)));
            if (trail) {
                p.trailHead = (p.trailHead + 1) % (b.trailPoints * b.trailSpacing);
                trail[p.trailHead] = hit;
            }
        }
    }
}

void updateParticle(const World& world, WorldPlayback& playback, const EmitterBlock& b, Particle& p,
                    Vector3* trail, float f) {
    applyAttractors(world, playback, p);
    applyDeflectors(world, playback, b, p, trail);
    p.previousPosition = p.position;
    p.position = vectorAdd(p.position, p.velocity);
    p.renderPosition = lerpVector(p.previousPosition, p.position, f);
    p.angle = float(D(p.angle) + (D(b.spin) + D(p.spinRate)));
    if (b.trails && trail) {
        p.trailHead = (p.trailHead + 1) % (b.trailPoints * b.trailSpacing);
        trail[p.trailHead] = p.position;
    }
    if (p.mortal) {
        p.life -= 1;
        if (p.life <= 0) p.alive = 0;
    }
}

void runSteps(World& world, WorldPlayback& playback, const WorldObject& o, const EmitterBlock& b,
              int32_t now) {
    EmitterClock& c = emitterClock(playback, b);
    Particle* particles = emitterParticles(playback, b);
    const Matrix4 m = objectWorldMatrix(world, playback, o.id);
    Vector3 direction = {0, 0, 0};
    if (b.direction[0] != 0.0f || b.direction[1] != 0.0f || b.direction[2] != 0.0f)
        direction = vectorNormalize({b.direction[0], b.direction[1], b.direction[2]});
    int64_t step = c.lastStepTime;
    for (; step <= now; step += particleStepMs) {
        const float f = stepFraction(int64_t(now) - step);
        if (b.life != 0) c.emitAccumulator = float(D(c.emitAccumulator) + D(c.rate > 0.0f ? c.rate : 0.0f));
        SpawnSlots slots = spawnSlots(particles, b.maxParticles);
        // Every spawn the accumulator owes, each with its draws in order. A
        // checked load refuses an emitter that could reach the cap (see
        // maxSpawnsPerStep); only a trusted image could meet it.
        for (int64_t spawned = 0; c.emitAccumulator >= 1.0f; ++spawned) {
            if (spawned == maxSpawnsPerStep) {
                c.emitAccumulator = std::fmod(c.emitAccumulator, 1.0f);
                break;
            }
            spawnParticle(o, b, playback, m, direction, nextSpawnSlot(slots));
            c.emitAccumulator = float(D(c.emitAccumulator) - 1.0);
        }
        for (int i = 0; i < b.maxParticles; ++i)
            if (particles[i].alive)
                updateParticle(world, playback, b, particles[i], particleTrail(playback, b, i), f);
    }
    c.lastStepTime = step <= INT32_MAX ? int32_t(step) : INT32_MAX;
}

}  // namespace

SpawnSlots spawnSlots(Particle* particles, int count) {
    SpawnSlots slots;
    slots.particles = particles;
    slots.count = count;
    return slots;
}

int nextSpawnSlot(SpawnSlots& s) {
    while (s.nextDead < s.count && s.particles[s.nextDead].alive) ++s.nextDead;
    if (s.nextDead < s.count) return s.nextDead++;
    if (s.ranked < 0) {
        // Every spawn so far took a dead particle or one ranked below the
        // rest, and now has all of its life: the scan sees the others as
        // they were.
        if (s.scans < scansBeforeRanking || spawnScratch.ranking.capacity() < size_t(s.count)) {
            ++s.scans;
            return scanForSlot(s.particles, s.count);
        }
        std::vector<RankedShare>& ranking = spawnScratch.ranking;
        ranking.clear();
        for (int i = 0; i < s.count; ++i) {
            const float share = lifeShare(s.particles[i]);
            if (share < 1.0f) ranking.push_back({share, int32_t(i)});
        }
        std::make_heap(ranking.begin(), ranking.end(), laterInRanking);
        s.ranked = int(ranking.size());
    }
    if (s.ranked == 0) return 0;
    std::vector<RankedShare>& ranking = spawnScratch.ranking;
    std::pop_heap(ranking.begin(), ranking.begin() + s.ranked, laterInRanking);
    return ranking[size_t(--s.ranked)].index;
}

void reserveSpawnRanking(int count) {
    if (count > 0 && spawnScratch.ranking.capacity() < size_t(count))
        spawnScratch.ranking.reserve(size_t(count));
}

void addEmitterPlayback(WorldPlayback& playback, EmitterBlock& b) {
    reserveSpawnRanking(b.maxParticles);
    b.clock = int32_t(playback.emitters.size());
    playback.emitters.push_back({b.rate, b.rate, 0});
    b.firstParticle = int32_t(playback.particles.size());
    playback.particles.resize(playback.particles.size() + size_t(b.maxParticles) + 1);
    b.firstTrail = -1;
    if (b.trails && b.maxParticles > 0) {
        b.firstTrail = int32_t(playback.trails.size());
        playback.trails.resize(playback.trails.size() + size_t(b.maxParticles) * particleTrailLength);
    }
}

void simulateParticles(World& world, WorldPlayback& playback, int32_t now) {
    updateDeflectorMatrices(world, playback);
    for (int i = 0; i < world.objectCount; ++i) {
        WorldObject& o = world.objects[i];
        EmitterBlock* b = emitterBlock(o);
        if (!b) continue;
        const EmitterClock& c = emitterClock(playback, *b);
        if (c.lastStepTime > now) {
            // Between steps (or time went back): only the drawing positions move.
            const float f = stepFraction(int64_t(now) - c.lastStepTime + particleStepMs);
            Particle* particles = emitterParticles(playback, *b);
            for (int k = 0; k < b->maxParticles; ++k) {
                Particle& p = particles[k];
                p.renderPosition = lerpVector(p.previousPosition, p.position, f);
            }
            continue;
        }
        runSteps(world, playback, o, *b, now);
    }
}
