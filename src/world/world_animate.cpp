// The world-animation effect: moves a World's objects along one clip and
// advances its particle systems, without drawing anything.
#include "format/event_format.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_effects.h"
#include "world/world_playback.h"

#include <cstring>

void worldAnimateEffect(const EffectFrame& frame, uint8_t* params) {
    WorldAnimateParams p;
    std::memcpy(&p, params, sizeof p);
    if (!p.world) return;
    World& world = *p.world;
    WorldPlayback& playback = *frame.world;
    const float t = float(p.animationStart +
                          (double(p.animationEnd) - p.animationStart) * double(frame.progress));
    // The clip is an index here, not an id.
    if (p.clipIndex >= 0 && p.clipIndex < world.clipCount) {
        for (int i = 0; i < world.objectCount; ++i) {
            const WorldObject& o = world.objects[i];
            const ClipTracks& clip = o.clips[p.clipIndex];
            evaluateObjectTransform(objectMotion(playback, o), clip, t);
            EmitterBlock* b = emitterBlock(o);
            if (b && clip.rateTrack && clip.rateTrack->keyCount)
                emitterClock(playback, *b).rate = evaluate(*clip.rateTrack, t);
        }
    }
    // A World that sat idle starts simulating now instead of catching up.
    if (!frame.continuing)
        for (int i = 0; i < world.objectCount; ++i)
            if (EmitterBlock* b = emitterBlock(world.objects[i]))
                emitterClock(playback, *b).lastStepTime = frame.timeMs;
    updateLocalMatrices(world, playback);
    simulateParticles(world, playback, frame.timeMs);
}
