// The window's initial GL state, the pixel projection and the shared GL
// resources created at start-up.
#include "shell/shell.h"

#include "platform/gl.h"
#include "timeline/capture.h"
#include "timeline/event.h"
#include "timeline/grid_warp.h"
#include "world/isosurface.h"

#include <cstring>

// Holds the shell's shared state and prepares the window side of GL. createWindow records the
// window size, opens the window and sets the starting GL state; initGraphics needs that size and a
// current context to look up the multitexture calls and create the capture textures. Input
// collects in shell.input, which takeInput empties and clearQuitRequest changes in one flag only.
ShellState shell;

// Returns the collected input and resets the shared copy to its defaults, so the next call sees
// only what arrived since.
InputState takeInput() {
    InputState input = shell.input;
    shell.input = InputState{};
    return input;
}

void clearQuitRequest() { shell.input.quitRequested = false; }

bool createWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                  bool alwaysOnTop, std::string* error, int samples) {
    timeline.windowWidth = mode.width;
    timeline.windowHeight = mode.height;
    if (!platformCreateWindow(caption, mode, fullScreen, alwaysOnTop, error, samples)) return false;
    setInitialGlState();
    return true;
}

void setInitialGlState() {
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha 0 are dropped before they write colour or depth.
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_NORMALIZE);
    glDepthFunc(GL_LEQUAL);
    // The tracked property is set before tracking is enabled: GL's default is ambient and diffuse,
    // and enabling first would overwrite the ambient material with the current colour.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
}

static bool hasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions) return std::strstr(extensions, name) != nullptr;
    // Core profiles list extensions one by one.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // If the lookup gives null, the loop below does not run and the extension counts as absent.
    auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(platformGetProcAddress("glGetStringi"));
    for (GLint i = 0; getStringi && i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, i)), name) == 0)
            return true;
    return false;
}

bool initGraphics(std::string* error) {
    if (!hasExtension("GL_ARB_multitexture")) {
        if (error) *error = "Required extensions not supported. ZUX...";
        return false;
    }
    captures.multiTexCoord2f =
        reinterpret_cast<MultiTexCoord2fFn>(platformGetProcAddress("glMultiTexCoord2fARB"));
    captures.activeTexture =
        reinterpret_cast<ActiveTextureFn>(platformGetProcAddress("glActiveTextureARB"));
    if (!captures.multiTexCoord2f || !captures.activeTexture) {
        if (error) *error = "The multitexture entry points are missing from the OpenGL driver.";
        return false;
    }
    for (CaptureSlot& slot : captures.slots) {
        slot = CaptureSlot{};
        glGenTextures(1, &slot.glName);
        glBindTexture(GL_TEXTURE_2D, slot.glName);
        // GL's default minifying filter reads mipmaps; without this line a texture holding only
        // its base level would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    captures.width = captureSizeFor(timeline.windowWidth);
    captures.height = captureSizeFor(timeline.windowHeight);
    glDisable(GL_TEXTURE_2D);
    initIsosurface();
    buildJitterTable(0, 0.4140625f, 0.78125f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    return true;
}
