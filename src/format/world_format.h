// Byte layout of the world section, shared by the reader and the writer.
#pragma once

#include <cstdint>
#include <span>

// Object flag word.
constexpr uint32_t objectPositionXFlag = 1u << 0;
constexpr uint32_t objectPositionYFlag = 1u << 1;
constexpr uint32_t objectPositionZFlag = 1u << 2;
constexpr uint32_t objectScaleXFlag = 1u << 3;
constexpr uint32_t objectScaleYFlag = 1u << 4;
constexpr uint32_t objectScaleZFlag = 1u << 5;
constexpr uint32_t objectRotationFlag = 1u << 6;
constexpr int objectSourceBlendShift = 8;  // 4 bits: source blend-factor index
constexpr int objectDestBlendShift = 12;   // 3 bits: destination blend-factor index
constexpr uint32_t objectTexturedFlag = 1u << 15;
constexpr int objectTextureSubIdShift = 16;  // 3 bits
constexpr uint32_t objectTrailsFlag = 1u << 19;
constexpr uint32_t objectBillboardsFlag = 1u << 20;
constexpr int objectTrailPointsShift = 22;   // 4 bits: trail points - 1
constexpr int objectTrailSpacingShift = 26;  // 4 bits: trail spacing - 1

constexpr int objectSourceBlend(uint32_t flags) { return int(flags >> objectSourceBlendShift) & 15; }
constexpr int objectDestBlend(uint32_t flags) { return int(flags >> objectDestBlendShift) & 7; }
constexpr int objectTextureSubId(uint32_t flags) { return int(flags >> objectTextureSubIdShift) & 7; }
constexpr int objectTrailPoints(uint32_t flags) { return (int(flags >> objectTrailPointsShift) & 15) + 1; }
constexpr int objectTrailSpacing(uint32_t flags) { return (int(flags >> objectTrailSpacingShift) & 15) + 1; }

// How one value of a fixed record is stored.
enum class FieldKind : uint8_t { U8, U16, Pf2 };
constexpr int fieldBytes(FieldKind kind) { return kind == FieldKind::U8 ? 1 : 2; }

// A record's values are numbered, in stream order, by an enum of its own;
// its layout is a list of runs that cover those numbers in order. The reader
// and the writer both walk the layout and map the numbers to their own
// structs by name. A gated run is in the stream only when the value gate
// (read earlier in the record, as pf2) is not gateAbsent; when it is not
// there, each of its values reads as absent.
struct FieldRun {
    int first;
    FieldKind kind;
    int count = 1;
    int gate = -1;
    float gateAbsent = 0;
    float absent = 0;
};

// True when the runs number the values 0..valueCount-1 in order and every
// gate is a pf2 value read before its run.
constexpr bool layoutIsOrdered(std::span<const FieldRun> runs, int valueCount) {
    int next = 0;
    for (const FieldRun& run : runs) {
        if (run.first != next || run.count < 1) return false;
        if (run.gate >= 0) {
            bool gateIsEarlierPf2 = false;
            for (const FieldRun& g : runs)
                if (g.gate < 0 && g.kind == FieldKind::Pf2 && run.gate >= g.first &&
                    run.gate < g.first + g.count && g.first < run.first)
                    gateIsEarlierPf2 = true;
            if (!gateIsEarlierPf2) return false;
        }
        next += run.count;
    }
    return next == valueCount;
}
// Bytes of the record with every gated run there (withGated) or none.
constexpr int layoutBytes(std::span<const FieldRun> runs, bool withGated) {
    int bytes = 0;
    for (const FieldRun& run : runs)
        if (withGated || run.gate < 0) bytes += run.count * fieldBytes(run.kind);
    return bytes;
}

// A spot cut-off of exactly this many degrees means "no spot".
constexpr float noSpotCutoff = 180.0f;

// The light record.
enum LightValue : int {
    LightIndex,
    LightReserved,
    LightAmbient,                      // r, g, b
    LightDiffuse = LightAmbient + 3,   // r, g, b
    LightPosition = LightDiffuse + 3,  // x, y, z, w
    LightConstantAttenuation = LightPosition + 4,
    LightLinearAttenuation,
    LightQuadraticAttenuation,
    LightSpotCutoff,
    LightSpotDirection,  // x, y, z
    LightSpotExponent = LightSpotDirection + 3,
    lightValueCount
};
constexpr int lightPositionW = LightPosition + 3;
constexpr FieldRun lightLayout[] = {
    {LightIndex, FieldKind::U8},
    {LightReserved, FieldKind::U8},
    {LightAmbient, FieldKind::U8, 3},
    {LightDiffuse, FieldKind::U8, 3},
    {LightPosition, FieldKind::Pf2, 4},
    // Attenuation only for a positional light (w != 0); a directional one
    // gets constant 0, linear 1, quadratic 0.
    {LightConstantAttenuation, FieldKind::Pf2, 1, lightPositionW, 0, 0},
    {LightLinearAttenuation, FieldKind::Pf2, 1, lightPositionW, 0, 1},
    {LightQuadraticAttenuation, FieldKind::Pf2, 1, lightPositionW, 0, 0},
    {LightSpotCutoff, FieldKind::Pf2},
    // Spot direction and exponent only for a spot (cut-off not 180).
    {LightSpotDirection, FieldKind::Pf2, 3, LightSpotCutoff, noSpotCutoff, 0},
    {LightSpotExponent, FieldKind::Pf2, 1, LightSpotCutoff, noSpotCutoff, 0},
};
static_assert(layoutIsOrdered(lightLayout, lightValueCount));

