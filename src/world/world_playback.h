// The world's part of what a show carries from frame to frame: the camera
// world renders share, and every emitter's clock, particles and trails. The
// world section sizes it at load; frames only change its values.
#pragma once

#include "format/world_format.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"

#include <cstdint>
#include <vector>

struct EmitterClock {
    float rate;             // particles per step; its clip's rate track moves it
    float emitAccumulator;  // particles owed
    int32_t lastStepTime;   // milliseconds of the next step to simulate
};

struct WorldPlayback {
    // The camera of the last world render that evaluated one without
    // keepCamera; every world render starts from a copy of it.
    CameraState lastCamera{};
    std::vector<EmitterClock> emitters;  // EmitterBlock::clock indexes it
    // Every emitter's maxParticles particles from EmitterBlock::firstParticle.
    std::vector<Particle> particles;
    // The trail rings, particleTrailLength positions a particle, of the
    // emitters with trails, from EmitterBlock::firstTrail.
    std::vector<Vector3> trails;
};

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

// Gives the emitter its clock, maxParticles zeroed particles (and one spare
// slot) and, with trails, their zeroed rings at the end of playback.
void addEmitterPlayback(WorldPlayback& playback, EmitterBlock& b);
