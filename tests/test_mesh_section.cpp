// The selection-list and scene sections: byte layout, the writer as the
// reader's inverse, damaged input, and brimlight-tool meshes.
#include "author/byte_writer.h"
#include "author/project_writer.h"
#include "author/scene_writer.h"
#include "format/scene_format.h"
#include "mesh/mesh.h"
#include "mesh/scene_section.h"
#include "support/gl_context.h"
#include "support/temp_path.h"
#include "support/run_command.h"
#include "texgen/texture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one pass of the reader leaves behind. The helpers below return it by value so that a test
// can look at scenes, stream position and diagnostics together after the stream itself has gone.
struct ReadResult {
    Scene* scenes = nullptr;
    int count = 0;
    size_t consumed = 0;
    StreamDiagnostics diag;

    // Matches by substring, so a test can name just the telling part of a message. The match is
    // case-sensitive, and an empty warning list gives false.
    bool hasWarning(const std::string& text) const {
        for (const std::string& w : diag.warnings)
            if (w.find(text) != std::string::npos) return true;
        return false;
    }
};

// The shared route into the reader. With the default arguments the section is read with no
// textures and no selection lists, so a reference to either finds nothing.
ReadResult readScenes(const std::vector<uint8_t>& bytes, TextureNode* textures = nullptr,
                      SelectionList* lists = nullptr, int listCount = 0) {
    useOffscreenContext();
    ReadResult r;
    // The stream is given the address of r.diag, so r has to be declared before it and stay alive
    // for the whole read.
    ProjectStream s = makeStream(bytes.data(), bytes.size(), &r.diag);
    r.count = readSceneSection(s, &r.scenes, textures, lists, listCount);
    // The position is copied out here because s is local. Tests compare it with the number of
    // bytes written, which shows a reader that stops short or runs on.
    r.consumed = s.pos;
    return r;
}

// Goes through the real writer first, so tests built on records exercise writer and reader
// together. Tests that need damaged or hand-laid bytes call readScenes instead.
ReadResult readRecords(const std::vector<SceneRecord>& scenes, TextureNode* textures = nullptr,
                       SelectionList* lists = nullptr, int listCount = 0) {
    ByteWriter w;
    writeSceneSection(w, scenes);
    return readScenes(w.bytes, textures, lists, listCount);
}

// A one-Scene section holding the given object bytes.
std::vector<uint8_t> sceneWith(const std::vector<uint8_t>& objectBytes, int objectCount = 1) {
    // The section header comes to 1 + 1 + 1 + 2 = 5 bytes, which is the 5 in the consumed-byte
    // expectations below. The count is written as given and not checked against objectBytes, so a
    // test can announce more objects than it supplies.
    ByteWriter w;
    w.u8(1);  // sceneCount
    w.u8(3);  // id
    w.u8(0);  // colourFromWorld
    w.u16(objectCount);
    w.raw(objectBytes);
    return w.bytes;
}

TextureNode textureNode(int id, int sub, TextureNode* next = nullptr, uint8_t* pixels = nullptr) {
    // The texture name is derived from both ids, so nodes stay distinct while sub stays in 0..7:
    // id 7, sub 5 gives 161 and id 9, sub 6 gives 178. No GL texture is created here, and the
    // caller keeps pixels and next alive.
    return TextureNode{uint32_t(100 + id * 8 + sub), pixels, id, sub, 32, next};
}

}  // namespace

TEST(SceneSection, EmptyFormsConsumeOneByte) {
    // The second byte is not part of either section. A reader that took more than the zero count
    // would leave its position past 1.
    const std::vector<uint8_t> zero = {0, 0xEE};
    ReadResult r = readScenes(zero);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_FALSE(r.diag.failed);

    ProjectStream s = makeStream(zero.data(), zero.size());
    // Starts as a non-null address that nothing here dereferences. The checks are on the returned
    // count and the position, not on what the pointer holds afterwards.
    SelectionList* lists = reinterpret_cast<SelectionList*>(1);
    EXPECT_EQ(readSelectionListSection(s, &lists), 0);
    EXPECT_EQ(s.pos, 1u);
}

// After Scene k of n the loader reports 0.95 + 0.05 · k / n, worked in double
// and rounded once: with float constants the third of four would read
// 0.97499996 instead of the float nearest 0.975.
std::vector<float> reportedProgress;
// A free function has no state of its own, so the reports collect in the vector above. Returning
// true lets the load go on, and all four reports arrive.
bool recordProgress(float p) {
    reportedProgress.push_back(p);
    return true;
}

TEST(SceneSection, ProgressAfterEachScene) {
    ByteWriter w;
    w.u8(4);  // sceneCount
    for (int k = 0; k < 4; ++k) {
        w.u8(uint8_t(k));  // id
        w.u8(0);           // colourFromWorld
        w.u16(0);          // no objects
    }
    useOffscreenContext();
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size());
    s.progress = recordProgress;
    // The vector outlives a single test run, so values from an earlier run would otherwise come
    // before the four expected ones.
    reportedProgress.clear();
    Scene* scenes = nullptr;
    ASSERT_EQ(readSceneSection(s, &scenes, nullptr, nullptr, 0), 4);
    // Compared exactly, not within a tolerance, because the rounding is what is being tested. Here
    // k counts from 0, so four Scenes report 0.95 up to 0.9875 and never 1.0.
    EXPECT_EQ(reportedProgress,
              (std::vector<float>{float(0.95), float(0.9625), float(0.975), float(0.9875)}));
}

