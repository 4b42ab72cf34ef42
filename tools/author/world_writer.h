// The world section in stream form: Worlds with fog, lights, cameras, clips
// and objects, and the spline tracks inside them.
#pragma once

#include "author/byte_writer.h"
#include "format/world_format.h"

#include <cstdint>
#include <vector>

struct TrackKeyRecord {
    float time;
    float value;  // byte-valued tracks store it as a whole number 0..255
};

struct TrackRecord {
    int interpolation = 1;  // 0..7, see SplineInterpolation
    std::vector<TrackKeyRecord> keys;
};

// Value form (time pf2, value pf2 per key).
void writeTrack(ByteWriter& w, const TrackRecord& track);
// Byte-valued form (time pf2, value uint8 per key); throws when a value is
// not a whole number in 0..255.
void writeByteTrack(ByteWriter& w, const TrackRecord& track);

// Shorthands for tracks.
TrackRecord constantTrack(float value);
TrackRecord linearTrack(float from, float to);  // keys at times 0 and 1

struct LightRecord {
    int lightIndex = 0;
    int reserved = 0;
    uint8_t ambient[3] = {0, 0, 0};
    uint8_t diffuse[3] = {255, 255, 255};
    float position[4] = {0, 0, 1, 0};  // w = 0: directional, no attenuation fields
    float attenuation[3] = {0, 1, 0};  // constant, linear, quadratic
    float spotCutoff = noSpotCutoff;   // 180: no spot fields
    float spotDirection[3] = {0, 0, -1};
    float spotExponent = 0;
};

struct CameraRecord {
    int cameraId = 0;
    TrackRecord eyeX, eyeY, eyeZ;
    TrackRecord targetX, targetY, targetZ;
    TrackRecord roll;
    TrackRecord fieldOfView;
};

// The 46-byte Emitter record, fields in stream order.
struct EmitterRecord {
    int life = 100;
    int lifeVariation = 0;
    float rate = 1;
    int maxParticles = 100;
    int lockVertical = 0;
    int depthWrite = 0;
    int alphaRef = 0;
    uint8_t startColour[4] = {255, 255, 255, 255};
    int colourVariation = 0;
    uint8_t endColour[4] = {255, 255, 255, 0};
    int sizeVariation = 0;
    float innerRadius = 0;
    float reserved = 0;
    float size = 0.1f;
    float spin = 0;
    float spinVariation = 0;
    float fadeDistance = 0;
    float speed = 0.05f;
    float speedVariation = 0;
    float spread = 0;
    float direction[3] = {0, 1, 0};
    int randomRotation = 0;
};

// One clip of one object. rate and size are written for emitters only.
struct ClipRecord {
    TrackRecord rate, size;
    TrackRecord colourR, colourG, colourB, colourA;
    TrackRecord positionX, positionY, positionZ;
    TrackRecord scaleX, scaleY, scaleZ;
    TrackRecord rotationW, rotationX, rotationY, rotationZ;
    TrackRecord nestedClip;  // byte-valued
    TrackRecord nestedTime;
};

struct WorldObjectRecord {
    int id = 0;
    int parentId = -1;
    int type = 0;  // WorldObjectType
    int refId = -1;
    // Presence bits, blend indices, texture sub-id, trail settings; see
    // world_format.h. The fields below are written where their bits say.
    uint32_t flags = 0;
    int textureId = 0;
    float position[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
    EmitterRecord emitter;             // types 3..5
    float fieldStrength = 1;           // types 6..8
    float fieldMode = 0;
    std::vector<ClipRecord> clips;  // one per clip of the World
};

// Flag words for the usual cases.
uint32_t transformFlags(bool position, bool scale, bool rotation);
uint32_t blendFlags(int sourceIndex, int destinationIndex);
uint32_t textureFlags(int subId);
uint32_t trailFlags(int points, int spacing);  // 1..16 each

struct WorldRecord {
    int id = 0;
    bool fogEnabled = false;
    uint8_t fogColour[4] = {0, 0, 0, 0};
    float fogStart = 0, fogEnd = 100;
    bool lightsEnabled = false;
    std::vector<LightRecord> lights;
    std::vector<CameraRecord> cameras;
    int cameraCapacity = -1;  // -1: the camera count
    std::vector<int> clipIds;
    int clipCapacity = -1;  // -1: the clip count
    std::vector<WorldObjectRecord> objects;
};

// Throws std::invalid_argument for what the stream form cannot hold: more
// than 255 Worlds, cameras, clips or keys, or an object whose clip list does
// not match its World's clips.
void writeWorldSection(ByteWriter& w, const std::vector<WorldRecord>& worlds);
