// Drawing a World's particle systems: fading line-strip trails, and
// depth-sorted, camera-facing billboards written into the shared interleaved
// buffer and drawn with one indexed call per emitter.
#include "platform/render.h"
#include "texgen/texture.h"
#include "world/camera.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_playback.h"
#include "world/world_render.h"

#include <cmath>
#include <utility>

// Draws the emitters of a World and of the Worlds nested in it, from the particle state the
// simulation leaves in the playback. The nested walk hands each World's accumulated placement to
// drawParticles, which sends an emitter down the trail path, the billboard path or both. Trails
// let GL apply the placement; billboards apply it on the CPU, because sorting needs depths along
// the camera's view. One set of buffers serves the emitters in turn, each overwriting the last
// one's vertices, so setupParticleBuffers must run before billboards can be drawn.
ParticleBuffers particleBuffers;

using D = double;

namespace {

constexpr float degreesToRadians = 0.017452778f;  // 3.1415 / 180
constexpr GLbitfield allAttributeGroups = 0xFFFFF;

// The smallest power of two not below count, so that all leaves sit on one level: 5 gives 8, while
// 0 and 1 give 1.
int treeLeaves(int count) {
    int leaves = 1;
    while (leaves < count) leaves *= 2;
    return leaves;
}

// Of two positions (-1: none), the one a left-to-right scan keeping the
// first greatest depth ends on.
int32_t deeper(const ParticleDepth* pairs, int32_t left, int32_t right) {
    if (left < 0) return right;
    if (right < 0) return left;
    // The strict comparison keeps the left position on a tie, which makes the order of equal
    // depths repeatable.
    return pairs[right].depth > pairs[left].depth ? right : left;
}

// Takes the tree index of a changed leaf, not its position in pairs, and recomputes its ancestors
// up to the root at 1. With 8 leaves, leaf 13 refreshes nodes 6, 3 and 1.
void updateTree(const ParticleDepth* pairs, int32_t* tree, int node) {
    for (node /= 2; node >= 1; node /= 2) tree[node] = deeper(pairs, tree[2 * node], tree[2 * node + 1]);
}

// The particle's age (0 at birth, approaching 1 at death).
float particleAge(const Particle& p) { return float(1.0 - D(p.life) / D(p.totalLife)); }

// The emitter's clip tracks at clip index clip, or null when the World has
// no such clip.
const ClipTracks* clipOf(const WorldObject& o, int clip) {
    return clip >= 0 && clip < o.clipCount ? &o.clips[clip] : nullptr;
}

bool hasKeys(const SplineTrack* track) { return track && track->keyCount > 0; }

const SplineTrack* colourTrack(const ClipTracks* tracks, int c) {
    if (!tracks) return nullptr;
    const SplineTrack* const channels[4] = {tracks->colourR, tracks->colourG, tracks->colourB,
                                            tracks->colourA};
    return channels[c];
}

// Clamped to 0..255 and rounded, ties to even; NaN gives 0.
int colourByte(float v) {
    const float clamped = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
    return int(std::lrint(clamped));
}

void drawTrails(const WorldObject& o, const EmitterBlock& b, WorldPlayback& playback, int clip,
                const Matrix4& incoming) {
    render.pushMatrix();
    multRowMajorMatrix(incoming);
    render.disable(GL_TEXTURE_2D);
    const ClipTracks* tracks = clipOf(o, clip);
    // ring is the number of trail entries in cyclic use. The simulation wraps trailHead at the
    // same product, so the two must change together.
    const int points = b.trailPoints, spacing = b.trailSpacing, ring = points * spacing;
    const Particle* particles = emitterParticles(playback, b);
    for (int i = 0; i < b.maxParticles; ++i) {
        const Particle& p = particles[i];
        const Vector3* trail = particleTrail(playback, b, i);
        if (!p.alive || !trail) continue;
        const float age = particleAge(p);
        float colour[4];
        for (int c = 0; c < 4; ++c) {
            const SplineTrack* track = colourTrack(tracks, c);
            // Keys on the clip's track replace the particle's own colours; both are on the 0..255
            // scale, hence the division below.
            const float v = hasKeys(track) ? evaluate(*track, age)
                                           : lerp(p.startColour[c], p.endColour[c], age);
            colour[c] = float(D(v) / 255.0);
        }
        render.begin(GL_LINE_STRIP);
        for (int k = 0; k < points; ++k) {
            // The newest point has full colour and the oldest still 1/points of it: four points
            // give 1, 0.75, 0.5 and 0.25.
            const D fade = 1.0 - D(k) / D(points);
            render.color4f(float(colour[0] * fade), float(colour[1] * fade), float(colour[2] * fade),
                      float(colour[3] * fade));
            // Steps back from the newest entry. The remainder of a negative number is negative in
            // C++, so ring is added before the second one: head 2, spacing 3, ring 12 and k 2 give
            // -4, then 8.
            const int entry = ((p.trailHead - k * spacing) % ring + ring) % ring;
            const Vector3& v = trail[entry];
            render.vertex3f(v.x, v.y, v.z);
        }
        render.end();
    }
    render.popMatrix();
}

void drawBillboards(const WorldObject& o, const EmitterBlock& b, WorldPlayback& playback,
                    CameraState& camera, int clip, const Matrix4& incoming) {
    Particle* particles = emitterParticles(playback, b);
    // Buffers sized for another Project's emitters hold only their capacity.
    const int capacity = particleBuffers.capacity;
    ParticleDepth* pairs = particleBuffers.depths;
    int count = 0;
    // Depth is measured along this unit direction, not as distance from the eye, so particles
    // behind the eye get negative depths.
    const Vector3 d = vectorNormalize(vectorSub(camera.target, camera.eye));
    for (int i = 0; i < b.maxParticles && count < capacity; ++i) {
        Particle& p = particles[i];
        if (!p.alive) continue;
        p.viewPosition = transformPoint(incoming, p.renderPosition);
        pairs[count++] = {vectorDot(vectorSub(p.viewPosition, camera.eye), d), i};
    }
    if (count == 0) return;
    // Farther particles must be written first for nearer ones to blend over them. The order holds
    // within this emitter only. The sort moves the pairs and leaves the particles in their slots.
    sortByDecreasingDepth(pairs, particleBuffers.depthTree, count);

    render.enable(GL_TEXTURE_2D);
    render.bindTexture(GL_TEXTURE_2D, o.texture->glName);
    ParticleVertex* quad = particleBuffers.vertices;
    for (int m = 0; m < count; ++m, quad += 4) {
        const Particle& p = particles[pairs[m].index];
        const ParticleLook look = particleVertex(o, p, clip, pairs[m].depth);
        const Matrix4 r =
            matrixFromAxisAngle(camera.viewDirection, float(D(p.angle) * D(degreesToRadians)));
        const Vector3 right = vectorScale(camera.right, look.size);
        // With lockVertical the quad's up edge follows the y axis instead of the camera, but the
        // particle's own spin still turns it.
        const Vector3 up = b.lockVertical ? Vector3{0, look.size, 0} : vectorScale(camera.down, look.size);
        const Vector3 rr = transformDirection(r, right), ur = transformDirection(r, up);
        // The size is added on both sides of the centre, so it is half the quad's side when the
        // camera's axes have unit length.
        const Vector3 corners[4] = {vectorAdd(vectorAdd(p.viewPosition, rr), ur),
                                    vectorAdd(vectorSub(p.viewPosition, rr), ur),
                                    vectorSub(vectorSub(p.viewPosition, rr), ur),
                                    vectorSub(vectorAdd(p.viewPosition, rr), ur)};
        for (int v = 0; v < 4; ++v) {
            quad[v].r = look.rgba[0];
            quad[v].g = look.rgba[1];
            quad[v].b = look.rgba[2];
            quad[v].a = look.rgba[3];
            quad[v].x = corners[v].x;
            quad[v].y = corners[v].y;
            quad[v].z = corners[v].z;
        }
    }
    // The vertices are in the top-level World's coordinates: the modelview
    // matrix stays the camera view. The array pointers are client state,
    // which the attribute save does not cover.
    render.pushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Stride 0 means tightly packed: ParticleVertex must stay two floats, four bytes and three
    // floats, in that order and without padding.
    render.interleavedArrays(GL_T2F_C4UB_V3F, 0, particleBuffers.vertices);
    render.drawElements(GL_QUADS, 4 * count, GL_UNSIGNED_INT, particleBuffers.indices);
    render.popClientAttrib();
}

}  // namespace

