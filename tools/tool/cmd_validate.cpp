// brimlight-tool validate IMAGE: reads every section with bounds checks.
#include "tool/tool.h"

#include <cstdio>

int commandValidate(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, args, &error) || args.positional.size() != 1 ||
        !args.options.empty()) {
        return reportUsage(error, "usage: brimlight-tool validate IMAGE\n");
    }
    std::vector<uint8_t> bytes;
    if (!loadImageBytes(args.positional[0], bytes, &error)) return report(exitBadInput, error);
    if (!startOffscreenEngine(800, 600, &error)) return report(exitBadInput, error);
    ProjectLists lists;
    StreamDiagnostics diag;
    bool ok = loadCheckedProject(bytes, lists, diag);
    std::printf("%s: %zu bytes\n", args.positional[0].c_str(), bytes.size());
    for (const SectionRange& s : diag.sections)
        std::printf("  %-15s bytes %8zu..%-8zu %5d records\n", s.name.c_str(), s.begin, s.end,
                    s.count);
    for (const std::string& w : diag.warnings) std::printf("warning: %s\n", w.c_str());
    if (!ok) return report(exitBadInput, diag.error);
    std::printf("ok\n");
    return exitOk;
}
