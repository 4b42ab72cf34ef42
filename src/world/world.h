// Worlds: placed, animated arrangements of Scene instances, nested Worlds,
// particle emitters, deflectors and attractors in one parent hierarchy, with
// up to eight lights, optional fog, cameras and animation clips.
#pragma once

#include "anim/math.h"
#include "anim/spline.h"
#include "format/world_format.h"

#include <cstdint>

struct Scene;
struct TextureNode;
struct Particle;
struct World;
struct WorldPlayback;
struct ObjectMotion;

constexpr int worldLightSlots = 8;
// The most objects one frame of a World draws, nested Worlds included: the
// world section refuses a World that would draw more, and the renderer stops
// there.
constexpr int maxWorldDraws = 1 << 16;

struct WorldLight {
    uint32_t light;   // GL_LIGHT0 + lightIndex
    uint8_t enabled;  // 1 for every slot read
    float ambient[4];
    float diffuse[4];  // also the specular colour
    float position[4];
    float spotDirection[4];  // the fourth is ignored
    float spotExponent;
    float spotCutoff;
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
};

struct CameraTracks {
    int32_t cameraId;
    SplineTrack eyeX, eyeY, eyeZ;
    SplineTrack targetX, targetY, targetZ;
    SplineTrack fieldOfView;  // degrees
    SplineTrack roll;         // 1/255 turn units
};

// One clip's tracks of one object. rateTrack and sizeTrack exist for
// emitters only (null otherwise); every other slot is always filled.
struct ClipTracks {
    SplineTrack *positionX, *positionY, *positionZ;
    SplineTrack *rotationW, *rotationX, *rotationY, *rotationZ;
    SplineTrack *scaleX, *scaleY, *scaleZ;
    SplineTrack* nestedClip;  // byte-valued
    SplineTrack* nestedTime;
    SplineTrack *colourR, *colourG, *colourB, *colourA;
    SplineTrack* sizeTrack;
    SplineTrack* rateTrack;
    SplineTrack* trackBlock;  // clipTrackCount tracks in ClipTrack order; the slots point into it
};

enum WorldObjectType : int32_t {
    Group = 0,
    SceneInstance = 1,
    WorldInstance = 2,
    SphereEmitter = 3,
    BoxEmitter = 4,
    CylinderEmitter = 5,
    PlaneDeflector = 6,
    SphereDeflector = 7,
    Attractor = 8,
};

constexpr bool isEmitter(int type) { return type >= SphereEmitter && type <= CylinderEmitter; }
constexpr bool isField(int type) { return type >= PlaneDeflector && type <= Attractor; }

struct EmitterBlock {
    int32_t life;  // steps; 0 makes immortal particles emitted in one burst
    int32_t lifeVariation;
    float rate;  // as loaded; the playing rate is in the emitter's clock
    // Where the emitter's frame-to-frame state lies in the WorldPlayback:
    // its clock, its particles and (-1 without trails) their trail rings.
    int32_t clock;
    int32_t firstParticle;
    int32_t firstTrail;
    int32_t maxParticles;
    uint8_t billboards;
    uint8_t trails;
    uint8_t trailPoints;
    uint8_t trailSpacing;
    float startColour[4];  // 0..255
    float colourVariation;
    float endColour[4];
    float sizeVariation;
    float innerRadius;
    float size;
    float fadeDistance;
    float spin;
    float spinVariation;
    float speed;
    float speedVariation;
    float spread;
    float direction[3];
    uint8_t randomRotation;
    uint8_t lockVertical;
};

struct FieldBlock {
    float strength;
    float mode;
};

struct WorldObject {
    int32_t id;
    int32_t parentId;  // -1 for a root object
    // The Scene for types other than WorldInstance, the World for
    // WorldInstance; null when the id is not found.
    union {
        Scene* scene;
        World* world;
    } ref;
    int32_t type;
    // Where the object's placement and colour lie in the WorldPlayback.
    int32_t motion;
    // EmitterBlock for emitters, FieldBlock for deflectors and attractors.
    void* block;
    uint32_t dstBlend;  // GL blend factors, emitters only
    uint32_t srcBlend;
    uint8_t textured;
    uint8_t depthWrite;
    TextureNode* texture;
    ClipTracks* clips;  // clipCount entries
    int32_t clipCount;
    int32_t clipCapacity;
    uint8_t alphaRef;
    int32_t refId;
};

inline EmitterBlock* emitterBlock(const WorldObject& o) {
    return isEmitter(o.type) ? static_cast<EmitterBlock*>(o.block) : nullptr;
}
inline FieldBlock* fieldBlock(const WorldObject& o) {
    return isField(o.type) ? static_cast<FieldBlock*>(o.block) : nullptr;
}

struct World {
    int32_t id;
    WorldObject* objects;
    int32_t objectCount;
    uint8_t lightsEnabled;
    WorldLight lights[worldLightSlots];  // unfilled slots zeroed
    int32_t clipCount;
    int32_t clipCapacity;
    int32_t* clipIds;  // clipCount ids, in clip order
    CameraTracks* cameras;  // cameraCount entries
    int32_t cameraCount;
    int32_t cameraCapacity;
    uint8_t fogEnabled;
    uint8_t fogColour[4];  // the fourth byte is never used
    float fogStart;
    float fogEnd;
};

// First World with this id, or null.
World* findWorld(World* worlds, int id, int worldCount);
// First Scene with this id, or null.
Scene* findScene(Scene* scenes, int id, int sceneCount);
// First object of the World with this id, or null.
WorldObject* findWorldObject(World& world, int id);
// Index of the first camera / clip with this id, or -1.
int findCameraIndex(const World& world, int cameraId);
int findClipIndex(const World& world, int clipId);

// localMatrix = translation(position) * rotation * scaling(scale) for every
// object of the World.
void updateLocalMatrices(const World& world, WorldPlayback& playback);
// The local matrices of the object with this id and of its parents up to the
// root, the root's applied last. A parent that is not found ends the walk;
// so does a chain longer than the World's object count (a parent cycle).
Matrix4 objectWorldMatrix(World& world, WorldPlayback& playback, int objectId);

// Evaluates an object's position, scale and rotation tracks of one clip at
// t; tracks without keys leave their field as it is.
void evaluateObjectTransform(ObjectMotion& motion, const ClipTracks& clip, float t);
// Evaluates the colour (clamped to 0..255 and rounded), nestedClip (rounded)
// and nestedTime tracks.
void evaluateObjectAppearance(ObjectMotion& motion, const ClipTracks& clip, float t);
