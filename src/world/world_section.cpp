// The world section: Worlds with their fog, lights, cameras, clips and
// objects, read strictly in stream order.
#include "world/world_section.h"

#include "format/scene_format.h"
#include "format/world_format.h"
#include "mesh/scene.h"
#include "platform/render.h"
#include "texgen/texture.h"
#include "world/particles.h"
#include "world/world.h"
#include "world/world_playback.h"
#include "world/world_render.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Particle storage one section may allocate. The show's emitters need a few
// megabytes; a damaged image must not be able to ask for gigabytes.
constexpr size_t particleByteBudget = size_t(256) << 20;

// What the readers below share for one section. particleBytes adds up over all its Worlds, so the
// particle budget holds for the section and not for a single emitter.
struct SectionReader {
    ProjectStream& s;
    Scene* scenes;
    int sceneCount;
    TextureNode* textures;
    WorldPlayback& playback;
    size_t particleBytes = 0;
};

std::string str(long long v) { return std::to_string(v); }

// Clamps count to the records that can still fit in the stream, reporting
// the damage, so that nothing is allocated for records that are not there.
int fittingCount(ProjectStream& s, int count, size_t minimumBytes, const char* what) {
    // Ten records of at least 20 bytes with 100 bytes left come back as 5. A minimum of 0 is let
    // through first, which also keeps the division below from dividing by zero.
    if (minimumBytes == 0 || size_t(count) * minimumBytes <= streamRemaining(s)) return count;
    streamError(s, str(count) + " " + what + " cannot fit in the " + str(streamRemaining(s)) +
                       " bytes left");
    return int(streamRemaining(s) / minimumBytes);
}

void readLight(ProjectStream& s, WorldLight& light) {
    double v[lightValueCount];
    readFields(s, lightLayout, v);
    const int lightIndex = int(v[LightIndex]);
    for (int c = 0; c < 3; ++c) light.ambient[c] = float(v[LightAmbient + c] / 255.0);
    for (int c = 0; c < 3; ++c) light.diffuse[c] = float(v[LightDiffuse + c] / 255.0);
    // The record gives three colour components, so the fourth is set here.
    light.ambient[3] = light.diffuse[3] = 0.0f;
    for (int c = 0; c < 4; ++c) light.position[c] = float(v[LightPosition + c]);
    light.constantAttenuation = float(v[LightConstantAttenuation]);
    light.linearAttenuation = float(v[LightLinearAttenuation]);
    light.quadraticAttenuation = float(v[LightQuadraticAttenuation]);
    light.spotCutoff = float(v[LightSpotCutoff]);
    for (int c = 0; c < 3; ++c) light.spotDirection[c] = float(v[LightSpotDirection + c]);
    light.spotExponent = float(v[LightSpotExponent]);
    // Written as a negated range so that a NaN cut-off, which fails both comparisons, is reported
    // as well.
    if (light.spotCutoff != noSpotCutoff && !(light.spotCutoff >= 0.0f && light.spotCutoff <= 90.0f))
        streamWarn(s, "spot cut-off " + std::to_string(light.spotCutoff) +
                          " is outside 0..90; OpenGL keeps its previous cut-off");
    // GL numbers its light names consecutively, so index 3 is GL_LIGHT3.
    light.light = GL_LIGHT0 + lightIndex;
    light.enabled = 1;
    if (lightIndex >= worldLightSlots) {
        streamError(s, "light index " + str(lightIndex) + " is beyond the 8 OpenGL lights");
        // The record has been consumed by now, so reading stays in step; clearing the flag makes
        // applyLights pass over a light name GL may not have.
        light.enabled = 0;
    }
}

// The table maps each track's place in the stream to its field, and the loop then reads in that
// order. A new track needs an entry here, or the loop would write through an unset pointer.
void readCamera(ProjectStream& s, CameraTracks& camera) {
    camera.cameraId = readU8(s);
    SplineTrack* tracks[cameraTrackCount];
    tracks[CameraEyeX] = &camera.eyeX;
    tracks[CameraEyeY] = &camera.eyeY;
    tracks[CameraEyeZ] = &camera.eyeZ;
    tracks[CameraTargetX] = &camera.targetX;
    tracks[CameraTargetY] = &camera.targetY;
    tracks[CameraTargetZ] = &camera.targetZ;
    tracks[CameraRoll] = &camera.roll;
    tracks[CameraFieldOfView] = &camera.fieldOfView;
    for (SplineTrack* t : tracks) *t = readTrack(s);
}

