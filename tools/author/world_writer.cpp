/*
 * Writes the World section: a count, then for each World its fog, lights, cameras, clip count,
 * objects and clip ids. Objects carry their own clips, each a run of tracks, so writeWorldSection
 * calls down through writeObject and writeClip to the two track writers. Optional values depend on
 * flags or types written ahead of them, and the small flag helpers build the bits that writeObject
 * later tests. Misfits found by the checks throw std::invalid_argument, leaving in the writer
 * whatever was already appended.
 */
#include "author/world_writer.h"

#include "world/world.h"

#include <cmath>
#include <stdexcept>
#include <string>

// Guards the one- and two-byte count fields, which keep only the low bits: 256 keys would
// otherwise be stored as a count of 0, followed by 256 keys.
static void checkCount(size_t count, size_t limit, const char* what) {
    if (count > limit)
        throw std::invalid_argument(std::to_string(count) + " " + what + "; at most " +
                                    std::to_string(limit) + " fit");
}

// Each key takes four bytes, as packedFloat writes two by default. A track of 3 keys is 2 + 3 * 4
// = 14 bytes, and one without keys is just its two header bytes.
void writeTrack(ByteWriter& w, const TrackRecord& track) {
    checkCount(track.keys.size(), 255, "track keys");
    w.u8(int(track.keys.size()));
    w.u8(track.interpolation);
    for (const TrackKeyRecord& k : track.keys) {
        w.packedFloat(k.time);
        w.packedFloat(k.value);
    }
}

// The same frame as writeTrack, but the value is a single byte, so a key takes three bytes. The
// stream doesn't mark the difference; writeClip picks the form by the track's index.
void writeByteTrack(ByteWriter& w, const TrackRecord& track) {
    checkCount(track.keys.size(), 255, "track keys");
    w.u8(int(track.keys.size()));
    w.u8(track.interpolation);
    for (const TrackKeyRecord& k : track.keys) {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // rejected too. The test for whole numbers refuses a value such as 2.5 instead of cutting
        // it to 2.
        if (!(k.value >= 0 && k.value <= 255) || k.value != std::floor(k.value))
            throw std::invalid_argument("byte track value " + std::to_string(k.value) +
                                        " is not a whole number in 0..255");
        w.packedFloat(k.time);
        w.u8(int(k.value));
    }
}

TrackRecord constantTrack(float value) { return {StepInterpolation, {{0, value}}}; }
TrackRecord linearTrack(float from, float to) { return {LinearInterpolation, {{0, from}, {1, to}}}; }

// Position and scale have a flag for each axis, and this sets all three together; rotation has one
// flag for all its components. A set flag makes writeObject write the value, so the record's
// fields should be filled to match.
uint32_t transformFlags(bool position, bool scale, bool rotation) {
    uint32_t flags = 0;
    if (position) flags |= objectPositionXFlag | objectPositionYFlag | objectPositionZFlag;
    if (scale) flags |= objectScaleXFlag | objectScaleYFlag | objectScaleZFlag;
    if (rotation) flags |= objectRotationFlag;
    return flags;
}

// The masks keep an index from spilling into neighbouring bits: the source has 4 bits and the
// destination 3, so a destination of 9 would be stored as 1.
uint32_t blendFlags(int sourceIndex, int destinationIndex) {
    return (uint32_t(sourceIndex & 15) << objectSourceBlendShift) |
           (uint32_t(destinationIndex & 7) << objectDestBlendShift);
}

// Only the sub-id, 0..7, travels in the flag word. The texture id is a byte of its own, which
// writeObject adds when the textured flag is set.
uint32_t textureFlags(int subId) {
    return objectTexturedFlag | (uint32_t(subId & 7) << objectTextureSubIdShift);
}

// Both numbers are stored less one, so that 1..16 fits in four bits: 16 points are stored as 15,
// and a spacing of 1 as 0.
uint32_t trailFlags(int points, int spacing) {
    if (points < 1 || points > 16 || spacing < 1 || spacing > 16)
        throw std::invalid_argument("trail points and spacing are 1..16");
    return objectTrailsFlag | (uint32_t(points - 1) << objectTrailPointsShift) |
           (uint32_t(spacing - 1) << objectTrailSpacingShift);
}

