// The load sequence of a Project: its sections in their fixed order.
#include "project/project.h"

#include "mesh/scene_section.h"
#include "project/frame_budget.h"
#include "texgen/texture_section.h"
#include "timeline/event_section.h"
#include "world/particles.h"
#include "world/world_section.h"

// Later sections are handed the lists read before them, which fixes the order. A cancelled load
// returns 0 but leaves in lists what was already read.
int loadProject(ProjectStream& stream, ProjectLists& lists) {
    readTextureSection(stream, &lists.textures);
    if (stream.cancelled) return 0;
    lists.selectionListCount = readSelectionListSection(stream, &lists.selectionLists);
    lists.sceneCount = readSceneSection(stream, &lists.scenes, lists.textures,
                                        lists.selectionLists, lists.selectionListCount);
    if (stream.cancelled) return 0;
    lists.worldCount = readWorldSection(stream, &lists.worlds, lists.scenes, lists.sceneCount,
                                        lists.textures, lists.playback.world);
    setupParticleBuffers();
    lists.eventCount = readEventSection(stream, &lists.events, lists.worlds, lists.scenes,
                                        lists.textures, lists.worldCount);
    // One cleared flag per event, so none counts as drawn before the first frame; the size needs
    // the event count just read.
    lists.playback.timeline.eventActive.assign(size_t(lists.eventCount), 0);
    // Copied after the last section, so any draws made while reading are already behind it.
    lists.playback.random = randomState;
    // A checked load also bounds what its frames will cost.
    checkFrameWork(stream, lists);
    // The count is returned even when the frame check fails; that verdict is found in the stream.
    return lists.eventCount;
}

// Sections go in the reverse of their load order, so events and Worlds are released before the
// Scenes and textures they were read with.
void releaseProject(ProjectLists& lists) {
    releaseEventSection(lists.events, lists.eventCount);
    releaseWorldSection(lists.worlds, lists.worldCount);
    releaseSceneSection(lists.scenes, lists.sceneCount);
    releaseSelectionLists(lists.selectionLists, lists.selectionListCount);
    releaseTextureSection(lists.textures);
    // Clears the pointers and counts, and drops the playback state with them.
    lists = ProjectLists{};
}