TEST(SceneSection, SelectionListsRoundTrip) {
    // The three lists cover several steps, no steps and one step. Values such as 300, 0xBEEF and
    // 0xFFFF would lose their high byte if a field were stored in eight bits.
    const std::vector<std::vector<SelectionStep>> lists = {
        {{1, 0, 5, 2, 0}, {2, 2, 300, 0xBEEF, 12}},
        {},
        {{7, 1, 0xFFFF, 1, 0xFFFF}},
    };
    ByteWriter w;
    writeSelectionListSection(w, lists);
    // One byte counts the lists, then a step count of one byte precedes the steps of a list, at 8
    // bytes a step: 1 + 17 + 1 + 9 = 28. The empty list still costs its count byte.
    EXPECT_EQ(w.size(), 1u + (1 + 2 * 8) + 1 + (1 + 8));
    ProjectStream s = makeStream(w.bytes.data(), w.size());
    SelectionList* read = nullptr;
    ASSERT_EQ(readSelectionListSection(s, &read), 3);
    EXPECT_EQ(s.pos, w.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        // An assertion, not an expectation, because the inner loop indexes steps up to the written
        // length.
        ASSERT_EQ(read[i].stepCount, int(lists[i].size()));
        for (size_t k = 0; k < lists[i].size(); ++k) {
            const SelectionStep& a = read[i].steps[k];
            const SelectionStep& b = lists[i][k];
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.op, b.op);
            EXPECT_EQ(a.a, b.a);
            EXPECT_EQ(a.b, b.b);
            EXPECT_EQ(a.c, b.c);
        }
    }
}

TEST(SceneSection, CommonHeaderSizes) {
    // headerBytes leaves out the type byte. The fixed 8 are id (2), flag word (4), matrix flags
    // (1) and alpha reference (1). The linear part adds nine 2-byte values and the translation
    // three, while the top eight flag bits and the two texture flags add one byte apiece. With
    // everything set that is 8 + 24 + 10 = 42.
    struct Case {
        uint32_t flags;
        uint8_t matrixFlags;
        int headerBytes;
    } cases[] = {
        {0, 0, 8},
        {0, matrixCullEnabled | matrixCullFront, 8},
        {0, matrixLinearPresent, 8 + 18},
        {0, matrixTranslationPresent, 8 + 6},
        {0, matrixLinearPresent | matrixTranslationPresent, 8 + 24},
        {0xFF000000u, 0, 8 + 8},
        {flagTextured | flagEnvTextured, 0, 8 + 2},
        {0xFFFFFFFFu, 0xFF, 8 + 24 + 10},
        {0x00FFBFFFu & ~(flagTextured | flagEnvTextured), 0, 8},  // bits 0..23 add nothing
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.u8(int(ObjectType::Cube));
        w.u16(1);
        w.u32(c.flags);
        w.u8(c.matrixFlags);
        w.u8(0);
        // Pads the header to the length under test. The loop starts at 8 because the fixed bytes
        // are already written, and the filler value matters less than the number of bytes.
        for (int i = 8; i < c.headerBytes; ++i) w.u8(0x3F);
        w.u8(0xEE);  // a byte after the section
        ReadResult r = readScenes(sceneWith(w.bytes));
        // 5 bytes of section header plus the type byte come before the counted header. For the
        // case with everything set this is 5 + 1 + 42 = 48, and the trailing 0xEE stays unread.
        EXPECT_EQ(r.consumed, 5 + 1 + size_t(c.headerBytes)) << std::hex << c.flags;
        EXPECT_FALSE(r.diag.failed) << r.diag.error;
        // The Cube has the same 14 vertices whatever optional bytes came before it, so none of
        // them was taken for geometry.
        EXPECT_EQ(r.scenes[0].objects[0].vertexCount, 14);
    }
}

TEST(SceneSection, FlagWordAndOptionalBytesInOrder) {
    TextureNode env = textureNode(9, 6);
    // tex heads the list and env hangs behind it, so finding env needs a walk along next. env must
    // be declared first because its address is stored here.
    TextureNode tex = textureNode(7, 5, &env);
    ByteWriter w;
    w.u8(int(ObjectType::Grid));
    w.u16(0x1234);
    // The multi-bit values are shifted into fields of the one flag word: blend indices 8 and 2,
    // texture sub-ids 5 and 6, shade override 3. They differ from one another, so a field read
    // from the wrong place shows up below.
    const uint32_t flags = 0xFF000000u | flagTextured | flagEnvTextured | flagWireframe |
                           flagMirrorV | flagDepthPass | (8u << srcBlendShift) |
                           (2u << dstBlendShift) | (5u << textureSubIdShift) |
                           (6u << envTextureSubIdShift) | (3u << shadeOverrideShift);
    w.u32(flags);
    // The linear part is left out on purpose, so m[0] must keep its identity value of 1. Culling
    // is off while the front bit is set, which shows that the two bits are read separately.
    w.u8(matrixCullFront | matrixTranslationPresent);
    w.u8(128);  // alphaRef
    // The translation follows the alpha reference and ends up in m[3], m[7] and m[11], the last
    // column of a row-major matrix. The comma operator evaluates left to right, so the bytes are
    // written in the order shown.
    w.packedFloat(1), w.packedFloat(-2), w.packedFloat(0.5f);
    // In stream order these are repeatU, repeatV, offsetU, offsetV, the four colour bytes, the
    // texture id and the environment texture id. The sub-ids are not here, because they travel in
    // the flag word.
    for (int b : {2, 3, 255, 0, 10, 20, 30, 40, 7, 9}) w.u8(b);
    // A primitive's own parameters come after all optional header bytes. A header misread by one
    // byte would therefore change the grid and the consumed count too.
    w.u8(1), w.u8(1);  // Grid 1 x 1
    ReadResult r = readScenes(sceneWith(w.bytes), &tex);
    ASSERT_FALSE(r.diag.failed) << r.diag.error;
    EXPECT_EQ(r.consumed, 5 + w.size());
    const SceneObject& o = r.scenes[0].objects[0];
    EXPECT_EQ(o.id, 0x1234);
    EXPECT_TRUE(o.wireframe);
    EXPECT_FALSE(o.flipNormals);
    EXPECT_FALSE(o.mirrorU);
    EXPECT_TRUE(o.mirrorV);
    EXPECT_FALSE(o.swapUV);
    EXPECT_TRUE(o.depthPass);
    EXPECT_EQ(o.srcBlend, uint32_t(GL_SRC_ALPHA_SATURATE));
    EXPECT_EQ(o.dstBlend, uint32_t(GL_SRC_COLOR));
    EXPECT_EQ(o.shadeOverride, 3);
    EXPECT_FALSE(o.cullEnabled);
    EXPECT_TRUE(o.cullFront);
    EXPECT_EQ(o.alphaRef, 128);
    EXPECT_EQ(o.matrix.m[3], 1.0f);
    EXPECT_EQ(o.matrix.m[7], -2.0f);
    EXPECT_EQ(o.matrix.m[11], 0.5f);
    EXPECT_EQ(o.matrix.m[0], 1.0f);
    EXPECT_EQ(o.repeatU, 2);
    EXPECT_EQ(o.repeatV, 3);
    EXPECT_EQ(o.offsetU, 1.0f);  // 255 / 255
    EXPECT_EQ(o.offsetV, 0.0f);
    EXPECT_EQ(o.colour[0], 10);
    EXPECT_EQ(o.colour[3], 40);
    // Compared by address: the object must point at the caller's node itself, found by id 7 with
    // sub-id 5.
    EXPECT_EQ(o.texture, &tex);
    EXPECT_EQ(o.envTexture, &env);
    EXPECT_EQ(o.faces[0].shade, 3);
    // uv are transformed after generation: u = 2 * 1 + 1 for vertex 2.
    EXPECT_EQ(o.faces[0].uv[1][0], 3.0f);
}

