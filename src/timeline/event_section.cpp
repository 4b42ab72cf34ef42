// The event section: the timeline, with every parameter block made ready to
// use (references resolved, packed floats expanded).
#include "format/event_format.h"
#include "texgen/texture.h"
#include "timeline/event.h"
#include "timeline/event_section.h"
#include "timeline/screen_params.h"
#include "world/isosurface.h"
#include "world/world.h"

#include <cstring>
#include <string>

// Reads the timeline from the project stream into an array of Events that the dispatcher can play
// directly. Each record gives a header and then a parameter block whose layout depends on the
// effect type; World and texture ids in it are replaced by pointers, which is why those tables
// must be loaded first and outlive the events. Blocks are plain bytes, so pointers go in and out
// by memcpy, as here, whatever their alignment.
TextureNode* blockTexture(const uint8_t* block, int type) {
    TextureNode* node;
    std::memcpy(&node, block + textureReferenceOffset(type), sizeof node);
    return node;
}

static EventRect rectAt(const double* v) {
    EventRect r;
    r.left = int32_t(v[RectLeft]);
    r.right = int32_t(v[RectRight]);
    r.top = int32_t(v[RectTop]);
    r.bottom = int32_t(v[RectBottom]);
    return r;
}

// Returns a zeroed block that the caller must delete[]. The World types are decoded into a struct
// and copied over; the others keep their stream bytes, apart from a texture reference.
static uint8_t* readParameterBlock(ProjectStream& s, int type, World* worlds, int worldCount,
                                   TextureNode* textures) {
    uint8_t* block = new uint8_t[eventParamSize(type) + 1]();
    switch (type) {
    case WorldAnimate: {
        double v[worldAnimateValueCount];
        readFields(s, worldAnimateLayout, v);
        WorldAnimateParams p{};
        p.world = findWorld(worlds, int(v[WorldAnimateWorld]), worldCount);
        p.reserved = int32_t(v[WorldAnimateReserved]);
        p.clipIndex = int32_t(v[WorldAnimateClipIndex]);
        p.animationStart = float(v[WorldAnimateStart]);
        p.animationEnd = float(v[WorldAnimateEnd]);
        std::memcpy(block, &p, sizeof p);
        break;
    }
    case WorldRender: {
        double v[worldRenderValueCount];
        readFields(s, worldRenderLayout, v);
        WorldRenderParams p{};
        p.world = findWorld(worlds, int(v[WorldRenderWorld]), worldCount);
        p.cameraId = int32_t(v[WorldRenderCameraId]);
        p.clipId = int32_t(v[WorldRenderClipId]);
        p.cameraStart = float(v[WorldRenderCameraStart]);
        p.cameraEnd = float(v[WorldRenderCameraEnd]);
        p.animationStart = float(v[WorldRenderAnimationStart]);
        p.animationEnd = float(v[WorldRenderAnimationEnd]);
        p.keepCamera = uint8_t(v[WorldRenderKeepCamera]);
        std::memcpy(block, &p, sizeof p);
        break;
    }
    case ResetParticles: {
        ResetParticlesParams p{findWorld(worlds, readU8(s), worldCount)};
        std::memcpy(block, &p, sizeof p);
        break;
    }
    default:
        if (hasTextureReference(type)) {
            int offset = textureReferenceOffset(type);
            // The bytes before the reference are copied as they are; the four reference bytes, a
            // 3-byte id and a 1-byte sub id, are then replaced by a node pointer at the same
            // offset.
            readBytes(s, block, offset);
            int id = int(readU24(s));
            int subId = readU8(s);
            TextureNode* node = findTexture(id, subId, textures);
            // In all three blocks the byte before the reference says whether
            // the effect is textured at all.
            const bool textured = block[offset - 1] != 0;
            if (!node && textured) {
                streamWarn(s, "texture (" + std::to_string(id) + ", " + std::to_string(subId) +
                                  ") does not exist; the effect draws without it");
            }
            std::memcpy(block + offset, &node, sizeof node);
            // The && charges the budget for isosurfaces only, and a refused charge also skips the
            // preparation in the else branch.
            if (type == Isosurface &&
                !streamSpend(s, BudgetIsosurfaces, 1, "the isosurface preparation")) {
                // Not prepared: a checked load that fails is never played.
            } else if (type == Isosurface && !prepareIsosurface(block))
                streamWarn(s, "isosurface speed or amplitude bytes are too small for the blob "
                              "draws; they stop after a bounded number of tries");
        } else {
            readBytes(s, block, eventStreamParamSize[type]);
        }
        if (const char* warning = screenBlockWarning(type, block)) streamWarn(s, warning);
    }
    return block;
}

// Hands over the array even after a failure, holding the events read so far. The caller owns it
// and frees it through releaseEventSection with the returned count.
int readEventSection(ProjectStream& s, Event** events, World* worlds, Scene*,
                     TextureNode* textures, int worldCount) {
    streamBeginSection(s, "event");
    int count = readU16(s);
    Event* array = new Event[count + 1]();
    int kept = 0;
    // Every isosurface event prepares the one shared tunnel in turn: only the
    // slabs the last preparations leave in the ring are compiled.
    isoDeferSlabs(true);
    for (int i = 0; i < count && !streamFailed(s); ++i) {
        streamBeginRecord(s, "event", i);
        // Each path that keeps no event also leaves the loop, so kept equals i here and the kept
        // events have no gaps.
        Event& e = array[kept];
        double v[eventHeaderValueCount];
        readFields(s, eventHeaderLayout, v);
        e.start = int32_t(v[EventStart]);
        e.end = int32_t(v[EventEnd]);
        e.track = int32_t(v[EventTrack]);
        e.type = int32_t(v[EventType]);
        e.endRect = rectAt(v + EventEndRect);
        e.startRect = rectAt(v + EventStartRect);
        // Must precede the effectTable lookup and the block read, which both index by type.
        if (e.type > maxEventType) {
            // The block's length is unknown, so nothing after it can be read.
            streamError(s, "effect type " + std::to_string(e.type) + " does not exist");
            break;
        }
        // With start 50 and end 40, every clock is either below 50 or above 40, so the
        // dispatcher's span test rejects it.
        if (e.end < e.start) streamWarn(s, "ends before it starts and is never drawn");
        e.handler = effectTable[e.type];
        e.params = readParameterBlock(s, e.type, worlds, worldCount, textures);
        if (e.type == WorldAnimate || e.type == WorldRender || e.type == ResetParticles) {
            World* world;
            // Reads the block's first bytes as the pointer, so world has to stay the first field
            // of all three parameter structs.
            std::memcpy(&world, e.params, sizeof world);
            if (!world) streamWarn(s, "names a World that does not exist; the effect does nothing");
        }
        // The block is already allocated but the event is not counted, so releaseEventSection
        // would not reach it; it is freed here and the slot cleared.
        if (streamFailed(s)) {
            // Cut off inside this record: its zero-filled rest is no event.
            delete[] e.params;
            e = Event{};
            break;
        }
        ++kept;
    }
    // The failure paths break instead of returning, so deferral is switched off again after them
    // too.
    isoDeferSlabs(false);
    *events = array;
    streamEndSection(s, kept);
    return kept;
}

void releaseEventSection(Event* events, int eventCount) {
    for (int i = 0; i < eventCount; ++i) delete[] events[i].params;
    delete[] events;
}
