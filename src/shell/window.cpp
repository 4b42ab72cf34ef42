// The player's window.
#include "shell/window.h"

#include "timeline/event.h"

bool createWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                  bool alwaysOnTop, std::string* error, int samples) {
    // The timeline's size is set before the platform call, so it changes even when the window
    // cannot be created.
    setWindowSize(mode.width, mode.height);
    return platformCreateWindow(caption, mode, fullScreen, alwaysOnTop, error, samples);
}
