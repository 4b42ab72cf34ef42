// Placeholder: these operators leave the scratch image as it came.
#include "texgen/operators.h"

void blurOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void directionalBlurOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void embossOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void pixelateOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void cellMosaicOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
