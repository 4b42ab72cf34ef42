// show-build OUTDIR PICTURES: builds the two Project images from their
// scores and writes OUTDIR/main.prj and OUTDIR/loading.prj, each with its
// map of names beside it (main.names, loading.names). PICTURES is where
// picture-build wrote the show's pictures. A mistake in a score stops it
// with the score's file and line; warnings go to stderr.
#include "shows.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::printf("usage: %s OUTDIR PICTURES\nBuilds OUTDIR/main.prj and OUTDIR/loading.prj "
                    "from the scores, with their maps of names (main.names, loading.names);\n"
                    "PICTURES holds picture-build's pictures.\n", argv[0]);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR PICTURES\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1], pictures = argv[2];
    const char* building = "";
    // Each image, then its names: a names file is never newer than its image.
    auto write = [&](const char* name, void (*score)(ShowBuilder&)) {
        building = name;
        ShowBuilder show(pictures);
        score(show);
        const std::vector<uint8_t> image = assembleProject(show.build());
        for (const std::string& w : show.warnings()) std::fprintf(stderr, "warning: %s\n", w.c_str());
        writeFile(dir + "/" + name + ".prj", image);
        const std::string names = nameMapText(show.names(image));
        writeFile(dir + "/" + name + ".names", std::vector<uint8_t>(names.begin(), names.end()));
    };
    try {
        write("loading", buildLoadingShow);
        write("main", buildMainShow);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s show: %s\n", building, e.what());
        return 1;
    }
    return 0;
}
