// Process-wide state of the application shell: settings from the setup
// dialog and input. The window size belongs to the timeline (the frames
// drawn into it), the capture slots to the capture effects, the display-list
// ring to the isosurface; createWindow and initGraphics fill them.
#pragma once

#include "format/stream.h"
#include "platform/platform.h"

#include <cstdint>

struct Event;
struct ProjectLists;
struct Playback;

struct Settings {
    int32_t fullScreen = 0;  // counts as on when equal to 1
    int32_t music = 0;       // counts as on when non-zero
    DisplayMode displayMode;
    int32_t vsync = 1;
    int32_t alwaysOnTop = 0;
    float monitorAspect = 4.0f / 3.0f;
    int32_t multisamples = 0;  // samples per pixel of the window; 0: no antialiasing
};

struct ShellState {
    Settings settings;
    InputState input;  // keyDown and quitRequested
};

extern ShellState shell;

// The input gathered so far, handed over and cleared.
InputState takeInput();
// Forgets a request to end the show (one an EndShow made while a tool
// played past it).
void clearQuitRequest();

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

// The show the loading display plays (null: none).
void setLoadingShow(ProjectLists* show);
// Turns the loading display on or off; answers whether it was on.
bool setLoadingDisplay(bool on);

// The loading display: at most one repaint per 100 ms, each after every
// pending window event is handled. Answers false (cancel the load) once
// Escape is down; does nothing and answers true while the display is off.
bool reportLoadProgress(float progress);
// The loading show's first frame now, not at the load's first report (a
// few hundred milliseconds into the main show's load). Escape held now is
// seen again at that report.
void showFirstLoadingFrame();
// loadProject with the loading display listening to its progress.
int loadProjectWithDisplay(ProjectStream& stream, ProjectLists& lists);

constexpr const char* showCaption = "Brimlight - Quarvel08 invite";

// The new-handler of the player and the tool: prints describeOutOfMemory's
// message and ends the process with exit code 1, never with an abort. Only
// the shell ends the process: below it an allocation that fails calls the
// installed new-handler, or throws std::bad_alloc when there is none.
[[noreturn]] void endProcessOutOfMemory();

// Opens the window and context and sets the initial GL state.
// samples above 1: multisampled (antialiased) drawing with that many samples.
// Runs a show's events at clock (dispatchEvents) with its playback state
// and its generator swapped in; an EndShow among them requests the end of
// the show (input.quitRequested). events may be some of the show's, with
// their own active flags.
void dispatchShowEvents(int32_t clock, Event* events, uint8_t* active, int eventCount,
                        Playback& playback);
// The same for all of the show's events.
void dispatchShowEvents(int32_t clock, ProjectLists& show);
bool createWindow(const char* caption, const DisplayMode& mode, bool fullScreen,
                  bool alwaysOnTop, std::string* error, int samples = 0);
// The initial GL state every effect starts from (also used offscreen).
void setInitialGlState();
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
