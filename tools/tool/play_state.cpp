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

static EmitterSnapshot saveEmitter(EmitterBlock& b) {
    EmitterSnapshot e{&b, b, {}, {}, {}};
    const int n = std::max(0, b.maxParticles);
    e.particles.assign(b.particles, b.particles + n);
    for (int i = 0; i < n; ++i) {
        const Particle& p = b.particles[i];
        if (!p.alive || !p.trail) continue;
        e.trailOwners.push_back(i);
        e.trails.insert(e.trails.end(), p.trail, p.trail + particleTrailLength);
    }
    return e;
}

static void restoreEmitter(const EmitterSnapshot& e) {
    *e.block = e.saved;
    std::copy(e.particles.begin(), e.particles.end(), e.block->particles);
    for (size_t k = 0; k < e.trailOwners.size(); ++k)
        std::copy_n(e.trails.begin() + k * particleTrailLength, particleTrailLength,
                    e.block->particles[e.trailOwners[k]].trail);
}

void captureShowState(ShowStateSnapshot& s, ShowSession& session) {
    s = ShowStateSnapshot{};
    const ProjectLists& lists = *session.playing;
    for (int w = 0; w < lists.worldCount; ++w) {
        World& world = lists.worlds[w];
        WorldSnapshot ws{&world, world, {}, {}, {}};
        for (int i = 0; i < world.objectCount; ++i) {
            WorldObject& o = world.objects[i];
            ws.objects.push_back(o);
            if (EmitterBlock* b = emitterBlock(o)) ws.emitters.push_back(saveEmitter(*b));
            if (FieldBlock* f = fieldBlock(o)) ws.fields.push_back({f, *f});
        }
        s.worlds.push_back(std::move(ws));
    }
    s.lastCamera = worldRender.lastCamera;
    std::copy(std::begin(captures.slots), std::end(captures.slots), s.captureSlots);
    s.random = randomState;
    // A reload prepared its tunnel on top of whatever playing had left in the
    // slices; rebuilt from scratch it is what a fresh start would have.
    s.tunnelLastBuild = iso.lastBuild;
    rebuildTunnel(session, s.tunnelLastBuild);
    saveTunnel(s);
    randomState = s.random;
}

void restoreShowState(ShowStateSnapshot& s, ShowSession& session) {
    ProjectLists& lists = *session.playing;
    for (int i = 0; i < lists.eventCount; ++i) lists.events[i].wasActive = 0;
    for (const WorldSnapshot& ws : s.worlds) {
        *ws.world = ws.saved;
        std::copy(ws.objects.begin(), ws.objects.end(), ws.world->objects);
        for (const auto& [field, saved] : ws.fields) *field = saved;
        for (const EmitterSnapshot& e : ws.emitters) restoreEmitter(e);
    }
    worldRender.lastCamera = s.lastCamera;
    std::copy(std::begin(s.captureSlots), std::end(s.captureSlots), captures.slots);
    if (tunnelUnchanged(s)) {
        iso.lastBuild = s.tunnelLastBuild;
    } else {
        rebuildTunnel(session, s.tunnelLastBuild);
        saveTunnel(s);
    }
    randomState = s.random;
}
