// Events and their parameter blocks in stream form.
#pragma once

#include "author/byte_writer.h"
#include "timeline/event.h"

#include <cstdint>
#include <vector>

struct EventRecord {
    int start = 0, end = 0;  // hundredths of a second, end inclusive
    int track = 0;
    int type = 0;
    EventRect startRect{0, 74, 799, 524};  // left, top, right, bottom
    EventRect endRect{0, 74, 799, 524};
    std::vector<uint8_t> params;  // stream bytes, eventStreamParamSize[type] long
};

// The visible 16:9 band of the 800-column virtual canvas.
constexpr EventRect fullBand{0, 74, 799, 524};

void writeEventSection(ByteWriter& w, const std::vector<EventRecord>& events);

// Parameter blocks in stream form.
std::vector<uint8_t> clearBuffersParams(int r, int g, int b, int a, bool colour, bool depth);
std::vector<uint8_t> worldAnimateParams(int worldId, int clipIndex, float animationStart,
                                        float animationEnd);
std::vector<uint8_t> worldRenderParams(int worldId, int cameraId, int clipId, float cameraStart,
                                       float cameraEnd, float animationStart, float animationEnd,
                                       bool keepCamera);
std::vector<uint8_t> resetParticlesParams(int worldId);
std::vector<uint8_t> cameraShakeParams(float eyeScale, float targetScale, float amplitudeStart,
                                       float amplitudeEnd, int period);
// Appends a texture reference (uint24 id, uint8 sub-id).
void writeTextureReference(ByteWriter& w, int textureId, int subId);