// An index past the table still yields a factor GL accepts, so the object is left with a usable
// blend mode after the error is reported.
uint32_t blendFactor(ProjectStream& s, const uint32_t* table, int size, int index,
                     const char* which) {
    if (index < size) return table[index];
    streamError(s, std::string(which) + " blend index " + str(index) + " is beyond its table");
    return GL_ONE;
}

void readEmitter(SectionReader& r, WorldObject& o, uint32_t flags) {
    ProjectStream& s = r.s;
    EmitterBlock* b = new EmitterBlock();
    // The object owns the block from here on, and releaseWorldSection deletes it, also when a
    // later read fails.
    o.block = b;
    double v[emitterValueCount];
    readFields(s, emitterLayout, v);
    b->life = int32_t(v[EmitterLife]);
    b->lifeVariation = int32_t(v[EmitterLifeVariation]);
    b->rate = float(v[EmitterRate]);
    // The load's step owes the rate it starts with, plus the rate once more
    // for a mortal emitter; every spawn is made, so the count must stay sane.
    const double owed = double(b->rate) + (b->life != 0 && b->rate > 0 ? double(b->rate) : 0.0);
    // A rate of 100 owes 100 particles, or 200 when life is not 0. The count is cut to 9e18 before
    // the cast, since converting a double beyond the range of long long is undefined.
    if (s.diag && owed > double(maxSpawnsPerStep))
        streamError(s, "emitter rate " + std::to_string(b->rate) + " would spawn " +
                           str(static_cast<long long>(std::min(owed, 9e18))) +
                           " particles in one step, more than " + str(maxSpawnsPerStep) +
                           " a frame may spawn");
    b->maxParticles = int32_t(v[EmitterMaxParticles]);
    b->lockVertical = uint8_t(v[EmitterLockVertical]);
    // Depth writing and the alpha reference come with the emitter's values but are kept on the
    // object, not in its block.
    o.depthWrite = uint8_t(v[EmitterDepthWrite]);
    o.alphaRef = uint8_t(v[EmitterAlphaRef]);
    // Unlike light colours, these are not divided by 255 here.
    for (int c = 0; c < 4; ++c) b->startColour[c] = float(v[EmitterStartColour + c]);
    b->colourVariation = float(v[EmitterColourVariation]);
    for (int c = 0; c < 4; ++c) b->endColour[c] = float(v[EmitterEndColour + c]);
    b->sizeVariation = float(v[EmitterSizeVariation]);
    b->innerRadius = float(v[EmitterInnerRadius]);
    b->size = float(v[EmitterSize]);
    b->spin = float(v[EmitterSpin]);
    b->spinVariation = float(v[EmitterSpinVariation]);
    b->fadeDistance = float(v[EmitterFadeDistance]);
    b->speed = float(v[EmitterSpeed]);
    b->speedVariation = float(v[EmitterSpeedVariation]);
    b->spread = float(v[EmitterSpread]);
    for (int c = 0; c < 3; ++c) b->direction[c] = float(v[EmitterDirection + c]);
    b->randomRotation = uint8_t(v[EmitterRandomRotation]);

    // The trail and billboard settings are packed into the object's flags, which were read before
    // the emitter's own values.
    b->trails = (flags & objectTrailsFlag) ? 1 : 0;
    b->billboards = (flags & objectBillboardsFlag) ? 1 : 0;
    b->trailPoints = uint8_t(objectTrailPoints(flags));
    b->trailSpacing = uint8_t(objectTrailSpacing(flags));
    // With trails a particle also costs a whole ring of particleTrailLength positions, whatever
    // trailPoints says.
    const size_t perParticle = sizeof(Particle) + (b->trails ? particleTrailLength * sizeof(Vector3) : 0);
    const size_t bytes = size_t(b->maxParticles) * perParticle;
    // With 200 MiB already taken, an emitter asking for 100 MiB more is refused. A refused emitter
    // stays in the World with room for 0 particles, so the code after it needs no special case.
    if (r.particleBytes + bytes > particleByteBudget) {
        streamError(s, "emitter asks for " + str(b->maxParticles) +
                           " particles, more than one Project may hold");
        b->maxParticles = 0;
    } else if (!streamSpend(s, BudgetMemory, int64_t(bytes), "the emitter's particles")) {
        b->maxParticles = 0;
    }
    // Computed from the final maxParticles, so a refused emitter adds nothing to the total.
    r.particleBytes += size_t(b->maxParticles) * perParticle;
    // Must follow the budget checks, because it sizes the storage from maxParticles. It may move
    // the playback vectors, which is why the block refers to its particles and trails by offset
    // and not by pointer.
    addEmitterPlayback(r.playback, *b);
    // The shared buffers have to fit the largest single emitter, not the sum of them.
    particleBuffers.maxParticleCount = std::max(particleBuffers.maxParticleCount, int(b->maxParticles));
    o.srcBlend = blendFactor(s, sourceBlendFactors, sourceBlendCount,
                             objectSourceBlend(flags), "source");
    o.dstBlend = blendFactor(s, destinationBlendFactors, destinationBlendCount,
                             objectDestBlend(flags), "destination");
}

