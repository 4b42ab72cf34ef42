// Display-list compilation, observed through the GL calls it emits, and a
// real offscreen render of compiled Scenes.
#include "author/scene_writer.h"
#include "mesh/display_lists.h"
#include "mesh/mesh.h"
#include "mesh/primitives.h"
#include "mesh/scene_section.h"
#include "platform/gl.h"
#include "support/gl_context.h"
#include "texgen/texture.h"
#include "tool/png_write.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The emitted calls, one string each; geometry as "v", "n" and "t" with
// their values kept separately.
std::vector<std::string> calls;
// Positions and normals in the order they were sent, for all tests to read. Texture coordinates
// leave just a "t" in calls. TestScene::compile empties all three vectors, so their contents
// belong to the latest compile.
std::vector<Vector3> vertices, normals;

std::string name(GLenum e) {
    switch (e) {
    case GL_TRIANGLES: return "TRIANGLES";
    case GL_LINES: return "LINES";
    case GL_CULL_FACE: return "CULL_FACE";
    case GL_TEXTURE_2D: return "TEXTURE_2D";
    case GL_TEXTURE_GEN_S: return "GEN_S";
    case GL_TEXTURE_GEN_T: return "GEN_T";
    case GL_LIGHTING: return "LIGHTING";
    case GL_FRONT: return "FRONT";
    case GL_BACK: return "BACK";
    case GL_LIGHTING_BIT: return "LIGHTING_BIT";
    case GL_TEXTURE_BIT: return "TEXTURE_BIT";
    // Values without a case print as decimal numbers. The blend factors rely on this: GL_ONE and
    // GL_ZERO are recorded as "blend 1 0".
    default: return std::to_string(e);
    }
}

void record(std::string s) { calls.push_back(std::move(s)); }

// The lambdas fill ListCalls by position, so their order must match its members. They capture
// nothing and write to the vectors above.
const ListCalls recorder = {
    [](GLuint list, GLenum) { record("newList " + std::to_string(list)); },
    [] { record("endList"); },
    [](GLenum mode) { record("begin " + name(mode)); },
    [] { record("end"); },
    [](GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
        // std::to_string widens each byte to int, so 255 is recorded as "255" and not as a
        // character.
        record("colour " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
               " " + std::to_string(a));
    },
    [](GLenum c) { record("enable " + name(c)); },
    [](GLenum c) { record("disable " + name(c)); },
    [](GLenum mode) { record("cullFace " + name(mode)); },
    [](GLenum, GLclampf ref) { record("alphaFunc " + std::to_string(int(std::lround(ref * 255)))); },
    [](GLenum, GLuint texture) { record("bind " + std::to_string(texture)); },
    [](GLenum s, GLenum d) { record("blend " + std::to_string(s) + " " + std::to_string(d)); },
    [](GLbitfield mask) { record("push " + name(mask)); },
    [] { record("pop"); },
    [](GLfloat x, GLfloat y, GLfloat z) {
        record("n");
        normals.push_back({x, y, z});
    },
    [](GLfloat, GLfloat) { record("t"); },
    [](GLfloat x, GLfloat y, GLfloat z) {
        record("v");
        vertices.push_back({x, y, z});
    },
};

// No GL call uses these names here. They just have to differ, and the expected strings "newList 1"
// and "newList 2" spell them out.
constexpr GLuint depthList = 1, blendList = 2;

// A Scene over objects built in place (no GL needed: the calls are recorded).
struct TestScene {
    std::vector<SceneObject> objects;
    Scene scene{};

    // The tests keep references from add() and change them later, and compile() hands out
    // objects.data(). A 65th object would reallocate the vector and leave those references
    // dangling.
    TestScene() { objects.reserve(64); }  // references to added objects stay valid

