// Private state of the platform layer, shared by its source files only.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

struct PlatformState {
    SDL_Window* window = nullptr;
    void* glContext = nullptr;  // SDL_GLContext
    bool fullScreen = false;
    // Offline rendering runs the wall clock from the frame's time.
    bool clockFrozen = false;
    uint32_t frozenMilliseconds = 0;
    // The setup dialog while it is open, and the display it was on: the
    // show's window opens on that display.
    SDL_Window* dialog = nullptr;
    int display = 0;
    // The application's icon (size x size RGBA8), given to every window made.
    const uint8_t* icon = nullptr;
    int iconSize = 0;
    // Offscreen EGL context.
    void* eglDisplay = nullptr;
    void* eglContext = nullptr;
    void* eglSurface = nullptr;
    unsigned framebuffer = 0, colourBuffer = 0, depthBuffer = 0;
    // With multisampling: the single-sample buffer frames resolve into.
    unsigned resolveFramebuffer = 0, resolveColourBuffer = 0;
    int offscreenWidth = 0, offscreenHeight = 0;
};

extern PlatformState platform;

// Gives the window the application's icon, if one was set.
void applyWindowIcon(SDL_Window* window);

void* eglProcAddress(const char* name);

// Starts SDL's video on a display server that shows windows; false (with the
// reason) when there is none.
bool ensureVideo(std::string* error);
