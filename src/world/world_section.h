#pragma once

#include "format/stream.h"

#include <cstdint>
#include <functional>
#include <vector>

struct World;
struct WorldObject;
struct Scene;
struct TextureNode;
struct WorldPlayback;

// Resets and raises particleBuffers.maxParticleCount; returns the world count.
// Every object's motion and every emitter's clock, particles and trails go
// at the end of playback.
int readWorldSection(ProjectStream& stream, World** worlds, Scene* scenes, int sceneCount,
                     TextureNode* textures, WorldPlayback& playback);
// Frees every World the reader made (objects, their blocks, clips and their
// tracks, cameras) and the array; motions and particles are playback's.
void releaseWorldSection(World* worlds, int worldCount);

// The sum of weight over every object one frame of world w draws, nested
// Worlds included, each addition saturated at cap; -1 when a parent chain
// reachable from the root never ends (ids reused along a loop). Nesting
// loops must be cut (the reader does), so the Worlds form a tree of
// instances; draws (one entry per World, -2: not yet) memoises it.
int64_t weighWorldDraws(const World* worlds, int w,
                        const std::function<int64_t(const WorldObject&)>& weight, int64_t cap,
                        std::vector<int64_t>& draws);
