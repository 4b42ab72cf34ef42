// brimlight-tool: inspects, validates and renders Project images.
#include "format/stream.h"
#include "platform/platform.h"
#include "shell/out_of_memory.h"
#include "tool/tool.h"

#include <cstdio>
#include <cstring>

// One row of the command table, used by main both to dispatch and to print help.
struct Command {
    const char* name;
    // Gets only what follows the command's name, so its argv[0] is the first argument and not the
    // program.
    int (*run)(int argc, char** argv);
    // Printed after "brimlight-tool ", so it starts with the command's own name.
    const char* usage;
    const char* details = nullptr;  // more for --help
};

// The order here is the order of the usage list. A new row is enough to make a command run and
// appear in the help.
static const Command commands[] = {
    {"events", commandEvents, "events IMAGE"},
    {"validate", commandValidate, "validate IMAGE"},
    {"export", commandExport, "export OUTDIR"},
    {"meshes", commandMeshes, "meshes IMAGE OUTDIR"},
    {"textures", commandTextures, "textures IMAGE OUTDIR"},
    {"world", commandWorld,
     "world IMAGE --world ID [--camera ID --camera-time T] [--clip ID --time T]\n"
     "                      (IDs or, with the image's map of names, names)"},
    {"particles", commandParticles,
     "particles IMAGE --time T [--fps N] [--size WxH] [--aspect W:H]"},
    {"render", commandRender,
     "render IMAGE [--time S | --from S --to S] [--fps N] [--size WxH] [--aspect W:H]\n"
     "                      [--loading-progress P] [--msaa N] [--aniso N] [--bench] -o OUT"},
    {"play", commandPlay,
     "play IMAGE [--from S] [--size WxH] [--aspect W:H] [--no-music] [--msaa N] [--aniso N] [--watch]",
     playDetails},
};

// Returns exitUsage whichever stream it wrote to, so that main can return the call directly. The
// --help branch ignores the value and returns exitOk.
static int usage(FILE* out = stderr) {
    std::fprintf(out, "usage: brimlight-tool COMMAND ...\n");
    for (const Command& c : commands) std::fprintf(out, "  brimlight-tool %s\n", c.usage);
    std::fprintf(out, "IMAGE is a Project image file, or @main / @loading.\n"
                      "brimlight-tool COMMAND --help shows one command's usage.\n");
    return exitUsage;
}

int main(int argc, char** argv) {
    // Comes before anything else so that the limit is in place when a command starts to allocate.
    platformLimitProcessMemory(endProcessOutOfMemory);
    if (argc < 2) return usage();
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage(stdout);
        return exitOk;
    }
    for (const Command& c : commands) {
        // strcmp gives 0 for equal strings, so a nonzero result means another command. Names must
        // match in full.
        if (std::strcmp(argv[1], c.name)) continue;
        // -h / --help anywhere after the command: its usage on stdout, before
        // any other argument is looked at.
        for (int i = 2; i < argc; ++i)
            if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
                std::printf("usage: brimlight-tool %s\n", c.usage);
                if (c.details) std::fputs(c.details, stdout);
                return exitOk;
            }
        // For "brimlight-tool world @main" the command sees argc 1 and argv[0] "@main".
        return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "brimlight-tool: unknown command '%s'\n", argv[1]);
    return usage();
}
