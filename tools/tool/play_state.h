// What a show carries from frame to frame (project/playback.h), copied right
// after loading so that the preview player can go back to it before every
// seek, and the isosurface tunnel, which it rebuilds.
#pragma once

#include "project/playback.h"
#include "world/isosurface.h"

#include <cstdint>

struct ShowSession;

struct ShowStateSnapshot {
    Playback playback;
    // The tunnel as its last rebuild left it; a restore skips the rebuild
    // while no slab has been built since.
    IsoRingMark tunnel;
    int32_t tunnelLastBuild = 0;
};

// Saves the state of the session's playing show. Call right after loading,
// before the first frame.
void captureShowState(ShowStateSnapshot& snapshot, ShowSession& session);
// Puts the saved state back; the tunnel is rebuilt from the loaded
// Projects' isosurface events exactly as loading built it.
void restoreShowState(ShowStateSnapshot& snapshot, ShowSession& session);
