// Builds the two Project images: until the shows are written, a timeline of
// clear-colour events that runs to the end of the show.
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "timeline/event.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

// Covers 0 to end with clears that start every step hundredths and stop just before the next one.
// With end 18519 and step 200 the last clear starts at 18400 and is cut from 18599 to 18519. step
// must be positive, or the loop would not finish.
static std::vector<EventRecord> colourTimeline(int end, int step, bool endShow) {
    std::vector<EventRecord> events;
    for (int t = 0, k = 0; t < end; t += step, ++k) {
        EventRecord e;
        e.start = t;
        e.end = std::min(t + step - 1, end);
        e.type = ClearBuffers;
        // At k = 4 the phase is 4, so the second value rises to 160 while the others stay at 40
        // and 50.
        int phase = k % 6;
        e.params = clearBuffersParams(phase == 0 || phase == 3 ? 200 : 40,
                                      phase == 1 || phase == 4 ? 160 : 30,
                                      phase == 2 || phase == 5 ? 220 : 50, 255, true, true);
        events.push_back(e);
    }
    // The closing event starts at end itself, so main gets it at 18519 and loading, whose ten
    // clears stop at 999, goes without.
    if (endShow) {
        EventRecord e;
        e.start = end;
        e.end = end + 100;
        e.type = EndShow;
        events.push_back(e);
    }
    return events;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    try {
        const std::string dir = argv[1];
        ProjectImage main, loading;
        writeEventSection(main.events, colourTimeline(18519, 200, true));
        writeEventSection(loading.events, colourTimeline(1000, 100, false));
        writeFile(dir + "/main.prj", assembleProject(main));
        writeFile(dir + "/loading.prj", assembleProject(loading));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
