#include "project/playback.h"

#include <utility>

void swapShowGenerator(Playback& playback) { std::swap(playback.random, randomState); }
