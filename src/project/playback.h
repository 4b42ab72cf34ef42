// What a show changes from frame to frame, gathered in one place: the
// events' activity flags, every World's objects, emitters, fields and
// particles, the camera the world renders share, the capture slots'
// coordinates and the random generator. Saved right after a load and put
// back, it returns the show to its start (the preview's seek does this); a
// new piece of frame-to-frame state belongs here. The isosurface tunnel is
// the one exception: its display lists cannot be copied, so whoever puts a
// show back rebuilds the tunnel as loading built it.
#pragma once

#include "anim/random.h"
#include "project/project.h"
#include "timeline/capture.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"

#include <cstdint>
#include <utility>
#include <vector>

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

struct PlaybackState {
    std::vector<WorldSnapshot> worlds;
    CameraState lastCamera{};
    CaptureSlot captureSlots[captureSlotCount];
    RandomState random;
};

// Saves the frame-to-frame state of the show in lists (and the process-wide
// pieces it shares with every show).
void savePlayback(PlaybackState& state, const ProjectLists& lists);
// Puts it back; every event starts inactive, as after loading.
void restorePlayback(const PlaybackState& state, ProjectLists& lists);
