// The engine's start-up and the drawing of a show's frame.
#include "shell/engine.h"

#include "mesh/subdivide.h"
#include "platform/gl.h"
#include "project/project.h"
#include "shell/shell.h"
#include "texgen/workspace.h"
#include "timeline/capture.h"
#include "timeline/event.h"
#include "timeline/grid_warp.h"
#include "world/isosurface.h"

void setInitialGlState() {
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_NORMALIZE);
    glDepthFunc(GL_LEQUAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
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
    swapShowGenerator(playback);
    const bool ended = dispatchEvents(clock, events, active, eventCount, playback.timeline, playback.world);
    swapShowGenerator(playback);
    if (ended) shell.input.quitRequested = true;
}

void drawShowFrame(int32_t clock, ProjectLists& lists) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    dispatchShowEvents(clock, lists);
}
