#include "tool/play_state.h"

#include "format/world_format.h"
#include "timeline/event.h"
#include "tool/show_session.h"
#include "world/isosurface.h"


// Rebuilds the tunnel the way loading builds it: from a cleared state, every
// isosurface event of the loading show and then of the Project prepares the
// shared tunnel in turn, so the ring ends as the last one left it. The time
// of the last build is the start-up's, as loading leaves it.
static void rebuildTunnel(ShowStateSnapshot& s, ShowSession& session) {
    resetIsosurface(s.tunnelLastBuild);
    isoDeferSlabs(true);  // compiles only the slabs the last preparations leave
    for (const ProjectLists* lists : {&session.loadingShow, &session.show})
        for (int i = 0; i < lists->eventCount; ++i)
            if (lists->events[i].type == Isosurface) prepareIsosurface(lists->events[i].params);
    isoDeferSlabs(false);
    s.tunnel = markIsoRing();
}

void captureShowState(ShowStateSnapshot& s, ShowSession& session) {
    s = ShowStateSnapshot{};
    s.playback = session.playing->playback;
    // A reload prepared its tunnel on top of whatever playing had left in the
    // slices; rebuilt from scratch it is what a fresh start would have.
    s.tunnelLastBuild = iso.lastBuild;
    rebuildTunnel(s, session);
}

void restoreShowState(ShowStateSnapshot& s, ShowSession& session) {
    session.playing->playback = s.playback;
    if (isoRingUnchanged(s.tunnel)) setIsoLastBuild(s.tunnelLastBuild);
    else rebuildTunnel(s, session);
}
