// A Project: everything one show needs except the soundtrack, read from a
// byte image section by section in a fixed order.
#pragma once

#include "format/stream.h"
#include "project/playback.h"

#include <cstdint>

struct TextureNode;
struct SelectionList;
struct Scene;
struct World;
struct Event;

struct ProjectLists {
    TextureNode* textures = nullptr;
    SelectionList* selectionLists = nullptr;
    int selectionListCount = 0;
    Scene* scenes = nullptr;
    int sceneCount = 0;
    World* worlds = nullptr;
    int worldCount = 0;
    Event* events = nullptr;
    int eventCount = 0;
    // Everything the show changes from frame to frame; a copy is a snapshot.
    Playback playback;
};

// Reads a whole Project image into lists; returns the event count. The
// section readers report their progress to stream.progress; when it answers
// false (stream.cancelled) the load stops after the section it is in.
// lists.playback starts as the show's first frame finds it, its generator
// as the load left the process-wide one.
int loadProject(ProjectStream& stream, ProjectLists& lists);

// Frees a whole Project that loadProject read: every section's memory, its
// textures and display lists. Nothing may use it afterwards; lists is
// emptied. The player never needs this (Projects live as long as it runs);
// the preview's reload does.
void releaseProject(ProjectLists& lists);