// The camera record: cameraId u8, then one track each in this order.
enum CameraTrack : int {
    CameraEyeX, CameraEyeY, CameraEyeZ,
    CameraTargetX, CameraTargetY, CameraTargetZ,
    CameraRoll, CameraFieldOfView,
    cameraTrackCount
};

// The clip record of one object: one track each in this order. The first
// clipEmitterTrackCount (rate and size) are there for emitters only; the
// nested clip is the byte-valued track form.
enum ClipTrack : int {
    ClipRate, ClipSize,
    ClipColourR, ClipColourG, ClipColourB, ClipColourA,
    ClipPositionX, ClipPositionY, ClipPositionZ,
    ClipScaleX, ClipScaleY, ClipScaleZ,
    ClipRotationW, ClipRotationX, ClipRotationY, ClipRotationZ,
    ClipNestedClip, ClipNestedTime,
    clipTrackCount
};
constexpr int clipEmitterTrackCount = 2;
constexpr bool clipTrackIsBytes(int track) { return track == ClipNestedClip; }

// The Emitter record after the object's transform.
enum EmitterValue : int {
    EmitterLife,
    EmitterLifeVariation,
    EmitterRate,
    EmitterMaxParticles,
    EmitterLockVertical,
    EmitterDepthWrite,
    EmitterAlphaRef,
    EmitterStartColour,  // r, g, b, a
    EmitterColourVariation = EmitterStartColour + 4,
    EmitterEndColour,  // r, g, b, a
    EmitterSizeVariation = EmitterEndColour + 4,
    EmitterInnerRadius,
    EmitterReserved,
    EmitterSize,
    EmitterSpin,
    EmitterSpinVariation,
    EmitterFadeDistance,
    EmitterSpeed,
    EmitterSpeedVariation,
    EmitterSpread,
    EmitterDirection,  // x, y, z
    EmitterRandomRotation = EmitterDirection + 3,
    emitterValueCount
};
constexpr FieldRun emitterLayout[] = {
    {EmitterLife, FieldKind::U16},
    {EmitterLifeVariation, FieldKind::U16},
    {EmitterRate, FieldKind::Pf2},
    {EmitterMaxParticles, FieldKind::U16},
    {EmitterLockVertical, FieldKind::U8},
    {EmitterDepthWrite, FieldKind::U8},
    {EmitterAlphaRef, FieldKind::U8},
    {EmitterStartColour, FieldKind::U8, 4},
    {EmitterColourVariation, FieldKind::U8},
    {EmitterEndColour, FieldKind::U8, 4},
    {EmitterSizeVariation, FieldKind::U8},
    {EmitterInnerRadius, FieldKind::Pf2},
    {EmitterReserved, FieldKind::Pf2},
    {EmitterSize, FieldKind::Pf2},
    {EmitterSpin, FieldKind::Pf2},
    {EmitterSpinVariation, FieldKind::Pf2},
    {EmitterFadeDistance, FieldKind::Pf2},
    {EmitterSpeed, FieldKind::Pf2},
    {EmitterSpeedVariation, FieldKind::Pf2},
    {EmitterSpread, FieldKind::Pf2},
    {EmitterDirection, FieldKind::Pf2, 3},
    {EmitterRandomRotation, FieldKind::U8},
};
static_assert(layoutIsOrdered(emitterLayout, emitterValueCount));
constexpr int emitterRecordSize = 46;
static_assert(layoutBytes(emitterLayout, true) == emitterRecordSize);

// Positions each particle's trail ring holds.
constexpr int particleTrailLength = 256;

// The least bytes the records can take, used to reject counts that cannot
// fit in what is left of a damaged image before allocating for them.
constexpr int minimumTrackBytes = 2;
constexpr int minimumLightBytes = layoutBytes(lightLayout, false);
constexpr int minimumCameraBytes = 1 + cameraTrackCount * minimumTrackBytes;
constexpr int minimumObjectBytes = 2 + 2 + 1 + 1 + 4;
constexpr int minimumClipBytes = (clipTrackCount - clipEmitterTrackCount) * minimumTrackBytes;