void readClip(ProjectStream& s, ClipTracks& clip, bool emitter) {
    // The clip's tracks live in one block, in stream order; the slots point into it.
    SplineTrack* t = new SplineTrack[clipTrackCount]();
    // trackBlock owns the tracks and is what the release frees; the named pointers only borrow
    // from it. The block starts out zeroed because the release goes over all its entries,
    // including those an object without an emitter never reads.
    clip.trackBlock = t;
    // Maps a track's position in the stream to the clip's pointer for it. Each index below
    // clipTrackCount needs an entry, since the loop writes through it.
    SplineTrack** slots[clipTrackCount];
    slots[ClipRate] = &clip.rateTrack;
    slots[ClipSize] = &clip.sizeTrack;
    slots[ClipColourR] = &clip.colourR;
    slots[ClipColourG] = &clip.colourG;
    slots[ClipColourB] = &clip.colourB;
    slots[ClipColourA] = &clip.colourA;
    slots[ClipPositionX] = &clip.positionX;
    slots[ClipPositionY] = &clip.positionY;
    slots[ClipPositionZ] = &clip.positionZ;
    slots[ClipScaleX] = &clip.scaleX;
    slots[ClipScaleY] = &clip.scaleY;
    slots[ClipScaleZ] = &clip.scaleZ;
    slots[ClipRotationW] = &clip.rotationW;
    slots[ClipRotationX] = &clip.rotationX;
    slots[ClipRotationY] = &clip.rotationY;
    slots[ClipRotationZ] = &clip.rotationZ;
    slots[ClipNestedClip] = &clip.nestedClip;
    slots[ClipNestedTime] = &clip.nestedTime;
    // The emitter tracks come first in the numbering, and other objects have none in the stream.
    // Starting at 0 for those would read the position tracks as rate and colour, and shift
    // everything after them.
    for (int i = emitter ? 0 : clipEmitterTrackCount; i < clipTrackCount; ++i) {
        *slots[i] = &t[i];
        t[i] = clipTrackIsBytes(i) ? readByteTrack(s) : readTrack(s);
    }
    // The four rotation tracks are used together, key by key, so the comparison has to wait until
    // all of them are read.
    if (rotationKeyCount(*clip.rotationW, *clip.rotationX, *clip.rotationY, *clip.rotationZ) <
        clip.rotationW->keyCount)
        streamWarn(s, "rotation x, y or z track has fewer keys than its w track; the extra keys "
                      "are ignored");
    prepareRotation(*clip.rotationW, *clip.rotationX, *clip.rotationY, *clip.rotationZ);
}

