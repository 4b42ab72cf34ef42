// Byte layout of the event section, shared by the reader and the writer.
#pragma once

#include "format/effect_frame.h"
#include "format/record_layout.h"

#include <cstddef>
#include <cstdint>

struct World;
struct TextureNode;

constexpr int maxEventType = effectTypeCount - 1;

// The event header: start and end (hundredths of a second), track, type,
// then the end and the start rectangle.
enum RectValue : int { RectLeft, RectRight, RectTop, RectBottom, rectValueCount };
enum EventHeaderValue : int {
    EventStart,
    EventEnd,
    EventTrack,
    EventType,
    EventEndRect,                                  // RectValue order
    EventStartRect = EventEndRect + rectValueCount,  // RectValue order
    eventHeaderValueCount = EventStartRect + rectValueCount
};
constexpr FieldRun eventHeaderLayout[] = {
    {EventStart, FieldKind::U16},
    {EventEnd, FieldKind::U16},
    {EventTrack, FieldKind::U8},
    {EventType, FieldKind::U8},
    {EventEndRect, FieldKind::S16, rectValueCount},
    {EventStartRect, FieldKind::S16, rectValueCount},
};
static_assert(layoutIsOrdered(eventHeaderLayout, eventHeaderValueCount));
constexpr int eventHeaderSize = 22;
static_assert(layoutBytes(eventHeaderLayout, true) == eventHeaderSize);

// Parameter bytes each effect type stores in the stream.
constexpr int eventStreamParamSize[maxEventType + 1] = {0,  21, 7,  6,  1,  19, 19, 12, 1,
                                                        19, 0,  30, 90, 27, 17, 26, 19};
// The stream form of the blocks that name a World (by its id byte).
enum WorldAnimateValue : int {
    WorldAnimateWorld,
    WorldAnimateReserved,
    WorldAnimateClipIndex,
    WorldAnimateStart,
    WorldAnimateEnd,
    worldAnimateValueCount
};
constexpr FieldRun worldAnimateLayout[] = {
    {WorldAnimateWorld, FieldKind::U8},     {WorldAnimateReserved, FieldKind::U8},
    {WorldAnimateClipIndex, FieldKind::U8}, {WorldAnimateStart, FieldKind::Pf2},
    {WorldAnimateEnd, FieldKind::Pf2},
};
static_assert(layoutIsOrdered(worldAnimateLayout, worldAnimateValueCount));
static_assert(layoutBytes(worldAnimateLayout, true) == eventStreamParamSize[WorldAnimate]);
enum WorldRenderValue : int {
    WorldRenderWorld,
    WorldRenderCameraId,
    WorldRenderClipId,
    WorldRenderCameraStart,
    WorldRenderCameraEnd,
    WorldRenderAnimationStart,
    WorldRenderAnimationEnd,
    WorldRenderKeepCamera,
    worldRenderValueCount
};
constexpr FieldRun worldRenderLayout[] = {
    {WorldRenderWorld, FieldKind::U8},           {WorldRenderCameraId, FieldKind::U8},
    {WorldRenderClipId, FieldKind::U8},          {WorldRenderCameraStart, FieldKind::Pf2},
    {WorldRenderCameraEnd, FieldKind::Pf2},      {WorldRenderAnimationStart, FieldKind::Pf2},
    {WorldRenderAnimationEnd, FieldKind::Pf2},   {WorldRenderKeepCamera, FieldKind::U8},
};
static_assert(layoutIsOrdered(worldRenderLayout, worldRenderValueCount));
static_assert(layoutBytes(worldRenderLayout, true) == eventStreamParamSize[WorldRender]);
// ResetParticles: the World's id byte alone.
static_assert(eventStreamParamSize[ResetParticles] == 1);

// Types whose block ends with a texture reference (uint24 id, uint8 sub-id).
constexpr bool hasTextureReference(int type) {
    return type == ImageQuad || type == WaveGrid || type == Isosurface;
}

// In memory the reference becomes a TextureNode pointer at the same offset;
// blocks are byte-packed, so the pointer is unaligned.
constexpr int textureReferenceOffset(int type) { return eventStreamParamSize[type] - 4; }

// Expanded blocks of the types that name a World.
#pragma pack(push, 1)
struct WorldAnimateParams {
    World* world;
    int32_t reserved;
    int32_t clipIndex;
    float animationStart;
    float animationEnd;
};
struct WorldRenderParams {
    World* world;
    int32_t cameraId;
    int32_t clipId;
    float cameraStart;
    float cameraEnd;
    float animationStart;
    float animationEnd;
    uint8_t keepCamera;
};
struct ResetParticlesParams {
    World* world;
};
// The camera-shake block, used in place.
struct CameraShakeParams {
    float eyeScale;
    float targetScale;
    float amplitudeStart;
    float amplitudeEnd;
    uint8_t period;  // units of 10 ms
};
#pragma pack(pop)
static_assert(sizeof(CameraShakeParams) == size_t(eventStreamParamSize[CameraShake]));

// In-memory block size per type (pointers take the host's pointer size).
constexpr int eventParamSize(int type) {
    switch (type) {
    case WorldAnimate: return sizeof(WorldAnimateParams);
    case WorldRender: return sizeof(WorldRenderParams);
    case ResetParticles: return sizeof(ResetParticlesParams);
    default:
        return hasTextureReference(type) ? eventStreamParamSize[type] - 4 + int(sizeof(void*))
                                         : eventStreamParamSize[type];
    }
}

// The texture a block refers to (the types hasTextureReference names).
TextureNode* blockTexture(const uint8_t* block, int type);
