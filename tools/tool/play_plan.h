// What a seek plays, unseen, between the state saved after loading and the
// frame it shows: only what lasts until the target.
//
// - Lead-in: the frames of the last 0.1 s at 60 fps, whole and drawn, so
//   that the events' activity flags are right and the capture slots hold
//   what playing would have drawn into them. The screen effects keep nothing
//   else from frame to frame, and the shows capture a slot in the frame that
//   reads it; the lead-in leaves room for effects that read the frame before.
// - Particles, as World steps: a World's animations (type 2) and particle
//   resets (type 8) played without the rest of the frame, which only draws.
//   Particles move only while their World is animated, so for each World
//   with emitters the steps go back from the target until its animations add
//   up to the longest life of its particles, not before its last reset:
//   older frames leave nothing alive. Immortal particles (life 0) need every
//   animation since the last reset. Each animation's first frame is played
//   too: it starts the World's 25 ms steps, and the next step catches up
//   from there, so the steps fall where playing puts them.
// - Last frames: the last frame before the target of every world animation,
//   particle reset and world render (whole frames for renders: the camera
//   that world renders share, with the shake of that frame), so that object
//   fields a later clip does not key hold their last values.
// - Tunnel, as tunnel steps (the isosurface events without the rest of the
//   frame): while an isosurface event (type 13) is still to come or playing
//   at the target, every earlier one from its first frame, one frame a
//   second and then every 60 fps frame of its last 0.3 s. The slab catch-up
//   counts slabs from the event's first frame, and after the 60 fps tail
//   its rounding has built exactly as many as playing every frame, so blob
//   time and ring end as playing leaves them.
#pragma once

#include "project/project.h"

#include <cstdint>
#include <vector>

// Frames per second of the lead-in and the World steps, and of the tunnel
// steps before their tail (hundredths of a second at 60 fps).
constexpr double fastForwardFps = 60;
constexpr double tunnelFastForwardFps = 1;
constexpr int32_t tunnelTail = 30;
// Hundredths of a second drawn before the target.
constexpr int32_t fastForwardLeadIn = 10;

enum class StepKind : uint8_t {
    frame,   // the whole frame
    tunnel,  // only the isosurface events
    world,   // only the World's animations and particle resets
};

struct FastForwardStep {
    int32_t clock;
    StepKind kind;
    World* world;  // for world steps
};

struct FastForwardPlan {
    std::vector<FastForwardStep> steps;  // in clock order, whole frames first
    int32_t drawFrom = 0;  // whole frames from this clock on are drawn
    int wholeFrames = 0;
};

// The events a tunnel or world step plays.
bool stepPlays(const FastForwardStep& step, const Event& event);

FastForwardPlan planFastForward(const ProjectLists& lists, int32_t target);

// Hundredths of a second the longest-lived particle of the World's emitters
// lasts while the World is animated; -1 when some emitter's particles never
// die, 0 without emitters.
int32_t longestParticleLife(const World& world);

// The World a world animation, render or particle reset names, else null.
World* eventWorld(const Event& event);
