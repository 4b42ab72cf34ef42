// The load sequence of a Project and the loading display.
#include "project/project.h"

#include "mesh/scene_section.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "texgen/texture_section.h"
#include "timeline/event.h"
#include "world/particles.h"
#include "world/world_section.h"

#include <cmath>
#include <cstdlib>

LoadState loadState;

static uint32_t loadClock() { return loadState.clock ? loadState.clock() : platformMilliseconds(); }

int loadProject(ProjectStream& stream, ProjectLists& lists) {
    loadState.lastDisplayTime = loadClock() - 101;
    readTextureSection(stream, &lists.textures);
    lists.selectionListCount = readSelectionListSection(stream, &lists.selectionLists);
    lists.sceneCount = readSceneSection(stream, &lists.scenes, lists.textures,
                                        lists.selectionLists, lists.selectionListCount);
    lists.worldCount =
        readWorldSection(stream, &lists.worlds, lists.scenes, lists.sceneCount, lists.textures);
    setupParticleBuffers();
    lists.eventCount = readEventSection(stream, &lists.events, lists.worlds, lists.scenes,
                                        lists.textures, lists.worldCount);
    return lists.eventCount;
}

void releaseProject(ProjectLists& lists) {
    releaseEventSection(lists.events, lists.eventCount);
    releaseWorldSection(lists.worlds, lists.worldCount);
    releaseSceneSection(lists.scenes, lists.sceneCount);
    releaseSelectionLists(lists.selectionLists, lists.selectionListCount);
    releaseTextureSection(lists.textures);
    lists = ProjectLists{};
}

void releaseParticleBuffers(const LoadState& state) {
    delete[] state.particleIndexBuffer;
    delete[] state.particleVertexBuffer;
    delete[] state.particleDepths;
    delete[] state.particleDepthTree;
}

void setupParticleBuffers() {
    const int n = loadState.maxParticleCount;
    // The buffers of an earlier load are replaced, not released: the loading
    // show may still hold pointers to them.
    loadState.particleIndexBuffer = new uint32_t[4 * size_t(n) + 1];
    for (int k = 0; k < 4 * n; ++k) loadState.particleIndexBuffer[k] = uint32_t(k);
    loadState.particleVertexBuffer = new ParticleVertex[4 * size_t(n) + 1]();
    static const float corners[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int p = 0; p < n; ++p)
        for (int c = 0; c < 4; ++c) {
            loadState.particleVertexBuffer[4 * p + c].s = corners[c][0];
            loadState.particleVertexBuffer[4 * p + c].t = corners[c][1];
        }
    loadState.particleDepths = new ParticleDepth[size_t(n) + 1];
    loadState.particleDepthTree = new int32_t[particleDepthTreeSize(n)];
    loadState.particleBufferCapacity = n;
}

void reportLoadProgress(float progress) {
    if (!loadState.loadingDisplayOn) return;
    if (keyHeldOrPressed(shell.input, VK_ESCAPE_)) std::exit(0);
    uint32_t now = loadClock();
    if (now <= loadState.lastDisplayTime + 100) return;
    loadState.lastDisplayTime = now;
    // Every pending event is handled before the frame: a window that has just
    // opened holds several, and one per report would leave no report to draw.
    if (loadState.pumpEvents) loadState.pumpEvents(shell.input, -1);
    else platformPumpEvents(shell.input, -1);
    if (keyHeldOrPressed(shell.input, VK_ESCAPE_)) std::exit(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int32_t loadingTime = int32_t(std::nearbyint(double(progress) * 1000));
    if (loadState.loadingShow)
        dispatchEvents(loadingTime, loadState.loadingShow->events, loadState.loadingShow->eventCount);
    platformSwapBuffers();
}
