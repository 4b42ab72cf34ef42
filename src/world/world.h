// Worlds: scene instances, nested worlds, emitters, lights, fog, cameras.
#pragma once

#include <cstdint>

struct World {
    int32_t id;
};

// First World with this id, or null.
World* findWorld(World* worlds, int id, int worldCount);
