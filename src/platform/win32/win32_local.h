// Private state of the platform layer's Win32 side, shared by its files only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct InputState;

// A hidden window with a context of the program's pixel format, current on
// this thread: what the offscreen context is made of, and what WGL needs
// current before it answers its extension calls.
struct HiddenContext {
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC context = nullptr;
};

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
    // framebuffer object; multisampled, frames resolve into a second one.
    HiddenContext offscreen;
    unsigned framebuffer = 0, colourBuffer = 0, depthBuffer = 0;
    unsigned resolveFramebuffer = 0, resolveColourBuffer = 0;
    int offscreenWidth = 0, offscreenHeight = 0;
};

extern Win32State win32;

// Sets the pixel format every context of the program uses: double-buffered
// RGBA of the given depth with a 24-bit depth buffer, nothing else.
bool setPixelFormat(HDC deviceContext, int colourBits);
// The same format with `samples` samples per pixel (WGL_ARB_multisample),
// exactly that many; 0 when the driver has none. Needs a current context.
int multisampleFormat(HDC deviceContext, int colourBits, int samples);
// The most samples per pixel a window's format offers (0 without
// multisampling). Needs a current context.
int maxWindowSamples(HDC deviceContext);

bool openHiddenContext(HiddenContext& hidden, std::string* error);
void closeHiddenContext(HiddenContext& hidden);

// The whole MP3 image as the player hears it: interleaved 16-bit PCM.
bool decodeSoundtrackPcm(const uint8_t* mp3, size_t length, std::vector<uint8_t>* pcm,
                         int* sampleRate, int* channels, std::string* error);