// The fixed fields come first, then the flags, which tell which optional values follow. Reading a
// value whose flag is clear, or skipping one whose flag is set, would put every later read out of
// step.
void readObject(SectionReader& r, const World& world, WorldObject& o) {
    ProjectStream& s = r.s;
    // Gives the object its index into playback and its values at rest, so a field without a flag
    // below keeps its default.
    addObjectMotion(r.playback, o);
    // Good only until the next object is added, because playback.objects may move when it grows.
    ObjectMotion& m = objectMotion(r.playback, o);
    o.id = readU16(s);
    o.parentId = readS16(s);
    o.type = readU8(s);
    o.refId = readS8(s);
    // Looked up whatever the type is. For a WorldInstance the same refId names a World, and
    // readWorldSection sets ref.world once all Worlds are read.
    o.ref.scene = findScene(r.scenes, o.refId, r.sceneCount);
    if (o.type == SceneInstance && !o.ref.scene)
        streamWarn(s, "Scene " + str(o.refId) + " does not exist; the object draws nothing");
    const uint32_t flags = readU32(s);
    o.textured = (flags & objectTexturedFlag) ? 1 : 0;
    if (o.textured) {
        // Only the texture id takes a byte of its own, and only when the flag is set; the sub-id
        // sits in the flags.
        const int textureId = readU8(s);
        o.texture = findTexture(textureId, objectTextureSubId(flags), r.textures);
        if (!o.texture)
            streamWarn(s, "texture (" + str(textureId) + ", " + str(objectTextureSubId(flags)) +
                              ") does not exist");
    }
    // Values without a flag take no room in the stream: with only the x and z flags set, two
    // numbers follow and y stays as it was.
    if (flags & objectPositionXFlag) m.position.x = readPackedFloat(s, 2);
    if (flags & objectPositionYFlag) m.position.y = readPackedFloat(s, 2);
    if (flags & objectPositionZFlag) m.position.z = readPackedFloat(s, 2);
    if (flags & objectScaleXFlag) m.scale.x = readPackedFloat(s, 2);
    if (flags & objectScaleYFlag) m.scale.y = readPackedFloat(s, 2);
    if (flags & objectScaleZFlag) m.scale.z = readPackedFloat(s, 2);
    // One flag covers all four components, with w first.
    if (flags & objectRotationFlag) {
        m.rotation.w = readPackedFloat(s, 2);
        m.rotation.x = readPackedFloat(s, 2);
        m.rotation.y = readPackedFloat(s, 2);
        m.rotation.z = readPackedFloat(s, 2);
    }
    if (isEmitter(o.type)) {
        readEmitter(r, o, flags);
    } else if (isField(o.type)) {
        FieldBlock* f = new FieldBlock();
        f->strength = readPackedFloat(s, 2);
        f->mode = readPackedFloat(s, 2);
        // The block is owned by the object; its type decides whether it is a FieldBlock or an
        // EmitterBlock.
        o.block = f;
    }
    // The object keeps its own copy of the count, which the release uses to walk its clips.
    o.clipCount = world.clipCount;
    o.clipCapacity = world.clipCapacity;
    // The extra entry keeps the array from being empty when the World has no clips.
    o.clips = new ClipTracks[size_t(world.clipCount) + 1]();
    // Every clip is read, also from a damaged stream, so that every slot has
    // a track to point at.
    for (int c = 0; c < world.clipCount; ++c) readClip(s, o.clips[c], isEmitter(o.type));
}

// Objects that the hierarchy walk can never reach draw nothing; say so.
void checkHierarchy(ProjectStream& s, World& world) {
    // Ids are 16 bits wide, so a table of 65536 entries holds the first index of each, with -1 for
    // ids nobody has.
    std::vector<int> firstIndex(65536, -1);
    for (int i = 0; i < world.objectCount; ++i) {
        int& slot = firstIndex[size_t(world.objects[i].id)];
        if (slot < 0) slot = i;
        else streamWarn(s, "object id " + str(world.objects[i].id) + " is used twice; the "
                           "first object with it is the one found");
    }
    // 0 unknown, 1 being walked, 2 reaches the root, 3 does not.
    std::vector<uint8_t> state(size_t(world.objectCount), 0);
    // Collects the objects passed on the way up, so that one answer settles them all and no object
    // is walked twice.
    std::vector<int> chain;
    for (int start = 0; start < world.objectCount; ++start) {
        chain.clear();
        int i = start;
        uint8_t result = 3;
        while (true) {
            // An earlier walk has settled this object. If A hangs under B and B is a root,
            // starting at A marks both with 2, and the later start at B stops here at once.
            if (state[i] >= 2) { result = state[i]; break; }
            // State 1 can only belong to the present walk, since finished chains are set to 2 or
            // 3.
            if (state[i] == 1) { result = 3; break; }  // a parent cycle
            state[i] = 1;
            chain.push_back(i);
            const int parent = world.objects[i].parentId;
            if (parent == -1) { result = 2; break; }
            // parentId is signed: -1 means a root and was handled above, while other negative
            // values name no object.
            const int next = parent >= 0 && parent < 65536 ? firstIndex[size_t(parent)] : -1;
            if (next < 0) { result = 3; break; }
            i = next;
        }
        // Whatever the top of the chain turned out to be holds for everything below it.
        for (int c : chain) state[c] = result;
        if (result == 3)
            streamWarn(s, "object " + str(world.objects[start].id) +
                              " has a parent chain that does not reach a root; it is never drawn");
    }
}

