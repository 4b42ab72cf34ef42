// The event section: its header and blocks field by field, every type
// through the writer, texture references and unknown types.
#include "author/byte_writer.h"
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "format/event_format.h"
#include "project/project.h"
#include "support/gl_context.h"
#include "support/run_command.h"
#include "support/temp_path.h"
#include "texgen/texture.h"
#include "timeline/event.h"
#include "timeline/event_section.h"
#include "world/particles.h"
#include "world/world.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

// Builds event sections in memory, reads them back with readEventSection and checks the events,
// their parameter blocks, the stream position and the diagnostics. Some sections are laid out by
// hand, so that a mistake shared by reader and writer cannot cancel itself out; the rest come from
// writeEventSection. World and texture references are stored as small numbers and become pointers
// during the read, looked up in the lists passed to it, and stay null when those lists are empty.
static ProjectStream streamOf(const std::vector<uint8_t>& bytes, StreamDiagnostics* diag = nullptr) {
    return makeStream(bytes.data(), bytes.size(), diag);
}

TEST(EventSection, HeaderFieldOrder) {
    // count, then start, end, track, type, end rect (l, r, t, b), start rect (l, r, t, b).
    ByteWriter w;
    w.u16(1);
    w.u16(100);
    w.u16(200);
    w.u8(3);
    w.u8(ClearBuffers);
    // The stream holds left, right, top, bottom, while EventRect is initialised as left, top,
    // right, bottom. The eight values all differ, so any two swapped fields show, and -5 shows
    // that coordinates are read as signed.
    for (int v : {10, 790, 80, 500}) w.s16(v);
    for (int v : {-5, 400, 74, 524}) w.s16(v);
    // The block follows the header with no length of its own; its size follows from the type. For
    // ClearBuffers it is 6 bytes after a 22-byte header.
    w.raw(clearBuffersParams(1, 2, 3, 4, true, false));
    ProjectStream s = streamOf(w.bytes);
    Event* events = nullptr;
    ASSERT_EQ(readEventSection(s, &events, nullptr, nullptr, nullptr, 0), 1);
    const Event& e = events[0];
    EXPECT_EQ(e.start, 100);
    EXPECT_EQ(e.end, 200);
    EXPECT_EQ(e.track, 3);
    EXPECT_EQ(e.type, ClearBuffers);
    EXPECT_EQ(e.endRect.left, 10);
    EXPECT_EQ(e.endRect.right, 790);
    EXPECT_EQ(e.endRect.top, 80);
    EXPECT_EQ(e.endRect.bottom, 500);
    EXPECT_EQ(e.startRect.left, -5);
    EXPECT_EQ(e.startRect.right, 400);
    EXPECT_EQ(e.startRect.top, 74);
    EXPECT_EQ(e.startRect.bottom, 524);
    EXPECT_EQ(e.handler, effectTable[ClearBuffers]);
    EXPECT_EQ(s.pos, s.size);
}

// The blocks that name a World, written out byte by byte so that a layout
// misread the same way by the reader and the writer shows here.
TEST(EventSection, WorldBlocksReadFieldByField) {
    ByteWriter w;
    w.u16(2);
    for (int type : {WorldAnimate, WorldRender}) {
        w.u16(0);
        w.u16(100);
        w.u8(1);
        w.u8(type);
        for (int i = 0; i < 8; ++i) w.s16(0);
        // Floats are stored as the upper 16 bits of a 32-bit float, low byte first: 0x00, 0x3F is
        // 0x3F00, which widens to 0x3F000000 = 0.5, and 0x40, 0x40 widens to 3.0. Values that need
        // the lower mantissa bits would not come back exactly, which is why these tests compare
        // with == on numbers such as 0.25 and -2.0.
        if (type == WorldAnimate)  // world 9, reserved 5, clip 2, start 0.5, end 3
            w.raw(std::vector<uint8_t>{9, 5, 2, 0x00, 0x3F, 0x40, 0x40});
        else  // world 9, camera 1, clip 2, camera 0.25..4, animation 1.5..-2, keep
            w.raw(std::vector<uint8_t>{9, 1, 2, 0x80, 0x3E, 0x80, 0x40, 0xC0, 0x3F, 0x00, 0xC0, 1});
    }
    // Its id matches the first byte of both blocks, so both must end up pointing at this object.
    World world{};
    world.id = 9;
    ProjectStream s = streamOf(w.bytes);
    Event* events = nullptr;
    ASSERT_EQ(readEventSection(s, &events, &world, nullptr, nullptr, 1), 2);
    EXPECT_EQ(s.pos, s.size);
    WorldAnimateParams a;
    // params is a plain byte buffer, so the block is copied into a local struct instead of being
    // read through a cast pointer that might be misaligned.
    std::memcpy(&a, events[0].params, sizeof a);
    EXPECT_EQ(a.world, &world);
    EXPECT_EQ(a.reserved, 5);
    EXPECT_EQ(a.clipIndex, 2);
    EXPECT_EQ(a.animationStart, 0.5f);
    EXPECT_EQ(a.animationEnd, 3.0f);
    WorldRenderParams r;
    std::memcpy(&r, events[1].params, sizeof r);
    EXPECT_EQ(r.world, &world);
    EXPECT_EQ(r.cameraId, 1);
    EXPECT_EQ(r.clipId, 2);
    EXPECT_EQ(r.cameraStart, 0.25f);
    EXPECT_EQ(r.cameraEnd, 4.0f);
    EXPECT_EQ(r.animationStart, 1.5f);
    EXPECT_EQ(r.animationEnd, -2.0f);
    EXPECT_EQ(r.keepCamera, 1);
    releaseEventSection(events, 2);
}

