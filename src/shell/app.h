// The player's start-up, main loop and shutdown.
#pragma once

#include "project/project.h"

#include <cstdint>
#include <string>

struct AudioStream;

struct AppState {
    ProjectLists loadingShow;
    ProjectLists mainShow;
    AudioStream* musicStream = nullptr;
};

extern AppState app;

// Loads an embedded or in-memory image into lists.
int loadProjectImage(const uint8_t* data, size_t size, ProjectLists& lists);
// One frame of a show at a clock value: scissor off, clear, dispatch.
void drawShowFrame(int32_t clock, ProjectLists& lists);
// DemoClock from a soundtrack position: seconds x 100, ties to even.
int32_t demoClockFromSeconds(double seconds);
// DemoClock from the wall clock: unsigned difference, truncating division.
int32_t demoClockFromMilliseconds(uint32_t now, uint32_t startTime);
