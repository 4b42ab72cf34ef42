// brimlight-tool events IMAGE: one line per event.
#include "project/event_format.h"
#include "timeline/event.h"
#include "tool/event_text.h"
#include "tool/tool.h"

#include <cstdio>

int commandEvents(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, args, &error) || args.positional.size() != 1 ||
        !args.options.empty()) {
        if (!error.empty()) report(exitUsage, error);
        std::fprintf(stderr, "usage: brimlight-tool events IMAGE\n");
        return exitUsage;
    }
    std::vector<uint8_t> bytes;
    if (!loadImageBytes(args.positional[0], bytes, &error)) return report(exitBadInput, error);
    if (!startOffscreenEngine(800, 600, &error)) return report(exitBadInput, error);
    ProjectLists lists;
    StreamDiagnostics diag;
    if (!loadCheckedProject(bytes, lists, diag)) return report(exitBadInput, diag.error);
    for (int i = 0; i < lists.eventCount; ++i)
        std::printf("%s\n", describeEvent(lists.events[i]).c_str());
    return exitOk;
}