TEST(SceneSection, BlendTablesByIndex) {
    const GLenum sources[9] = {GL_ZERO,          GL_ONE,           GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                               GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA_SATURATE};
    const GLenum destinations[8] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    SceneRecord scene;
    for (int i = 0; i < 9; ++i) {
        // Objects 0 to 8 take the source indices in turn. Destinations have one entry fewer, so i
        // % 8 wraps the ninth object back to index 0.
        ObjectRecord o = primitiveObject(ObjectType(8), i);
        o.srcBlend = i;
        o.dstBlend = i % 8;
        scene.objects.push_back(o);
    }
    ObjectRecord outside = primitiveObject(ObjectType(8), 9);
    // Index 12 lies past the ninth source, but the writer still accepts it. The reader then falls
    // back to GL_ONE with a warning and does not fail the load, as checked at the end.
    outside.srcBlend = 12;
    scene.objects.push_back(outside);
    ReadResult r = readRecords({scene});
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.scenes[0].objects[i].srcBlend, sources[i]) << i;
        EXPECT_EQ(r.scenes[0].objects[i].dstBlend, destinations[i % 8]) << i;
    }
    EXPECT_EQ(r.scenes[0].objects[9].srcBlend, uint32_t(GL_ONE));
    EXPECT_TRUE(r.hasWarning("source blend index 12"));
    EXPECT_FALSE(r.diag.failed);
}

TEST(SceneSection, RawMeshBlock) {
    ByteWriter mesh;
    mesh.s16(3);
    // A row holds normal x, y, z and then u, v as signed bytes, scaled by 1/127: -127 becomes -1,
    // 127 becomes 1 and 64 becomes 64/127.
    const int8_t vertices[3][5] = {{-127, 0, 127, 127, -127}, {0, 64, 0, 0, 0}, {0, 0, 1, 64, 127}};
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        for (float p : positions[i]) mesh.packedFloat(p);
        for (int b = 0; b < 5; ++b) mesh.s8(vertices[i][b]);
    }
    // With this flag set, six coordinate bytes follow the three vertex indices of the face.
    mesh.u8(1);  // faceUvFlag
    mesh.s16(1);
    mesh.s16(0), mesh.s16(1), mesh.s16(2);
    // Face coordinates are unsigned bytes divided by 256, unlike the vertex coordinates: 128 gives
    // 0.5 and 255 gives 0.99609375, so 1.0 cannot be reached.
    for (int b : {0, 0, 128, 0, 255, 255}) mesh.u8(b);

    // The block alone: stored normals (which compiling a Scene recomputes).
    SceneObject alone{};
    ProjectStream s = makeStream(mesh.bytes.data(), mesh.size());
    // The stream starts at the vertex count, because the type byte belongs to the object record
    // and not to the block.
    readRawMesh(s, alone);
    EXPECT_EQ(s.pos, mesh.size());
    ASSERT_EQ(alone.vertexCount, 3);
    EXPECT_EQ(alone.vertices[0].normal.x, -1.0f);
    EXPECT_EQ(alone.vertices[0].normalSum.x, -1.0f);
    EXPECT_EQ(alone.vertices[0].normal.z, 1.0f);
    // The division is done in double and rounded to float once. The comparison is exact, so the
    // expected value has to be worked out the same way.
    EXPECT_EQ(alone.vertices[1].normal.y, float(64 / 127.0));
    EXPECT_EQ(alone.vertices[0].uv[0], 1.0f);
    EXPECT_EQ(alone.vertices[0].uv[1], -1.0f);
    EXPECT_EQ(alone.vertices[2].uv[0], float(64 / 127.0));

    // In a record, after the common header: shade override 1 and repeat 4;
    // neither the uv transform nor anything else rewrites its coordinates.
    ByteWriter w;
    w.u8(int(ObjectType::RawMesh));
    // A raw mesh puts its data before the common header, whereas the Grid and Cube records put
    // their own parameters, if they have them, after it. The id, flag word and the rest follow
    // below.
    w.raw(mesh.bytes);
    w.u16(5);
    w.u32(flagRepeatU | (1u << shadeOverrideShift));
    w.u8(0), w.u8(0);
    w.u8(4);
    ReadResult r = readScenes(sceneWith(w.bytes));
    ASSERT_FALSE(r.diag.failed) << r.diag.error;
    EXPECT_EQ(r.consumed, 5 + w.size());
    const SceneObject& o = r.scenes[0].objects[0];
    ASSERT_EQ(o.faceCount, 1);
    const MeshFace& f = o.faces[0];
    // These are the six face bytes divided by 256. Had repeat 4 been applied, the second u would
    // be 2.0 instead of 0.5.
    const float drawn[3][2] = {{0, 0}, {0.5f, 0}, {0.99609375f, 0.99609375f}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(f.uv[k][c], drawn[k][c]) << k << c;
    EXPECT_EQ(f.uvBase[0][0], 1.0f);  // still the vertex coordinates
    EXPECT_EQ(f.uvBase[2][1], 1.0f);
    EXPECT_EQ(f.shade, 1);
    // One triangle shares no edges, so it gives three.
    EXPECT_EQ(o.edgeCount, 3);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(o.edges[e].visible, 1);
    EXPECT_EQ(o.repeatU, 4);
}

