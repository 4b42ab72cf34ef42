// Lookups, object matrices and the evaluation of an object's clip tracks.
#include "mesh/scene.h"
#include "world/world.h"
#include "world/world_playback.h"

#include <cmath>

// Looks up Worlds, Scenes, objects, cameras and clips by linear search, and turns clip tracks into
// matrices. The evaluate functions write into an object's ObjectMotion in the WorldPlayback,
// updateLocalMatrices builds localMatrix from those fields, and objectWorldMatrix chains the
// results up the parents. The order matters: a world matrix asked for after evaluating but before
// updateLocalMatrices still shows the earlier placement.
World* findWorld(World* worlds, int id, int worldCount) {
    for (int i = 0; i < worldCount; ++i)
        if (worlds[i].id == id) return &worlds[i];
    return nullptr;
}

Scene* findScene(Scene* scenes, int id, int sceneCount) {
    for (int i = 0; i < sceneCount; ++i)
        if (scenes[i].id == id) return &scenes[i];
    return nullptr;
}

WorldObject* findWorldObject(World& world, int id) {
    for (int i = 0; i < world.objectCount; ++i)
        if (world.objects[i].id == id) return &world.objects[i];
    return nullptr;
}

int findCameraIndex(const World& world, int cameraId) {
    for (int i = 0; i < world.cameraCount; ++i)
        if (world.cameras[i].cameraId == cameraId) return i;
    return -1;
}

int findClipIndex(const World& world, int clipId) {
    for (int i = 0; i < world.clipCount; ++i)
        if (world.clipIds[i] == clipId) return i;
    return -1;
}

// The index is taken before the push, so it names the entry appended here. Unit scale, identity
// rotation and opaque white matter because a track without keys never overwrites them.
void addObjectMotion(WorldPlayback& playback, WorldObject& o) {
    o.motion = int32_t(playback.objects.size());
    ObjectMotion m{};
    m.scale = {1, 1, 1};
    m.rotation = {0, 0, 0, 1};
    for (uint8_t& c : m.colour) c = 255;
    playback.objects.push_back(m);
}

void updateLocalMatrices(const World& world, WorldPlayback& playback) {
    for (int i = 0; i < world.objectCount; ++i) {
        ObjectMotion& m = objectMotion(playback, world.objects[i]);
        m.localMatrix = matrixFromTRS(m.position, m.rotation, m.scale);
    }
}

Matrix4 objectWorldMatrix(World& world, WorldPlayback& playback, int objectId) {
    Matrix4 m = matrixIdentity();
    int id = objectId;
    for (int steps = 0; id != -1 && steps < world.objectCount; ++steps) {
        const WorldObject* o = findWorldObject(world, id);
        if (!o) break;
        // The parent multiplies from the left: for O under P under root R, m goes O, P * O, R * P
        // * O.
        m = matrixMultiply(objectMotion(playback, *o).localMatrix, m);
        id = o->parentId;
    }
    return m;
}

static void evaluateInto(float& field, const SplineTrack* track, float t) {
    if (track && track->keyCount) field = evaluate(*track, t);
}

void evaluateObjectTransform(ObjectMotion& o, const ClipTracks& clip, float t) {
    evaluateInto(o.position.x, clip.positionX, t);
    evaluateInto(o.position.y, clip.positionY, t);
    evaluateInto(o.position.z, clip.positionZ, t);
    evaluateInto(o.scale.x, clip.scaleX, t);
    evaluateInto(o.scale.y, clip.scaleY, t);
    evaluateInto(o.scale.z, clip.scaleZ, t);
    // W's keys decide for the whole quaternion; the other three tracks are dereferenced without a
    // check, so they must be filled whenever W is.
    if (clip.rotationW && clip.rotationW->keyCount)
        o.rotation =
            evaluateRotation(*clip.rotationW, *clip.rotationX, *clip.rotationY, *clip.rotationZ, t);
}

// 0..255, rounded to nearest with ties to even; NaN gives 0.
static uint8_t colourByte(float v) {
    // NaN fails the first comparison and so takes the 0 branch. Clamping before rounding keeps the
    // cast in range: 300 gives 255.
    const float clamped = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
    return uint8_t(std::lrint(clamped));
}

void evaluateObjectAppearance(ObjectMotion& o, const ClipTracks& clip, float t) {
    if (clip.nestedClip && clip.nestedClip->keyCount)
        o.nestedClip = int32_t(std::lrint(evaluate(*clip.nestedClip, t)));
    evaluateInto(o.nestedTime, clip.nestedTime, t);
    // Channels are independent: with keys on alpha alone, red, green and blue keep their last
    // values.
    SplineTrack* const colour[4] = {clip.colourR, clip.colourG, clip.colourB, clip.colourA};
    for (int c = 0; c < 4; ++c)
        if (colour[c] && colour[c]->keyCount) o.colour[c] = colourByte(evaluate(*colour[c], t));
}
