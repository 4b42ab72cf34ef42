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

// Loads an embedded or in-memory image into lists, with the loading
// display; Escape during it ends the process.
int loadProjectImage(const uint8_t* data, size_t size, ProjectLists& lists);
// DemoClock from a soundtrack position: seconds x 100, ties to even.
int32_t demoClockFromSeconds(double seconds);
// DemoClock from the wall clock: unsigned difference, truncating division.
int32_t demoClockFromMilliseconds(uint32_t now, uint32_t startTime);

// initialiseEngine, then the loading show, the soundtrack and the main show.
bool initialise(std::string* error);
void runMainLoop();
void shutdown();
