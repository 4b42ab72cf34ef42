/*
 * Defines the per-thread generator state, which starts at 1 without a seed.
 */
#include "anim/random.h"

thread_local constinit RandomState randomState;
