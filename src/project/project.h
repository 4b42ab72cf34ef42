// A Project: everything one show needs except the soundtrack, read from a
// byte image section by section in a fixed order.
#pragma once

#include "project/stream.h"

#include <cstdint>

struct InputState;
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
};

// One interleaved particle vertex in the GL_T2F_C4UB_V3F layout.
#pragma pack(push, 1)
struct ParticleVertex {
    float s, t;
    uint8_t r, g, b, a;
    float x, y, z;
};
#pragma pack(pop)
static_assert(sizeof(ParticleVertex) == 24);

// One billboard of the emitter being drawn: its depth along the view
// direction and its particle's index.
struct ParticleDepth {
    float depth;
    int32_t index;
};

// Load-wide state, one copy reused by every load.
struct LoadState {
    bool loadingDisplayOn = false;
    uint32_t lastDisplayTime = 0;
    uint32_t (*clock)() = nullptr;  // milliseconds; the platform clock when null
    // Handles pending window events (all when maxEvents < 0), returns how many;
    // platformPumpEvents when null.
    int (*pumpEvents)(InputState& input, int maxEvents) = nullptr;
    ProjectLists* loadingShow = nullptr;  // drawn by the loading display
    int maxParticleCount = 0;
    uint32_t* particleIndexBuffer = nullptr;
    ParticleVertex* particleVertexBuffer = nullptr;
    // Per-draw scratch of the billboard depth sort, allocated with the two
    // buffers above; all hold particleBufferCapacity particles.
    ParticleDepth* particleDepths = nullptr;
    int32_t* particleDepthTree = nullptr;
    int particleBufferCapacity = 0;
};

extern LoadState loadState;

// Reads a whole Project image into lists; returns the event count.
int loadProject(ProjectStream& stream, ProjectLists& lists);
// The loading display: at most one repaint per 100 ms, each after every
// pending window event is handled; Escape ends the process at once.
void reportLoadProgress(float progress);
void setupParticleBuffers();

// Frees a whole Project that loadProject read: every section's memory, its
// textures and display lists. Nothing may use it afterwards; lists is
// emptied. The player never needs this (Projects live as long as it runs);
// the preview's reload does.
void releaseProject(ProjectLists& lists);
// Frees the particle buffers that state points at (a copy of loadState from
// before a later load replaced them).
void releaseParticleBuffers(const LoadState& state);

void releaseEventSection(Event* events, int eventCount);
int readEventSection(ProjectStream& stream, Event** events, World* worlds, Scene* scenes,
                     TextureNode* textures, int worldCount);