TEST(SceneSection, OperatorAndGroupRecords) {
    TextureNode tex = textureNode(4, 2);
    ByteWriter w;
    // TextureDeform with deformMode 3: no vector follows.
    w.u8(int(ObjectType::TextureDeform));
    // A deform record has no id of its own: the flag word directly follows the type byte. Bits are
    // set for repeatV and offsetU but not repeatU, so two bytes follow and repeatU keeps its
    // default of 1.
    w.u32(flagMirrorU | flagSwapUV | flagRepeatV | flagOffsetU | (2u << textureSubIdShift));
    w.u8(5), w.u8(51);  // repeatV, offsetU
    // In order: source id, deform mode, weight channel, texture id, then three bytes of which the
    // first and last are read back as paramA and paramC. The texture's sub-id 2 came from the flag
    // word.
    w.u16(1), w.s8(3), w.s8(4), w.u8(4), w.u8(1), w.u8(0), w.s8(-1);
    // TextureDeform with deformMode 1: axis and angle.
    w.u8(int(ObjectType::TextureDeform));
    w.u32(0);
    w.u16(1), w.s8(1), w.s8(0), w.u8(4), w.u8(0), w.u8(0), w.s8(-1);
    // Mode 1 carries four extra packed values that mode 3 does not. Choosing the wrong form would
    // shift all the records after this one.
    for (float v : {0.0f, 1.0f, 0.0f, 0.5f}) w.packedFloat(v);
    // Subdivision with a negative source id, smoothing zero times.
    w.u8(int(ObjectType::SubdivideButterfly)), w.s16(-3), w.u8(2);
    w.u8(int(ObjectType::Smooth)), w.s16(1), w.u8(0);
    // A group without children, then one whose second child does not exist.
    w.u8(int(ObjectType::ObjectGroup)), w.u16(20), w.u8(matrixCullEnabled), w.u8(0);
    // A group has no flag word. Its matrix flags follow the id, then the translation if present, a
    // child count of one byte and the child ids at two bytes each.
    w.u8(int(ObjectType::ObjectGroup)), w.u16(21), w.u8(matrixTranslationPresent);
    w.packedFloat(3), w.packedFloat(0), w.packedFloat(0);
    w.u8(2), w.u16(1), w.u16(99);
    // The cube they refer to comes last, so every lookup above finds nothing yet
    // except through the zero-filled records.
    w.u8(int(ObjectType::Cube)), w.u16(1), w.u32(0), w.u8(0), w.u8(0);
    // The count of 7 has to match the records written above: two deforms, two refinements, two
    // groups and the cube.
    ReadResult r = readScenes(sceneWith(w.bytes, 7), &tex);
    ASSERT_FALSE(r.diag.failed) << r.diag.error;
    EXPECT_EQ(r.consumed, 5 + w.size());
    const Scene& scene = r.scenes[0];
    const SceneObject& deform = scene.objects[0];
    EXPECT_EQ(deform.sourceId, 1);
    EXPECT_EQ(deform.deformMode, 3);
    EXPECT_EQ(deform.weightChannel, 4);
    EXPECT_TRUE(deform.mirrorU);
    EXPECT_TRUE(deform.swapUV);
    EXPECT_EQ(deform.repeatU, 1);
    EXPECT_EQ(deform.repeatV, 5);
    // The stored byte 51 divided by 255.
    EXPECT_EQ(deform.offsetU, 0.2f);
    EXPECT_EQ(deform.paramA, 1);
    EXPECT_EQ(deform.paramC, -1);
    EXPECT_EQ(deform.texture, &tex);
    // The deform names the cube as its source, but the cube has not been built when this record is
    // read, so there is no geometry to copy.
    EXPECT_EQ(deform.vertexCount, 0);
    EXPECT_EQ(scene.objects[2].sourceId, -3);
    EXPECT_EQ(scene.objects[2].paramB, 2);
    EXPECT_EQ(scene.objects[4].paramA, 0);
    EXPECT_FALSE(scene.objects[4].cullEnabled);  // a group uses only the matrix bits
    const SceneObject& group = scene.objects[5];
    EXPECT_EQ(group.paramA, 2);
    EXPECT_EQ(group.childIds[1], 99);
    // An unknown child keeps its place in the list with a null pointer, so childIds and children
    // stay in step.
    EXPECT_EQ(group.children[1], nullptr);
    EXPECT_EQ(group.matrix.m[3], 3.0f);
    EXPECT_TRUE(r.hasWarning("child id 99"));
    // The trailing space keeps the search from matching a longer id that merely begins with 1. The
    // cube comes after the group, yet it must resolve without a warning.
    EXPECT_FALSE(r.hasWarning("child id 1 "));
    EXPECT_EQ(scene.objects[6].faceCount, 24);
    // Drawn: the cube, and once more through group 21.
    EXPECT_EQ(scene.renderItemCount, 2);
}

