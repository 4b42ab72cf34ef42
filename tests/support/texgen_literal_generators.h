// Straightforward per-pixel models of the noise and cell generators, read
// from their descriptions without the operators' shortcuts: the benchmarks
// time them beside the fast forms. Same form as texgen_literal.h: the
// workspace (size already set), the scratch image and the parameter bytes.
#pragma once

#include "texgen/workspace.h"

#include <cstdint>

namespace literal {

void noise(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void noiseOctaves(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void fractalNoise(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void cellDistance(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);

}  // namespace literal
