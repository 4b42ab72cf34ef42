#include "mesh/subdivide.h"

// Filled in with the subdivision operators.
void initButterflyWeights() {}
