// Particle systems of a World: the simulation in fixed 25 ms steps and the
// drawing of trails and billboards.
#pragma once

#include "anim/math.h"

#include <cstdint>

struct World;
struct WorldObject;
struct CameraState;
struct ParticleDepth;

struct Particle {
    Vector3 position;          // after the last step, World coordinates
    Vector3 previousPosition;  // before the last step
    Vector3 renderPosition;    // interpolated for drawing
    Vector3 viewPosition;      // written by the renderer
    Vector3 velocity;          // displacement per step
    int32_t trailHead;         // newest trail entry
    int32_t life;              // remaining steps
    int32_t totalLife;         // life at birth
    uint8_t mortal;
    uint8_t alive;
    uint8_t startColour[4];
    uint8_t endColour[4];
    Vector3* trail;  // particleTrailLength positions, or null without trails
    float angle;     // billboard rotation, degrees
    float spinRate;  // own extra rotation, degrees per step
    float size;      // billboard half-size
};

constexpr int particleStepMs = 25;

// Advances every particle system of the World to now (milliseconds).
void simulateParticles(World& world, int32_t now);

// Draws the World's particle systems with the clip chosen by clipId, then
// those of its WorldInstance objects with their placement; incoming places
// the World (the identity for the top-level one).
void drawWorldParticles(World& world, CameraState& camera, int clipId, const Matrix4& incoming);
// Draws one World's emitters with the clip at index clip (-1: none).
void drawParticles(World& world, CameraState& camera, int clip, const Matrix4& incoming);

struct ParticleLook {
    uint8_t rgba[4];
    float size;
};
// A billboard's colour and size from the clip's tracks over the particle's
// age, faded by its depth.
ParticleLook particleVertex(const WorldObject& object, const Particle& particle, int clip,
                            float depth);

// Entries of the selection tree that sortByDecreasingDepth needs for count
// pairs.
int particleDepthTreeSize(int count);
// Orders pairs farthest first, exactly as a selection sort that swaps the
// first pair of greatest depth among positions k .. count - 1 into position k
// does (pairs of equal depth end up in that sort's order, which is not their
// original one), in count · log(count) steps. tree holds
// particleDepthTreeSize(count) entries.
void sortByDecreasingDepth(ParticleDepth* pairs, int32_t* tree, int count);
