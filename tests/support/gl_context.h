// An offscreen GL context with the player's start-up state, shared by the
// tests of one executable.
#pragma once

#include <cstdint>
#include <vector>

// Creates the context on first use (width x height) and resets the shell's
// window size; fails the test when no context can be made.
void useOffscreenContext(int width = 800, int height = 600);
// RGBA pixels of the framebuffer, top row first.
std::vector<uint8_t> readFramebuffer(int width, int height);

// Clears to clear (RGB) and sets a fovY-degree perspective looking down -z
// from (0, 0, distance), lit by one directional light (lighting left on).
void setUpLitView(int width, int height, double fovY, double distance, const float clear[3],
                  const float lightDirection[3]);