TEST(SceneSection, WriterIsTheReadersInverse) {
    SceneRecord scene{7, true, {}};
    ObjectRecord arc = primitiveObject(ObjectType::ArcPath, 1, 6, 360);
    ObjectRecord line = primitiveObject(ObjectType::LinePath, 2, 4);
    setObjectMatrix(line, matrixScaling(1, 1, 3));
    // The spine is id 2 and the profile id 1, so the order of the two arguments is the reverse of
    // the order of the records.
    ObjectRecord sweep = primitiveObject(ObjectType::Sweep, 3, 2, 1);
    ObjectRecord sphere = primitiveObject(ObjectType::Sphere, 4, 5, 7);
    // A missing component is left out of the stream altogether, not written as zero. It must come
    // back as the default 255 without shifting the components after it.
    sphere.colour = {255, std::nullopt, 3, 4};
    sphere.cullEnabled = true;
    sphere.alphaRef = 9;
    sphere.offsetV = 128;
    setObjectMatrix(sphere, matrixFromTRS({1, 2, 3}, {0, 0, 0, 1}, {2, 2, 2}));
    // 300 and 700 do not fit in one byte, so this also tests the width of those fields.
    ObjectRecord scatter = primitiveObject(ObjectType::Scatter, 5, 300, 3, 700);
    scatter.paramD = 4;
    ObjectRecord shape = primitiveObject(ObjectType::Supershape, 6);
    SupershapeParams& q = shape.supershape;
    // Neighbouring fields mostly get different values, so that two of them swapped would show. The
    // fractions such as 0.125 and 2.5 are exact in binary, which lets the checks below compare for
    // equality.
    q.m1Whole = 3, q.m1Frac = 128, q.m2Whole = 1, q.m2Frac = 4;
    q.n1First = 1, q.n2First = 2, q.n3First = 3, q.aFirst = 1, q.bFirst = 1;
    q.n1Second = 6, q.n2Second = 5, q.n3Second = 4, q.aSecond = 1, q.bSecond = 0.5f;
    q.torusRadius = 2.5f, q.spare = 9, q.growthMode = 2, q.growthFactor = 0.5f;
    q.growthRate = 0.25f, q.heightScaled = 1, q.heightFactor = 0.125f;
    q.phiStart = -90, q.phiEnd = 90, q.thetaStart = -45, q.thetaEnd = 45;
    q.phiSteps = 6, q.thetaSteps = 4;
    ObjectRecord ring = primitiveObject(ObjectType::Ring, 8, 12, 255);
    ring.flipNormals = true;
    ring.swapUV = true;
    ObjectRecord cone = primitiveObject(ObjectType::Cone, 9, 8, 1, 2);
    ObjectRecord cylinder = primitiveObject(ObjectType::Cylinder, 10, 6, 2, 1);
    // Child 4 is named twice on purpose: repeated children are separate instances, and the render
    // count at the end relies on it.
    ObjectRecord group = groupObject(11, {4, 9, 4});
    setObjectMatrix(group, matrixTranslation(0, 1, 0));
    ObjectRecord smooth = refinementObject(ObjectType::Smooth, 4, 3);
    scene.objects = {arc, line, sweep, sphere, scatter, shape, ring, cone, cylinder, group, smooth};
    ByteWriter w;
    // The empty second Scene shows that the reader finds where the first one ends. An error in the
    // length of the last object would spoil it.
    writeSceneSection(w, {scene, SceneRecord{}});
    ReadResult r = readScenes(w.bytes);
    ASSERT_FALSE(r.diag.failed) << r.diag.error;
    EXPECT_EQ(r.consumed, w.size());
    ASSERT_EQ(r.count, 2);
    const Scene& s = r.scenes[0];
    EXPECT_EQ(s.id, 7);
    EXPECT_EQ(s.colourFromWorld, 1);
    ASSERT_EQ(s.objectCount, 11);
    for (int i = 0; i < s.objectCount; ++i) {
        const ObjectRecord& want = scene.objects[i];
        const SceneObject& got = s.objects[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.type, want.type);
        // A refinement record stores the id of its source but none of its own, so there is nothing
        // to compare.
        if (want.type != ObjectType::Smooth) {
            EXPECT_EQ(got.id, want.id);
        }
        // These three types are left out because their values are checked through other members
        // further down: spine and profile, the Supershape block, and sourceId with paramB.
        if (want.type != ObjectType::Sweep && want.type != ObjectType::Supershape &&
            want.type != ObjectType::Smooth) {
            // For a group the reader stores the number of children in paramA, 3 here, whatever the
            // record's own paramA holds.
            EXPECT_EQ(got.paramA, want.type == ObjectType::ObjectGroup ? 3 : want.paramA);
            EXPECT_EQ(got.paramB, want.paramB);
            EXPECT_EQ(got.paramC, want.paramC);
        }
        for (int m = 0; m < 16; ++m) EXPECT_EQ(got.matrix.m[m], want.matrix.m[m]) << m;
    }
    EXPECT_EQ(s.objects[2].spine, &s.objects[1]);
    EXPECT_EQ(s.objects[2].profile, &s.objects[0]);
    EXPECT_EQ(s.objects[2].vertexCount, 4 * 5);  // 4 spine points, closed profile of 5
    EXPECT_EQ(s.objects[3].colour[0], 255);
    EXPECT_EQ(s.objects[3].colour[1], 255);  // absent byte keeps the default
    EXPECT_EQ(s.objects[3].colour[2], 3);
    EXPECT_EQ(s.objects[3].alphaRef, 9);
    EXPECT_TRUE(s.objects[3].cullEnabled);
    EXPECT_EQ(s.objects[3].offsetV, float(128 / 255.0));
    // paramD carries the id from the stream, and paramE is the object it resolves to, the sphere
    // with id 4.
    EXPECT_EQ(s.objects[4].paramE, &s.objects[3]);
    EXPECT_EQ(s.objects[4].paramD, 4);
    EXPECT_EQ(s.objects[4].vertexCount, s.objects[3].faceCount * 3 * 4);
    const SupershapeParams& p = *s.objects[5].supershape;
    EXPECT_EQ(p.m1Whole, 3);
    EXPECT_EQ(p.m1Frac, 128);
    EXPECT_EQ(p.n3First, 3.0f);
    EXPECT_EQ(p.m2Whole, 1);
    EXPECT_EQ(p.m2Frac, 4);
    EXPECT_EQ(p.n1Second, 6.0f);
    EXPECT_EQ(p.bSecond, 0.5f);
    EXPECT_EQ(p.spherical, 0);
    EXPECT_EQ(p.torusRadius, 2.5f);
    EXPECT_EQ(p.spare, 9.0f);
    EXPECT_EQ(p.growthMode, 2);
    EXPECT_EQ(p.heightFactor, 0.125f);
    EXPECT_EQ(p.phiStart, -90);
    EXPECT_EQ(p.phiEnd, 90);
    EXPECT_EQ(p.thetaStart, -45);
    EXPECT_EQ(p.thetaEnd, 45);
    // The grid has one more point than steps in both directions: (6 + 1) * (4 + 1) = 35.
    EXPECT_EQ(s.objects[5].vertexCount, 7 * 5);
    EXPECT_TRUE(s.objects[6].flipNormals);
    EXPECT_TRUE(s.objects[6].swapUV);
    EXPECT_EQ(s.objects[10].sourceId, 4);
    EXPECT_EQ(s.objects[10].paramB, 3);
    // Drawable objects once each (two paths, the Sweep, Sphere, Scatter,
    // Supershape, Ring, Cone, Cylinder) plus the group's three children.
    EXPECT_EQ(s.renderItemCount, 9 + 3);
    EXPECT_EQ(r.scenes[1].objectCount, 0);

    ByteWriter again;  // and the bytes come out the same when written again
    writeSceneSection(again, {scene, SceneRecord{}});
    EXPECT_EQ(again.bytes, w.bytes);
    ObjectRecord bad = primitiveObject(ObjectType::Cube, 1);
    // A sub-id of 8 must be refused with an exception and not written out. What the writer left in
    // its buffer before throwing is not examined.
    bad.textureSubId = 8;
    EXPECT_THROW(writeSceneSection(again, {SceneRecord{0, false, {bad}}}), std::invalid_argument);
}

