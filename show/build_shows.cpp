// show-build OUTDIR PICTURES: builds the two Project images from their
// scores and writes OUTDIR/main.prj and OUTDIR/loading.prj. PICTURES is
// where picture-build wrote the show's pictures.
#include "shows.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::printf("usage: %s OUTDIR PICTURES\nBuilds OUTDIR/main.prj and OUTDIR/loading.prj "
                    "from the scores; PICTURES holds picture-build's pictures.\n", argv[0]);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR PICTURES\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1], pictures = argv[2];
    const char* building = "";
    try {
        building = "loading show";
        ShowBuilder loading(pictures);
        buildLoadingShow(loading);
        writeFile(dir + "/loading.prj", assembleProject(loading.build()));
        building = "main show";
        ShowBuilder main(pictures);
        buildMainShow(main);
        writeFile(dir + "/main.prj", assembleProject(main.build()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", building, e.what());
        return 1;
    }
    return 0;
}
