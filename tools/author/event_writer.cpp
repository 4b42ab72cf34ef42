/*
 * Turns event records into the event section, a 16-bit count and then a header and parameter bytes
 * for each event, and builds the parameter blocks of several types. A builder returns plain bytes
 * meant for EventRecord::params; writeEventSection checks only their number and copies them
 * unchanged. Blocks with a layout are filled slot by slot into an array of doubles, and
 * ByteWriter::fields then encodes them in the layout's order.
 */
#include "author/event_writer.h"

#include "format/event_format.h"

#include <stdexcept>
#include <string>

// v points at the first slot of one rectangle inside the larger header array. The Rect indices
// decide the stored order, which need not be EventRect's own left, top, right, bottom.
static void putRect(double* v, const EventRect& r) {
    v[RectLeft] = r.left;
    v[RectRight] = r.right;
    v[RectTop] = r.top;
    v[RectBottom] = r.bottom;
}

void writeEventSection(ByteWriter& w, const std::vector<EventRecord>& events) {
    w.u16(int(events.size()));
    for (const EventRecord& e : events) {
        // The range test has to come first because type indexes the size table. No length is
        // written for the block, so one of the wrong size would shift everything after it. On a
        // throw, w already holds the count and the earlier events.
        if (e.type < 0 || e.type > maxEventType ||
            int(e.params.size()) != eventStreamParamSize[e.type])
            throw std::invalid_argument("event of type " + std::to_string(e.type) + " has " +
                                        std::to_string(e.params.size()) + " parameter bytes");
        double v[eventHeaderValueCount];
        v[EventStart] = e.start;
        v[EventEnd] = e.end;
        v[EventTrack] = e.track;
        v[EventType] = e.type;
        putRect(v + EventEndRect, e.endRect);
        putRect(v + EventStartRect, e.startRect);
        w.fields(eventHeaderLayout, v);
        w.raw(e.params);
    }
}

std::vector<uint8_t> clearBuffersParams(int r, int g, int b, int a, bool colour, bool depth) {
    return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a), uint8_t(colour), uint8_t(depth)};
}

std::vector<uint8_t> worldAnimateParams(int worldId, int clipIndex, float animationStart,
                                        float animationEnd) {
    double v[worldAnimateValueCount];
    v[WorldAnimateWorld] = worldId;
    v[WorldAnimateReserved] = 0;
    v[WorldAnimateClipIndex] = clipIndex;
    v[WorldAnimateStart] = animationStart;
    v[WorldAnimateEnd] = animationEnd;
    ByteWriter w;
    w.fields(worldAnimateLayout, v);
    return w.bytes;
}

std::vector<uint8_t> worldRenderParams(int worldId, int cameraId, int clipId, float cameraStart,
                                       float cameraEnd, float animationStart, float animationEnd,
                                       bool keepCamera) {
    double v[worldRenderValueCount];
    v[WorldRenderWorld] = worldId;
    v[WorldRenderCameraId] = cameraId;
    v[WorldRenderClipId] = clipId;
    v[WorldRenderCameraStart] = cameraStart;
    v[WorldRenderCameraEnd] = cameraEnd;
    v[WorldRenderAnimationStart] = animationStart;
    v[WorldRenderAnimationEnd] = animationEnd;
    v[WorldRenderKeepCamera] = keepCamera;
    ByteWriter w;
    w.fields(worldRenderLayout, v);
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
    // The conversion to unsigned and the cut to 24 bits turn an id of -1 into 0xFFFFFF; a sub-id
    // of -1 becomes 0xFF in the same way.
    w.u24(uint32_t(textureId));
    w.u8(subId);
}