    // The geometry is built here, before the caller gets the reference. Size parameters must
    // therefore be passed as arguments, while colour, matrix, depthPass or wireframe can still be
    // set on the result. The defaults chosen here are the values that firstItemState spells out.
    SceneObject& add(ObjectType type, int id, int a = 0, int b = 0, int c = 0) {
        SceneObject o{};
        o.type = type;
        o.id = id;
        o.paramA = a, o.paramB = b, o.paramC = c;
        o.repeatU = o.repeatV = 1;
        for (uint8_t& k : o.colour) k = 255;
        o.matrix = matrixIdentity();
        o.depthPass = true;
        o.srcBlend = GL_ONE;
        o.dstBlend = GL_ZERO;
        // A group has no geometry of its own; it refers to other objects through childIds.
        if (type != ObjectType::ObjectGroup) buildPrimitive(o);
        objects.push_back(o);
        return objects.back();
    }
    SceneObject& group(int id, std::vector<int> children, const Matrix4& matrix) {
        // For a group, paramA carries the number of children.
        SceneObject& g = add(ObjectType::ObjectGroup, id, int(children.size()));
        // The extra element keeps the array at least one long when a group has no children. It
        // stays unset, since the count in paramA does not include it.
        g.childIds = new int32_t[children.size() + 1];
        for (size_t i = 0; i < children.size(); ++i) g.childIds[i] = children[i];
        g.matrix = matrix;
        return g;
    }
    // Points the Scene at the current objects, so it has to run after the last add() or group().
    // Clearing the recordings first lets a test compile twice and count each result by itself.
    void compile(bool colourFromWorld = false) {
        scene.objects = objects.data();
        scene.objectCount = int(objects.size());
        scene.depthPassList = depthList;
        scene.blendPassList = blendList;
        scene.colourFromWorld = colourFromWorld;
        calls.clear();
        vertices.clear();
        normals.clear();
        compileSceneLists(scene, recorder);
    }
};

int countOf(const std::string& call) { return int(std::count(calls.begin(), calls.end(), call)); }

// The state calls only, geometry dropped.
std::vector<std::string> stateCalls() {
    // Order is kept, so a whole sequence of state changes can be compared at once, without listing
    // thousands of vertices.
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c != "v" && c != "n" && c != "t") out.push_back(c);
    return out;
}

// What a depth list opens with when its first item has the defaults of TestScene::add: an empty
// begin/end pair, then each state set outright because there is no earlier item to compare with.
// It stops inside an open run, so tests append from "end" onwards or replace the last entry.
const std::vector<std::string> firstItemState = {
    "newList 1", "begin TRIANGLES", "end", "alphaFunc 0", "colour 255 255 255 255",
    "disable CULL_FACE", "cullFace BACK", "disable TEXTURE_2D", "blend 1 0", "begin TRIANGLES"};

}  // namespace

TEST(DisplayLists, AllDepthPassCompilesNoBlendList) {
    TestScene t;
    t.add(ObjectType::Cube, 1);
    t.add(ObjectType::Cube, 2).cullEnabled = true;
    t.compile();
    EXPECT_EQ(countOf("newList 2"), 0);
    EXPECT_EQ(countOf("newList 1"), 1);
    EXPECT_EQ(calls.back(), "endList");
    // Two cubes of 24 triangles with three corners each: 144 vertices.
    EXPECT_EQ(int(vertices.size()), 2 * 24 * 3);
    std::vector<std::string> expected = firstItemState;
    // Culling switches on; the culled side stays the one the first item set.
    expected.insert(expected.end(),
                    {"end", "enable CULL_FACE", "begin TRIANGLES", "end", "endList"});
    EXPECT_EQ(stateCalls(), expected);
    EXPECT_EQ(t.scene.renderItemCount, 2);
}

// Both lists are checked at their boundary: a depth list without items is still opened and closed,
// and the blend list is opened once, however many items it holds.
TEST(DisplayLists, FirstItemOutsideTheDepthPassLeavesTheDepthListEmpty) {
    TestScene t;
    t.add(ObjectType::Cube, 1).depthPass = false;
    t.add(ObjectType::Cube, 2).depthPass = false;
    t.compile();
    const std::vector<std::string> head = {"newList 1", "begin TRIANGLES", "end", "endList",
                                           "newList 2"};
    // Stops the test here if there are too few calls, because the next check forms an iterator
    // five calls in.
    ASSERT_GE(calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), head);
    EXPECT_EQ(countOf("newList 2"), 1);

    // Depth-pass items come first whatever their Scene order, and the switch
    // to the blend list sets every state again.
    TestScene mixed;
    mixed.add(ObjectType::Grid, 1, 1, 1).depthPass = false;
    mixed.add(ObjectType::Grid, 2, 1, 1);
    mixed.compile();
    std::vector<std::string> expected = firstItemState;
    // Both grids have equal state, yet the whole set is repeated after "newList 2". Unlike the
    // depth list, the blend list does not start with an empty begin/end pair.
    expected.insert(expected.end(), {"end", "endList", "newList 2", "alphaFunc 0",
                                     "colour 255 255 255 255", "disable CULL_FACE", "cullFace BACK",
                                     "disable TEXTURE_2D", "blend 1 0", "begin TRIANGLES", "end",
                                     "endList"});
    EXPECT_EQ(stateCalls(), expected);
}

