// Placeholder: these operators leave the scratch image as it came.
#include "texgen/operators.h"

void colourMapOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void shadeByLayerOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void shadeOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void copyLayerOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void mixLayerOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void maskedMixOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void clampChannelOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void sineChannelOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void lightenOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void hueSaturationOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void invertOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void contrastOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
