// Byte layout of the world section, shared by the reader and the writer.
#pragma once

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

// Bytes of an Emitter record.
constexpr int emitterRecordSize = 46;
// The emitter record, as the reader and the writer walk it: life u16, life
// variation u16, rate pf2, particle count u16, lockVertical, depthWrite and
// alphaRef u8; the start colour (4 u8), colour variation u8, end colour
// (4 u8), size variation u8; then emitterFloatCount pf2 values in this
// order; randomRotation u8.
enum EmitterFloat : int {
    EmitterInnerRadius, EmitterReserved, EmitterSize, EmitterSpin, EmitterSpinVariation,
    EmitterFadeDistance, EmitterSpeed, EmitterSpeedVariation, EmitterSpread,
    EmitterDirectionX, EmitterDirectionY, EmitterDirectionZ, emitterFloatCount
};
constexpr int emitterHeadBytes = 2 + 2 + 2 + 2 + 3;
constexpr int emitterColourBytes = 4 + 1 + 4 + 1;
static_assert(emitterHeadBytes + emitterColourBytes + 2 * emitterFloatCount + 1 ==
              emitterRecordSize);
// Positions each particle's trail ring holds.
constexpr int particleTrailLength = 256;
// A spot cut-off of exactly this many degrees means "no spot".
constexpr float noSpotCutoff = 180.0f;

// The least bytes the records can take, used to reject counts that cannot
// fit in what is left of a damaged image before allocating for them.
constexpr int minimumTrackBytes = 2;
constexpr int minimumLightBytes = 2 + 3 + 3 + 4 * 2 + 2;
constexpr int minimumCameraBytes = 1 + 8 * minimumTrackBytes;
constexpr int minimumObjectBytes = 2 + 2 + 1 + 1 + 4;
constexpr int minimumClipBytes = 16 * minimumTrackBytes;