// Node 0 is unused, inner nodes start at 1 and the leaves fill the upper half: 5 particles need 16
// entries.
int particleDepthTreeSize(int count) { return 2 * treeLeaves(count); }

// The struct keeps its old pointers afterwards, so the caller must replace or drop it before
// anything draws from it.
void releaseParticleBuffers(const ParticleBuffers& buffers) {
    delete[] buffers.indices;
    delete[] buffers.vertices;
    delete[] buffers.depths;
    delete[] buffers.depthTree;
}

// Takes over the arrays of kept. They must not be the current ones, which are freed first.
void restoreParticleBuffers(const ParticleBuffers& kept) {
    releaseParticleBuffers(particleBuffers);
    particleBuffers = kept;
}

// Needs maxParticleCount set beforehand. It overwrites the pointers without freeing what they
// held, so arrays still owned there must be copied out or released first.
void setupParticleBuffers() {
    const int n = particleBuffers.maxParticleCount;
    particleBuffers.indices = new uint32_t[4 * size_t(n) + 1];
    // The indices simply count up, as depth order comes from the order in which the vertices are
    // written.
    for (int k = 0; k < 4 * n; ++k) particleBuffers.indices[k] = uint32_t(k);
    particleBuffers.vertices = new ParticleVertex[4 * size_t(n) + 1]();
    // Written once, since drawBillboards rewrites only colour and position. The order must match
    // its corners: right-up, left-up, left-down, right-down.
    static const float corners[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int p = 0; p < n; ++p)
        for (int c = 0; c < 4; ++c) {
            particleBuffers.vertices[4 * p + c].s = corners[c][0];
            particleBuffers.vertices[4 * p + c].t = corners[c][1];
        }
    particleBuffers.depths = new ParticleDepth[size_t(n) + 1];
    particleBuffers.depthTree = new int32_t[particleDepthTreeSize(n)];
    particleBuffers.capacity = n;
}

