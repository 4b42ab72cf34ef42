// The player's entry point.
#include "data/embedded.h"
#include "format/stream.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "shell/app.h"
#include "shell/out_of_memory.h"
#include "shell/setup_dialog.h"
#include "shell/shell.h"
#include "shell/window.h"
#include "texgen/texture_upload.h"
#include "timeline/event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs the player from its arguments to its exit code. The arguments preset the settings, the
// setup dialog completes them, and the window is created from the result before initialise loads
// the shows and runMainLoop plays the main one. Start-up failures after the dialog go through
// fail, which shows a message box; earlier ones are printed to stderr. Bad arguments exit with 2,
// other failures with EXIT_FAILURE.
static int fail(const std::string& message) {
    // Out of full screen first, so that the message shows on the desktop.
    platformDestroyWindow();
    platformMessageBox("Error!", message.c_str());
    return EXIT_FAILURE;
}

static const char playerUsage[] =
    "usage: brimlight [-h | --help] [--aniso N]\n"
    "Plays the show: the setup dialog first (display mode, aspect, antialiasing,\n"
    "texture filtering, Fullscreen, V-sync, Music), then the loading show and the\n"
    "show. Escape ends it. --aniso N (2, 4, 8 or 16) chooses anisotropic texture\n"
    "filtering in the dialog; 0 or none: off.\n";

int main(int argc, char** argv) {
    // Help is looked for in a pass of its own, so it wins over a bad argument before it: "--foo
    // -h" prints the usage and returns 0.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::fputs(playerUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        // As the last argument, --aniso has no value to read and falls through to the
        // unknown-argument error.
        if (!std::strcmp(argv[i], "--aniso") && i + 1 < argc) {
            const char* n = argv[++i];
            if (std::strcmp(n, "0") && std::strcmp(n, "2") && std::strcmp(n, "4") &&
                std::strcmp(n, "8") && std::strcmp(n, "16")) {
                std::fprintf(stderr, "brimlight: --aniso wants 0, 2, 4, 8 or 16\n%s", playerUsage);
                return 2;
            }
            // Only the five listed texts reach atoi; "3" or "4x" is refused above. The dialog
            // preselects this degree, and its final choice replaces it.
            shell.settings.anisotropy = std::atoi(n);
            continue;
        }
        std::fprintf(stderr, "brimlight: unknown argument '%s'\n%s", argv[i], playerUsage);
        return 2;
    }
    platformStartupMark("main");
    platformLimitProcessMemory(endProcessOutOfMemory);
    // A second start while one plays: the first comes to the front instead.
    if (!platformFirstInstance("Brimlight.Quarvel08", setupDialogTitle, showCaption)) return 0;
    const EmbeddedImage icon = embeddedIcon();
    platformSetApplicationIcon(icon.size ? icon.data : nullptr, embeddedIconSize);
    std::string error;
    switch (showSetupDialog(shell.settings, &error)) {
    case SetupChoice::quit:
        return 0;
    case SetupChoice::failed:
        std::fprintf(stderr, "%s\n", error.c_str());
        return EXIT_FAILURE;
    case SetupChoice::start:
        break;
    }

    platformStartupMark("dialog closed");
    setMonitorAspect(shell.settings.monitorAspect);
    if (!createWindow(showCaption, shell.settings.displayMode, shell.settings.fullScreen,
                      shell.settings.alwaysOnTop, &error, shell.settings.multisamples)) {
        // With 0 or 1 samples there is no antialiasing to give up, and a second try would repeat
        // the first.
        if (shell.settings.multisamples <= 1) return fail(error);
        // The driver may not offer the chosen multisampling for a window: without it.
        std::fprintf(stderr, "brimlight: %s; playing without antialiasing\n", error.c_str());
        shell.settings.multisamples = 0;
        if (!createWindow(showCaption, shell.settings.displayMode,
                          shell.settings.fullScreen, shell.settings.alwaysOnTop, &error))
            return fail(error);
    }
    platformInhibitScreenSaver();
    if (shell.settings.anisotropy > 1 && setTextureAnisotropy(shell.settings.anisotropy) == 0)
        std::fprintf(stderr, "brimlight: the driver offers no anisotropic filtering; textures "
                             "are filtered without it\n");
    // A new window's buffers have undefined contents, so a cleared one is shown before loading
    // starts.
    render.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    platformSwapBuffers();
    platformPumpEvents(shell.input, 1);
    platformStartupMark("window shown");

    if (!initialise(&error)) return fail(error);
    if (shell.settings.vsync) platformSetSwapInterval(1);
    platformStartupMark("main loop");
    runMainLoop();
    // The stream is opened only with music on, and initialise has already failed if that was not
    // possible.
    if (shell.settings.music) {
        audioStop(app.musicStream);
        audioFree(app.musicStream);
    }
    shutdown();
    return 0;
}
