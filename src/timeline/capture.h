// The capture slots of the screen-capture effects: textures that hold copies
// of the frame buffer, and the multitexture entry points the feedback
// effects draw them with. initCaptures fills them once at start-up.
#pragma once

#include <cstdint>
#include <string>

// A slot's texture. Its contents and storage are GL state; where the last
// capture's rectangle lies in it travels with the show (CaptureArea).
struct CaptureSlot {
    uint32_t glName = 0;
    // The size the texture's storage was made at by its first capture (0
    // before); later captures of that size copy into it.
    int storageWidth = 0, storageHeight = 0;
};

constexpr int captureSlotCount = 6;

// Where the frame's rectangle lay in a slot's last capture, in texture
// coordinates: the effects that redraw a capture read it.
struct CaptureArea {
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

using ActiveTextureFn = void (*)(unsigned texture);
using MultiTexCoord2fFn = void (*)(unsigned target, float s, float t);

struct CaptureState {
    CaptureSlot slots[captureSlotCount];
    int width = 1024;  // of every slot's texture: powers of two that cover the window
    int height = 1024;
    ActiveTextureFn activeTexture = nullptr;
    MultiTexCoord2fFn multiTexCoord2f = nullptr;
};

extern CaptureState captures;

// Start-up on the GL context: checks for multitexturing, finds its entry
// points and names the slots' textures (linear, clamped). False with a
// message when the driver lacks them. setWindowSize sizes the textures.
bool initCaptures(std::string* error);

// Smallest power of two that is at least size, and at least 256.
int captureSizeFor(int size);
