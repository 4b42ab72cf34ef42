// brimlight-tool export OUTDIR: writes the embedded images.
#include "data/embedded.h"
#include "tool/output_file.h"
#include "tool/tool.h"

#include <cstdio>
#include <filesystem>

int commandExport(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, {}, args, &error) || args.positional.size() != 1 ||
        !args.options.empty()) {
        return reportUsage(error, "usage: brimlight-tool export OUTDIR\n");
    }
    const std::string dir = args.positional[0];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return report(exitBadInput, "cannot create " + dir + ": " + ec.message());
    // Each file appears complete or not at all; an existing file or symlink
    // of the name is replaced.
    const std::pair<const char*, EmbeddedImage> files[] = {
        {"/main.prj", embeddedMainProject()},
        {"/loading.prj", embeddedLoadingProject()},
        {"/soundtrack.mp3", embeddedSoundtrack()},
    };
    for (const auto& [name, image] : files) {
        if (!writeOutputFile(dir + name, image.data, image.size, &error))
            return report(exitBadInput, error);
        std::printf("wrote %s%s (%zu bytes)\n", dir.c_str(), name, size_t(image.size));
    }
    return exitOk;
}
