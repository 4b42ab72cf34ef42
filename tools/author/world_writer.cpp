/*
 * Encodes Worlds: optional fog and lights, cameras, then objects with one clip record per World
 * clip, and last the clip ids. Much of the data is conditional, and the same flags, object types
 * and stored values that the reader sees decide what is written, so a condition changed here must
 * change there too. Animation is held in tracks, which cameras and clips share through writeTrack.
 * Exceptions can leave a partial section in the writer.
 */
#include "author/world_writer.h"

#include "world/world.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

// The limit itself is allowed: 255 entries still fit a one-byte count, 256 do not.
static void checkCount(size_t count, size_t limit, const char* what) {
    if (count > limit)
        throw std::invalid_argument(std::to_string(count) + " " + what + "; at most " +
                                    std::to_string(limit) + " fit");
}

void writeTrack(ByteWriter& w, const TrackRecord& track) {
    checkCount(track.keys.size(), 255, "track keys");
    w.u8(int(track.keys.size()));
    w.u8(track.interpolation);
    for (const TrackKeyRecord& k : track.keys) {
        w.packedFloat(k.time);
        w.packedFloat(k.value);
    }
}

// Has the same framing as writeTrack, but each value takes a single byte while the time stays a
// packed float. The two forms cannot be told apart from the stream, so reader and writer must
// agree on which tracks use it.
void writeByteTrack(ByteWriter& w, const TrackRecord& track) {
    checkCount(track.keys.size(), 255, "track keys");
    w.u8(int(track.keys.size()));
    w.u8(track.interpolation);
    for (const TrackKeyRecord& k : track.keys) {
        // The range test is negated so that NaN, for which both comparisons are false, is rejected
        // too. The floor test then refuses fractions such as 1.5 that the cast would silently
        // shorten.
        if (!(k.value >= 0 && k.value <= 255) || k.value != std::floor(k.value))
            throw std::invalid_argument("byte track value " + std::to_string(k.value) +
                                        " is not a whole number in 0..255");
        w.packedFloat(k.time);
        w.u8(int(k.value));
    }
}

TrackRecord constantTrack(float value) { return {StepInterpolation, {{0, value}}}; }
TrackRecord linearTrack(float from, float to) { return {LinearInterpolation, {{0, from}, {1, to}}}; }

uint32_t transformFlags(bool position, bool scale, bool rotation) {
    uint32_t flags = 0;
    if (position) flags |= objectPositionXFlag | objectPositionYFlag | objectPositionZFlag;
    if (scale) flags |= objectScaleXFlag | objectScaleYFlag | objectScaleZFlag;
    if (rotation) flags |= objectRotationFlag;
    return flags;
}

// Indices are masked rather than checked: the source keeps four bits and the destination three, so
// a destination of 9 is stored as 1.
uint32_t blendFlags(int sourceIndex, int destinationIndex) {
    return (uint32_t(sourceIndex & 15) << objectSourceBlendShift) |
           (uint32_t(destinationIndex & 7) << objectDestBlendShift);
}

uint32_t textureFlags(int subId) {
    return objectTexturedFlag | (uint32_t(subId & 7) << objectTextureSubIdShift);
}

// Both numbers are stored less one, so 1..16 becomes 0..15. With 16 points and a spacing of 1 the
// fields hold 15 and 0.
uint32_t trailFlags(int points, int spacing) {
    if (points < 1 || points > 16 || spacing < 1 || spacing > 16)
        throw std::invalid_argument("trail points and spacing are 1..16");
    return objectTrailsFlag | (uint32_t(points - 1) << objectTrailPointsShift) |
           (uint32_t(spacing - 1) << objectTrailSpacingShift);
}

