// The world's part of what a show carries from frame to frame: the camera
// world renders share, every object's placement and colour, and every
// emitter's clock, particles and trails. The world section sizes it at load;
// frames only change its values.
#pragma once

#include "format/world_format.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"

#include <cstdint>
#include <vector>

// What the clips' tracks set on one World object. A track without keys
// leaves its field as it was, so these carry over from frame to frame; the
// world section sets them as read (origin, unit scale, no turn, white, clip
// 0 at time 0, or the values the object record holds).
struct ObjectMotion {
    Vector3 position;
    Vector3 scale;
    Quaternion rotation;
    int32_t nestedClip;  // WorldInstance: clip index of the shown World
    float nestedTime;    // WorldInstance: time within that clip
    uint8_t colour[4];
    Matrix4 localMatrix;  // row-major, translation in elements 3, 7, 11
    // Deflectors only, derived from localMatrix before every simulation.
    Matrix4 inverseMatrix;
    Matrix4 normalMatrix;
    float planeNormal[3];  // PlaneDeflector
    float planeDistance;   // PlaneDeflector
};

struct EmitterClock {
    float rate;             // particles per step; its clip's rate track moves it
    float emitAccumulator;  // particles owed
    int32_t lastStepTime;   // milliseconds of the next step to simulate
};

struct WorldPlayback {
    // The camera of the last world render that evaluated one without
    // keepCamera; every world render starts from a copy of it.
    CameraState lastCamera{};
    std::vector<ObjectMotion> objects;   // WorldObject::motion indexes it
    std::vector<EmitterClock> emitters;  // EmitterBlock::clock indexes it
    // Every emitter's maxParticles particles from EmitterBlock::firstParticle.
    std::vector<Particle> particles;
    // The trail rings, particleTrailLength positions a particle, of the
    // emitters with trails, from EmitterBlock::firstTrail.
    std::vector<Vector3> trails;
};

inline ObjectMotion& objectMotion(WorldPlayback& playback, const WorldObject& o) {
    return playback.objects[size_t(o.motion)];
}
inline EmitterClock& emitterClock(WorldPlayback& playback, const EmitterBlock& b) {
    return playback.emitters[size_t(b.clock)];
}
inline Particle* emitterParticles(WorldPlayback& playback, const EmitterBlock& b) {
    return playback.particles.data() + b.firstParticle;
}
// The trail ring of the emitter's particle in slot, or null without trails.
inline Vector3* particleTrail(WorldPlayback& playback, const EmitterBlock& b, int slot) {
    return b.firstTrail < 0 ? nullptr
                            : playback.trails.data() + b.firstTrail + size_t(slot) * particleTrailLength;
}

// Gives the object its motion at rest (see ObjectMotion) at the end of
// playback.
void addObjectMotion(WorldPlayback& playback, WorldObject& o);
// Gives the emitter its clock, maxParticles zeroed particles (and one spare
// slot) and, with trails, their zeroed rings at the end of playback.
void addEmitterPlayback(WorldPlayback& playback, EmitterBlock& b);