void sortByDecreasingDepth(ParticleDepth* pairs, int32_t* tree, int count) {
    // A tournament tree over the positions: every node holds the position a
    // selection scan of its range would pick; taken positions drop out.
    const int leaves = treeLeaves(count);
    for (int i = 0; i < leaves; ++i) tree[leaves + i] = i < count ? i : -1;
    for (int node = leaves - 1; node >= 1; --node)
        tree[node] = deeper(pairs, tree[2 * node], tree[2 * node + 1]);
    for (int k = 0; k < count; ++k) {
        const int j = tree[1];
        // The deepest remaining pair goes to k, which is then final and leaves the tree. Position
        // j now holds the pair that was at k, so its path needs refreshing too. Depths 1, 5, 3
        // become 5, 1, 3 and then 5, 3, 1.
        std::swap(pairs[k], pairs[j]);
        tree[leaves + k] = -1;
        updateTree(pairs, tree, leaves + k);
        if (j != k) updateTree(pairs, tree, leaves + j);
    }
}

ParticleLook particleVertex(const WorldObject& o, const Particle& p, int clip, float depth) {
    const EmitterBlock& b = *emitterBlock(o);
    int fade = 255;
    if (b.fadeDistance != 0.0f) {
        // With a positive fadeDistance, particles dim as they near the eye: at distance 10, depth
        // 4 gives a fade of 102, which turns a channel of 200 into 80.
        D f = D(depth) / D(b.fadeDistance);
        f = f > 0.0 ? (f < 1.0 ? f : 1.0) : 0.0;
        fade = int(std::lrint(255.0 * f));
    }
    const ClipTracks* tracks = clipOf(o, clip);
    const float age = particleAge(p);
    ParticleLook look;
    for (int c = 0; c < 4; ++c) {
        const SplineTrack* track = colourTrack(tracks, c);
        const int v = hasKeys(track) ? colourByte(evaluate(*track, age))
                                     : colourByte(lerp(p.startColour[c], p.endColour[c], age));
        look.rgba[c] = uint8_t(v * fade / 255);
    }
    // A keyed size track replaces the particle's size outright, including the random variation it
    // got at spawning.
    look.size = tracks && hasKeys(tracks->sizeTrack) ? evaluate(*tracks->sizeTrack, age) : p.size;
    return look;
}

void drawParticles(World& world, WorldPlayback& playback, CameraState& camera, int clip,
                   const Matrix4& incoming) {
    camera.viewDirection = vectorSub(camera.target, camera.eye);
    render.pushAttrib(allAttributeGroups);
    if (world.fogEnabled) applyFog(world);
    render.enable(GL_BLEND);
    render.enable(GL_DEPTH_TEST);
    render.color4f(1, 1, 1, 1);
    for (int i = 0; i < world.objectCount; ++i) {
        const WorldObject& o = world.objects[i];
        const EmitterBlock* b = emitterBlock(o);
        if (!b) continue;
        render.depthMask(o.depthWrite ? GL_TRUE : GL_FALSE);
        // The alpha test itself is switched by the surrounding state.
        render.alphaFunc(GL_GEQUAL, float(o.alphaRef / 255.0));
        render.blendFunc(o.srcBlend, o.dstBlend);
        if (b->trails) drawTrails(o, *b, playback, clip, incoming);
        // drawBillboards reads the texture without checking it, so this test must stay ahead of
        // the call.
        if (b->billboards && o.textured && o.texture)
            drawBillboards(o, *b, playback, camera, clip, incoming);
    }
    render.popAttrib();
}

// visitsLeft bounds the nested Worlds one frame walks, as for drawWorld.
static void drawNestedParticles(World& world, WorldPlayback& playback, CameraState& camera,
                                int clipId, const Matrix4& incoming, int& visitsLeft) {
    // Each World looks up clipId for itself, as the same clip can have a different index in each.
    drawParticles(world, playback, camera, findClipIndex(world, clipId), incoming);
    for (int i = 0; i < world.objectCount && visitsLeft > 0; ++i) {
        const WorldObject& o = world.objects[i];
        if (o.type != WorldInstance || !o.ref.world) continue;
        // The count is shared by reference across the whole recursion, so even a World that
        // contains itself comes to an end.
        --visitsLeft;
        // Points go from the nested World through its instance's matrix into this World, then
        // through incoming to the top level; the order of the factors matters.
        const Matrix4 placement = matrixMultiply(incoming, objectWorldMatrix(world, playback, o.id));
        drawNestedParticles(*o.ref.world, playback, camera, clipId, placement, visitsLeft);
    }
}

void drawWorldParticles(World& world, WorldPlayback& playback, CameraState& camera, int clipId,
                        const Matrix4& incoming) {
    int visitsLeft = maxWorldDraws;
    drawNestedParticles(world, playback, camera, clipId, incoming, visitsLeft);
}