TEST(DisplayLists, ColourFromWorldEmitsNoColour) {
    TestScene t;
    t.add(ObjectType::Cube, 1).colour[0] = 10;
    t.add(ObjectType::Cube, 2).colour[1] = 20;
    t.compile(true);
    // rfind with position 0 tests for a prefix: it returns 0 exactly when the string starts with
    // "colour", and npos otherwise.
    for (const std::string& c : calls) EXPECT_NE(c.rfind("colour", 0), 0u) << c;
    // Different colours do not split the run either.
    EXPECT_EQ(countOf("begin TRIANGLES"), 2);
    t.compile(false);
    EXPECT_EQ(countOf("colour 10 255 255 255"), 1);
    EXPECT_EQ(countOf("colour 255 20 255 255"), 1);
}

TEST(DisplayLists, EqualItemsShareOneRunAndWireframeRestarts) {
    TestScene t;
    t.add(ObjectType::Cube, 1);
    // A different matrix does not end the run, since positions are transformed before they are
    // sent and no GL matrix call is involved.
    t.add(ObjectType::Cube, 2).matrix = matrixTranslation(2, 0, 0);
    t.compile();
    std::vector<std::string> one = firstItemState;
    one.insert(one.end(), {"end", "endList"});
    EXPECT_EQ(stateCalls(), one);
    // Flat faces: one normal per face, then three vertices.
    EXPECT_EQ(countOf("n"), 2 * 24);
    // Index 72 is the first corner of the second cube, after 24 * 3 vertices of the first. Its x
    // of -0.5 arrives already moved, as 1.5.
    EXPECT_EQ(vertices[24 * 3].x, -0.5f + 2);

    TestScene w;
    w.add(ObjectType::Cube, 1).wireframe = true;
    w.add(ObjectType::Cube, 2);
    w.compile();
    std::vector<std::string> expected = firstItemState;
    // The first item is the wireframe cube, so its run opens with lines instead of triangles.
    expected.back() = "begin LINES";
    // GL allows no attribute push or enable between begin and end, so the open run is closed
    // first. The edges are drawn with lighting and texturing off, the pops bring the old state
    // back, and the run is reopened in line mode. The solid cube then differs in mode alone, so no
    // other state is sent.
    expected.insert(expected.end(),
                    {"end", "push LIGHTING_BIT", "push TEXTURE_BIT", "disable LIGHTING",
                     "disable TEXTURE_2D", "begin LINES", "end", "pop", "pop", "begin LINES", "end",
                     "begin TRIANGLES", "end", "endList"});
    EXPECT_EQ(stateCalls(), expected);
    // Only the 12 visible cube edges, two vertices each, before the solid cube.
    EXPECT_EQ(int(vertices.size()), 12 * 2 + 24 * 3);
}

TEST(DisplayLists, NestedGroupsMultiplyTheirMatrices) {
    TestScene t;
    t.add(ObjectType::Cube, 1).matrix = matrixTranslation(0, 3, 0);
    t.group(2, {1}, matrixScaling(2, 2, 2));
    t.group(3, {2}, matrixTranslation(1, 0, 0));
    t.group(4, {}, matrixIdentity());
    t.compile();
    // The cube is drawn by itself, through group 2, and through group 3, which contains group 2.
    // Group 4 has no children and adds nothing.
    ASSERT_EQ(t.scene.renderItemCount, 3);
    ASSERT_EQ(int(vertices.size()), 3 * 24 * 3);
    // Vertex 0 of the cube, (-0.5, -0.5, -0.5), leads each instance.
    const Vector3 expected[3] = {{-0.5f, 2.5f, -0.5f},   // its own matrix
                                 {-1.0f, 5.0f, -1.0f},   // group 2 x cube
                                 {0.0f, 5.0f, -1.0f}};  // group 3 x group 2 x cube
    for (int i = 0; i < 3; ++i) {
        // Each instance takes 24 * 3 = 72 vertices, so this steps from one leading corner to the
        // next.
        const Vector3& v = vertices[size_t(i) * 72];
        EXPECT_EQ(v.x, expected[i].x) << i;
        EXPECT_EQ(v.y, expected[i].y) << i;
        EXPECT_EQ(v.z, expected[i].z) << i;
    }
    // m[3] is the x translation. Group 3 moves by 1 after group 2 has scaled by 2; multiplied the
    // other way round, the move would be doubled to 2.
    EXPECT_EQ(t.scene.renderItems[2].matrix.m[3], 1.0f);
    EXPECT_EQ(t.scene.renderItems[2].matrix.m[0], 2.0f);
}