// Each flag of an object reaches the reader as itself: one flag set at a
// time, through the writer.
TEST(SceneSection, EachFlagRoundTripsAlone) {
    using Flag = bool ObjectRecord::*;
    using Read = bool SceneObject::*;
    // Pointers to members pair the writer's field with the reader's, so one loop can cover all
    // five flags.
    const std::pair<Flag, Read> flags[] = {
        {&ObjectRecord::wireframe, &SceneObject::wireframe},
        {&ObjectRecord::flipNormals, &SceneObject::flipNormals},
        {&ObjectRecord::mirrorU, &SceneObject::mirrorU},
        {&ObjectRecord::mirrorV, &SceneObject::mirrorV},
        {&ObjectRecord::swapUV, &SceneObject::swapUV}};
    for (size_t k = 0; k < std::size(flags); ++k) {
        // A fresh record for each pass keeps the flag of the previous pass from staying set.
        ObjectRecord o = primitiveObject(ObjectType::Cube, 1);
        o.*flags[k].first = true;
        ReadResult r = readRecords({SceneRecord{1, false, {o}}});
        ASSERT_FALSE(r.diag.failed) << r.diag.error;
        const SceneObject& got = r.scenes[0].objects[0];
        // The reader's other four flags are checked as well, which also catches two flags
        // exchanged or one bit setting two fields.
        for (size_t j = 0; j < std::size(flags); ++j) EXPECT_EQ(got.*flags[j].second, j == k) << k << " " << j;
    }
}

