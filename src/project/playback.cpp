/*
 * Passes on only the playback's generator; its timeline and world parts stay untouched.
 */
#include "project/playback.h"

void swapShowGenerator(Playback& playback) { swapRandomState(playback.random); }
