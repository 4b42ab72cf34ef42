// The pseudo-random generator (linear congruential, 15-bit output). Every
// generated texture, mesh and particle depends on its exact sequence, so all
// randomness goes through it.
//
// Each thread has a state of its own. The main thread's is the process-wide
// generator that meshes, particles and effects draw from; a texture recipe
// lane draws from its own (every texture operator seeds before it draws),
// and the texture section hands the main thread the state the last drawing
// command in section order left.
#pragma once

#include <cstdint>
#include <utility>

struct RandomState {
    uint32_t state = 1;  // the state before the first seed
};

extern thread_local constinit RandomState randomState;

inline void seedRandom(uint32_t seed) { randomState.state = seed; }

// Puts other in place of this thread's generator, and this thread's in other.
inline void swapRandomState(RandomState& other) { std::swap(other, randomState); }

inline int nextRandom() {
    randomState.state = randomState.state * 214013u + 2531011u;
    return static_cast<int>((randomState.state >> 16) & 0x7FFF);
}
