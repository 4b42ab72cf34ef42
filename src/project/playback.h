// What a show changes from frame to frame, in one value: the timeline's
// part (which events were drawn in the previous frame, where each capture
// lies in its slot), the world's (the kept camera, every World object's
// placement and colour, every emitter's clock, particles and trails) and the
// generator the show's frames draw from.
// Loading sizes it; frames change only its values. A copy taken right after
// a load and assigned back returns the show to its start (the preview's
// seek does this), and a new piece of frame-to-frame state belongs here.
//
// The isosurface tunnel is the one exception: its display lists cannot be
// copied, so whoever puts a show back rebuilds the tunnel as loading built
// it. The GL side of the capture slots (texture names and storage) is not
// show state either and stays in timeline/capture.h.
#pragma once

#include "anim/random.h"
#include "timeline/timeline_playback.h"
#include "world/world_playback.h"

struct Playback {
    TimelinePlayback timeline;
    WorldPlayback world;
    // The show's generator between its frames. During a frame it is the
    // process-wide one (randomState), swapped in and out by the frame, so
    // that whatever else draws from the process-wide generator between
    // frames (a load beside the loading display, the preview's tunnel
    // rebuild) leaves the show's sequence alone.
    RandomState random;
};

// Swaps the show's generator with the process-wide one: once before a
// frame's events and once after.
void swapShowGenerator(Playback& playback);
