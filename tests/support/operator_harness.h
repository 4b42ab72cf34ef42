// Running one texture operator on the shared workspace, as the section
// reader does: the scratch image starts as a copy of the target Layer.
#pragma once

#include "texgen/operators.h"

#include <cstdint>
#include <vector>

using Pixels = std::vector<uint8_t>;
using LiteralOperator = void (*)(LayerWorkspace&, uint8_t*, const uint8_t*);

// Creates the workspace on first use and sets the texture size.
void setTextureSize(int size);
// Fills a Layer's size x size pixels with reproducible random bytes.
void fillLayerRandom(int layer, uint32_t seed);
// Fills a Layer with a blocky pattern: long runs of equal pixels along rows.
void fillLayerBlocks(int layer, uint32_t seed);
void fillLayer(int layer, uint32_t pixel);
Pixels layerPixels(int layer);

// Runs the operator (or the literal model) on a copy of Layer[layer] and
// returns the scratch image's size x size pixels.
Pixels runOperator(TextureOperator op, int layer, const std::vector<uint8_t>& params);
Pixels runLiteral(LiteralOperator model, int layer, const std::vector<uint8_t>& params);

uint32_t pixelOf(const Pixels& image, int x, int y);
// Count of differing pixels and the first one, for readable failures.
struct ImageDiff {
    int count = 0, x = -1, y = -1;
    uint32_t got = 0, want = 0;
};
ImageDiff compareImages(const Pixels& got, const Pixels& want);
