// Setup dialog: until the dialog exists, the show starts windowed at
// 800 x 600 with the music off and v-sync on.
#include "shell/setup_dialog.h"

bool showSetupDialog(Settings& settings, int, char**) {
    settings.fullScreen = 0;
    settings.music = 0;
    settings.vsync = 1;
    settings.alwaysOnTop = 0;
    settings.displayMode = DisplayMode{800, 600, 60, 32};
    settings.monitorAspect = 4.0f / 3.0f;
    return true;
}
