// brimlight-tool export OUTDIR: writes the embedded images.
#include "author/project_writer.h"
#include "data/embedded.h"
#include "tool/tool.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int commandExport(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {}, args, &error) || args.positional.size() != 1 ||
        !args.options.empty()) {
        return reportUsage(error, "usage: brimlight-tool export OUTDIR\n");
    }
    const std::string dir = args.positional[0];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return report(exitBadInput, "cannot create " + dir + ": " + ec.message());
    auto bytesOf = [](EmbeddedImage e) { return std::vector<uint8_t>(e.data, e.data + e.size); };
    const struct {
        const char* name;
        EmbeddedImage image;
    } files[] = {{"main.prj", embeddedMainProject()},
                 {"loading.prj", embeddedLoadingProject()},
                 {"soundtrack.mp3", embeddedSoundtrack()}};
    try {
        for (const auto& f : files) {
            writeFile(dir + "/" + f.name, bytesOf(f.image));
            std::printf("wrote %s/%s (%zu bytes)\n", dir.c_str(), f.name, size_t(f.image.size));
        }
    } catch (const std::exception& e) {
        return report(exitBadInput, e.what());
    }
    return exitOk;
}