TEST(DisplayLists, SortAndTextureState) {
    TextureNode texA{11, nullptr, 3, 1, 32, nullptr}, texB{12, nullptr, 2, 7, 32, nullptr};
    TextureNode env{13, nullptr, 9, 0, 32, nullptr};
    TestScene t;
    // Added before b but expected after it, because the lower key sorts first.
    SceneObject& a = t.add(ObjectType::Grid, 1, 1, 1);  // key 25
    a.textured = true, a.texture = &texA;
    SceneObject& b = t.add(ObjectType::Grid, 2, 1, 1);  // key 23
    b.textured = true, b.texture = &texB;
    SceneObject& missing = t.add(ObjectType::Grid, 3, 1, 1);
    missing.textured = true;  // its texture was not found
    SceneObject& shiny = t.add(ObjectType::Sphere, 4, 3, 3);
    shiny.envTextured = true, shiny.envTexture = &env;
    // The recorder multiplies the reference value by 255 and rounds, so this comes back as
    // "alphaFunc 51".
    shiny.alphaRef = 51;
    SceneObject& lost = t.add(ObjectType::Grid, 5, 1, 1);
    lost.envTextured = true;  // environment texture not found: no environment pass
    t.compile();
    // Compiling clears the flag on the object itself when the texture pointer is null, so it is
    // then treated as untextured.
    EXPECT_FALSE(missing.textured);
    // Five objects, with shiny counted twice for its normal and environment passes.
    ASSERT_EQ(t.scene.renderItemCount, 6);
    // Untextured items keep the order they were added in, textured ones follow by key, and the
    // environment pass comes last.
    const SceneObject* order[6] = {&missing, &shiny, &lost, &b, &a, &shiny};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.scene.renderItems[i].object, order[i]) << i;
    EXPECT_EQ(t.scene.renderItems[5].envPass, 1);
    std::vector<std::string> expected = firstItemState;
    // Between items just the differences are sent, such as the alpha reference going to 51 and
    // back to 0. A new texture sends its enable along with the bind, even from b to a, where
    // texturing is already on.
    expected.insert(expected.end(),
                    {"end", "alphaFunc 51", "begin TRIANGLES",  // shiny's normal pass
                     "end", "alphaFunc 0", "begin TRIANGLES",  // lost
                     "end", "enable TEXTURE_2D", "bind 12", "begin TRIANGLES",  // b
                     "end", "enable TEXTURE_2D", "bind 11", "begin TRIANGLES",  // a
                     "end", "alphaFunc 51", "enable TEXTURE_2D", "bind 13", "enable GEN_S",
                     "enable GEN_T", "blend 1 1", "begin TRIANGLES",  // shiny's environment pass
                     "end", "endList"});
    EXPECT_EQ(stateCalls(), expected);
    // The environment pass of a smooth sphere sends a normal per corner.
    EXPECT_EQ(calls[calls.size() - 3], "v");
    // The last two calls are "end" and "endList", so these are the final corner and its normal. A
    // flat face would have another "v" here.
    EXPECT_EQ(calls[calls.size() - 4], "n");
}

