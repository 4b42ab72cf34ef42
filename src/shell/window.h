// The player's window.
#pragma once

#include "platform/platform.h"

#include <string>

// Opens the window and its GL context and gives the timeline its size.
// samples above 1: multisampled (antialiased) drawing with that many
// samples. initialiseEngine then starts the engine on it.
bool createWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                  bool alwaysOnTop, std::string* error, int samples = 0);
