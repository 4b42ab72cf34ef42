// Project stream encodings, the event section and the load sequence.
#include "author/byte_writer.h"
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "format/event_format.h"
#include "project/project.h"
#include "shell/shell.h"
#include "support/gl_context.h"
#include "support/temp_path.h"
#include "support/run_command.h"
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

// Decodes hand-written and writer-built bytes with the project readers, then drives the load
// display and runs the command-line tool as a separate process. The format tests build a byte
// vector, wrap it here with optional diagnostics and compare decoded fields and the final read
// position, so a block of the wrong length shows too. The vector has to stay alive while its
// stream is read, since only its pointer is passed on. The load tests share the global loadState,
// the fake clock, the frame counter and the fake event queue, so each one sets the hooks it needs
// and takes them down before it ends.
static ProjectStream streamOf(const std::vector<uint8_t>& bytes, StreamDiagnostics* diag = nullptr) {
    return makeStream(bytes.data(), bytes.size(), diag);
}

// A packed float is the high-order end of a little-endian 32-bit float, and the bytes not stored
// are zero. 80 3F stands for 0x3F800000, which is 1.0, and the single byte 40 for 0x40000000,
// which is 2.0. Each value here survives the cut, so the comparisons can be exact.
TEST(Stream, PackedFloats) {
    struct Case {
        std::vector<uint8_t> bytes;
        float value;
    } cases[] = {{{0x80, 0x3F}, 1.0f},  {{0xC8, 0x42}, 100.0f}, {{0x00, 0xBF}, -0.5f},
                 {{0x40}, 2.0f},        {{0x00, 0x00}, 0.0f},   {{0x80, 0xBF}, -1.0f},
                 {{0x00, 0x00, 0x80, 0x3F}, 1.0f}};
    for (const Case& c : cases) {
        ProjectStream s = streamOf(c.bytes);
        EXPECT_EQ(readPackedFloat(s, int(c.bytes.size())), c.value);
        EXPECT_EQ(s.pos, c.bytes.size());
        ByteWriter w;  // the writer is the exact inverse
        w.packedFloat(c.value, int(c.bytes.size()));
        EXPECT_EQ(w.bytes, c.bytes);
    }
    ByteWriter w;  // values between pf2 steps round to the nearest one
    // The two-byte steps around here are 0x3F80 (1.0) and 0x3F81 (1.0078125), with 1.00390625
    // halfway between them. Adding 0.002 passes the middle, so rounding gives 0x3F81 where plain
    // truncation would give 0x3F80.
    w.packedFloat(1.00390625f + 0.002f, 2);
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0x81, 0x3F}));
}

TEST(Stream, MatrixGroups) {
    ByteWriter w;
    for (int i = 1; i <= 12; ++i) w.packedFloat(float(i), 2);
    ProjectStream none = streamOf(w.bytes);
    Matrix4 m;
    // With both groups absent the reader takes no bytes, yet it still has to fill the matrix,
    // because m is uninitialised until this call.
    readMatrix(none, 2, m, false, false);
    EXPECT_EQ(none.pos, 0u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], matrixIdentity().m[i]);

    ProjectStream translation = streamOf(w.bytes);
    // The translation group alone is three two-byte floats, hence 6 bytes. It is read from the
    // start of the same data, so the values 1, 2, 3 land in elements 3, 7 and 11.
    readMatrix(translation, 2, m, false, true);
    EXPECT_EQ(translation.pos, 6u);
    EXPECT_EQ(m.m[3], 1.0f);
    EXPECT_EQ(m.m[7], 2.0f);
    EXPECT_EQ(m.m[11], 3.0f);
    EXPECT_EQ(m.m[0], 1.0f);

    ProjectStream both = streamOf(w.bytes);
    readMatrix(both, 2, m, true, true);
    // The stream holds the 3x3 part column by column and then the translation, while m keeps rows
    // together. The second value read therefore goes to element 4, not 1.
    const int order[12] = {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[order[i]], float(i + 1)) << order[i];
    // The bottom row is not in the stream; the reader has to supply 0, 0, 0, 1 itself.
    EXPECT_EQ(m.m[15], 1.0f);
    EXPECT_EQ(m.m[12], 0.0f);

    ByteWriter back;  // writer inverse
    writeMatrix(back, 2, m, true, true);
    EXPECT_EQ(back.bytes, w.bytes);
}