TEST(EventSection, EveryTypeRoundTripsThroughTheWriter) {
    // The fixed seed gives the same parameter bytes on each run.
    std::mt19937 rng(7);
    std::vector<EventRecord> records;
    for (int type = 0; type <= maxEventType; ++type) {
        EventRecord r;
        r.start = type * 10;
        r.end = type * 10 + 5;
        r.track = type % 7;
        r.type = type;
        // The rectangles shift with the type, so a record read in the wrong place shows: type 3
        // starts at {3, 74, 796, 524} and ends at {0, 77, 799, 521}.
        r.startRect = {type, 74, 799 - type, 524};
        r.endRect = {0, 74 + type, 799, 524 - type};
        // These three types name a World and are built with known values, since their blocks
        // change form when read. The others take random bytes, exactly as many as the stream holds
        // for the type.
        if (type == WorldAnimate) r.params = worldAnimateParams(9, 2, 0.5f, 3.0f);
        else if (type == WorldRender) r.params = worldRenderParams(9, 1, 2, 0.25f, 4.0f, 1.5f, -2.0f, true);
        else if (type == ResetParticles) r.params = resetParticlesParams(9);
        else
            for (int i = 0; i < eventStreamParamSize[type]; ++i) r.params.push_back(uint8_t(rng()));
        records.push_back(r);
    }
    ByteWriter w;
    writeEventSection(w, records);
    ProjectStream s = streamOf(w.bytes);
    Event* events = nullptr;
    // With no worlds or textures to search, references cannot be resolved. That is not an error:
    // all events are still read, with null pointers in their blocks.
    ASSERT_EQ(readEventSection(s, &events, nullptr, nullptr, nullptr, 0), maxEventType + 1);
    EXPECT_EQ(s.pos, s.size);  // every block consumed exactly its stream bytes
    for (int type = 0; type <= maxEventType; ++type) {
        const Event& e = events[type];
        const EventRecord& r = records[type];
        EXPECT_EQ(e.start, r.start);
        EXPECT_EQ(e.end, r.end);
        EXPECT_EQ(e.track, r.track);
        for (auto [read, written] : {std::pair{e.startRect, r.startRect}, {e.endRect, r.endRect}}) {
            EXPECT_EQ(read.left, written.left) << type;
            EXPECT_EQ(read.right, written.right) << type;
            EXPECT_EQ(read.top, written.top) << type;
            EXPECT_EQ(read.bottom, written.bottom) << type;
        }
        EXPECT_EQ(e.handler, effectTable[type]) << type;
        if (type == WorldAnimate) {
            WorldAnimateParams p;
            std::memcpy(&p, e.params, sizeof p);
            EXPECT_EQ(p.world, nullptr);
            EXPECT_EQ(p.clipIndex, 2);
            EXPECT_EQ(p.animationStart, 0.5f);
            EXPECT_EQ(p.animationEnd, 3.0f);
        } else if (type == WorldRender) {
            WorldRenderParams p;
            std::memcpy(&p, e.params, sizeof p);
            EXPECT_EQ(p.cameraId, 1);
            EXPECT_EQ(p.clipId, 2);
            EXPECT_EQ(p.cameraStart, 0.25f);
            EXPECT_EQ(p.cameraEnd, 4.0f);
            EXPECT_EQ(p.animationStart, 1.5f);
            EXPECT_EQ(p.animationEnd, -2.0f);
            EXPECT_EQ(p.keepCamera, 1);
        } else if (type != ResetParticles) {
            // The bytes before a texture reference are kept as written, but the reference itself
            // becomes a pointer, so the comparison stops at its offset. Blocks without one are
            // compared whole.
            int copied = hasTextureReference(type) ? textureReferenceOffset(type)
                                                   : eventStreamParamSize[type];
            if (copied > 0) {
                EXPECT_EQ(std::memcmp(e.params, r.params.data(), copied), 0) << type;
            }
            if (hasTextureReference(type)) {
                EXPECT_EQ(blockTexture(e.params, type), nullptr);
            }
        }
    }
    EXPECT_EQ(effectTable[NoEffect], nullptr);
}

