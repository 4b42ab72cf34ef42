// The loading display: frames of the loading show while a Project loads.
#pragma once

#include "format/stream.h"
#include "platform/platform.h"

#include <cstdint>

struct ProjectLists;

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