TEST(Stream, ReadsPastTheEndYieldZerosAndNameTheSection) {
    std::vector<uint8_t> bytes = {0x34, 0x12, 0x07};
    StreamDiagnostics diag;
    ProjectStream s = streamOf(bytes, &diag);
    // Section and record are announced before their fields are read, so that a failure inside them
    // can be reported with a place. The record starts after the two bytes of the u16, which is the
    // byte 2 in the message.
    streamBeginSection(s, "event");
    EXPECT_EQ(readU16(s), 0x1234);
    streamBeginRecord(s, "event", 4);
    // One byte is left where four are needed. The read gives zero rather than a partial value and
    // moves the position to the end, so the odd byte 07 is not handed to a later read.
    EXPECT_EQ(readU32(s), 0u);
    EXPECT_EQ(s.pos, s.size);
    EXPECT_TRUE(diag.failed);
    EXPECT_NE(diag.error.find("event section, event 4 (at byte 2)"), std::string::npos) << diag.error;
}

// The message the shell's new-handler prints, for each place a load can be
// in, and cut to the buffer it is given (the handler writes what it returns).
TEST(Stream, OutOfMemoryMessageNamesThePlace) {
    StreamDiagnostics diag;
    char text[128];
    setOutOfMemoryPlace("brimlight-tool", nullptr);
    EXPECT_EQ(std::string(text, describeOutOfMemory(text, sizeof text)),
              "brimlight-tool: out of memory\n");
    // The diagnostics are registered by address: the fields changed below show up in the next
    // message without another call.
    setOutOfMemoryPlace("brimlight-tool", &diag);
    diag.section = "texture";
    EXPECT_EQ(std::string(text, describeOutOfMemory(text, sizeof text)),
              "brimlight-tool: out of memory in the texture section\n");
    diag.recordKind = "scene";
    diag.record = 3;
    diag.recordOffset = 77;
    EXPECT_EQ(std::string(text, describeOutOfMemory(text, sizeof text)),
              "brimlight-tool: out of memory in the texture section, scene 3 (at byte 77)\n");
    // A buffer of 8 takes 7 characters and the terminator. The result counts the characters
    // without the terminator, and is 0 when there is no room at all.
    EXPECT_EQ(describeOutOfMemory(text, 8), 7u);
    EXPECT_STREQ(text, "brimlig");
    EXPECT_EQ(describeOutOfMemory(text, 0), 0u);
    // Drops the pointer to diag, a local that is gone once the test returns.
    setOutOfMemoryPlace("brimlight", nullptr);
}

TEST(EventSection, HeaderFieldOrder) {
    // count, then start, end, track, type, end rect (l, r, t, b), start rect (l, r, t, b).
    ByteWriter w;
    w.u16(1);
    w.u16(100);
    w.u16(200);
    w.u8(3);
    w.u8(ClearBuffers);
    // The end rectangle comes first in the stream, and inside a rectangle right comes before top.
    // All eight values differ, so any two fields swapped would show, and -5 shows that they are
    // read as signed.
    for (int v : {10, 790, 80, 500}) w.s16(v);
    for (int v : {-5, 400, 74, 524}) w.s16(v);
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
        if (type == WorldAnimate)  // world 9, reserved 5, clip 2, start 0.5, end 3
            w.raw(std::vector<uint8_t>{9, 5, 2, 0x00, 0x3F, 0x40, 0x40});
        else  // world 9, camera 1, clip 2, camera 0.25..4, animation 1.5..-2, keep
            w.raw(std::vector<uint8_t>{9, 1, 2, 0x80, 0x3E, 0x80, 0x40, 0xC0, 0x3F, 0x00, 0xC0, 1});
    }
    World world{};
    // The stream names the World by the id byte 9; the reader has to turn it into the address of
    // this entry, which the checks below compare.
    world.id = 9;
    ProjectStream s = streamOf(w.bytes);
    Event* events = nullptr;
    ASSERT_EQ(readEventSection(s, &events, &world, nullptr, nullptr, 1), 2);
    EXPECT_EQ(s.pos, s.size);
    WorldAnimateParams a;
    // The parameters are a block of raw bytes, so they are copied into the struct instead of being
    // read through a cast pointer.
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
    // The fixed seed makes the random parameter bytes the same on every run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    std::vector<EventRecord> records;
    for (int type = 0; type <= maxEventType; ++type) {
        EventRecord r;
        r.start = type * 10;
        r.end = type * 10 + 5;
        r.track = type % 7;
        r.type = type;
        // Times, track and rectangles are derived from the type, so a record that ends up at the
        // wrong index fails the comparison.
        r.startRect = {type, 74, 799 - type, 524};
        r.endRect = {0, 74 + type, 799, 524 - type};
        // Blocks that name a World get real arguments instead of random bytes: reading replaces
        // the id with a pointer, so they can't be compared byte for byte.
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
            // World 9 was written but no worlds were given to the reader, so the id resolves to
            // null and the event is still read.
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
            // ResetParticles also names a World, so its block is left out of the byte comparison;
            // its header and its stream length are covered above.
            EXPECT_EQ(p.keepCamera, 1);
        } else if (type != ResetParticles) {
            // For a type with a texture reference only the bytes in front of the reference are
            // compared, because the reader puts a resolved pointer in its place. With no texture
            // list that pointer is null, which is checked separately.
            int copied = hasTextureReference(type) ? textureReferenceOffset(type)
                                                   : eventStreamParamSize[type];
            // An empty parameter vector may have a null data pointer, which must not be passed to
            // memcmp.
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
    // This node carries the same pair (0, 1) as the one below but sits in another list, so a
    // lookup that did not keep to the list it was given could return the wrong one.
    TextureNode otherProject{11, nullptr, 0, 1, 256, nullptr};
    TextureNode mine{22, nullptr, 0, 1, 256, nullptr};
    TextureNode decoy{33, nullptr, 1, 0, 256, &mine};  // id matches sub, sub matches id
    ByteWriter params;
    // Fills the 17 bytes that come before the texture reference in an ImageQuad block.
    for (int i = 0; i < 17; ++i) params.u8(i);
    writeTextureReference(params, 0, 1);
    EventRecord r;
    r.type = ImageQuad;
    r.params = params.bytes;
    ByteWriter w;
    writeEventSection(w, {r});
    // The same bytes are read against each list. In the first the lookup has to pass over the
    // decoy, whose pair is (1, 0), and reach mine; in the second it finds otherProject at the
    // head.
    for (TextureNode* list : {&decoy, &otherProject}) {
        ProjectStream s = streamOf(w.bytes);
        Event* events = nullptr;
        readEventSection(s, &events, nullptr, nullptr, list, 0);
        EXPECT_EQ(blockTexture(events[0].params, ImageQuad), list == &decoy ? &mine : &otherProject);
    }
}