// Reads one World and leaves it with matrices and particles ready. References to other Worlds are
// still open at this point, since the World named may come later in the stream.
void readWorld(SectionReader& r, World& world, int index) {
    ProjectStream& s = r.s;
    world.id = readU16(s);
    world.fogEnabled = readU8(s);
    if (world.fogEnabled) {
        // The colour and distances are in the stream only when fog is on. Four bytes must be taken
        // although applyFog uses three.
        readBytes(s, world.fogColour, 4);
        world.fogStart = readPackedFloat(s, 2);
        world.fogEnd = readPackedFloat(s, 2);
    }
    world.lightsEnabled = readU8(s);
    if (world.lightsEnabled) {
        const int lightCount = fittingCount(s, readU8(s), minimumLightBytes, "lights");
        if (lightCount > worldLightSlots)
            streamError(s, str(lightCount) + " lights; a World holds at most 8");
        for (int i = 0; i < lightCount && !streamFailed(s); ++i) {
            // Lights past the eighth are read into a throwaway, because their bytes have to be
            // consumed before the cameras can be found.
            WorldLight extra{};
            readLight(s, i < worldLightSlots ? world.lights[i] : extra);
        }
    }

    const int cameraCount = fittingCount(s, readU8(s), minimumCameraBytes, "cameras");
    // The capacity is only compared with the count; the array below is sized by the count.
    world.cameraCapacity = readU8(s);
    if (world.cameraCapacity < cameraCount)
        streamWarn(s, "camera capacity " + str(world.cameraCapacity) + " is below the " +
                          str(cameraCount) + " cameras");
    world.cameras = new CameraTracks[size_t(cameraCount) + 1]();
    // The count in the World rises with each record read, including one in which the stream
    // failed, so the release also frees what a half-read record holds.
    for (; world.cameraCount < cameraCount && !streamFailed(s); ++world.cameraCount)
        readCamera(s, world.cameras[world.cameraCount]);

    world.clipCount = readU8(s);
    world.clipCapacity = readU8(s);
    if (world.clipCapacity < world.clipCount)
        streamWarn(s, "clip capacity " + str(world.clipCapacity) + " is below the " +
                          str(world.clipCount) + " clips");
    // Clip tracks are stored inside the objects, so with 3 clips an object takes at least
    // minimumObjectBytes plus 3 times minimumClipBytes. Clamping with that keeps a large declared
    // count from allocating objects the stream can't fill.
    const size_t objectBytes = minimumObjectBytes + size_t(world.clipCount) * minimumClipBytes;
    const int objectCount = fittingCount(s, readU16(s), objectBytes, "objects");
    world.objects = new WorldObject[size_t(objectCount) + 1]();
    for (; world.objectCount < objectCount && !streamFailed(s); ++world.objectCount) {
        streamBeginRecord(s, "world object", world.objectCount);
        readObject(r, world, world.objects[world.objectCount]);
    }
    // The object loop renamed the current record, so it is set back for messages about the World
    // itself.
    streamBeginRecord(s, "world", index);
    // The clip ids come after the objects, in the order of the clips in each object.
    world.clipIds = new int32_t[size_t(world.clipCount) + 1]();
    for (int c = 0; c < world.clipCount; ++c) world.clipIds[c] = readU8(s);
    // Half-read objects would give warnings about parents that are merely not there yet.
    if (!streamFailed(s)) checkHierarchy(s, world);

    // The matrices must be built first, because the particle step below works with where the
    // emitters and deflectors stand.
    updateLocalMatrices(world, r.playback);
    simulateParticles(world, r.playback, 0);
}

