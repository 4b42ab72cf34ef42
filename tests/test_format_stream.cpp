// The Project byte stream: packed floats, matrix groups, reads past the
// end, and the message a load out of memory prints.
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

// Byte arrays built by hand go through the stream readers, and the values, the cursor and the
// error text are compared with results worked out beforehand. Packed floats and matrices are also
// written back and must give the same bytes, so reader and writer have to change together. A
// stream is made from the vector's data pointer and size, so each vector is a named variable that
// outlives the reads.
static ProjectStream streamOf(const std::vector<uint8_t>& bytes, StreamDiagnostics* diag = nullptr) {
    return makeStream(bytes.data(), bytes.size(), diag);
}

// A packed float holds the high bytes of an IEEE single, low byte first, and the bytes left out
// count as zero: {0xC8, 0x42} is 0x42C80000, or 100.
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
    // Steps just above 1 are 1/128 apart, so 1.00390625 is half way from 0x3F80 to 0x3F81. The
    // extra 0.002 tips it upwards; plain truncation would give 0x3F80.
    w.packedFloat(1.00390625f + 0.002f, 2);
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0x81, 0x3F}));
}

TEST(Stream, MatrixGroups) {
    ByteWriter w;
    for (int i = 1; i <= 12; ++i) w.packedFloat(float(i), 2);
    ProjectStream none = streamOf(w.bytes);
    Matrix4 m;
    readMatrix(none, 2, m, false, false);
    EXPECT_EQ(none.pos, 0u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], matrixIdentity().m[i]);

    ProjectStream translation = streamOf(w.bytes);
    readMatrix(translation, 2, m, false, true);
    EXPECT_EQ(translation.pos, 6u);
    EXPECT_EQ(m.m[3], 1.0f);
    EXPECT_EQ(m.m[7], 2.0f);
    EXPECT_EQ(m.m[11], 3.0f);
    EXPECT_EQ(m.m[0], 1.0f);

    ProjectStream both = streamOf(w.bytes);
    readMatrix(both, 2, m, true, true);
    // The 3x3 part is streamed by columns but indexed by rows, so the second value lands in m[4].
    // Values 10 to 12 are the translation.
    const int order[12] = {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[order[i]], float(i + 1)) << order[i];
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
    streamBeginSection(s, "event");
    EXPECT_EQ(readU16(s), 0x1234);
    streamBeginRecord(s, "event", 4);
    // One byte is left for a four-byte read: the result is 0, not a partial 7. The message gives
    // the byte where the record began.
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
    // The pointer is kept, so fields set after this call reach the next message. The place must go
    // back to null before diag leaves scope.
    setOutOfMemoryPlace("brimlight-tool", &diag);
    diag.section = "texture";
    EXPECT_EQ(std::string(text, describeOutOfMemory(text, sizeof text)),
              "brimlight-tool: out of memory in the texture section\n");
    diag.recordKind = "scene";
    diag.record = 3;
    diag.recordOffset = 77;
    EXPECT_EQ(std::string(text, describeOutOfMemory(text, sizeof text)),
              "brimlight-tool: out of memory in the texture section, scene 3 (at byte 77)\n");
    // One of the eight bytes is for the terminator, which the returned length leaves out.
    EXPECT_EQ(describeOutOfMemory(text, 8), 7u);
    EXPECT_STREQ(text, "brimlig");
    EXPECT_EQ(describeOutOfMemory(text, 0), 0u);
    setOutOfMemoryPlace("brimlight", nullptr);
}
