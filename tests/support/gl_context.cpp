/*
 * Gives GL tests a context, a standard lit view and a way to read back what was drawn. A test
 * calls useOffscreenContext first, because the other two functions issue GL calls to whatever
 * context is current. setUpLitView leaves its matrices and light enabled for the drawing that
 * follows.
 */
#include "support/gl_context.h"

#include "platform/gl.h"
#include "platform/platform.h"
#include "shell/engine.h"
#include "texgen/workspace.h"
#include "timeline/event.h"

#include <gtest/gtest.h>
#include <string>

// The statics hold the last size, so a repeated call with it keeps the context as it stands, while
// a new size sets up context and engine again.
void useOffscreenContext(int width, int height) {
    static int currentWidth = 0, currentHeight = 0;
    if (currentWidth != width || currentHeight != height) {
        std::string error;
        ASSERT_TRUE(platformCreateOffscreenContext(width, height, &error)) << error;
        currentWidth = width;
        currentHeight = height;
        setWindowSize(width, height);
        ASSERT_TRUE(initialiseEngine(&error)) << error;
    }
}

std::vector<uint8_t> readFramebuffer(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL returns the bottom row first.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + (height - 1 - y) * row, row, flipped.data() + y * row);
    return flipped;
}

void setUpLitView(int width, int height, double fovY, double distance, const float clear[3],
                  const float lightDirection[3]) {
    glViewport(0, 0, width, height);
    glClearColor(clear[0], clear[1], clear[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovY, double(width) / height, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, distance, 0, 0, 0, 0, 1, 0);
    // With w = 0 this is a direction, so the camera's shift by distance leaves it unchanged.
    const float light[4] = {lightDirection[0], lightDirection[1], lightDirection[2], 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}
