#pragma once

// The fixed table of random offsets the jitter modes read, built once at
// start-up from the generator's initial state.
void buildJitterTable(float a, float b, float c, float d);