// A World that shows itself, directly or through others, would be drawn
// without end: the instance that closes such a loop is cut.
void cutNestingLoops(ProjectStream& s, World* worlds, int count, int w, std::vector<uint8_t>& state) {
    // 0 is not visited, 1 is on the path now being followed, 2 is finished. Meeting a 1 therefore
    // means a loop, while meeting a 2 only means that two Worlds show the same third one.
    state[size_t(w)] = 1;
    World& world = worlds[w];
    for (int i = 0; i < world.objectCount; ++i) {
        WorldObject& o = world.objects[i];
        if (o.type != WorldInstance || !o.ref.world) continue;
        // Turns the pointer back into an index, so every ref.world must point into this array.
        const int target = int(o.ref.world - worlds);
        // If World 0 shows World 1 and World 1 shows World 0, the walk from 0 cuts the instance
        // inside World 1; World 0 still shows World 1.
        if (state[size_t(target)] == 1) {
            streamBeginRecord(s, "world", w);
            streamWarn(s, "object " + str(o.id) + " shows World " + str(o.ref.world->id) +
                              ", which contains this World; it draws nothing");
            // Only the instance is emptied. The object stays in the hierarchy and its children are
            // still drawn.
            o.ref.world = nullptr;
        } else if (state[size_t(target)] == 0) {
            cutNestingLoops(s, worlds, count, target, state);
        }
    }
    state[size_t(w)] = 2;
}

// The GL stack entries one frame of World w takes: one attribute entry per
// World level and one modelview entry per object level, nested Worlds
// included. Parent chains that never end are refused before this is asked.
struct StackUse {
    int worldLevels = 0;
    int objectLevels = 0;
};

// Nested Worlds are followed by recursion, but the object tree by an explicit stack, so a long
// parent chain doesn't use up the call stack. Results are kept per World. Nesting loops must have
// been cut before, or the recursion would not end.
StackUse worldStackUse(const World* worlds, int w, std::vector<StackUse>& memo,
                       std::vector<uint8_t>& known) {
    if (known[size_t(w)]) return memo[size_t(w)];
    const World& world = worlds[w];
    std::unordered_map<int, std::vector<int>> children;
    for (int i = 0; i < world.objectCount; ++i) children[world.objects[i].parentId].push_back(i);
    // An id's height: the object levels its children and theirs take; -1
    // while it is being walked.
    std::unordered_map<int, int> height;
    struct Frame {
        int id;
        size_t next;
        int best;
        int pendingNested;  // the nested levels of the object whose children are walked
    };
    std::vector<Frame> stack;
    auto enter = [&](int id) {
        height[id] = -1;
        stack.push_back({id, 0, 0, 0});
    };
    // The World itself takes one attribute entry, even when it is empty.
    StackUse use{1, 0};
    enter(-1);
    while (!stack.empty()) {
        Frame& f = stack.back();
        const auto run = children.find(f.id);
        if (run == children.end() || f.next == run->second.size()) {
            // All children are done. A leaf has height 0, and the object above it gets 1 + 0;
            // three objects in a chain give the root a height of 3.
            const int h = f.best;
            height[f.id] = h;
            stack.pop_back();
            if (stack.empty()) use.objectLevels = h;
            else stack.back().best = std::max(stack.back().best, 1 + std::max(stack.back().pendingNested, h));
            continue;
        }
        // next moves on before a child is entered, so the walk resumes with the following sibling.
        const WorldObject& o = world.objects[run->second[f.next++]];
        int nested = 0;
        if (o.type == WorldInstance && o.ref.world) {
            const StackUse inner = worldStackUse(worlds, int(o.ref.world - worlds), memo, known);
            use.worldLevels = std::max(use.worldLevels, 1 + inner.worldLevels);
            // The nested World's entries are popped before the instance's children are drawn, so
            // the larger of the two counts below, not their sum.
            nested = inner.objectLevels;
        }
        // Children belong to an id, not to an object: a second object with the same id has the
        // same children, and their height is already known.
        const auto walked = height.find(o.id);
        if (walked == height.end()) {
            f.pendingNested = nested;
            enter(o.id);  // f is not used after this
        } else {
            f.best = std::max(f.best, 1 + std::max(nested, std::max(0, walked->second)));
        }
    }
    memo[size_t(w)] = use;
    known[size_t(w)] = 1;
    return use;
}

}  // namespace

