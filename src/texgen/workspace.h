// The shared workspace every texture recipe is worked out in: eight Layers
// and the scratch image, RGBA8 row-major, allocated once at capacity.
#pragma once

#include <cstdint>

constexpr int layerCount = 8;
constexpr int workspaceCapacity = 1024;

struct LayerWorkspace {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* layers[layerCount] = {};
    uint8_t* scratch = nullptr;
    // A command that replaces all of its target Layer swaps the Layer and
    // the scratch image instead of copying: the Layer that then holds what
    // the scratch image held after the last command, or -1.
    int scratchLayer = -1;
    // Layers reset to black but not yet filled (bit per Layer).
    uint32_t blackPending = 0;
};

extern LayerWorkspace workspace;

// Allocates the Layers and the scratch image, capacity x capacity pixels
// each, and sets width = height = capacity. Called once at start-up.
void createWorkspace(int capacity);