TEST(SceneSection, DamagedInputIsReported) {
    // Gives the shortest Cube record, 9 bytes: type, id, flag word, matrix flags and alpha
    // reference, with no optional parts.
    auto cube = [](int id) {
        ByteWriter w;
        w.u8(0), w.u16(id), w.u32(0), w.u8(0), w.u8(0);
        return w.bytes;
    };
    {  // cut inside an object record
        std::vector<uint8_t> bytes = sceneWith(cube(1));
        // Of 14 bytes 11 remain: the 5-byte header and 6 bytes of the object, which ends inside
        // its flag word.
        bytes.resize(bytes.size() - 3);
        ReadResult r = readScenes(bytes);
        EXPECT_TRUE(r.diag.failed);
        // The error names positions counted from 0, not ids. The Scene's id is 3.
        EXPECT_NE(r.diag.error.find("scene 0 object 0"), std::string::npos) << r.diag.error;
        EXPECT_EQ(r.consumed, bytes.size());
    }
    {  // an object count far beyond the bytes is not allocated
        ReadResult r = readScenes(sceneWith(cube(1), 0xFFFF));
        EXPECT_TRUE(r.diag.failed);
        EXPECT_NE(r.diag.error.find("object count 65535"), std::string::npos);
        // Nine bytes cannot hold many records. The shortest one written in these tests, a
        // refinement, takes four, so a bound of 3 leaves some room without allowing the announced
        // 65535.
        EXPECT_LE(r.scenes[0].objectCount, 3);
    }
    {  // a raw face naming a vertex that does not exist is skipped
        ByteWriter w;
        w.u8(int(ObjectType::RawMesh)), w.s16(1);
        for (int b = 0; b < rawVertexBytes; ++b) w.u8(0);
        // Without face coordinates a face is just its three indices, six bytes. Two faces are
        // announced for a mesh with a single vertex, so index 0 is the one valid index.
        w.u8(0), w.s16(2);
        w.s16(0), w.s16(0), w.s16(0);
        w.s16(0), w.s16(-1), w.s16(0);
        w.u16(1), w.u32(0), w.u8(0), w.u8(0);
        ReadResult r = readScenes(sceneWith(w.bytes));
        EXPECT_TRUE(r.diag.failed);
        EXPECT_NE(r.diag.error.find("raw mesh face 1"), std::string::npos) << r.diag.error;
        EXPECT_EQ(r.scenes[0].objects[0].faceCount, 1);
        // The bad face's bytes are still consumed and the header after it is read, so the stream
        // stays aligned although the load is marked as failed.
        EXPECT_EQ(r.consumed, 5 + w.size());
    }
    {  // groups that contain themselves are not expanded
        SceneRecord scene;
        // Group 2 contains group 3, which contains group 2 again, so the loop goes through two
        // records and not a direct self-reference.
        scene.objects = {primitiveObject(ObjectType::Cube, 1), groupObject(2, {1, 3}),
                         groupObject(3, {2})};
        ReadResult r = readRecords({scene});
        EXPECT_TRUE(r.diag.failed);
        EXPECT_NE(r.diag.error.find("contains itself"), std::string::npos);
        // The cube could be drawn by itself, but the whole render list stays empty once a cycle is
        // found.
        EXPECT_EQ(r.scenes[0].renderItemCount, 0);
    }
    {  // groups that multiply into too many instances
        SceneRecord scene;
        scene.objects = {primitiveObject(ObjectType::Cube, 1)};
        // Level 0 holds the cube 60 times, and the levels above hold the previous group 60 times.
        // Expanding the top group alone would give 60 * 60 * 60 = 216000 instances from a handful
        // of records.
        for (int level = 0; level < 3; ++level)
            scene.objects.push_back(groupObject(10 + level, std::vector<int>(60, level ? 9 + level : 1)));
        ReadResult r = readRecords({scene});
        EXPECT_TRUE(r.diag.failed);
        EXPECT_NE(r.diag.error.find("instances"), std::string::npos) << r.diag.error;
    }
    {  // too deep nesting
        SceneRecord scene;
        scene.objects = {primitiveObject(ObjectType::Cube, 1)};
        // One child per group keeps the number of instances small, so it is the depth of 70 that
        // trips the check and not the instance limit.
        for (int level = 0; level < 70; ++level)
            scene.objects.push_back(groupObject(10 + level, {level ? 9 + level : 1}));
        ReadResult r = readRecords({scene});
        EXPECT_TRUE(r.diag.failed);
        EXPECT_NE(r.diag.error.find("nested deeper"), std::string::npos) << r.diag.error;
    }
}

TEST(SceneSection, UnusableReferencesAreWarnedAbout) {
    std::vector<uint8_t> pixels(32 * 32 * 4, 255);  // the node's whole 32 x 32 texture
    // kept holds pixels and plain does not. A deform needs the pixels, so an id that resolves can
    // still be unusable.
    TextureNode kept = textureNode(1, 0, nullptr, pixels.data());
    TextureNode plain = textureNode(2, 0, &kept);
    SelectionStep step{1, 0, 0, 1, 0};
    // Points at the local step, so both have to outlive the read below. With one list of one step,
    // list index 1 and step limit 1 are the first values out of range.
    SelectionList list{1, &step};
    SceneRecord scene;
    ObjectRecord cube = primitiveObject(ObjectType::Cube, 1);
    cube.textureId = 3;
    ObjectRecord sphere = primitiveObject(ObjectType::Sphere, 2, 2, 4);  // below the minimum
    ObjectRecord sweep = primitiveObject(ObjectType::Sweep, 3, 1, 77);
    // Builds a deform of the cube in which one argument at a time can be made unusable while the
    // others stay valid.
    auto deform = [](int textureId, int weight, int mode, int listIndex, int limit) {
        ObjectRecord o;
        o.type = ObjectType::TextureDeform;
        o.sourceId = 1;
        o.textureId = textureId;
        o.weightChannel = weight;
        o.selectionMode = mode;
        o.listIndex = listIndex;
        o.stepLimit = limit;
        return o;
    };
    scene.objects = {cube,
                     sphere,
                     sweep,
                     deform(9, 0, 0, 0, -1),  // texture not found
                     deform(2, 0, 0, 0, -1),  // no kept pixels
                     deform(1, 5, 0, 0, -1),  // weight channel
                     deform(1, 0, 1, 1, -1),  // list index
                     deform(1, 0, 1, 0, 1),   // step limit
                     deform(1, 0, 0, 7, 5),   // selection mode 0 needs no list
                     refinementObject(ObjectType::SubdivideLinear, 55, 1)};
    ReadResult r = readRecords({scene}, &plain, &list, 1);
    EXPECT_FALSE(r.diag.failed) << r.diag.error;
    const char* expected[] = {"texture, drawn untextured: (id 3, sub-id 0) not found",
                              "parameters below the minimum",
                              "sweep profile id 77",
                              "its texture is not found",
                              "keeps no pixels",
                              "weight channel is outside",
                              "selection list does not exist",
                              "step limit",
                              "operator source id 55"};
    for (const char* text : expected) EXPECT_TRUE(r.hasWarning(text)) << text;
    // Ten objects but nine warnings: the count shows that the deform with selection mode 0 stays
    // silent despite list 7, and that no object is reported twice.
    EXPECT_EQ(r.diag.warnings.size(), std::size(expected));
    EXPECT_FALSE(r.scenes[0].objects[0].textured);  // drawn untextured
}

