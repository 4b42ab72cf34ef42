#include "texgen/workspace.h"

#include <cstddef>

LayerWorkspace workspace;

void createWorkspace(int capacity) {
    const size_t bytes = size_t(capacity) * capacity * 4;
    for (uint8_t*& layer : workspace.layers)
        if (!layer) layer = new uint8_t[bytes];
    if (!workspace.scratch) workspace.scratch = new uint8_t[bytes];
    workspace.width = workspace.height = capacity;
}
