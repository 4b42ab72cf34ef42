// Straightforward per-pixel models of the shape, distortion and filter
// operators, written independently of the optimised operators: the tests
// compare against them and the benchmarks time them beside the fast forms.
// Each takes the workspace (size already set), the scratch image holding the
// incoming copy of the target Layer, and the parameter bytes.
#pragma once

#include "texgen/workspace.h"

#include <cstdint>

namespace literal {

void drawRing(uint8_t* mask, int cx, int cy, int size, int r, int t, int intensity);
void drawRect(uint8_t* mask, int x, int y, int sw, int sh, int size, int rounding, int intensity);

void fillRect(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void ringShape(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void roundRect(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void scatterShapes(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);

void displace(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void twirl(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void sineWarp(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void bumpDisplace(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void offset(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void rotoZoom(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);

void blur(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void directionalBlur(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void emboss(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void pixelate(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);
void cellMosaic(LayerWorkspace& ws, uint8_t* scratch, const uint8_t* params);

}  // namespace literal
