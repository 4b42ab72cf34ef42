// Placeholder: these operators leave the scratch image as it came.
#include "texgen/operators.h"

void radialGradientOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void sinePlasmaOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void noiseOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void noiseOctavesOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void cellDistanceOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void cornerGradientOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void fractalNoiseOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
