// Drawing a World through one of its cameras: lights, fog, the object
// hierarchy in an opaque and a blended pass, nested Worlds.
#pragma once

#include "anim/math.h"
#include "mesh/display_lists.h"

// GL guarantees 16 attribute and 32 modelview stack entries (Mesa has just
// these). A frame of a World takes one attribute entry per World level and
// one modelview entry per object level, nested Worlds included. Around it
// the dispatcher's save of each effect holds one attribute entry, the camera
// the modelview stack's bottom one, and a Scene's list may push
// sceneListAttribDepth more. The world section refuses a World that needs
// more than is left; the renderer stops descending where the stacks end.
constexpr int glAttribStackDepth = 16, glModelviewStackDepth = 32;
constexpr int effectAttribDepth = 1;
constexpr int maxWorldLevels = glAttribStackDepth - effectAttribDepth - sceneListAttribDepth;
constexpr int maxObjectLevels = glModelviewStackDepth - 1;

struct World;
struct WorldPlayback;

// Enables lighting and the World's filled light slots.
void applyLights(const World& world);
// Draws the World's object tree; a nested World draws only the pass asked
// for, with the lights and fog of the World that contains it.
void drawWorld(World& world, WorldPlayback& playback, bool nested, bool opaquePass);
// Draws the objects whose parentId equals parentId, and their children.
void drawObjectTree(World& world, WorldPlayback& playback, int parentId, bool opaquePass);
// Evaluates every object of a nested World at clip index clip and time
// (fractional times wrap into [0, 1)), then rebuilds its matrices.
void animateNestedWorld(World& world, WorldPlayback& playback, int clip, float time);
// Multiplies the current GL matrix by a row-major matrix.
void multRowMajorMatrix(const Matrix4& matrix);
// Linear fog in the World's fog colour (what drawWorld and the particle
// pass switch on when the World has fog).
void applyFog(const World& world);
