// Straightforward per-pixel models of the noise and cell generators, read
// from their descriptions without the operators' shortcuts: the benchmarks
// time them beside the fast forms. Same form as texgen_literal.h: the
// workspace (size already set), the scratch image and the parameter bytes.
#pragma once

#include "texgen/workspace.h"

#include <cstdint>
#include <vector>

namespace literal {

// The value-noise field (grey values, w x w) for the given cell count, seed
// and value mask; variantB is the fractal form, empty when the cells are
// finer than the pixels.
std::vector<int> noiseField(long long cells, uint32_t seed, int w, int mask, bool variantB);

void noise(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void noiseOctaves(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void fractalNoise(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void cellDistance(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);

}  // namespace literal
