// World section: replaced by the world subsystem.
#include "world/world_section.h"

#include "project/project.h"
#include "world/world.h"

World* findWorld(World* worlds, int id, int worldCount) {
    for (int i = 0; i < worldCount; ++i)
        if (worlds[i].id == id) return &worlds[i];
    return nullptr;
}

int readWorldSection(ProjectStream& stream, World** worlds, Scene*, int, TextureNode*) {
    streamBeginSection(stream, "world");
    *worlds = nullptr;
    loadState.maxParticleCount = 0;
    int count = readU8(stream);
    if (count != 0) streamError(stream, "worlds are not supported yet");
    streamEndSection(stream, count);
    return 0;
}
