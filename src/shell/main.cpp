// The player's entry point.
#include "platform/audio.h"
#include "platform/gl.h"
#include "shell/app.h"
#include "shell/setup_dialog.h"
#include "shell/shell.h"
#include "timeline/event.h"

#include <cstdlib>

static int fail(const std::string& message) {
    platformMessageBox("Error!", message.c_str());
    platformDestroyWindow();
    return EXIT_FAILURE;
}

int main(int argc, char** argv) {
    if (!showSetupDialog(shell.settings, argc, argv)) return 0;

    timeline.monitorAspect = shell.settings.monitorAspect;
    std::string error;
    if (!createWindow(showCaption, shell.settings.displayMode, shell.settings.fullScreen == 1,
                      shell.settings.alwaysOnTop == 1, &error))
        return fail(error);
    platformInhibitScreenSaver();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    platformSwapBuffers();
    platformPumpEvents(shell.input, 1);

    if (!initialise(&error)) return fail(error);
    if (shell.settings.vsync) platformSetSwapInterval(1);
    runMainLoop();
    if (shell.settings.music) {
        audioStop(app.musicStream);
        audioFree(app.musicStream);
    }
    shutdown();
    return 0;
}
