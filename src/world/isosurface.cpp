#include "world/isosurface.h"

// Filled in with the isosurface effect.
void prepareIsosurface(const uint8_t*) {}
