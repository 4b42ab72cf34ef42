// What a show carries from frame to frame, saved right after loading so that
// the preview player can go back to it before every seek: the events'
// activity flags, every World's objects, emitters, fields and particles, the
// camera the world renders share, the capture slots' coordinates, the
// isosurface tunnel and the random generator.
#pragma once

#include "anim/random.h"
#include "shell/shell.h"
#include "timeline/capture.h"
#include "world/isosurface.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"

#include <cstdint>
#include <vector>

struct ShowSession;

struct EmitterSnapshot {
    EmitterBlock* block;
    EmitterBlock saved;
    std::vector<Particle> particles;
    // Trails of the particles alive when saved (a dead particle's trail is
    // refilled when it is spawned again), particleTrailLength positions each.
    std::vector<int32_t> trailOwners;
    std::vector<Vector3> trails;
};

struct WorldSnapshot {
    World* world;
    World saved;
    std::vector<WorldObject> objects;
    std::vector<std::pair<FieldBlock*, FieldBlock>> fields;
    std::vector<EmitterSnapshot> emitters;
};

struct ShowStateSnapshot {
    std::vector<WorldSnapshot> worlds;
    CameraState lastCamera{};
    CaptureSlot captureSlots[captureSlotCount];
    RandomState random;
    // The tunnel as its last rebuild left it; a restore skips the rebuild
    // while no slab has been built since.
    int32_t tunnelTime = 0;
    int32_t tunnelLastBuild = 0;
    uint32_t tunnelOrder[isoListPoolSize] = {};
    bool tunnelKnown = false;
};

// Saves the state of the session's playing show. Call right after loading,
// before the first frame.
void captureShowState(ShowStateSnapshot& snapshot, ShowSession& session);
// Puts the saved state back; the tunnel is rebuilt from the loaded
// Projects' isosurface events exactly as loading built it.
void restoreShowState(ShowStateSnapshot& snapshot, ShowSession& session);
