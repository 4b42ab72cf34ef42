// Two effects that draw nothing: the particle reset of one World and the
// camera shake that later world renders of the frame add to their camera.
#include "anim/math.h"
#include "anim/random.h"
#include "format/event_format.h"
#include "timeline/effect_table_entries.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_playback.h"

#include <cstring>

namespace {

constexpr float randomScale = 1.0f / 32767;
constexpr double offsetScale = 0.1;

// Six values in [-amplitude, amplitude] from the generator seeded with seed.
void shakeKey(int64_t seed, double amplitude, float key[6]) {
    seedRandom(uint32_t(seed));
    for (int i = 0; i < 6; ++i)
        key[i] = float((double(nextRandom()) * double(randomScale) - 0.5) * amplitude * 2.0);
}

}  // namespace

void resetParticlesEffect(const EffectFrame& frame, uint8_t* params) {
    ResetParticlesParams p;
    std::memcpy(&p, params, sizeof p);
    if (!p.world) return;
    World& world = *p.world;
    for (int i = 0; i < world.objectCount; ++i) {
        EmitterBlock* b = emitterBlock(world.objects[i]);
        if (!b) continue;
        Particle* particles = emitterParticles(*frame.world, *b);
        for (int k = 0; k < b->maxParticles; ++k) particles[k].alive = 0;
    }
}

void cameraShakeEffect(const EffectFrame& frame, uint8_t* params) {
    if (!frame.shake) return;
    CameraShakeParams p;
    std::memcpy(&p, params, sizeof p);
    const double amplitude =
        double(p.amplitudeStart) + (double(p.amplitudeEnd) - p.amplitudeStart) * double(frame.progress);
    // A period of 0 would leave the remainder undefined: it counts as 1.
    const int32_t period = (p.period ? p.period : 1) * 10;
    const int32_t now = frame.timeMs;
    const int64_t base = int64_t(now) - now % period;
    const int64_t next = base + period;
    float from[6], to[6];
    shakeKey(base, amplitude, from);
    shakeKey(next, amplitude, to);
    const float f = float(double(now - base) / period);
    for (int i = 0; i < 3; ++i) {
        frame.shake->eyeOffset[i] =
            float(offsetScale * p.eyeScale * lerp(from[i], to[i], f));
        frame.shake->targetOffset[i] =
            float(offsetScale * p.targetScale * lerp(from[3 + i], to[3 + i], f));
    }
}