// brimlight-tool meshes writes every object of every Scene; the JSON is read
// back with Python's reader and compared with what the loader built.
TEST(MeshesCommand, WritesEveryObject) {
    // The ids 5 and 9 differ from the positions 0 and 1, so the output shows that file names use
    // positions while the JSON carries ids.
    SceneRecord first{5, false, {}};
    first.objects = {primitiveObject(ObjectType::Cube, 1), primitiveObject(ObjectType::LinePath, 2, 2),
                     groupObject(3, {1})};
    SceneRecord second{9, false, {primitiveObject(ObjectType::Sphere, 4, 4, 5)}};
    ProjectImage image;
    writeSceneSection(image.scenes, {first, second});
    const std::string dir = tempPath("meshes-out");
    const std::string path = tempPath("meshes.prj");
    writeFile(path, assembleProject(image));
    // Removes a file left by an earlier run, so that it cannot pass for output of this one.
    std::remove((dir + "/scene-0-object-0.json").c_str());
    const std::string command = std::string(TOOL_PATH) + " meshes " + path + " " + dir;
    ASSERT_EQ(std::system(command.c_str()), 0);

    // The literals join into one program, and the spaces inside them are Python's indentation.
    // Floats are packed to 32 bits and printed as integers, so the decimals in the JSON must give
    // back the same float bit for bit.
    const std::string script =
        "import json, struct, sys\n"
        "for name in ['scene-0-object-0', 'scene-0-object-1', 'scene-0-object-2',"
        " 'scene-1-object-0']:\n"
        "    d = json.load(open(sys.argv[1] + '/' + name + '.json'))\n"
        "    print(name, d['scene'], d['object'], d['type'], len(d['vertices']), len(d['faces']),"
        " len(d['edges']))\n"
        "d = json.load(open(sys.argv[1] + '/scene-1-object-0.json'))\n"
        "v = d['vertices'][3]; f = d['faces'][5]; e = d['edges'][7]\n"
        "print(struct.unpack('<I', struct.pack('<f', v['base'][0]))[0], v['uv'][0], f['v'], f['e'],"
        " f['shade'], e['lo'], e['hi'], e['face0'], e['face1'], e['visible'],"
        " struct.unpack('<I', struct.pack('<f', f['uvBase'][1][0]))[0])\n";
    const std::string scriptPath = tempPath("read_meshes.py");
    std::ofstream(scriptPath) << script;
    const CommandRun run = runCommand("python3 " + scriptPath + " " + dir);
    const std::string& out = run.output;
    ASSERT_EQ(run.code, 0) << out;

    // Builds the same Scenes in this process to get the expected values, so apart from the fixed
    // counts the test compares the tool's output with the loader itself.
    ReadResult r = readRecords({first, second});
    const SceneObject& sphere = r.scenes[1].objects[0];
    // Gives the float's bit pattern as an integer, matching what the script prints. Copying with
    // memcpy avoids reading the float through a pointer of another type.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    // Face 5, edge 7 and vertex 3 are also written into the script, so the two places have to
    // change together.
    const MeshFace& f = sphere.faces[5];
    const MeshEdge& e = sphere.edges[7];
    std::ostringstream want;
    // The first lines hold file name, Scene id, object id, type number and the counts of vertices,
    // faces and edges. The bracketed lists copy how Python prints a list. The uv value is compared
    // as plain text, so another vertex would need one that Python and the stream print alike.
    want << "scene-0-object-0 5 1 0 14 24 36\n"
         << "scene-0-object-1 5 2 6 4 0 0\n"
         << "scene-0-object-2 5 3 11 0 0 0\n"
         << "scene-1-object-0 9 4 1 " << sphere.vertexCount << " " << sphere.faceCount << " "
         << sphere.edgeCount << "\n"
         << bits(sphere.vertices[3].base.x) << " " << sphere.vertices[3].uv[0] << " [" << f.vert0
         << ", " << f.vert1 << ", " << f.vert2 << "] [" << f.edge01 << ", " << f.edge02 << ", "
         << f.edge12 << "] " << int(f.shade) << " " << e.lo << " " << e.hi << " " << e.face0 << " "
         << e.face1 << " " << int(e.visible) << " " << bits(f.uvBase[1][0]) << "\n";
    EXPECT_EQ(out, want.str());

    // On POSIX, system returns a wait status whose exit code sits above the low eight bits, hence
    // the shift. A missing output directory argument gives 2, and a project that cannot be opened
    // gives 1.
    EXPECT_EQ(std::system((std::string(TOOL_PATH) + " meshes " + path + " >/dev/null 2>&1").c_str()) >> 8, 2);
    EXPECT_EQ(std::system((std::string(TOOL_PATH) + " meshes /nonexistent.prj " + dir +
                           " >/dev/null 2>&1").c_str()) >> 8, 1);
}
