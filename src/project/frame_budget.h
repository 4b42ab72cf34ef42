// What one frame of a loaded Project can cost at most: every event's worst
// work in a frame, summed over the events that can be active at the same
// clock. A checked load refuses a Project whose worst frame would take
// minutes or gigabytes, naming the frame's clock and its costliest events.
#pragma once

#include "format/stream.h"

#include <cstdint>

struct ProjectLists;
struct Event;

// The work of a frame is counted in units of about one pixel written at
// the 800 x 600 the show is made for (a capture copies 1024 x 1024).
struct FrameWork {
    int64_t worst = 0;        // the costliest frame's work
    int32_t clock = 0;        // a clock (hundredths of a second) that has it
    int events = 0;           // how many events are active then
    int costliest = -1;       // the event of that frame with the most work
    int64_t costliestWork = 0;
};

// The worst frame of the loaded lists.
FrameWork estimateFrameWork(const ProjectLists& lists);

// Records the worst frame's work in the stream's BudgetFrameWork and fails
// the load (an error naming the clock and the events) when it is over.
// Nothing happens without a listener.
bool checkFrameWork(ProjectStream& stream, const ProjectLists& lists);
