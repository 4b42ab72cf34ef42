// Private state of the platform layer's Win32 side, shared by its files only.
#pragma once

#include <windows.h>

#include <cstdint>

struct InputState;

struct Win32State {
    HINSTANCE instance = nullptr;
    // The show's window and its WGL context.
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC glContext = nullptr;
    bool fullScreen = false;   // the display is switched to the show's mode
    bool cursorHidden = false;
    // Where the window procedure writes keys and the close request: the
    // table of the last event pump.
    InputState* input = nullptr;
    // Offline rendering runs the wall clock from the frame's time.
    bool clockFrozen = false;
    uint32_t frozenMilliseconds = 0;
    // The offscreen context: a hidden window's context rendering into a
    // framebuffer object.
    HWND offscreenWindow = nullptr;
    HDC offscreenDeviceContext = nullptr;
    HGLRC offscreenContext = nullptr;
    unsigned framebuffer = 0, colourBuffer = 0, depthBuffer = 0;
};

extern Win32State win32;

// Sets the pixel format every context of the program uses: double-buffered
// RGBA of the given depth with a 24-bit depth buffer, nothing else.
bool setPixelFormat(HDC deviceContext, int colourBits);
