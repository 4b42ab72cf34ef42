#pragma once

#include "format/stream.h"

struct World;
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
