/*
 * Turns timeline events into their stream form: a 16-bit count, then for each event a fixed header
 * followed by its parameter bytes. The parameter builders run first and their results travel in
 * EventRecord::params as finished bytes, which the section writer copies through without
 * interpreting them. Type and block length are the link between the two halves, so a builder and
 * the size table must change together.
 */
#include "author/event_writer.h"

#include "format/event_format.h"

#include <stdexcept>
#include <string>

void writeEventSection(ByteWriter& w, const std::vector<EventRecord>& events) {
    w.u16(int(events.size()));
    for (const EventRecord& e : events) {
        // The range test comes first because the type then indexes the size table. The stream
        // holds no block length, so one byte too many or too few would shift everything after it.
        // A throw here leaves the count and the earlier events in w.
        if (e.type < 0 || e.type > maxEventType ||
            int(e.params.size()) != eventStreamParamSize[e.type])
            throw std::invalid_argument("event of type " + std::to_string(e.type) + " has " +
                                        std::to_string(e.params.size()) + " parameter bytes");
        w.u16(e.start);
        w.u16(e.end);
        w.u8(e.track);
        w.u8(e.type);
        // The end rectangle precedes the start rectangle, and both go out as left, right, top,
        // bottom, unlike EventRect's own order. The full band {0, 74, 799, 524} becomes 0, 799,
        // 74, 524.
        w.s16(e.endRect.left);
        w.s16(e.endRect.right);
        w.s16(e.endRect.top);
        w.s16(e.endRect.bottom);
        w.s16(e.startRect.left);
        w.s16(e.startRect.right);
        w.s16(e.startRect.top);
        w.s16(e.startRect.bottom);
        w.raw(e.params);
    }
}

std::vector<uint8_t> clearBuffersParams(int r, int g, int b, int a, bool colour, bool depth) {
    return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a), uint8_t(colour), uint8_t(depth)};
}

std::vector<uint8_t> worldAnimateParams(int worldId, int clipIndex, float animationStart,
                                        float animationEnd) {
    ByteWriter w;
    w.u8(worldId);
    w.u8(0);
    w.u8(clipIndex);
    w.packedFloat(animationStart);
    w.packedFloat(animationEnd);
    return w.bytes;
}

std::vector<uint8_t> worldRenderParams(int worldId, int cameraId, int clipId, float cameraStart,
                                       float cameraEnd, float animationStart, float animationEnd,
                                       bool keepCamera) {
    ByteWriter w;
    w.u8(worldId);
    w.u8(cameraId);
    w.u8(clipId);
    w.packedFloat(cameraStart);
    w.packedFloat(cameraEnd);
    w.packedFloat(animationStart);
    w.packedFloat(animationEnd);
    w.u8(keepCamera);
    return w.bytes;
}

std::vector<uint8_t> resetParticlesParams(int worldId) { return {uint8_t(worldId)}; }

std::vector<uint8_t> cameraShakeParams(float eyeScale, float targetScale, float amplitudeStart,
                                       float amplitudeEnd, int period) {
    ByteWriter w;
    for (float v : {eyeScale, targetScale, amplitudeStart, amplitudeEnd}) w.f32(v);
    w.u8(period);
    return w.bytes;
}

void writeTextureReference(ByteWriter& w, int textureId, int subId) {
    // An id of -1 converts to 0xFFFFFFFF, whose low 24 bits are the 0xFFFFFF that marks no
    // texture.
    w.u24(uint32_t(textureId));
    w.u8(subId);
}
