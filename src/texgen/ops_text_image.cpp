// Placeholder: these operators leave the scratch image as it came.
#include "texgen/operators.h"

void textOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
void jpegImageOp(LayerWorkspace&, uint8_t*, const TextureCommand&) {}
