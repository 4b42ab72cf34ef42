#pragma once

#include <cstdint>

// Load-time preparation of an isosurface event from its parameter block.
void prepareIsosurface(const uint8_t* block);
