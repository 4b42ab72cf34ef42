// Byte layout of the world section, shared by the reader and the writer.
#pragma once

#include "format/record_layout.h"

#include <cstdint>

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
