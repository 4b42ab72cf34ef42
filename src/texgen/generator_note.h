// Which generator state a block of texture work left, so that work run side
// by side ends with the state one thread would have left.
#pragma once

#include <cstdint>

// One block of seeding and drawing from this thread's generator
// (anim/random.h): the thread notes the state its last block left, so that
// the state after a section run side by side can be set to the one the last
// block in section order left.
class GeneratorUse {
public:
    GeneratorUse();
    ~GeneratorUse();
    GeneratorUse(const GeneratorUse&) = delete;
    GeneratorUse& operator=(const GeneratorUse&) = delete;
};
struct GeneratorNote {
    bool drew = false;
    uint32_t state = 0;
};
// This thread's note; the caller resets it.
GeneratorNote& threadGeneratorNote();
