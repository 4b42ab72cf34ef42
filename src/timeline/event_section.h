// The event section reader: the timeline of a Project.
#pragma once

#include "format/stream.h"

struct Event;
struct Scene;
struct TextureNode;
struct World;

int readEventSection(ProjectStream& stream, Event** events, World* worlds, Scene* scenes,
                     TextureNode* textures, int worldCount);
void releaseEventSection(Event* events, int eventCount);
