// Reference-image comparison for offscreen GL tests.
#pragma once

#include <string>

// The picture is compared in tiles of 16 x 16 pixels, so that a fault inside
// the part an effect draws is not averaged away by the rest of the frame.
// The defaults ask for the exact picture, which Mesa's software renderer
// gives over repeated runs and any LP_NUM_THREADS.
struct ReferenceTolerance {
    double tileMean = 0;      // largest mean absolute channel difference of a tile, 0..255
    int farOffThreshold = 0;  // a pixel whose worst channel differs more is "far off"
    int farOffPixels = 0;     // far-off pixels allowed in the whole picture
};

// Compares the width x height framebuffer (RGB, box-averaged by scale, 1 or
// 2) with tests/reference/<name>.png. With BRIMLIGHT_UPDATE_REFERENCES set
// the reference is rewritten instead (`make references`); on a mismatch the
// actual picture is written to the test's temporary directory and named in
// the failure with the worst tile.
void expectFramebufferMatches(const std::string& name, int width, int height, int scale = 1,
                              ReferenceTolerance tolerance = {});
