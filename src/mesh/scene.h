// Meshes, scene objects and Scenes.
#pragma once

#include <cstdint>

struct SelectionList {
    int32_t stepCount;
    struct SelectionStep* steps;
};

struct Scene {
    int32_t id;
};
