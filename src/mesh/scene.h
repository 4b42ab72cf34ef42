// Meshes, scene objects and Scenes.
#pragma once

#include <cstdint>

struct SelectionStep {
    int32_t kind, op, a, b, c;
};

struct SelectionList {
    int32_t stepCount;
    SelectionStep* steps;
};

struct Scene {
    int32_t id;
    // The two display lists every Scene is compiled into.
    uint32_t depthPassList;
    uint32_t blendPassList;
};
