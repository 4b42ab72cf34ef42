// The loading display: frames of the loading show while a Project loads.
#include "platform/render.h"
#include "platform/platform.h"
#include "project/project.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "shell/shell.h"

#include <cmath>

LoadState loadState;

void setLoadingShow(ProjectLists* show) { loadState.loadingShow = show; }

bool setLoadingDisplay(bool on) {
    const bool was = loadState.loadingDisplayOn;
    loadState.loadingDisplayOn = on;
    return was;
}

static uint32_t loadClock() { return loadState.clock ? loadState.clock() : platformMilliseconds(); }

int loadProjectWithDisplay(ProjectStream& stream, ProjectLists& lists) {
    loadState.lastDisplayTime = loadClock() - 101;
    // With the display off nobody listens: the texture lanes then need not
    // take turns with it.
    stream.progress = loadState.loadingDisplayOn ? reportLoadProgress : nullptr;
    return loadProject(stream, lists);
}

void showFirstLoadingFrame() {
    loadState.lastDisplayTime = loadClock() - 101;
    reportLoadProgress(0.0f);
    platformStartupMark("first loading frame");
}

bool reportLoadProgress(float progress) {
    if (!loadState.loadingDisplayOn) return true;
    if (keyHeldOrPressed(shell.input, VK_ESCAPE_)) return false;
    uint32_t now = loadClock();
    if (now <= loadState.lastDisplayTime + 100) return true;
    loadState.lastDisplayTime = now;
    // Every pending event is handled before the frame: a window that has just
    // opened holds several, and one per report would leave no report to draw.
    if (loadState.pumpEvents) loadState.pumpEvents(shell.input, -1);
    else platformPumpEvents(shell.input, -1);
    if (keyHeldOrPressed(shell.input, VK_ESCAPE_)) return false;
    render.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int32_t loadingTime = int32_t(std::nearbyint(double(progress) * 1000));
    if (loadState.loadingShow)
        dispatchShowEvents(loadingTime, *loadState.loadingShow);
    platformSwapBuffers();
    return true;
}