// The value the reader will see for v written as pf2.
static float storedValue(float v) {
    // The two-byte form is the upper half of an IEEE float, so shifting it up and leaving the low
    // bits zero rebuilds what is read back. For 1.0 the word is 0x3F800000 and nothing is lost;
    // values with more mantissa bits come back changed.
    const uint32_t word = encodePackedFloat(v, 2) << 16;
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

static void writeLight(ByteWriter& w, const LightRecord& l) {
    w.u8(l.lightIndex);
    w.u8(l.reserved);
    for (uint8_t c : l.ambient) w.u8(c);
    for (uint8_t c : l.diffuse) w.u8(c);
    for (float p : l.position) w.packedFloat(p);
    // The reader decides on the stored values, so the writer does too.
    if (storedValue(l.position[3]) != 0.0f)
        for (float a : l.attenuation) w.packedFloat(a);
    w.packedFloat(l.spotCutoff);
    // A cutoff close to noSpotCutoff can become equal to it once packed. Testing the original
    // value would then write a direction and exponent that the reader does not expect.
    if (storedValue(l.spotCutoff) != noSpotCutoff) {
        for (float d : l.spotDirection) w.packedFloat(d);
        w.packedFloat(l.spotExponent);
    }
}

static void writeCamera(ByteWriter& w, const CameraRecord& c) {
    w.u8(c.cameraId);
    // The order of this list is the order in the stream; the tracks carry no names. Pointers avoid
    // copying the key vectors.
    for (const TrackRecord* t : {&c.eyeX, &c.eyeY, &c.eyeZ, &c.targetX, &c.targetY, &c.targetZ,
                                 &c.roll, &c.fieldOfView})
        writeTrack(w, *t);
}

static void writeEmitter(ByteWriter& w, const EmitterRecord& e) {
    const size_t start = w.size();
    w.u16(e.life);
    w.u16(e.lifeVariation);
    w.packedFloat(e.rate);
    w.u16(e.maxParticles);
    w.u8(e.lockVertical);
    w.u8(e.depthWrite);
    w.u8(e.alphaRef);
    for (uint8_t c : e.startColour) w.u8(c);
    w.u8(e.colourVariation);
    for (uint8_t c : e.endColour) w.u8(c);
    w.u8(e.sizeVariation);
    // The array starts uninitialised, so each index below emitterFloatCount needs an assignment.
    // The enumerators, not the order of these lines, fix each value's place in the record.
    float f[emitterFloatCount];
    f[EmitterInnerRadius] = e.innerRadius;
    f[EmitterReserved] = e.reserved;
    f[EmitterSize] = e.size;
    f[EmitterSpin] = e.spin;
    f[EmitterSpinVariation] = e.spinVariation;
    f[EmitterFadeDistance] = e.fadeDistance;
    f[EmitterSpeed] = e.speed;
    f[EmitterSpeedVariation] = e.speedVariation;
    f[EmitterSpread] = e.spread;
    f[EmitterDirectionX] = e.direction[0];
    f[EmitterDirectionY] = e.direction[1];
    f[EmitterDirectionZ] = e.direction[2];
    for (float v : f) w.packedFloat(v);
    w.u8(e.randomRotation);
    // Measured from start because w already holds earlier data. A mismatch means that this
    // function and emitterRecordSize disagree, not that the input is bad, hence logic_error.
    if (w.size() - start != size_t(emitterRecordSize))
        throw std::logic_error("emitter record is not " + std::to_string(emitterRecordSize) + " bytes");
}

static void writeClip(ByteWriter& w, const ClipRecord& c, bool emitter) {
    // Emitters have two extra tracks at the front of each clip. The flag comes from the object's
    // type, which the reader has already seen.
    if (emitter) {
        writeTrack(w, c.rate);
        writeTrack(w, c.size);
    }
    for (const TrackRecord* t : {&c.colourR, &c.colourG, &c.colourB, &c.colourA, &c.positionX,
                                 &c.positionY, &c.positionZ, &c.scaleX, &c.scaleY, &c.scaleZ,
                                 &c.rotationW, &c.rotationX, &c.rotationY, &c.rotationZ})
        writeTrack(w, *t);
    writeByteTrack(w, c.nestedClip);
    writeTrack(w, c.nestedTime);
}

static void writeObject(ByteWriter& w, const WorldObjectRecord& o, size_t clipCount) {
    // The clip count is stored once per World and not per object, so an object with a different
    // number would throw the reader out of step.
    if (o.clips.size() != clipCount)
        throw std::invalid_argument("object " + std::to_string(o.id) + " has " +
                                    std::to_string(o.clips.size()) + " clips; its World has " +
                                    std::to_string(clipCount));
    w.u16(o.id);
    w.s16(o.parentId);
    w.u8(o.type);
    w.s8(o.refId);
    w.u32(o.flags);
    // The flags alone decide what is stored: a textureId, position or scale set without its bit is
    // dropped silently. transformFlags and textureFlags build the matching bits.
    if (o.flags & objectTexturedFlag) w.u8(o.textureId);
    const uint32_t positionBits[3] = {objectPositionXFlag, objectPositionYFlag, objectPositionZFlag};
    const uint32_t scaleBits[3] = {objectScaleXFlag, objectScaleYFlag, objectScaleZFlag};
    // Position and scale are stored per axis, so an object with just the Y bit set writes one
    // number. Rotation has a single flag and is written whole or not at all.
    for (int i = 0; i < 3; ++i)
        if (o.flags & positionBits[i]) w.packedFloat(o.position[i]);
    for (int i = 0; i < 3; ++i)
        if (o.flags & scaleBits[i]) w.packedFloat(o.scale[i]);
    if (o.flags & objectRotationFlag)
        for (float q : o.rotation) w.packedFloat(q);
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
        // The four counts are checked before any byte of this World is written.
        checkCount(world.lights.size(), 255, "lights");
        checkCount(world.cameras.size(), 255, "cameras");
        checkCount(world.clipIds.size(), 255, "clips");
        checkCount(world.objects.size(), 65535, "objects");
        w.u16(world.id);
        w.u8(world.fogEnabled);
        if (world.fogEnabled) {
            for (uint8_t c : world.fogColour) w.u8(c);
            w.packedFloat(world.fogStart);
            w.packedFloat(world.fogEnd);
        }
        w.u8(world.lightsEnabled);
        // With lights disabled even their count is left out, and lights in the record are ignored.
        if (world.lightsEnabled) {
            w.u8(int(world.lights.size()));
            for (const LightRecord& l : world.lights) writeLight(w, l);
        }
        w.u8(int(world.cameras.size()));
        // A negative capacity means as many as there are: three cameras and a capacity of -1 write
        // 3 and 3. Other values are written without comparing them with the count.
        w.u8(world.cameraCapacity < 0 ? int(world.cameras.size()) : world.cameraCapacity);
        for (const CameraRecord& c : world.cameras) writeCamera(w, c);
        w.u8(int(world.clipIds.size()));
        w.u8(world.clipCapacity < 0 ? int(world.clipIds.size()) : world.clipCapacity);
        w.u16(int(world.objects.size()));
        for (const WorldObjectRecord& o : world.objects) writeObject(w, o, world.clipIds.size());
        // The ids come after the objects, although their count was written before them because the
        // object records depend on it.
        for (int id : world.clipIds) w.u8(id);
    }
}