static void writeLight(ByteWriter& w, const LightRecord& l) {
    double v[lightValueCount];
    v[LightIndex] = l.lightIndex;
    v[LightReserved] = l.reserved;
    for (int c = 0; c < 3; ++c) v[LightAmbient + c] = l.ambient[c];
    for (int c = 0; c < 3; ++c) v[LightDiffuse + c] = l.diffuse[c];
    for (int c = 0; c < 4; ++c) v[LightPosition + c] = l.position[c];
    v[LightConstantAttenuation] = l.attenuation[0];
    v[LightLinearAttenuation] = l.attenuation[1];
    v[LightQuadraticAttenuation] = l.attenuation[2];
    v[LightSpotCutoff] = l.spotCutoff;
    for (int c = 0; c < 3; ++c) v[LightSpotDirection + c] = l.spotDirection[c];
    v[LightSpotExponent] = l.spotExponent;
    w.fields(lightLayout, v);
}

static void writeCamera(ByteWriter& w, const CameraRecord& c) {
    w.u8(c.cameraId);
    // The Camera indices fix the order in the stream, not the order of these assignments. The
    // array starts uninitialised and the loop follows every pointer, so a new track index needs
    // its own assignment here.
    const TrackRecord* tracks[cameraTrackCount];
    tracks[CameraEyeX] = &c.eyeX;
    tracks[CameraEyeY] = &c.eyeY;
    tracks[CameraEyeZ] = &c.eyeZ;
    tracks[CameraTargetX] = &c.targetX;
    tracks[CameraTargetY] = &c.targetY;
    tracks[CameraTargetZ] = &c.targetZ;
    tracks[CameraRoll] = &c.roll;
    tracks[CameraFieldOfView] = &c.fieldOfView;
    for (const TrackRecord* t : tracks) writeTrack(w, *t);
}

static void writeEmitter(ByteWriter& w, const EmitterRecord& e) {
    double v[emitterValueCount];
    v[EmitterLife] = e.life;
    v[EmitterLifeVariation] = e.lifeVariation;
    v[EmitterRate] = e.rate;
    v[EmitterMaxParticles] = e.maxParticles;
    v[EmitterLockVertical] = e.lockVertical;
    v[EmitterDepthWrite] = e.depthWrite;
    v[EmitterAlphaRef] = e.alphaRef;
    for (int c = 0; c < 4; ++c) v[EmitterStartColour + c] = e.startColour[c];
    v[EmitterColourVariation] = e.colourVariation;
    for (int c = 0; c < 4; ++c) v[EmitterEndColour + c] = e.endColour[c];
    v[EmitterSizeVariation] = e.sizeVariation;
    v[EmitterInnerRadius] = e.innerRadius;
    v[EmitterReserved] = e.reserved;
    v[EmitterSize] = e.size;
    v[EmitterSpin] = e.spin;
    v[EmitterSpinVariation] = e.spinVariation;
    v[EmitterFadeDistance] = e.fadeDistance;
    v[EmitterSpeed] = e.speed;
    v[EmitterSpeedVariation] = e.speedVariation;
    v[EmitterSpread] = e.spread;
    for (int c = 0; c < 3; ++c) v[EmitterDirection + c] = e.direction[c];
    v[EmitterRandomRotation] = e.randomRotation;
    w.fields(emitterLayout, v);
}

static void writeClip(ByteWriter& w, const ClipRecord& c, bool emitter) {
    const TrackRecord* tracks[clipTrackCount];
    tracks[ClipRate] = &c.rate;
    tracks[ClipSize] = &c.size;
    tracks[ClipColourR] = &c.colourR;
    tracks[ClipColourG] = &c.colourG;
    tracks[ClipColourB] = &c.colourB;
    tracks[ClipColourA] = &c.colourA;
    tracks[ClipPositionX] = &c.positionX;
    tracks[ClipPositionY] = &c.positionY;
    tracks[ClipPositionZ] = &c.positionZ;
    tracks[ClipScaleX] = &c.scaleX;
    tracks[ClipScaleY] = &c.scaleY;
    tracks[ClipScaleZ] = &c.scaleZ;
    tracks[ClipRotationW] = &c.rotationW;
    tracks[ClipRotationX] = &c.rotationX;
    tracks[ClipRotationY] = &c.rotationY;
    tracks[ClipRotationZ] = &c.rotationZ;
    tracks[ClipNestedClip] = &c.nestedClip;
    tracks[ClipNestedTime] = &c.nestedTime;
    // The tracks below clipEmitterTrackCount are written for emitters only; other objects start
    // after them, and whatever their record holds in those tracks is dropped without an error.
    for (int i = emitter ? 0 : clipEmitterTrackCount; i < clipTrackCount; ++i) {
        if (clipTrackIsBytes(i)) writeByteTrack(w, *tracks[i]);
        else writeTrack(w, *tracks[i]);
    }
}

