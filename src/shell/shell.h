// Process-wide state of the application shell: settings from the setup
// dialog, input, the window and the GL resources several effects share.
#pragma once

#include "format/stream.h"
#include "platform/platform.h"

#include <cstdint>

struct ProjectLists;

struct Settings {
    int32_t fullScreen = 0;  // counts as on when equal to 1
    int32_t music = 0;       // counts as on when non-zero
    DisplayMode displayMode;
    int32_t vsync = 1;
    int32_t alwaysOnTop = 0;
    float monitorAspect = 4.0f / 3.0f;
    int32_t multisamples = 0;  // samples per pixel of the window; 0: no antialiasing
};

struct CaptureSlot {
    uint32_t glName = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

constexpr int captureSlotCount = 6;
constexpr int isoListPoolSize = 100;

using ActiveTextureFn = void (*)(unsigned texture);
using MultiTexCoord2fFn = void (*)(unsigned target, float s, float t);

struct ShellState {
    Settings settings;
    InputState input;  // keyDown and quitRequested
    int windowWidth = 800;
    int windowHeight = 600;
    CaptureSlot captureSlots[captureSlotCount];
    int captureWidth = 1024;
    int captureHeight = 1024;
    ActiveTextureFn activeTexture = nullptr;
    MultiTexCoord2fFn multiTexCoord2f = nullptr;
    // The isosurface effect's display-list pool (its ring order).
    uint32_t isoLists[isoListPoolSize] = {};
};

extern ShellState shell;

// The loading display's state, one copy reused by every load.
struct LoadState {
    bool loadingDisplayOn = false;
    uint32_t lastDisplayTime = 0;
    uint32_t (*clock)() = nullptr;  // milliseconds; the platform clock when null
    // Handles pending window events (all when maxEvents < 0), returns how many;
    // platformPumpEvents when null.
    int (*pumpEvents)(InputState& input, int maxEvents) = nullptr;
    ProjectLists* loadingShow = nullptr;  // drawn by the loading display
};

extern LoadState loadState;

// The loading display: at most one repaint per 100 ms, each after every
// pending window event is handled. Answers false (cancel the load) once
// Escape is down; does nothing and answers true while the display is off.
bool reportLoadProgress(float progress);
// loadProject with the loading display listening to its progress.
int loadProjectWithDisplay(ProjectStream& stream, ProjectLists& lists);

constexpr const char* showCaption = "Brimlight - Quarvel08 invite";

// Opens the window and context and sets the initial GL state.
// samples above 1: multisampled (antialiased) drawing with that many samples.
bool createWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                  bool alwaysOnTop, std::string* error, int samples = 0);
// The initial GL state every effect starts from (also used offscreen).
void setInitialGlState();
void setPixelProjection();
// glPopAttrib restores the current colour but Mesa leaves the colour-material
// parameters at the last colour of the popped scope, and a later glColor equal
// to the restored colour does not update them. Call after every attribute pop
// that may enclose colour changes, so each list's first colour takes effect.
void resyncColourMaterial();
// Smallest power of two that is at least size, and at least 256.
int captureSizeFor(int size);
// Extension check, capture slots, display-list pool, jitter table. Returns
// false with a message when multitexturing is missing.
bool initGraphics(std::string* error);
// Normalisation, subdivision weights, texture workspace, initGraphics: the
// engine's start-up on the current context (the player, the tools, the tests).
bool initialiseEngine(std::string* error);
// initialiseEngine, then the loading show, the soundtrack and the main show.
bool initialise(std::string* error);
void runMainLoop();
void shutdown();
