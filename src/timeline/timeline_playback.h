// The timeline's part of what a show carries from frame to frame.
#pragma once

#include "timeline/capture.h"

#include <cstdint>
#include <vector>

struct TimelinePlayback {
    // Per event of the show: 1 if it was drawn in the previous frame.
    std::vector<uint8_t> eventActive;
    CaptureArea captureAreas[captureSlotCount];
};
