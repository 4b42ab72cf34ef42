// The engine's start-up and the drawing of a show's frame.
#include "shell/engine.h"

#include "mesh/subdivide.h"
#include "platform/render.h"
#include "project/project.h"
#include "shell/shell.h"
#include "texgen/workspace.h"
#include "timeline/capture.h"
#include "timeline/event.h"
#include "timeline/grid_warp.h"
#include "world/isosurface.h"

// Starts the engine on a current GL context and draws a show's frames. Start-up sets the GL state
// before the subsystems, and only the capture set-up can make it return false. Both dispatch
// overloads end in dispatchEvents, and an ended show is passed on as shell.input.quitRequested,
// which the main loop tests.
void setInitialGlState() {
    render.enable(GL_DEPTH_TEST);
    render.hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    render.texGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    render.texGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    render.enable(GL_ALPHA_TEST);
    render.alphaFunc(GL_GREATER, 0.0f);
    render.enable(GL_NORMALIZE);
    render.depthFunc(GL_LEQUAL);
    render.colorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    render.enable(GL_COLOR_MATERIAL);
    render.enable(GL_BLEND);
    render.hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    render.enable(GL_LINE_SMOOTH);
}

bool initialiseEngine(std::string* error) {
    setInitialGlState();
    initButterflyWeights();
    createWorkspace(workspaceCapacity);
    if (!initCaptures(error)) return false;
    initIsosurface();
    initGridWarp();
    return true;
}

void dispatchShowEvents(int32_t clock, ProjectLists& show) {
    dispatchShowEvents(clock, show.events, show.playback.timeline.eventActive.data(), show.eventCount,
                       show.playback);
}

void dispatchShowEvents(int32_t clock, Event* events, uint8_t* active, int eventCount,
                        Playback& playback) {
    // The same call swaps the show's generator in before the events and back out after them, so
    // its state is kept between frames.
    swapShowGenerator(playback);
    const bool ended = dispatchEvents(clock, events, active, eventCount, playback.timeline, playback.world);
    swapShowGenerator(playback);
    if (ended) shell.input.quitRequested = true;
}

void drawShowFrame(int32_t clock, ProjectLists& lists) {
    // A clear obeys the scissor box, so one left on by an earlier frame would leave part of the
    // window uncleared.
    render.disable(GL_SCISSOR_TEST);
    render.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    dispatchShowEvents(clock, lists);
}
