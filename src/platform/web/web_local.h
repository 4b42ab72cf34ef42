// Private state of the browser side of the platform layer.
#pragma once

#include <cstdint>

// The render layer's WebGL state for a new canvas of this size.
void webRenderInitialise(int width, int height);
// Draws what is still collected, before the frame is shown or read.
void webRenderFinishFrame();
// Draws what is still collected and makes the frame's alpha opaque, before
// the browser shows it.
void webRenderPresent();
// The multitexture entry points by their GL names; null for others.
void* webRenderProcAddress(const char* name);