// An object's clips are written without a count or ids of their own. Their number has to equal the
// World's clip count, which is already in the stream, or everything after them would be out of
// step.
static void writeObject(ByteWriter& w, const WorldObjectRecord& o, size_t clipCount) {
    if (o.clips.size() != clipCount)
        throw std::invalid_argument("object " + std::to_string(o.id) + " has " +
                                    std::to_string(o.clips.size()) + " clips; its World has " +
                                    std::to_string(clipCount));
    w.u16(o.id);
    w.s16(o.parentId);
    w.u8(o.type);
    w.s8(o.refId);
    // The flag word goes out before the optional values because it tells which of them follow. It
    // is written as given, so a flag set by hand has the same effect as one from the helpers.
    w.u32(o.flags);
    if (o.flags & objectTexturedFlag) w.u8(o.textureId);
    const uint32_t positionBits[3] = {objectPositionXFlag, objectPositionYFlag, objectPositionZFlag};
    const uint32_t scaleBits[3] = {objectScaleXFlag, objectScaleYFlag, objectScaleZFlag};
    // Each axis is decided separately: with only the Y flag set, one value is written, and X and Z
    // take no space.
    for (int i = 0; i < 3; ++i)
        if (o.flags & positionBits[i]) w.packedFloat(o.position[i]);
    for (int i = 0; i < 3; ++i)
        if (o.flags & scaleBits[i]) w.packedFloat(o.scale[i]);
    if (o.flags & objectRotationFlag)
        for (float q : o.rotation) w.packedFloat(q);
    // From here the object's type decides, not its flags: emitter and field values are present
    // whenever the type calls for them.
    if (isEmitter(o.type)) writeEmitter(w, o.emitter);
    if (isField(o.type)) {
        w.packedFloat(o.fieldStrength);
        w.packedFloat(o.fieldMode);
    }
    for (const ClipRecord& c : o.clips) writeClip(w, c, isEmitter(o.type));
}

void writeWorldSection(ByteWriter& w, const std::vector<WorldRecord>& worlds) {
    checkCount(worlds.size(), 255, "Worlds");
    w.u8(int(worlds.size()));
    for (const WorldRecord& world : worlds) {
        // All four counts are checked before the first byte of this World is written, though
        // earlier Worlds are already in w if one fails.
        checkCount(world.lights.size(), 255, "lights");
        checkCount(world.cameras.size(), 255, "cameras");
        checkCount(world.clipIds.size(), 255, "clips");
        checkCount(world.objects.size(), 65535, "objects");
        w.u16(world.id);
        w.u8(world.fogEnabled);
        // The switch is written either way and the fog values only when it is on; the lights below
        // follow the same pattern, count included.
        if (world.fogEnabled) {
            for (uint8_t c : world.fogColour) w.u8(c);
            w.packedFloat(world.fogStart);
            w.packedFloat(world.fogEnd);
        }
        w.u8(world.lightsEnabled);
        if (world.lightsEnabled) {
            w.u8(int(world.lights.size()));
            for (const LightRecord& l : world.lights) writeLight(w, l);
        }
        w.u8(int(world.cameras.size()));
        // A negative capacity means "as many as there are": 3 cameras and -1 write 3 and 3. A
        // capacity of 0 or more is written as given. Clips work alike below.
        w.u8(world.cameraCapacity < 0 ? int(world.cameras.size()) : world.cameraCapacity);
        for (const CameraRecord& c : world.cameras) writeCamera(w, c);
        w.u8(int(world.clipIds.size()));
        w.u8(world.clipCapacity < 0 ? int(world.clipIds.size()) : world.clipCapacity);
        w.u16(int(world.objects.size()));
        for (const WorldObjectRecord& o : world.objects) writeObject(w, o, world.clipIds.size());
        // The ids come after the objects although their count came before them, since the count is
        // needed to read each object's clips.
        for (int id : world.clipIds) w.u8(id);
    }
}
