#include "tool/play_state.h"

#include "format/world_format.h"
#include "timeline/event.h"
#include "tool/show_session.h"
#include "world/isosurface.h"

#include <algorithm>
#include <cstring>

// Rebuilds the tunnel the way loading builds it: from a cleared state, every
// isosurface event of the loading show and then of the Project prepares the
// shared tunnel in turn, so the ring ends as the last one left it. The time
// of the last build is the start-up's, as loading leaves it.
static void rebuildTunnel(ShowSession& session, int32_t lastBuild) {
    std::memset(static_cast<void*>(&iso), 0, sizeof iso);
    iso.lastBuild = lastBuild;
    isoDeferSlabs(true);  // compiles only the slabs the last preparations leave
    for (const ProjectLists* lists : {&session.loadingShow, &session.show})
        for (int i = 0; i < lists->eventCount; ++i)
            if (lists->events[i].type == Isosurface) prepareIsosurface(lists->events[i].params);
    isoDeferSlabs(false);
}

static void saveTunnel(ShowStateSnapshot& s) {
    s.tunnelTime = iso.time;
    std::memcpy(s.tunnelOrder, isoLists, sizeof s.tunnelOrder);
    s.tunnelKnown = true;
}

static bool tunnelUnchanged(const ShowStateSnapshot& s) {
    return s.tunnelKnown && iso.time == s.tunnelTime &&
           std::memcmp(s.tunnelOrder, isoLists, sizeof s.tunnelOrder) == 0;
}

void captureShowState(ShowStateSnapshot& s, ShowSession& session) {
    s = ShowStateSnapshot{};
    s.playback = session.playing->playback;
    // A reload prepared its tunnel on top of whatever playing had left in the
    // slices; rebuilt from scratch it is what a fresh start would have.
    s.tunnelLastBuild = iso.lastBuild;
    rebuildTunnel(session, s.tunnelLastBuild);
    saveTunnel(s);
}

void restoreShowState(ShowStateSnapshot& s, ShowSession& session) {
    session.playing->playback = s.playback;
    if (tunnelUnchanged(s)) {
        iso.lastBuild = s.tunnelLastBuild;
    } else {
        rebuildTunnel(session, s.tunnelLastBuild);
        saveTunnel(s);
    }
}
