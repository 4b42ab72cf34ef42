// The particle simulation and drawing are not built yet: these do nothing.
#include "world/particles.h"

void simulateParticles(World&, int32_t) {}
void drawWorldParticles(World&, CameraState&, int, const Matrix4&) {}
void drawParticles(World&, CameraState&, int, const Matrix4&) {}
ParticleLook particleVertex(const WorldObject&, const Particle& particle, int, float) {
    return {{255, 255, 255, 255}, particle.size};
}