// The primitives a Scene's groups expand to, against which its limit is
// checked: faces per pass (an environment pass twice), edges when wireframe,
// times each group's instances.
TEST(DisplayLists, CheckCountsThePrimitivesOfEveryPass) {
    TextureNode env{13, nullptr, 9, 0, 32, nullptr};
    TestScene t;
    SceneObject& plain = t.add(ObjectType::Sphere, 1, 3, 3);
    SceneObject& shiny = t.add(ObjectType::Sphere, 2, 3, 3);
    shiny.envTextured = true, shiny.envTexture = &env;
    SceneObject& wire = t.add(ObjectType::Grid, 3, 2, 2);
    wire.wireframe = true;
    t.group(4, {2, 3}, matrixIdentity());
    t.group(5, {4, 4}, matrixIdentity());
    // The check runs without compile(), so the Scene has to be pointed at the objects by hand.
    t.scene.objects = t.objects.data();
    t.scene.objectCount = int(t.objects.size());
    const RenderItemCheck check = checkRenderItems(t.scene);
    const int64_t once = plain.faceCount + 2 * shiny.faceCount + wire.edgeCount;
    // The objects themselves, group 4 once, group 5 twice over group 4.
    EXPECT_EQ(check.faceCount, once + 3 * (2 * shiny.faceCount + wire.edgeCount));
    // The objects alone give 4 items: plain, shiny twice, wire. Each instance of group 4 gives 3,
    // and there are three instances, so 13 in total.
    EXPECT_EQ(check.itemCount, 4 + 3 * 3);
    EXPECT_TRUE(check.usable());
}

// The normal must come from the scaled corners. Taken from the unscaled ones, the cross product
// would be (0, -1, 1) instead of (0, -4, 1).
TEST(DisplayLists, NormalsFollowTheTransformedShape) {
    TestScene t;
    SceneObject& o = t.add(ObjectType::RawMesh, 1);
    addVertex(o, 0, 0, 0, 0, 0);
    addVertex(o, 0, 1, 1, 0, 0);
    addVertex(o, 1, 0, 0, 0, 0);
    addFace(o, 0, 1, 2, 1, 1, 1);
    o.matrix = matrixScaling(1, 1, 4);
    t.compile();
    // (p2 - p0) x (p1 - p0) of the scaled corners: (1, 0, 0) x (0, 1, 4).
    ASSERT_EQ(normals.size(), 1u);
    const Vector3 n = vectorNormalize({0, -4, 1});
    EXPECT_FLOAT_EQ(normals[0].y, n.y);
    EXPECT_FLOAT_EQ(normals[0].z, n.z);
    EXPECT_EQ(vertices[1].z, 4.0f);
}

// The real thing: a Scene read from its section, compiled into GL lists and
// drawn offscreen; the picture is written next to the test for a look.

