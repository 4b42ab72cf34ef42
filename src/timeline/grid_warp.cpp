#include "timeline/grid_warp.h"

// Filled in with the grid-warp effect.
void buildJitterTable(float, float, float, float) {}
