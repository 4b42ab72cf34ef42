#pragma once

#include "format/stream.h"

struct World;
struct Scene;
struct TextureNode;

// Resets and raises particleBuffers.maxParticleCount; returns the world count.
int readWorldSection(ProjectStream& stream, World** worlds, Scene* scenes, int sceneCount,
                     TextureNode* textures);
// Frees every World the reader made (objects, their blocks, particles and
// trails, clips and their tracks, cameras) and the array.
void releaseWorldSection(World* worlds, int worldCount);
