/*
 * Each GeneratorUse that ends overwrites its thread's note with the generator's current state, so
 * the last one wins.
 */
#include "texgen/generator_note.h"

#include "anim/random.h"

namespace {
thread_local GeneratorNote generatorNote;
}  // namespace

GeneratorUse::GeneratorUse() = default;

GeneratorUse::~GeneratorUse() {
    generatorNote.drew = true;
    generatorNote.state = randomState.state;
}

GeneratorNote& threadGeneratorNote() { return generatorNote; }