TEST(DisplayLists, RenderedSceneShowsItsObjects) {
    const int W = 640, H = 360;
    // Reading the section compiles real GL lists, so the context has to be current before that.
    useOffscreenContext(W, H);
    // Works on its own copy of the record. The quaternion's length is about 1.03, so it is
    // normalised before use. The shared tilt shows several sides of each shape, and z stays 0,
    // which pixelAt relies on.
    auto placed = [](ObjectRecord o, float x, float y, float s, std::array<int, 4> colour) {
        setObjectMatrix(o, matrixFromTRS({x, y, 0}, quaternionNormalize({0.3f, 0.4f, 0.1f, 0.9f}),
                                         {s, s, s}));
        for (int c = 0; c < 4; ++c) o.colour[c] = colour[c];
        return o;
    };
    SceneRecord scene{1, false, {}};
    scene.objects.push_back(placed(primitiveObject(ObjectType::Cube, 1), -2.4f, 0.8f, 1, {230, 80, 60, 255}));
    scene.objects.push_back(placed(primitiveObject(ObjectType::Sphere, 2, 12, 16), -0.8f, 0.8f, 1.1f, {80, 200, 90, 255}));
    scene.objects.push_back(placed(primitiveObject(ObjectType::Cylinder, 3, 16, 2, 1), 0.8f, 0.8f, 1, {90, 120, 230, 255}));
    scene.objects.push_back(placed(primitiveObject(ObjectType::Cone, 4, 16, 1, 2), 2.4f, 0.8f, 1, {230, 200, 60, 255}));
    ObjectRecord arc = primitiveObject(ObjectType::ArcPath, 5, 12, 360);
    setObjectMatrix(arc, matrixScaling(0.4f, 0.4f, 0.4f));
    ObjectRecord spine = primitiveObject(ObjectType::ArcPath, 6, 24, 270);
    setObjectMatrix(spine, matrixScaling(1.6f, 1.6f, 1.6f));
    scene.objects.push_back(arc);
    scene.objects.push_back(spine);
    // Parameters 6 and 5 are the ids of the spine and arc records added above.
    ObjectRecord sweep = placed(primitiveObject(ObjectType::Sweep, 7, 6, 5), -2.0f, -1.0f, 0.5f, {200, 90, 200, 255});
    scene.objects.push_back(sweep);
    ObjectRecord shape = placed(primitiveObject(ObjectType::Supershape, 8), 0, -1.0f, 0.6f, {240, 240, 240, 255});
    // A reference into shape, so the parameters have to be filled in before push_back copies the
    // record.
    SupershapeParams& p = shape.supershape;
    p.m1Whole = 6, p.m2Whole = 3;
    p.n1First = 1, p.n2First = 1, p.n3First = 1, p.aFirst = 1, p.bFirst = 1;
    p.n1Second = 1, p.n2Second = 1, p.n3Second = 1, p.aSecond = 1, p.bSecond = 1;
    p.spherical = 1, p.phiStart = -180, p.phiEnd = 180, p.thetaStart = -90, p.thetaEnd = 90;
    p.phiSteps = 48, p.thetaSteps = 24;
    scene.objects.push_back(shape);
    ObjectRecord wire = placed(primitiveObject(ObjectType::Cube, 9), 2.0f, -1.0f, 1, {255, 255, 255, 255});
    wire.wireframe = true;
    scene.objects.push_back(wire);
    ObjectRecord glass = placed(primitiveObject(ObjectType::Ring, 10, 24, 150), 2.0f, -1.0f, 1.4f, {60, 160, 255, 128});
    // The one object outside the depth pass; it gives the blend list its content.
    glass.depthPass = false;
    glass.srcBlend = 6, glass.dstBlend = 7;  // alpha blending in the second pass
    scene.objects.push_back(glass);

    ByteWriter w;
    writeSceneSection(w, {scene});
    ProjectStream s = makeStream(w.bytes.data(), w.size());
    Scene* scenes = nullptr;
    ASSERT_EQ(readSceneSection(s, &scenes, nullptr, nullptr, 0), 1);
    ASSERT_TRUE(glIsList(scenes[0].depthPassList));
    ASSERT_TRUE(glIsList(scenes[0].blendPassList));

    const float clear[3] = {0.08f, 0.08f, 0.1f}, light[3] = {0.4f, 0.7f, 1.0f};
    // The 45 degree view angle and the distance of 6 are repeated in pixelAt and must change
    // together with it.
    setUpLitView(W, H, 45, 6, clear, light);
    glDepthMask(GL_TRUE);
    glCallList(scenes[0].depthPassList);
    // Blended surfaces are still tested against the solid ones, but leave the depth buffer as it
    // is, so they do not hide each other.
    glDepthMask(GL_FALSE);
    glCallList(scenes[0].blendPassList);
    glDepthMask(GL_TRUE);
    // Running the lists leaves their last state behind in the context, so it is put back by hand.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = readFramebuffer(W, H);
    std::string error;
    EXPECT_TRUE(writePng(testing::TempDir() + "/mesh-scene.png", W, H, pixels.data(), &error)) << error;

    // Project each object's centre and look at the pixel there.
    auto pixelAt = [&](float x, float y) {
        // Half of the 45 degree view angle, giving f of about 2.414. For the red cube at (-2.4,
        // 0.8) the result is column 146, row 122. This holds for points at z = 0, and rows count
        // from the top.
        const double f = 1 / std::tan(22.5 * 3.14159265358979 / 180);
        const int px = int((x * f / (6 * double(W) / H) + 1) / 2 * W);
        const int py = int((1 - y * f / 6) / 2 * H);
        const uint8_t* p = &pixels[(size_t(py) * W + px) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto dominant = [&](float x, float y) {
        auto c = pixelAt(x, y);
        // Red has to beat both others and green has to beat blue; ties end up as 2.
        return c[0] > c[1] && c[0] > c[2] ? 0 : c[1] > c[2] ? 1 : 2;
    };
    EXPECT_EQ(dominant(-2.4f, 0.8f), 0);  // red cube
    EXPECT_EQ(dominant(-0.8f, 0.8f), 1);  // green sphere
    EXPECT_EQ(dominant(0.8f, 0.8f), 2);   // blue cylinder
    auto cone = pixelAt(2.4f, 0.8f);
    EXPECT_GT(cone[0] + cone[1], 4 * cone[2]);  // yellow cone
    auto shapeCentre = pixelAt(0, -1.0f);
    // The clear colour adds up to about 66, so a sum above 120 means that something brighter was
    // drawn there.
    EXPECT_GT(shapeCentre[0] + shapeCentre[1] + shapeCentre[2], 3 * 40);
}
