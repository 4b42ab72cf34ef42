// Reference-image comparison for offscreen GL tests.
#pragma once

#include <string>

struct ReferenceTolerance {
    double meanDifference = 1.5;  // mean absolute channel difference, 0..255
    int farOffThreshold = 40;     // a pixel whose worst channel differs more is "far off"
    double farOffFraction = 1.0;  // largest share of far-off pixels allowed
};

// Compares the width x height framebuffer (RGB, box-averaged by scale, 1 or
// 2) with tests/reference/<name>.png. With BRIMLIGHT_UPDATE_REFERENCES set
// the reference is rewritten instead; on a mismatch the actual picture is
// written to the test's temporary directory and named in the failure.
void expectFramebufferMatches(const std::string& name, int width, int height, int scale = 1,
                              ReferenceTolerance tolerance = {});
