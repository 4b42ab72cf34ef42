// The worst frame the load estimates: events count on every clock from
// their start to their end, both included.
#include "format/effect_frame.h"
#include "project/frame_budget.h"
#include "project/project.h"
#include "timeline/event.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

FrameWork worstOf(std::vector<Event> events) {
    ProjectLists lists;
    lists.events = events.data();
    lists.eventCount = int(events.size());
    return estimateFrameWork(lists);
}

Event clear(int32_t start, int32_t end) {
    Event e{};
    e.start = start;
    e.end = end;
    e.type = ClearBuffers;
    return e;
}

// Events that only meet at one clock overlap there, and the first clock
// with the worst work is the one named.
TEST(FrameBudget, EventsMeetingAtAClockAddUpThereAndTheFirstWorstIsNamed) {
    const int64_t one = worstOf({clear(0, 100)}).worst;
    ASSERT_GT(one, 0);
    struct Case {
        std::vector<Event> events;
        int64_t worst;
        int32_t clock;
        int active;
    } cases[] = {
        {{clear(0, 100), clear(100, 200), clear(200, 300)}, 2 * one, 100, 2},
        {{clear(0, 100), clear(101, 200)}, one, 0, 1},
        {{clear(0, 100), clear(50, 40)}, one, 0, 1},  // backwards: no work
    };
    for (const Case& c : cases) {
        const FrameWork f = worstOf(c.events);
        EXPECT_EQ(f.worst, c.worst);
        EXPECT_EQ(f.clock, c.clock);
        EXPECT_EQ(f.events, c.active);
    }
}

}  // namespace