TEST(EventSection, UnknownTypeStopsTheReadWithAnError) {
    ByteWriter w;
    // The count promises two events but only one 22-byte header follows. The error must name the
    // unknown type and not a read past the end, so the type has to be rejected before any
    // parameters are read.
    w.u16(2);
    w.u16(0);
    w.u16(10);
    w.u8(0);
    w.u8(17);
    for (int i = 0; i < 8; ++i) w.s16(0);
    StreamDiagnostics diag;
    ProjectStream s = streamOf(w.bytes, &diag);
    Event* events = nullptr;
    EXPECT_EQ(readEventSection(s, &events, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(diag.failed);
    EXPECT_NE(diag.error.find("effect type 17"), std::string::npos);
}

// Milliseconds returned by the clock hook. The tests move it by hand, so the timing checks need no
// waiting and give exact results.
static uint32_t fakeNow = 0;
static int loadingFrames = 0;
// Serves as the handler of the loading show's only event, so the counter goes up once for each
// loading frame drawn.
static void countFrame(const EffectFrame&, uint8_t*) { ++loadingFrames; }

TEST(LoadSequence, ProgressGateAndFirstRepaint) {
    useOffscreenContext(64, 48);
    Event show{};
    show.start = 0;
    show.end = 1000;
    show.handler = countFrame;
    ProjectLists loading;
    loading.events = &show;
    loading.eventCount = 1;
    // This show is put together by hand and not loaded, so its list of active flags has to be
    // sized here, one for each event.
    loading.playback.timeline.eventActive.assign(1, 0);
    loadState.loadingShow = &loading;
    loadState.loadingDisplayOn = true;
    loadState.clock = [] { return fakeNow; };

    // A load starts with the gate open: its first report repaints.
    fakeNow = 5000;
    std::vector<uint8_t> image = assembleProject(ProjectImage{});
    ProjectStream s = streamOf(image);
    ProjectLists lists;
    loadProjectWithDisplay(s, lists);
    // Counting starts after the load, so only the reports made below are measured.
    loadingFrames = 0;
    reportLoadProgress(0.1f);
    EXPECT_EQ(loadingFrames, 1);
    fakeNow += 100;
    reportLoadProgress(0.2f);
    EXPECT_EQ(loadingFrames, 1);  // 100 ms after the repaint: gated
    // The gate opens after more than 100 ms. The time still runs from the repaint at 5000: had the
    // gated report at 5100 restarted it, only 1 ms would have passed here and nothing would be
    // drawn.
    fakeNow += 1;
    reportLoadProgress(0.3f);
    EXPECT_EQ(loadingFrames, 2);  // 101 ms: repaints

    loadState.loadingDisplayOn = false;
    fakeNow += 1000;
    reportLoadProgress(0.4f);
    EXPECT_EQ(loadingFrames, 2);  // the loading show's own load shows nothing
    // loadState outlives the test while the show it points to is a local, so the hooks are cleared
    // before returning.
    loadState.clock = nullptr;
    loadState.loadingShow = nullptr;
}

// A fake window-event queue: pendingEvents events wait; the last one, with
// escapeLast, is an Escape press.
static int pendingEvents = 0;
static bool escapeLast = false;
// A negative maxEvents empties the queue; otherwise at most that many events are taken. Escape is
// set only when the very last event is taken, so a caller that stops early does not see it.
static int pumpFakeQueue(InputState& input, int maxEvents) {
    int handled = 0;
    while (pendingEvents > 0 && (maxEvents < 0 || handled < maxEvents)) {
        --pendingEvents;
        ++handled;
        if (pendingEvents == 0 && escapeLast) input.keyPressed[VK_ESCAPE_] = true;
    }
    return handled;
}

// Drives reports every 10 ms for loadMs of fake time; returns the frames drawn.
static int framesOfLoad(int loadMs) {
    loadingFrames = 0;
    fakeNow = 20000;
    loadState.lastDisplayTime = fakeNow - 101;  // as loadProject opens the gate
    // Reports fall on multiples of 10 ms and the gate needs more than 100, so frames come 110 ms
    // apart, at 0, 110, 220 and so on. A load of 500 ms draws at 0, 110, 220, 330 and 440, five
    // frames.
    for (int t = 0; t < loadMs; t += 10, fakeNow += 10) reportLoadProgress(float(t) / loadMs);
    return loadingFrames;
}

TEST(LoadSequence, PendingEventsDoNotStarveTheLoadingFrames) {
    useOffscreenContext(64, 48);
    Event show{};
    show.end = 1000;
    show.handler = countFrame;
    ProjectLists loading;
    loading.events = &show;
    loading.eventCount = 1;
    loading.playback.timeline.eventActive.assign(1, 0);
    loadState.loadingShow = &loading;
    loadState.loadingDisplayOn = true;
    loadState.clock = [] { return fakeNow; };
    loadState.pumpEvents = pumpFakeQueue;
    for (int n : {2, 5, 11}) {
        pendingEvents = 10;  // what a window that has just opened holds
        // The bound leaves room for the 110 ms spacing. For n = 11 the last report is at 1090 ms
        // and the last frame at 990, which makes ten frames, just n - 1. A report that spent its
        // turn on events instead of drawing would fall below it.
        EXPECT_GE(framesOfLoad(n * 100), n - 1) << n;
        EXPECT_EQ(pendingEvents, 0) << n;
    }
    loadState.pumpEvents = nullptr;
    loadState.clock = nullptr;
    loadState.loadingShow = nullptr;
    loadState.loadingDisplayOn = false;
}

// Escape cancels the load (the player then ends); the display answers so
// as soon as it sees the key, even behind other pending events.
TEST(LoadSequence, EscapeCancelsTheLoad) {
    useOffscreenContext(64, 48);
    loadState.loadingDisplayOn = true;
    loadState.clock = [] { return fakeNow; };
    loadState.pumpEvents = pumpFakeQueue;
    // Escape is the tenth event, so the single report below has to empty the whole queue to find
    // it.
    pendingEvents = 10;
    escapeLast = true;
    fakeNow = 20000;
    loadState.lastDisplayTime = fakeNow - 101;
    // False tells the loader to stop and true to go on.
    EXPECT_FALSE(reportLoadProgress(0.5f));  // one gated report
    EXPECT_EQ(pendingEvents, 0);
    escapeLast = false;

    // A tap counts as well as a hold.
    shell.input = InputState{};
    // The input was cleared first, so the key left by the queue can't decide this check. Only the
    // pressed flag is set, as after a key that went down and up between two reports.
    shell.input.keyPressed[VK_ESCAPE_] = true;
    EXPECT_FALSE(reportLoadProgress(0.5f));

    // While the display is off nothing cancels.
    loadState.loadingDisplayOn = false;
    // The Escape flag is still set here, which shows that it is the display switch that decides.
    EXPECT_TRUE(reportLoadProgress(0.5f));
    shell.input = InputState{};
    loadState = LoadState{};
}

TEST(LoadSequence, ParticleBuffers) {
    // Two particles of four vertices each give the eight indices and vertices checked below. The
    // indices simply count up, and the texture corners repeat every four vertices, so vertex 5 has
    // the corner of vertex 1, (0, 1).
    particleBuffers.maxParticleCount = 2;
    setupParticleBuffers();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(particleBuffers.indices[k], uint32_t(k));
    const float corners[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(particleBuffers.vertices[v].s, corners[v % 4][0]);
        EXPECT_EQ(particleBuffers.vertices[v].t, corners[v % 4][1]);
        EXPECT_EQ(particleBuffers.vertices[v].x, 0.0f);
    }
}

// brimlight-tool validate on images cut at each section boundary.
static int runTool(const std::string& args, std::string* output) {
    // Error output is merged into the captured text, so the tests can search messages and normal
    // output in one string.
    CommandRun run = runCommand(std::string(TOOL_PATH) + " " + args + " 2>&1");
    *output = std::move(run.output);
    return run.code;
}

TEST(ToolValidate, TruncatedImagesNameTheSection) {
    ProjectImage image;
    EventRecord r;
    r.type = ClearBuffers;
    r.end = 100;
    r.params = clearBuffersParams(1, 2, 3, 4, true, true);
    writeEventSection(image.events, {r, r});
    std::vector<uint8_t> bytes = assembleProject(image);
    const std::string path = tempPath("truncated.prj");
    std::string out;
    writeFile(path, bytes);
    EXPECT_EQ(runTool("validate " + path, &out), 0) << out;

    // With nothing in them the first four sections take one byte each, so lengths 0 to 3 end just
    // before one of them. Length 5 splits the two-byte event count. The sum is those 4 bytes, the
    // count, event 0 (22 of header and 6 of parameters) and 10 bytes of event 1, 44 in all; the
    // last cut loses only the final parameter byte.
    struct Cut {
        size_t length;
        const char* section;
    } cuts[] = {{0, "texture section"},        {1, "selection-list section"},
                {2, "scene section"},          {3, "world section"},
                {5, "event section"},          {4 + 2 + 22 + 6 + 10, "event section, event 1"},
                {bytes.size() - 1, "event section, event 1"}};
    for (const Cut& c : cuts) {
        writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.length));
        EXPECT_EQ(runTool("validate " + path, &out), 1) << c.length;
        EXPECT_NE(out.find(c.section), std::string::npos) << c.length << ": " << out;
        // A record cut off is not counted: only event 0 was read whole.
        if (std::string(c.section) == "event section, event 1") {
            EXPECT_NE(out.find("1 records"), std::string::npos) << c.length << ": " << out;
            EXPECT_NE(out.find("effects: ClearBuffers 1;"), std::string::npos) << c.length << ": " << out;
        }
    }
    // The opposite case: all sections read whole, but one byte is left over, and that also makes
    // the image invalid.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    writeFile(path, longer);
    EXPECT_EQ(runTool("validate " + path, &out), 1);
    EXPECT_NE(out.find("follow the event section"), std::string::npos) << out;
}

