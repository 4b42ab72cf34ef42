/*
 * Copies a show's changing state into a PlaybackState and later writes it back to the same
 * addresses. Snapshots point into the loaded lists, so they hold only while that project stays
 * loaded and its arrays stay in place. Struct copies are shallow: objects, particles and trails
 * behind their pointers are copied separately.
 */
#include "project/playback.h"

#include "format/world_format.h"
#include "timeline/event.h"

#include <algorithm>

// A negative maxParticles saves no particles. Trails are packed in owner order: with trailOwners
// {2, 5}, particle 5's positions start at 1 * particleTrailLength.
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
    // Particles go back before the trails, which are written through the restored trail pointers.
    std::copy(e.particles.begin(), e.particles.end(), e.block->particles);
    for (size_t k = 0; k < e.trailOwners.size(); ++k)
        std::copy_n(e.trails.begin() + k * particleTrailLength, particleTrailLength,
                    e.block->particles[e.trailOwners[k]].trail);
}

void savePlayback(PlaybackState& s, const ProjectLists& lists) {
    s = PlaybackState{};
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
}

void restorePlayback(const PlaybackState& s, ProjectLists& lists) {
    for (int i = 0; i < lists.eventCount; ++i) lists.events[i].wasActive = 0;
    // Each World goes back before its objects, since the copy finds their array through the
    // restored pointer.
    for (const WorldSnapshot& ws : s.worlds) {
        *ws.world = ws.saved;
        std::copy(ws.objects.begin(), ws.objects.end(), ws.world->objects);
        for (const auto& [field, saved] : ws.fields) *field = saved;
        for (const EmitterSnapshot& e : ws.emitters) restoreEmitter(e);
    }
    worldRender.lastCamera = s.lastCamera;
    std::copy(std::begin(s.captureSlots), std::end(s.captureSlots), captures.slots);
    randomState = s.random;
}
