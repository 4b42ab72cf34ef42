// The process-wide pseudo-random generator (linear congruential, 15-bit
// output). Every generated texture, mesh and particle depends on its exact
// sequence, so all randomness goes through it.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t state = 1;  // the state before the first seed
};

extern RandomState randomState;

inline void seedRandom(uint32_t seed) { randomState.state = seed; }

inline int nextRandom() {
    randomState.state = randomState.state * 214013u + 2531011u;
    return static_cast<int>((randomState.state >> 16) & 0x7FFF);
}