// Adds up weight over all the objects a frame would draw, nested Worlds included, and remembers
// the sum in draws, where -2 means not yet counted and -1 a parent chain without end. Sums stop at
// cap. Two capped values are added before being cut again, so cap must be at most half the range
// of int64_t.
int64_t weighWorldDraws(const World* worlds, int w, const std::function<int64_t(const WorldObject&)>& weight,
                        int64_t cap, std::vector<int64_t>& draws) {
    if (draws[size_t(w)] != -2) return draws[size_t(w)];
    const World& world = worlds[w];
    // Objects by parent id, so that every id's children are one run.
    std::vector<int> order(size_t(world.objectCount));
    for (int i = 0; i < world.objectCount; ++i) order[size_t(i)] = i;
    // Sorting by parent lets runOf find an id's children by binary search, instead of scanning all
    // objects for each id. The sort is stable, so siblings keep their stream order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return world.objects[a].parentId < world.objects[b].parentId;
    });
    // Per id reached: 1 being counted, 2 counted, with its count.
    std::unordered_map<int, std::pair<uint8_t, int64_t>> ids;
    struct Frame {
        int id;
        size_t next, end;
        int64_t sum;
    };
    auto runOf = [&](int id) {
        auto lo = std::lower_bound(order.begin(), order.end(), id,
                                   [&](int i, int v) { return world.objects[i].parentId < v; });
        auto hi = std::upper_bound(lo, order.end(), id,
                                   [&](int v, int i) { return v < world.objects[i].parentId; });
        return std::pair<size_t, size_t>(size_t(lo - order.begin()), size_t(hi - order.begin()));
    };
    std::vector<Frame> stack;
    auto push = [&](int id) {
        const auto [lo, hi] = runOf(id);
        // Marked as being counted before its children are looked at, so that meeting the id again
        // further down shows up as a loop.
        ids[id] = {1, 0};
        stack.push_back({id, lo, hi, 0});
    };
    push(-1);
    int64_t result = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.end) {
            // The sum is copied out first, because f refers to the entry about to be popped.
            const int64_t sum = f.sum;
            ids[f.id] = {2, sum};
            stack.pop_back();
            if (stack.empty()) result = sum;
            else stack.back().sum = std::min(cap, stack.back().sum + sum);
            continue;
        }
        const WorldObject& o = world.objects[order[f.next++]];
        int64_t own = std::min(cap, weight(o));
        if (o.type == WorldInstance && o.ref.world) {
            const int64_t nested = weighWorldDraws(worlds, int(o.ref.world - worlds), weight, cap, draws);
            if (nested < 0) continue;  // reported with that World
            own += nested;
        }
        f.sum = std::min(cap, f.sum + std::min(cap, own));
        const auto found = ids.find(o.id);
        if (found == ids.end()) {
            // Once the sum has reached cap, going deeper can't change the result, so a huge
            // hierarchy is given up early.
            if (f.sum < cap) push(o.id);
        } else if (found->second.first == 1) {
            // The id is its own ancestor, so the walk would go round for ever. The World is marked
            // refused, which also keeps a World containing it from adding its count.
            draws[size_t(w)] = -1;
            return -1;
        } else {
            // The children of a reused id are drawn again under this object, so their count is
            // added again. Two root objects with the same id and 3 leaf children come to 2 + 3 + 3
            // = 8.
            f.sum = std::min(cap, f.sum + found->second.second);
        }
    }
    draws[size_t(w)] = result;
    return result;
}


