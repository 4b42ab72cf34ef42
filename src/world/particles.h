// Particle systems of a World: the simulation in fixed 25 ms steps and the
// drawing of trails and billboards.
#pragma once

#include "anim/math.h"

#include <cstdint>

struct World;
struct WorldObject;
struct CameraState;
struct WorldPlayback;

// One interleaved particle vertex in the GL_T2F_C4UB_V3F layout.
#pragma pack(push, 1)
struct ParticleVertex {
    float s, t;
    uint8_t r, g, b, a;
    float x, y, z;
};
#pragma pack(pop)
static_assert(sizeof(ParticleVertex) == 24);

// One billboard of the emitter being drawn: its depth along the view
// direction and its particle's index.
struct ParticleDepth {
    float depth;
    int32_t index;
};

// The draw buffers of particle rendering. The world section raises
// maxParticleCount to its largest emitter; setupParticleBuffers then makes
// buffers for that many particles.
struct ParticleBuffers {
    int maxParticleCount = 0;
    uint32_t* indices = nullptr;
    ParticleVertex* vertices = nullptr;
    // Per-draw scratch of the billboard depth sort, allocated with the two
    // buffers above; all hold capacity particles.
    ParticleDepth* depths = nullptr;
    int32_t* depthTree = nullptr;
    int capacity = 0;
};

extern ParticleBuffers particleBuffers;

// Makes buffers for particleBuffers.maxParticleCount particles. The buffers
// of an earlier load are replaced, not released: the loading show may still
// hold pointers to them.
void setupParticleBuffers();
// Frees the buffers that buffers points at (a copy of particleBuffers from
// before a later load replaced them).
void releaseParticleBuffers(const ParticleBuffers& buffers);
// Frees the buffers in use and puts kept (a copy from before a later load)
// back in their place: a load that failed gives its buffers up this way.
void restoreParticleBuffers(const ParticleBuffers& kept);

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
    float angle;     // billboard rotation, degrees
    float spinRate;  // own extra rotation, degrees per step
    float size;      // billboard half-size
};

constexpr int particleStepMs = 25;
// A step spawns every particle its emitter's accumulator owes. A checked
// load refuses an emitter whose step could owe more than maxSpawnsPerStep:
// its work would take a frame over budget, and well before an accumulator
// of 2^24 (where subtracting 1 may leave the float as it is, and the step
// would never end). The player's own images never come near it; a step
// stops there only so that nothing can hang it.
constexpr int64_t maxSpawnsPerStep = int64_t(1) << 22;

// Where one step's spawns go, in order. Each spawn takes the first dead
// particle; with none dead, of those with less than all of their life left
// the one with the smallest share of it (the first of equals); else
// particle 0. No particle dies while a step spawns and a new one has all of
// its life, so the dead are taken in index order and, once none is left,
// the shares are put in a heap once for the rest of the step instead of
// scanned for every spawn: a spawn costs about log n, not n.
struct SpawnSlots {
    Particle* particles = nullptr;
    int count = 0;
    int nextDead = 0;    // no dead particle below it
    int scans = 0;       // shares scanned since the dead ran out
    int ranked = -1;     // particles left in the ranking, -1 before it is made
};
SpawnSlots spawnSlots(Particle* particles, int count);
// The next spawn's slot; the caller then gives that particle its life.
int nextSpawnSlot(SpawnSlots& slots);
// Lets the ranking hold count particles without allocating while frames
// play (the world section calls it for every emitter it reads).
void reserveSpawnRanking(int count);

// Advances every particle system of the World to now (milliseconds).
void simulateParticles(World& world, WorldPlayback& playback, int32_t now);

// Draws the World's particle systems with the clip chosen by clipId, then
// those of its WorldInstance objects with their placement; incoming places
// the World (the identity for the top-level one).
void drawWorldParticles(World& world, WorldPlayback& playback, CameraState& camera, int clipId,
                        const Matrix4& incoming);
// Draws one World's emitters with the clip at index clip (-1: none).
void drawParticles(World& world, WorldPlayback& playback, CameraState& camera, int clip,
                   const Matrix4& incoming);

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