TEST(EventSection, TextureReferenceResolvesInItsOwnList) {
    TextureNode otherProject{11, nullptr, 0, 1, 256, nullptr};
    TextureNode mine{22, nullptr, 0, 1, 256, nullptr};
    TextureNode decoy{33, nullptr, 1, 0, 256, &mine};  // id matches sub, sub matches id
    ByteWriter params;
    // In an ImageQuad block 17 bytes come before the texture reference.
    for (int i = 0; i < 17; ++i) params.u8(i);
    writeTextureReference(params, 0, 1);
    EventRecord r;
    r.type = ImageQuad;
    r.params = params.bytes;
    ByteWriter w;
    writeEventSection(w, {r});
    // The same bytes are read against two lists. Reference (0, 1) must pass over decoy, which
    // holds (1, 0), and reach mine behind it; in the other list the same pair belongs to
    // otherProject. Matching a single field, or the two swapped, would return decoy.
    for (TextureNode* list : {&decoy, &otherProject}) {
        ProjectStream s = streamOf(w.bytes);
        Event* events = nullptr;
        readEventSection(s, &events, nullptr, nullptr, list, 0);
        EXPECT_EQ(blockTexture(events[0].params, ImageQuad), list == &decoy ? &mine : &otherProject);
    }
}

TEST(EventSection, UnknownTypeStopsTheReadWithAnError) {
    ByteWriter w;
    w.u16(2);
    w.u16(0);
    w.u16(10);
    w.u8(0);
    // No effect has type 17. Without a known type the block's size is unknown too, so the reader
    // cannot find the second event and must stop; the result counts the events read before that,
    // here none.
    w.u8(17);
    for (int i = 0; i < 8; ++i) w.s16(0);
    StreamDiagnostics diag;
    ProjectStream s = streamOf(w.bytes, &diag);
    Event* events = nullptr;
    EXPECT_EQ(readEventSection(s, &events, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(diag.failed);
    EXPECT_NE(diag.error.find("effect type 17"), std::string::npos);
}

// An event that ends before it starts is never drawn and is warned about;
// one that starts and ends at the same time is drawn once and is not.
TEST(EventSection, BackwardSpansAreWarnedAbout) {
    struct Case {
        int start, end;
        bool warned;
    } cases[] = {{10, 9, true}, {10, 10, false}, {10, 11, false}};
    for (const Case& c : cases) {
        EventRecord r;
        r.type = ClearBuffers;
        r.start = c.start;
        r.end = c.end;
        r.params = clearBuffersParams(1, 2, 3, 4, true, true);
        ByteWriter w;
        writeEventSection(w, {r});
        // Fresh for each case, so a warning from 10..9 cannot be found again in the next one.
        StreamDiagnostics diag;
        ProjectStream s = streamOf(w.bytes, &diag);
        Event* events = nullptr;
        // The warning does not drop the event: the backward span is still read and counted.
        EXPECT_EQ(readEventSection(s, &events, nullptr, nullptr, nullptr, 0), 1);
        bool warned = false;
        for (const std::string& text : diag.warnings) warned |= text.find("ends before it starts") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.start << ".." << c.end;
        releaseEventSection(events, 1);
    }
}