// The order of the steps matters: references need all Worlds read, loops can be cut only once
// references are set, and the two counts after that recurse through nested Worlds and end only
// because the loops are gone.
int readWorldSection(ProjectStream& s, World** worlds, Scene* scenes, int sceneCount,
                     TextureNode* textures, WorldPlayback& playback) {
    streamBeginSection(s, "world");
    // readEmitter only ever raises this, so a value from an earlier load would otherwise stay.
    particleBuffers.maxParticleCount = 0;
    const int declared = readU8(s);
    World* array = new World[size_t(declared) + 1]();
    SectionReader reader{s, scenes, sceneCount, textures, playback};
    int count = 0;
    for (; count < declared && !streamFailed(s); ++count) {
        streamBeginRecord(s, "world", count);
        readWorld(reader, array[count], count);
    }
    // findWorld returns the first World with an id, so a different address means that this one
    // came later under the same id.
    for (int w = 0; w < count; ++w)
        if (findWorld(array, array[w].id, count) != &array[w]) {
            streamBeginRecord(s, "world", w);
            streamWarn(s, "World id " + str(array[w].id) + " is used twice; references find the first");
        }
    // WorldInstance objects may name any World of the section, also a later one.
    for (int w = 0; w < count; ++w) {
        World& world = array[w];
        for (int i = 0; i < world.objectCount; ++i) {
            WorldObject& o = world.objects[i];
            if (o.type != WorldInstance) continue;
            o.ref.world = findWorld(array, o.refId, count);
            if (!o.ref.world) {
                streamBeginRecord(s, "world", w);
                streamWarn(s, "object " + str(o.id) + " shows World " + str(o.refId) +
                                  ", which does not exist; it draws nothing");
            }
        }
    }
    std::vector<uint8_t> state(size_t(count), 0);
    for (int w = 0; w < count; ++w)
        if (state[size_t(w)] == 0) cutNestingLoops(s, array, count, w, state);
    // Shared by the whole loop, so a World that several others show is counted once.
    std::vector<int64_t> draws(size_t(count), -2);
    for (int w = 0; w < count; ++w) {
        // Each object weighs 1. The cap lies one above the limit, which is just enough to tell too
        // many from exactly maxWorldDraws.
        const int64_t n = weighWorldDraws(
            array, w, [](const WorldObject&) { return int64_t(1); }, int64_t(maxWorldDraws) + 1, draws);
        streamBeginRecord(s, "world", w);
        if (n < 0)
            streamError(s, "World " + str(array[w].id) +
                               " has objects whose parent chain never ends (an id reused in "
                               "its own chain)");
        else if (n > maxWorldDraws)
            streamError(s, "World " + str(array[w].id) + " would draw more than " +
                               str(maxWorldDraws) + " objects a frame, nested Worlds included");
    }
    // Deeper nesting would overflow GL's attribute or matrix stack, which
    // leaves wrong state behind for everything drawn after.
    std::vector<StackUse> uses(static_cast<size_t>(count));
    std::vector<uint8_t> known(size_t(count), 0);
    // Skipped after an error, because endless parent chains were reported just above and heights
    // mean nothing for them.
    for (int w = 0; w < count && s.diag && !streamFailed(s); ++w) {
        const StackUse use = worldStackUse(array, w, uses, known);
        streamBeginRecord(s, "world", w);
        if (use.worldLevels > maxWorldLevels)
            streamError(s, "World " + str(array[w].id) + " nests Worlds " + str(use.worldLevels) +
                               " levels deep, itself included; at most " + str(maxWorldLevels) +
                               " fit GL's attribute stack");
        else if (use.objectLevels > maxObjectLevels)
            streamError(s, "World " + str(array[w].id) + " draws objects " + str(use.objectLevels) +
                               " levels deep, nested Worlds included; at most " +
                               str(maxObjectLevels) + " fit GL's matrix stack");
    }
    *worlds = array;
    streamEndSection(s, count);
    return count;
}

// Frees what the readers above allocated, from the inside out; worldCount must be the count
// readWorldSection returned. Scenes and textures are only referred to and stay, and so does the
// playback, which holds its own storage.
void releaseWorldSection(World* worlds, int worldCount) {
    for (int i = 0; i < worldCount; ++i) {
        World& world = worlds[i];
        for (int j = 0; j < world.objectCount; ++j) {
            WorldObject& o = world.objects[j];
            // block may hold either type, so it is deleted through the accessor that matches the
            // object's type.
            if (EmitterBlock* b = emitterBlock(o)) {
                delete b;
            } else if (FieldBlock* f = fieldBlock(o)) {
                delete f;
            }
            for (int c = 0; c < o.clipCount; ++c) {
                ClipTracks& clip = o.clips[c];
                // A clip that was never read has no block, and its track pointers must not be
                // followed.
                if (!clip.trackBlock) continue;
                // The tracks are released before their block, which holds the records needed to
                // find their storage.
                for (int t = 0; t < clipTrackCount; ++t) releaseTrack(clip.trackBlock[t]);
                delete[] clip.trackBlock;
            }
            delete[] o.clips;
        }
        for (int j = 0; j < world.cameraCount; ++j) {
            CameraTracks& camera = world.cameras[j];
            // Camera tracks sit inside the camera itself, so only their contents are released
            // here; the records go with the array below.
            for (SplineTrack* t : {&camera.eyeX, &camera.eyeY, &camera.eyeZ, &camera.targetX,
                                   &camera.targetY, &camera.targetZ, &camera.fieldOfView,
                                   &camera.roll})
                releaseTrack(*t);
        }
        delete[] world.objects;
        delete[] world.cameras;
        delete[] world.clipIds;
    }
    delete[] worlds;
}