TEST(ToolCommands, UsageAndEmbeddedImages) {
    std::string out;
    // Exit code 2 means the command line itself is wrong: no command, no argument or an unknown
    // command. Code 1 means the command was understood but its image could not be used.
    EXPECT_EQ(runTool("", &out), 2);
    EXPECT_EQ(runTool("validate", &out), 2);
    EXPECT_EQ(runTool("frobnicate @main", &out), 2);
    EXPECT_EQ(runTool("validate @nothing", &out), 1);
    EXPECT_EQ(runTool("validate /nonexistent/file.prj", &out), 1);
    // Each run replaces the text in out, so this looks at the message for the missing file only.
    EXPECT_NE(out.find("cannot open"), std::string::npos);
    EXPECT_EQ(runTool("validate @main", &out), 0) << out;
    EXPECT_EQ(runTool("validate @loading", &out), 0) << out;
    EXPECT_EQ(runTool("events @main", &out), 0) << out;
    EXPECT_NE(out.find("EndShow"), std::string::npos);
    // With the map of names linked in: names beside ids, the score's call of each event.
    EXPECT_NE(out.find(" world=0:space camera=0:approach clip=0:main "), std::string::npos) << out;
    EXPECT_NE(out.find("<- endShow show/main_timeline.cpp:"), std::string::npos) << out;
    const std::string dir = tempPath("export");
    EXPECT_EQ(runTool("export " + dir, &out), 0) << out;
    // Opened at the end, so the position is the file size. If the file could not be opened, tellg
    // gives -1 and the check fails as well.
    std::ifstream main(dir + "/main.prj", std::ios::binary | std::ios::ate);
    EXPECT_GT(main.tellg(), 0);
}
