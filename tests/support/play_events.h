// Plays loose events, not a loaded show's, with a show state of the test's.
#pragma once

#include "project/playback.h"
#include "timeline/event.h"

#include <cstdint>

// dispatchEvents at clock with state's flags (grown to count on first use)
// and its capture areas and world state.
void playEvents(int32_t clock, Event* events, int count, Playback& state);
