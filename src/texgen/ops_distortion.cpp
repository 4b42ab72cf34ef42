// Placeholder: these operators leave the scratch image as it came.
#include "texgen/operators.h"

void displaceOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void twirlOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void sineWarpOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void bumpDisplaceOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void offsetOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void rotoZoomOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
