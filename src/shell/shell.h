// Process-wide state of the application shell: the settings the setup
// dialog chose and the input the event pump gathers.
#pragma once

#include "platform/platform.h"

#include <cstdint>

struct Settings {
    DisplayMode displayMode;
    float monitorAspect = 4.0f / 3.0f;
    int32_t multisamples = 0;  // samples per pixel of the window; 0: no antialiasing
    bool fullScreen = false;
    bool music = false;
    bool vsync = true;
    bool alwaysOnTop = false;
    int32_t anisotropy = 0;    // anisotropic texture filtering; 0: trilinear only
};

struct ShellState {
    Settings settings;
    InputState input;  // keyDown and quitRequested
};

extern ShellState shell;

// The input gathered so far, handed over and cleared.
InputState takeInput();
// Forgets a request to end the show (one an EndShow made while a tool
// played past it).
void clearQuitRequest();

constexpr const char* showCaption = "Brimlight - Quarvel08 invite";
