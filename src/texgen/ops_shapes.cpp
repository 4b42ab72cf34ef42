// Placeholder: these operators leave the scratch image as it came.
#include "texgen/operators.h"

void fillRectOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void ringShapeOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void roundRectOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void scatterShapesOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
