// Parameter blocks of the screen-space effects, byte for byte as the event
// section stores them (the writer fills the same structs), and the colour
// and slot rules they share.
#pragma once

#include "format/event_format.h"
#include "platform/render.h"
#include "timeline/capture.h"
#include "timeline/event.h"
#include "timeline/timeline_playback.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct TextureNode;

#pragma pack(push, 1)
// Start and end colour with the blend factors (raw GL enumeration values).
struct BlendLook {
    uint8_t colourStart[4];
    uint8_t colourEnd[4];
    uint32_t srcFactor;
    uint32_t dstFactor;
};

struct ImageQuadParams {  // type 1
    BlendLook look;
    uint8_t textured;
    TextureNode* texture;  // a texture reference in the stream
};

struct CaptureScreenParams {  // type 4
    int8_t slot;
};

struct FeedbackParams {  // types 5, 6, 9 and 16
    BlendLook look;
    int8_t slot;
    uint8_t count;
    uint8_t amount;
};

struct MosaicCellsParams {  // type 11
    int32_t cellCount;
    uint8_t seed;
    uint8_t slices;
    float radiusStart;
    float radiusEnd;
    float jitter;
    uint8_t phaseStart;
    uint8_t phaseEnd;
    uint8_t reserved;
    uint32_t srcFactor;
    uint32_t dstFactor;
    int8_t slot;
};

struct WaveGridParams {  // type 12
    BlendLook look;
    float speed;
    float columnWeight[4];
    float rowWeight[4];
    float frequency[4];
    float phaseRate[4];
    uint8_t lit;
    uint8_t textured;
    TextureNode* texture;  // a texture reference in the stream
};

struct GridWarpParams {  // type 15
    BlendLook look;
    uint8_t mode;
    float amountStart;
    float amountEnd;
    uint8_t slot;
};
#pragma pack(pop)

// The stream is little-endian; blocks are used in place.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(ImageQuadParams, texture) == textureReferenceOffset(1));
static_assert(sizeof(ImageQuadParams) == size_t(eventParamSize(1)));
static_assert(sizeof(CaptureScreenParams) == size_t(eventStreamParamSize[4]));
static_assert(sizeof(FeedbackParams) == size_t(eventStreamParamSize[5]));
static_assert(sizeof(MosaicCellsParams) == size_t(eventStreamParamSize[11]));
static_assert(offsetof(WaveGridParams, texture) == textureReferenceOffset(12));
static_assert(sizeof(WaveGridParams) == size_t(eventParamSize(12)));
static_assert(sizeof(GridWarpParams) == size_t(eventStreamParamSize[15]));

// Blocks are byte-packed and unaligned: handlers copy them out.
template <class Params>
inline Params loadParams(const uint8_t* block) {
    Params p;
    std::memcpy(&p, block, sizeof p);
    return p;
}

// One colour channel at progress, start + (end - start) * progress.
inline double lerpChannel(uint8_t start, uint8_t end, float progress) {
    return start + (double(end) - start) * progress;
}
// The channel rounded to a byte (ties to even), for glColor4ub.
inline uint8_t lerpChannelByte(uint8_t start, uint8_t end, float progress) {
    return uint8_t(std::lrint(lerpChannel(start, end, progress)));
}
// The channel as value / 255, for glColor4f.
inline float lerpChannelFloat(uint8_t start, uint8_t end, float progress) {
    return float(lerpChannel(start, end, progress) / 255);
}
// The look's colour at progress as four floats, for glColor4fv.
inline void lookColour(const BlendLook& look, float progress, float rgba[4]) {
    for (int c = 0; c < 4; ++c) rgba[c] = lerpChannelFloat(look.colourStart[c], look.colourEnd[c], progress);
}
// Sets the look's colour at progress and turns blending on with its factors.
inline void applyBlendLook(const BlendLook& look, float progress) {
    float colour[4];
    lookColour(look, progress, colour);
    render.color4fv(colour);
    render.enable(GL_BLEND);
    render.blendFunc(look.srcFactor, look.dstFactor);
}

// The capture slot an effect names, or null when the index is outside the
// six slots (the effect then draws and captures nothing).
inline CaptureSlot* captureSlotAt(int index) {
    return index >= 0 && index < captureSlotCount ? &captures.slots[index] : nullptr;
}
// Where the last capture into that slot lies, in the playing show's state;
// index is one captureSlotAt accepts.
inline CaptureArea& captureAreaAt(const EffectFrame& frame, int index) {
    return frame.timeline->captureAreas[index];
}

// The capture slot index a stream block names, for the types that name one.
inline bool blockCaptureSlot(int type, const uint8_t* block, int* slot) {
    switch (type) {
    case CaptureScreen: *slot = int8_t(block[0]); return true;
    case ZoomEcho:
    case BlurPasses:
    case ContrastGlow:
    case ZoomBlur: *slot = int8_t(block[offsetof(FeedbackParams, slot)]); return true;
    case MosaicCells: *slot = int8_t(block[offsetof(MosaicCellsParams, slot)]); return true;
    case GridWarp: *slot = block[offsetof(GridWarpParams, slot)]; return true;
    default: return false;
    }
}

// What validation reports about a screen-effect block the player tolerates,
// or null when there is nothing to say.
inline const char* screenBlockWarning(int type, const uint8_t* block) {
    int slot;
    if (blockCaptureSlot(type, block, &slot) && (slot < 0 || slot >= captureSlotCount))
        return "names a capture slot outside 0..5; the effect draws nothing";
    if (type == GridWarp && block[offsetof(GridWarpParams, mode)] > 6)
        return "has a grid-warp mode above 6 and draws nothing";
    if (type == ZoomBlur && block[offsetof(FeedbackParams, amount)] == 0)
        return "has zoom amount 0: layers after the first show the centre point";
    return nullptr;
}
