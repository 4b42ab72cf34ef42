/*
 * Grows the active flags to count, never shrinking them, then hands everything on to
 * dispatchEvents.
 */
#include "support/play_events.h"

void playEvents(int32_t clock, Event* events, int count, Playback& state) {
    if (state.timeline.eventActive.size() < size_t(count)) state.timeline.eventActive.resize(size_t(count));
    dispatchEvents(clock, events, state.timeline.eventActive.data(), count, state.timeline, state.world);
}
