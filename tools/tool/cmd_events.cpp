// brimlight-tool events IMAGE: one line per event, with the names and the
// score's line of each when the image's map of names is there.
#include "format/event_format.h"
#include "timeline/event.h"
#include "tool/event_text.h"
#include "tool/tool.h"

#include <cstdio>

int commandEvents(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, {}, args, &error) || args.positional.size() != 1 ||
        !args.options.empty()) {
        return reportUsage(error, "usage: brimlight-tool events IMAGE\n");
    }
    ProjectLists lists;
    StreamDiagnostics diag;
    if (int code = openProjectImage(args.positional[0], lists, diag)) return code;
    std::vector<uint8_t> bytes;
    if (!loadImageBytes(args.positional[0], bytes, &error)) return report(exitBadInput, error);
    const ImageNames names = findImageNames(args.positional[0], bytes);
    if (!names.present) std::fprintf(stderr, "brimlight-tool: without names: %s\n", names.why.c_str());
    // The columns; times are hundredths of a second of show time, the rectangles
    // those of the first and the last frame.
    std::printf("%6s %6s %3s %-14s %s\n", "start", "end", "trk", "type",
                "from-rect -> to-rect parameters");
    for (int i = 0; i < lists.eventCount; ++i)
        std::printf("%s\n", describeEvent(lists.events[i], &names, i).c_str());
    return exitOk;
}
