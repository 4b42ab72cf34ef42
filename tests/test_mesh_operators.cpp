// The mesh operators: texture sampling into vertex channels, face selection
// programs, TextureDeform, subdivision (linear and butterfly) and smoothing,
// alone and inside scene loading.
#include "anim/random.h"
#include "author/scene_writer.h"
#include "mesh/mesh.h"
#include "mesh/mesh_operators.h"
#include "mesh/primitives.h"
#include "mesh/scene_section.h"
#include "mesh/selection.h"
#include "mesh/subdivide.h"
#include "mesh/texture_deform.h"
#include "platform/gl.h"
#include "support/gl_context.h"
#include "texgen/texture.h"
#include "tool/png_write.h"

#include <gtest/gtest.h>
#include <utility>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The weight table is built once at start-up, before anything is loaded.
struct StartUp : testing::Environment {
    // Rows of this table are read by the stencil, butterfly and loading tests. GoogleTest runs an
    // environment's SetUp once per run, ahead of the first test, so those tests can run in any
    // order or alone.
    void SetUp() override { initButterflyWeights(); }
};
// Registration happens during static initialisation, before RUN_ALL_TESTS. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
const testing::Environment* const startUp = testing::AddGlobalTestEnvironment(new StartUp);

// Makes a standalone primitive the way the tests need it: counts start at zero, the repeats of 1
// and zero offsets keep drawn uv equal to base uv, and the matrix is the identity.
SceneObject built(ObjectType type, int a = 0, int b = 0, int c = 0) {
    SceneObject o{};
    o.type = type;
    o.paramA = a, o.paramB = b, o.paramC = c;
    o.repeatU = o.repeatV = 1;
    o.matrix = matrixIdentity();
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and so only compile
    // in void functions.
    EXPECT_EQ(buildPrimitive(o), PrimitiveStatus::Built);
    return o;
}

// A mesh from explicit vertices (uv 0) and faces, all edges visible.
SceneObject meshOf(const std::vector<Vector3>& vertices,
                   const std::vector<std::array<int, 3>>& faces) {
    // Vertices go in before faces because faces refer to them by index, and an index is simply the
    // position in the given list.
    SceneObject o{};
    o.repeatU = o.repeatV = 1;
    for (const Vector3& v : vertices) addVertex(o, v.x, v.y, v.z, 0, 0);
    for (const auto& f : faces) addShadedFace(o, f[0], f[1], f[2], 2, 1, 1, 1);
    return o;
}

// Vertices +x, -x, +y, -y, +z, -z; every vertex has valence 4.
SceneObject octahedron() {
    // Opposite corners are the index pairs 0/1, 2/3 and 4/5. Each face is wound counter-clockwise
    // seen from outside, so for {0, 2, 4} the cross product of its sides points along (1, 1, 1).
    // Keep that winding when editing, since the tests compute normals from it before sorting
    // edges.
    return meshOf({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                  {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                   {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
}

// Four alternate corners of a cube, each joined to the other three, so every vertex has valence 3.
// The winding is outward here as well.
SceneObject tetrahedron() {
    return meshOf({{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}},
                  {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
}

// A size x size texture whose kept pixels come from colour(x, y).
TextureNode* keptTexture(int size, std::function<std::array<uint8_t, 4>(int, int)> colour) {
    // Four bytes per pixel in row order: pixel (x, y) starts at (y * size + x) * 4, so (1, 2) in a
    // texture of size 4 starts at byte 36. The cast comes first so that the product is formed in
    // size_t.
    uint8_t* pixels = new uint8_t[size_t(size) * size * 4];
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const auto c = colour(x, y);
            std::copy(c.begin(), c.end(), pixels + (size_t(y) * size + x) * 4);
        }
    return new TextureNode{1, pixels, 1, 0, size, nullptr};
}

// With one colour everywhere, the sampled weight does not depend on uv, so a test can predict it
// exactly.
TextureNode* plainTexture(std::array<uint8_t, 4> c) {
    return keptTexture(4, [c](int, int) { return c; });
}

// The first two values are the repeats. With repeats of 1 and nothing else set, the sampler uses
// the base coordinates as they stand.
const UvTransformSettings plainUv{1, 1, 0, 0, false, false, false};

// Copies the positions out by value, so the result still holds the old ones after an operator has
// changed the mesh in place.
std::vector<Vector3> basesOf(const SceneObject& o) {
    std::vector<Vector3> result;
    for (int v = 0; v < o.vertexCount; ++v) result.push_back(o.vertices[v].base);
    return result;
}

// Indices come out in ascending order whatever order the faces were marked in, which lets the
// tests compare against plain literal lists.
std::vector<int> selectedFaces(const SceneObject& o) {
    std::vector<int> result;
    for (int f = 0; f < o.faceCount; ++f)
        if (o.faces[f].selected) result.push_back(f);
    return result;
}

// Follows the vertex's own edge list. The sorted order of std::set matters later, where
// std::set_intersection needs sorted ranges.
std::set<int> neighboursOf(const SceneObject& o, int v) {
    std::set<int> result;
    for (int k = 0; k < o.vertices[v].edgeCount; ++k)
        result.insert(otherEnd(o, v, o.vertices[v].edgeList[k]));
    return result;
}

// The tolerance applies to each component separately, and a tolerance of 0 demands equality.
void expectNear(Vector3 a, Vector3 b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Sums in double and rounds to float once at the end, so the reference carries less rounding error
// than a sum kept in float.
Vector3 combination(const std::vector<std::pair<double, Vector3>>& terms) {
    double s[3] = {0, 0, 0};
    for (const auto& [w, p] : terms) s[0] += w * p.x, s[1] += w * p.y, s[2] += w * p.z;
    return {float(s[0]), float(s[1]), float(s[2])};
}

}  // namespace

// ---------------------------------------------------------------- sampling

TEST(TextureSampling, TexelsByRoundedWrappedCoordinates) {
    // Column x of the texture has red 10 * x + 1, row y has green 10 * y + 1.
    TextureNode* texture = keptTexture(4, [](int x, int y) {
        // The + 1 keeps texel 0 distinguishable from a channel that was left at zero: column 0
        // reads as 1, column 3 as 31.
        return std::array<uint8_t, 4>{uint8_t(10 * x + 1), uint8_t(10 * y + 1), 0, 255};
    });
    // Each expected texel is uv times the size of 4, rounded, then wrapped into 0..3. For example
    // 0.7 gives 2.8 and column 3, 0.55 gives 2.2 and row 2, -0.25 gives -1 and wraps to column 3,
    // and 1.25 gives 5 and wraps to row 1.
    struct Case {
        float u, v;
        int x, y;
        const char* what;
    } cases[] = {
        {1.0f, 0.0f, 0, 0, "exactly 1.0 samples column 0"},
        {0.125f, 0.375f, 0, 2, "halves round to even (0.5 -> 0, 1.5 -> 2)"},
        {-0.25f, 1.25f, 3, 1, "negative coordinates wrap up, large ones down"},
        {0.7f, 0.55f, 3, 2, "nearest texel"},
    };
    for (const Case& c : cases) {
        SceneObject o{};
        o.repeatU = o.repeatV = 1;
        // All three corners share one uv, so a vertex's mean over its corners is exactly the texel
        // under test.
        addVertex(o, 0, 0, 0, c.u, c.v);
        addVertex(o, 1, 0, 0, c.u, c.v);
        addVertex(o, 0, 1, 0, c.u, c.v);
        addFace(o, 0, 1, 2, 1, 1, 1);
        sampleTextureToVertices(o, *texture, plainUv);
        EXPECT_FLOAT_EQ(o.vertices[0].channel[0], (10 * c.x + 1) / 255.0f) << c.what;
        EXPECT_FLOAT_EQ(o.vertices[0].channel[1], (10 * c.y + 1) / 255.0f) << c.what;
        EXPECT_EQ(o.vertices[0].channel[3], 1.0f) << c.what;
    }
}

TEST(TextureSampling, MeanOverCornersUnderTheOperatorsSettings) {
    // Red is 255 in column 0 only.
    TextureNode* texture = keptTexture(4, [](int x, int) {
        return std::array<uint8_t, 4>{uint8_t(x == 0 ? 255 : 0), 0, 0, 0};
    });
    SceneObject o{};
    o.repeatU = o.repeatV = 1;
    // If this offset leaked into the sampling, u = 0 would land in column 3 instead of column 0
    // and vertex 0 would read 0.
    o.offsetU = 0.75f;  // the object's own setting, restored afterwards
    addVertex(o, 0, 0, 0, 0, 0);
    addVertex(o, 1, 0, 0, 0, 0);
    addVertex(o, 0, 1, 0, 0, 0);
    addVertex(o, 1, 1, 0, 0, 0);
    addVertex(o, 5, 5, 5, 0, 0);  // used by no face
    // The u values at the corners are 0, 0.5 and 0.25 for vertices 0, 1 and 2. The second face
    // gives 0.25 to vertices 1, 3 and 2, so vertices 1 and 2 each collect two samples.
    addFaceUV(o, 0, 1, 2, 0, 0, 0.5f, 0, 0.25f, 0, 1, 1, 1);
    addFaceUV(o, 1, 3, 2, 0.25f, 0, 0.25f, 0, 0.25f, 0, 1, 1, 1);
    // A stale value, there to show that sampling resets a vertex without corners instead of
    // skipping it.
    o.vertices[4].channel[0] = 7;
    // Sampling with repeat 2: u = 0 -> column 0, 0.25 -> 2, 0.5 -> 4 = column 0.
    const UvTransformSettings repeat2{2, 1, 0, 0, false, false, false};
    sampleTextureToVertices(o, *texture, repeat2);
    EXPECT_EQ(o.vertices[0].channel[0], 1.0f);  // one corner, column 0
    EXPECT_EQ(o.vertices[1].channel[0], 0.5f);  // columns 0 and 2
    EXPECT_EQ(o.vertices[2].channel[0], 0.0f);  // columns 2 and 2
    EXPECT_EQ(o.vertices[3].channel[0], 0.0f);
    EXPECT_EQ(o.vertices[4].channel[0], 0.0f);  // no samples: 0
    // The drawn coordinates are the object's own again.
    EXPECT_EQ(o.repeatU, 1);
    EXPECT_EQ(o.offsetU, 0.75f);
    // Drawn u is base u times the repeat plus the offset: 0.5 * 1 + 0.75 = 1.25 here, and 0.25 +
    // 0.75 = 1 on the next line.
    EXPECT_EQ(o.faces[0].uv[1][0], 1.25f);
    EXPECT_EQ(o.faces[1].uv[0][0], 1.0f);
}

// --------------------------------------------------------------- selection

namespace {

// A depth-first walk that relaxes distances; the breadth-first grow must
// mark the same faces.
void depthFirstGrow(const SceneObject& o, int face, int stepsLeft, int depth,
                    std::vector<int>& dist, std::vector<uint8_t>& mark) {
    // A start face outside the mesh marks nothing, which is the same result the grow step must
    // give for it.
    if (face < 0 || face >= o.faceCount) return;
    mark[face] = 1;
    dist[face] = depth;
    // The face is marked before this check, so zero steps still select the start face itself.
    if (stepsLeft == 0) return;
    const MeshFace& f = o.faces[face];
    for (int e : {f.edge01, f.edge02, f.edge12}) {
        const MeshEdge& edge = o.edges[e];
        // A border edge has a negative face1 and leads nowhere; using it as an index would read
        // outside dist.
        if (edge.face1 < 0) continue;
        const int n = edge.face0 == face ? edge.face1 : edge.face0;
        // A face is entered again when a shorter way to it turns up. Depth first may reach it at
        // depth 5 and later at depth 2, and the second visit has three more steps left to spread.
        // The strict comparison makes each revisit lower the distance, so the walk ends.
        if (dist[n] > depth + 1) depthFirstGrow(o, n, stepsLeft - 1, depth + 1, dist, mark);
    }
}

// A step holds a kind, a combining op and the arguments a, b and c. Limit is the index of the last
// step to run, and -1 runs the whole list.
std::vector<int> run(SceneObject& o, std::vector<SelectionStep> steps, int limit = -1) {
    applySelectionList(o, steps.data(), int(steps.size()), limit);
    return selectedFaces(o);
}

}  // namespace

TEST(FaceSelection, GrowMarksFacesWithinTheStepCount) {
    SceneObject cube = built(ObjectType::Cube);
    EXPECT_EQ(run(cube, {{1, 0, 5, 0, 0}}), std::vector<int>{5}) << "b = 0: the start face";
    // The cube has 24 faces, so 24 is the first index past the end.
    EXPECT_TRUE(run(cube, {{1, 0, 24, 3, 0}}).empty()) << "start face beyond the mesh";
    // Face 0's neighbours across its three edges.
    EXPECT_EQ(run(cube, {{1, 0, 0, 1, 0}}), (std::vector<int>{0, 1, 3, 18}));

    // A grid has borders (edges with one face); a sphere is closed.
    for (SceneObject o : {built(ObjectType::Grid, 5, 4), built(ObjectType::Sphere, 7, 9)})
        for (int start : {0, 7, o.faceCount - 1})
            for (int steps : {1, 2, 3, 6, 40}) {
                // The start distance only has to exceed any depth the walk can reach, which is at
                // most 40 here, so that an unseen face always passes the relaxing comparison.
                std::vector<int> dist(size_t(o.faceCount), 65536);
                std::vector<uint8_t> mark(size_t(o.faceCount), 0);
                depthFirstGrow(o, start, steps, 0, dist, mark);
                std::vector<int> expected;
                for (int f = 0; f < o.faceCount; ++f)
                    if (mark[f]) expected.push_back(f);
                EXPECT_EQ(run(o, {{1, 0, start, steps, 0}}), expected)
                    << "start " << start << " steps " << steps;
            }
}

// For kind 2, a is the highest face index that can be drawn, b is the seed and c is the number of
// picks.
TEST(FaceSelection, RandomPicksAreSeededAndInRange) {
    SceneObject sphere = built(ObjectType::Sphere, 8, 10);  // 140 faces
    EXPECT_TRUE(run(sphere, {{2, 0, 100, 7, 0}}).empty()) << "c = 0";
    const std::vector<int> first = run(sphere, {{2, 0, 139, 7, 30}});
    // Repeated picks select the same face once, so 30 picks give at most 30 faces and usually
    // fewer. The lower bound is loose on purpose and only rules out a generator that keeps hitting
    // a few faces.
    EXPECT_GT(first.size(), 15u);
    EXPECT_LE(first.size(), 30u);
    // Disturbs the shared generator between two equal runs. Without a reseed inside the step, the
    // next result would differ from the first.
    seedRandom(12345);  // the step reseeds: what ran before does not matter
    EXPECT_EQ(run(sphere, {{2, 0, 139, 7, 30}}), first);
    EXPECT_NE(run(sphere, {{2, 0, 139, 8, 30}}), first);
    EXPECT_EQ(run(sphere, {{2, 0, 0, 3, 5}}), std::vector<int>{0}) << "a = 0 picks face 0";
    // A range past the mesh drops the picks beyond it.
    for (int f : run(sphere, {{2, 0, 1000, 1, 200}})) EXPECT_LT(f, 140);
    const std::vector<int> wide = run(sphere, {{2, 0, 1000, 1, 200}});
    // About 140 of 1001 possible values lie on the mesh, so some 28 of the 200 picks should land.
    // Clamping picks to the last face would still pass this bound, but wrapping them round the
    // mesh would select far more than 60.
    EXPECT_LT(wide.size(), 60u);
}

TEST(FaceSelection, StepsCombineInOrderUpToTheLimit) {
    SceneObject cube = built(ObjectType::Cube);
    // The second value is the op: 0 adds to the selection, 1 subtracts from it and 2 toggles. All
    // but the last grow one step from face 0; grow5Toggle is face 5 alone.
    const SelectionStep grow0{1, 0, 0, 1, 0}, grow0Subtract{1, 1, 0, 1, 0},
        grow0Toggle{1, 2, 0, 1, 0}, grow5Toggle{1, 2, 5, 0, 0};
    const std::vector<int> around0{0, 1, 3, 18};
    struct Case {
        std::vector<SelectionStep> steps;
        int limit;
        std::vector<int> expected;
        const char* what;
    } cases[] = {
        {{grow0, grow0Subtract}, -1, {}, "subtract after union"},
        {{grow0Toggle, grow0Toggle}, -1, {}, "two toggles cancel"},
        {{grow0, grow5Toggle}, -1, {0, 1, 3, 5, 18}, "toggle adds unselected faces"},
        {{grow0, {1, 2, 1, 0, 0}}, -1, {0, 3, 18}, "toggle removes selected faces"},
        {{grow0, grow0Subtract}, 0, around0, "limit 0 runs step 0 only"},
        {{grow0, {1, 3, 5, 0, 0}}, -1, around0, "an unknown op changes nothing"},
        {{grow0, {7, 0, 5, 0, 0}}, -1, around0, "an unknown kind marks nothing"},
        {{grow0, grow5Toggle}, 5, {0, 1, 3, 5, 18}, "a limit past the last step stops there"},
    };
    // One cube serves all cases, which works because each run clears the selection before its
    // first step.
    for (const Case& c : cases) EXPECT_EQ(run(cube, c.steps, c.limit), c.expected) << c.what;
    // Leaves a mark from outside the program. Even an empty list, with no step to run, has to
    // clear it.
    cube.faces[9].selected = 1;
    EXPECT_TRUE(run(cube, {}).empty()) << "the selection starts empty";
}

TEST(FaceSelection, VerticesFromSelectedFaces) {
    SceneObject cube = built(ObjectType::Cube);
    // Captures the cube by reference, so each call sees the current face selection and recomputes
    // the vertex flags from it.
    auto affected = [&](int mode) {
        selectVertices(cube, mode);
        std::vector<int> result;
        for (int v = 0; v < cube.vertexCount; ++v)
            if (cube.vertices[v].affected) result.push_back(v);
        return result;
    };
    cube.faces[0].selected = 1;  // corners 0, 1 and side centre 4
    EXPECT_TRUE(affected(2).empty()) << "every vertex also touches unselected faces";
    // Mode 1 takes a vertex when at least one of its faces is selected, while mode 2 asks for all
    // of them.
    EXPECT_EQ(affected(1), (std::vector<int>{0, 1, 4}));
    for (int f = 0; f < 4; ++f) cube.faces[f].selected = 1;  // the four around vertex 4
    // Only the side's centre has all its faces among the four; the corners 0 to 3 also belong to
    // faces on other sides.
    EXPECT_EQ(affected(2), std::vector<int>{4});
    // A mode that is neither 1 nor 2 behaves like mode 1: the four corners are included although
    // some of their faces are unselected.
    EXPECT_EQ(affected(7), (std::vector<int>{0, 1, 2, 3, 4}));
    // The cube has 14 vertices, so this one gets index 14. With no faces, the condition that every
    // face is selected holds trivially.
    addVertex(cube, 9, 9, 9, 0, 0);  // used by no face: counts as all-selected
    EXPECT_EQ(affected(2), (std::vector<int>{4, 14}));
}

// ----------------------------------------------------------- TextureDeform

TEST(TextureDeform, DeformationsByWeight) {
    // Weight 1 in every channel, so each deformation is applied in full.
    TextureNode* white = plainTexture({255, 255, 255, 255});
    // Red 255, green 0, blue 255, alpha 0: weight 1 in channel 0, 0 in 1,
    // mean of R, G, B = 2/3 whatever A holds.
    TextureNode* magenta = plainTexture({255, 0, 255, 0});
    const SceneObject cube = built(ObjectType::Cube);
    const std::vector<Vector3> before = basesOf(cube);
    // Mode 0 scales by 1 + weight * vector, mode 1 rotates about the vector by weight * angle, and
    // mode 2 moves by weight * vector. Channels 0 to 3 are read directly as the weight. The
    // expected function maps an old base position to the new one.
    struct Case {
        const TextureNode* texture;
        int deformMode, weightChannel;
        Vector3 vector;
        float angle;
        std::function<Vector3(Vector3)> expected;
        const char* what;
    } cases[] = {
        {white, 2, 0, {0, 1, 0}, 0, [](Vector3 b) { return Vector3{b.x, b.y + 1, b.z}; },
         "all white moves up by exactly 1"},
        {magenta, 0, 0, {1, 1, 1}, 0, [](Vector3 b) { return vectorScale(b, 2); },
         "scale (1, 1, 1) at weight 1 doubles"},
        {magenta, 0, 1, {1, 1, 1}, 0, [](Vector3 b) { return b; }, "weight 0 stays"},
        {magenta, 2, 4, {0, 3, 0}, 0,
         [](Vector3 b) { return Vector3{b.x, float(b.y + 3.0 * float(2.0 * 0.33333334f)), b.z}; },
         "channel 4 is the mean of R, G and B"},
        {white, 1, 0, {0, 0, 2}, 1.5707964f, [](Vector3 b) { return Vector3{-b.y, b.x, b.z}; },
         "rotation about the origin"},
        {white, 1, 0, {0, 0, 0}, 1.0f, [](Vector3 b) { return b; }, "a zero axis does not rotate"},
        {white, 3, 0, {5, 5, 5}, 0, [](Vector3 b) { return b; }, "other modes leave vertices"},
    };
    for (const Case& c : cases) {
        // A fresh cube for each case, since the deformation changes base in place and would
        // otherwise build on the previous case.
        SceneObject o = built(ObjectType::Cube);
        for (int v = 0; v < o.vertexCount; ++v) o.vertices[v].pos = {9, 9, 9};  // stale
        // Selection mode 0 with no list makes every vertex take part.
        TextureDeform(o, *c.texture, plainUv, 0, nullptr, -1, c.deformMode, c.weightChannel,
                      c.vector, c.angle);
        for (int v = 0; v < o.vertexCount; ++v) {
            const Vector3 want = c.expected(before[v]);
            expectNear(o.vertices[v].base, want, 1e-6f, c.what);
            expectNear(o.vertices[v].pos, want, 1e-6f, c.what);
            // Scaling and moving must match in y to the last bit, which is why the expected
            // functions round as they do. A quarter turn goes through sine and cosine of a rounded
            // angle, so it only gets the tolerance.
            if (c.deformMode != 1) {
                EXPECT_EQ(o.vertices[v].base.y, want.y) << c.what;
            }
        }
    }
}

TEST(TextureDeform, OnlySelectedVerticesMove) {
    TextureNode* white = plainTexture({255, 255, 255, 255});
    SelectionStep grow{1, 0, 0, 0, 0};  // face 0 alone
    SelectionList list{1, &grow};
    for (int mode : {1, 2}) {
        SceneObject o = built(ObjectType::Cube);
        const std::vector<Vector3> before = basesOf(o);
        TextureDeform(o, *white, plainUv, mode, &list, -1, 2, 0, {0, 0, 1}, 0);
        for (int v = 0; v < o.vertexCount; ++v) {
            // Mode 1 moves the three corners of face 0. Mode 2 moves nothing, because each of
            // those corners also touches unselected faces.
            const bool moved = mode == 1 && (v == 0 || v == 1 || v == 4);
            EXPECT_EQ(o.vertices[v].base.z, before[v].z + (moved ? 1 : 0)) << mode << " " << v;
        }
        EXPECT_EQ(selectedFaces(o), std::vector<int>{0}) << "the selection stays as left";
    }
}

// ------------------------------------------------------------- subdivision

TEST(ButterflyWeights, TableRows) {
    // Indexed as w[valence][position], where position counts round the sorted ring starting from
    // the edge being split, so column 0 weighs the far end of that edge.
    const auto& w = butterflyWeights.w;
    for (int n = 0; n <= 2; ++n)
        for (int i = 0; i < maxButterflyValence; ++i) EXPECT_EQ(w[n][i], 0.0f);
    EXPECT_EQ(w[3][0], float(5.0 / 12));
    EXPECT_EQ(w[3][1], float(-1.0 / 12));
    EXPECT_EQ(w[3][2], float(-1.0 / 12));
    EXPECT_EQ((std::vector<float>(w[4], w[4] + 4)), (std::vector<float>{0.375f, 0, -0.125f, 0}));
    // This is half of the regular butterfly. When both ends have valence 6 their rows are added:
    // each end gets 1/2, the two opposite vertices get 1/16 from each side, making 1/8, and the
    // four wings get -1/16.
    EXPECT_EQ((std::vector<float>(w[6], w[6] + 6)),
              (std::vector<float>{0.5f, 0.0625f, -0.0625f, 0, -0.0625f, 0.0625f}));
    // The formula rows with the float 6.283 and the double 12.566; at (5, 4)
    // and (12, 8) the float 12.566 would land one step away.
    const std::pair<int, int> formulaCells[] = {{5, 2}, {5, 4}, {12, 8}};
    // The sum is formed in double and rounded to float once. Rounding at an intermediate step
    // could move the last bit and break the exact comparison.
    for (const auto& [n, i] : formulaCells)
        EXPECT_EQ(w[n][i], float((0.25 + std::cos(double(6.283f) * i / n) +
                                  0.5 * std::cos(12.566 * i / n)) / n))
            << n << " " << i;
    // These rows sum to 1/4, which completes the 3/4 given to the vertex itself. Valence 6 is left
    // out because its row sums to 1/2. The tolerance is needed since 6.283 and 12.566 are
    // shortened, so the cosines do not cancel completely.
    for (int n : {3, 4, 5, 7, 12, 100, 256}) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += w[n][i];
        EXPECT_NEAR(sum, 0.25, 1e-3) << "row " << n;
        // A row filled to its full width has no cell at n, so the check is skipped there.
        if (n < maxButterflyValence) {
            EXPECT_EQ(w[n][n], 0.0f) << "row " << n << " ends at n";
        }
    }
}

TEST(Subdivision, LinearCube) {
    SceneObject o = built(ObjectType::Cube);
    // A second, untouched cube is needed because subdivide replaces the contents of the first.
    const SceneObject before = built(ObjectType::Cube);
    ASSERT_EQ(o.vertexCount, 14);
    ASSERT_EQ(o.edgeCount, 36);
    ASSERT_EQ(o.faceCount, 24);
    o.repeatU = 2;  // the drawn uv follow the new uvBase under this
    // The second argument chooses the scheme: true gives linear midpoints and false the butterfly.
    // Counts follow from the split: 14 + 36 = 50 vertices, 2 * 36 + 3 * 24 = 144 edges and 4 * 24
    // = 96 faces.
    subdivide(o, true);
    EXPECT_EQ(o.vertexCount, 50);
    EXPECT_EQ(o.edgeCount, 144);
    EXPECT_EQ(o.faceCount, 96);
    for (int e = 0; e < o.edgeCount; ++e) {
        EXPECT_TRUE(o.edges[e].visible) << e;
        EXPECT_GE(o.edges[e].face1, 0) << "closed: every edge has two faces";
    }
    for (int f = 0; f < o.faceCount; ++f) EXPECT_EQ(o.faces[f].shade, 0) << f;

    // New vertices in reverse edge order: edge e's is 14 + 35 - e, at its
    // midpoint with its lo end's uv.
    auto mid = [&](int e) { return 14 + 35 - e; };
    // Edge 0 yields vertex 49 and edge 35 yields vertex 14.
    for (int e = 0; e < 36; ++e) {
        const MeshEdge& old = before.edges[e];
        const MeshVertex& v = o.vertices[mid(e)];
        const Vector3 a = before.vertices[old.lo].base, b = before.vertices[old.hi].base;
        EXPECT_EQ(v.base.x, (a.x + b.x) / 2);
        EXPECT_EQ(v.base.y, (a.y + b.y) / 2);
        EXPECT_EQ(v.base.z, (a.z + b.z) / 2);
        EXPECT_EQ(v.uv[0], before.vertices[old.lo].uv[0]);
        EXPECT_EQ(v.uv[1], before.vertices[old.lo].uv[1]);
    }
    // Faces: centre triangles first, then corners for the last old face first.
    for (int n = 0; n < 24; ++n) {
        const MeshFace& old = before.faces[n];
        const int m01 = mid(old.edge01), m02 = mid(old.edge02), m12 = mid(old.edge12);
        // The centre triangle joins the three midpoints, and each corner triangle starts at its
        // old vertex. All four keep the old face's direction of turn, so the normals do not flip.
        const std::array<std::array<int, 3>, 4> expected = {{{m01, m12, m02},
                                                              {old.vert0, m01, m02},
                                                              {old.vert1, m12, m01},
                                                              {old.vert2, m02, m12}}};
        // Old face 23 has its corner triangles at 24, 25 and 26, and old face 0 has its own at 93,
        // 94 and 95. Old face n itself turns into the centre triangle at n.
        const int at[4] = {n, 24 + 3 * (23 - n), 25 + 3 * (23 - n), 26 + 3 * (23 - n)};
        for (int k = 0; k < 4; ++k) {
            const MeshFace& f = o.faces[at[k]];
            EXPECT_EQ((std::array<int, 3>{f.vert0, f.vert1, f.vert2}), expected[k])
                << n << " " << k;
        }
        const MeshFace& centre = o.faces[n];
        // Face coordinates are averaged along the edge, unlike the vertex uv above, which is
        // copied from the lo end.
        EXPECT_EQ(centre.uvBase[0][0], (old.uvBase[0][0] + old.uvBase[1][0]) / 2);
        EXPECT_EQ(centre.uvBase[1][1], (old.uvBase[1][1] + old.uvBase[2][1]) / 2);
        EXPECT_EQ(centre.uv[2][0], 2 * centre.uvBase[2][0]);
        // The face's edge fields name its own edges.
        EXPECT_EQ(o.edges[centre.edge01].lo, std::min(m01, m12));
        // The centre's corners 1 and 2 are m12 and m02, and an edge stores its smaller vertex
        // index in lo and the larger in hi.
        EXPECT_EQ(o.edges[centre.edge12].hi, std::max(m12, m02));
    }
    // Every edge is in both its ends' lists.
    for (int e = 0; e < o.edgeCount; ++e) {
        // edgePosition gives a negative result when the edge is not in that vertex's list.
        EXPECT_GE(edgePosition(o, o.edges[e].lo, e), 0);
        EXPECT_GE(edgePosition(o, o.edges[e].hi, e), 0);
    }
}

TEST(Subdivision, AngularSortRunsAroundEachVertex) {
    SceneObject o = built(ObjectType::Sphere, 7, 9);
    // The normals are brought up to date before the sort; the stencil test below keeps the same
    // order.
    recomputeNormals(o);
    std::vector<int> first;
    // Recorded before the sort, which may turn the ring round its first edge but must not replace
    // that edge.
    for (int v = 0; v < o.vertexCount; ++v) first.push_back(o.vertices[v].edgeList[0]);
    sortVertexEdges(o);
    for (int v = 0; v < o.vertexCount; ++v) {
        const MeshVertex& vertex = o.vertices[v];
        EXPECT_EQ(vertex.edgeList[0], first[v]) << "the first edge stays first at " << v;
        // On a closed mesh, neighbours next to each other in the ring share an edge.
        for (int j = 0; j < vertex.edgeCount; ++j) {
            // The modulo also checks the step from the last entry back to the first, so the ring
            // has to close.
            const int a = otherEnd(o, v, vertex.edgeList[j]);
            const int b = otherEnd(o, v, vertex.edgeList[(j + 1) % vertex.edgeCount]);
            EXPECT_TRUE(neighboursOf(o, a).count(b)) << "vertex " << v << " entries " << j;
        }
    }
}

TEST(Subdivision, StencilsOfIrregularVertices) {
    // Valence 3: 0.75 v + 5/12 e0 - 1/12 (e1 + e2).
    SceneObject tetra = tetrahedron();
    recomputeNormals(tetra);
    sortVertexEdges(tetra);
    const MeshVertex& v0 = tetra.vertices[0];
    // Each of the three edges takes a turn as the one being split. The ring is read cyclically
    // from it, so the weights travel with k.
    for (int k = 0; k < 3; ++k) {
        const Vector3 e0 = tetra.vertices[otherEnd(tetra, 0, v0.edgeList[k])].base;
        const Vector3 e1 = tetra.vertices[otherEnd(tetra, 0, v0.edgeList[(k + 1) % 3])].base;
        const Vector3 e2 = tetra.vertices[otherEnd(tetra, 0, v0.edgeList[(k + 2) % 3])].base;
        expectNear(stencil(tetra, 0, k),
                   combination({{0.75, v0.base}, {5.0 / 12, e0}, {-1.0 / 12, e1}, {-1.0 / 12, e2}}),
                   1e-6f, "valence 3");
    }
    // Both ends irregular: the mean of the two stencils.
    const int e = v0.edgeList[0];
    // The edge usually sits at different positions in its two ends' lists, so each position is
    // looked up on its own.
    const int lo = tetra.edges[e].lo, hi = tetra.edges[e].hi;
    expectNear(butterflyPoint(tetra, e),
               vectorScale(vectorAdd(stencil(tetra, lo, edgePosition(tetra, lo, e)),
                                     stencil(tetra, hi, edgePosition(tetra, hi, e))),
                           0.5f),
               0, "mean of irregular stencils");

    // Valence 4: 3/8 of the far end and -1/8 of the neighbour opposite it in
    // the sorted ring. On an octahedron the point on the edge +x, +y is
    // 0.75 (1, 0, 0) + 3/8 (0, 1, 0) - 1/8 (0, -1, 0) = (0.75, 0.5, 0).
    SceneObject octa = octahedron();
    recomputeNormals(octa);
    sortVertexEdges(octa);
    // Edge numbers depend on the order in which faces were added, so the edge is found by its
    // ends, with the smaller index in lo.
    int edge = -1;
    for (int k = 0; k < octa.edgeCount; ++k)
        if (octa.edges[k].lo == 0 && octa.edges[k].hi == 2) edge = k;
    ASSERT_GE(edge, 0);
    expectNear(stencil(octa, 0, edgePosition(octa, 0, edge)), {0.75f, 0.5f, 0}, 1e-7f, "valence 4");
    // The stencil from +y mirrors the one from +x and gives (0.5, 0.75, 0). Both ends have valence
    // 4, so the result is the mean of the two.
    expectNear(butterflyPoint(octa, edge), {0.625f, 0.625f, 0}, 1e-7f, "octahedron edge");

    // Valences above the table: the zero row, like a border vertex.
    SceneObject fan{};
    fan.repeatU = fan.repeatV = 1;
    // The hub is off the origin so that its own share shows. With a zero row only 0.75 * 0.25 =
    // 0.1875 remains, and any weight read from beyond the table would disturb it.
    addVertex(fan, 0.25f, 0, 0, 0, 0);
    const int spokes = 300;
    for (int i = 0; i < spokes; ++i) {
        const double a = 6.283185307 * i / spokes;
        addVertex(fan, float(std::cos(a)), 0, float(std::sin(a)), 0, 0);
    }
    // The modulo joins the last spoke to the first, so the hub is enclosed by 300 faces and has
    // 300 edges.
    for (int i = 0; i < spokes; ++i) addFace(fan, 0, 1 + (i + 1) % spokes, 1 + i, 1, 1, 1);
    ASSERT_EQ(fan.vertices[0].edgeCount, spokes);
    expectNear(stencil(fan, 0, 17), {0.1875f, 0, 0}, 0, "valence 300");
    // Runs the whole refinement with a hub beyond the table. The 300 faces become 1200, as with
    // any other mesh.
    subdivide(fan, false);
    EXPECT_EQ(fan.faceCount, 4 * spokes);
}

TEST(Subdivision, ButterflyPoints) {
    // A plane stays a plane.
    SceneObject plane = built(ObjectType::Grid, 5, 5);
    // The grid has 50 faces, four times that afterwards. All y are 0, so any weighting must return
    // exactly 0, at the borders as well.
    subdivide(plane, false);
    EXPECT_EQ(plane.faceCount, 200);
    for (int v = 0; v < plane.vertexCount; ++v) EXPECT_EQ(plane.vertices[v].base.y, 0.0f) << v;
    for (int f = 0; f < plane.faceCount; ++f) EXPECT_EQ(plane.faces[f].shade, 2);

    // Between two regular vertices the weights sum to exactly 1.
    SceneObject flat = built(ObjectType::Grid, 6, 6);
    // With every vertex at one point, a new vertex equals that point times the sum of its weights.
    // The comparison further down is exact, so a sum even slightly off 1 would show.
    for (int v = 0; v < flat.vertexCount; ++v) flat.vertices[v].base = {1.5f, -2.25f, 3};
    // A bumpy grid: every edge between two regular vertices gets the classic
    // 8-point butterfly, its opposite and wing vertices found from the mesh.
    auto bumpyGrid = [] {
        SceneObject o = built(ObjectType::Grid, 6, 6);
        for (int v = 0; v < o.vertexCount; ++v) {
            Vector3& b = o.vertices[v].base;
            // Bends the grid with terms in both x and z, so that swapped or mirrored stencil
            // vertices give a different height.
            b.y = float(0.3 * std::sin(3 * b.x + 1) * std::cos(2 * b.z) + 0.2 * b.x * b.x);
        }
        return o;
    };
    SceneObject bumpy = bumpyGrid();
    const SceneObject before = bumpyGrid();  // its own arrays: subdivide moves bumpy's
    std::vector<std::set<int>> ring;
    for (int v = 0; v < before.vertexCount; ++v) ring.push_back(neighboursOf(before, v));
    auto common = [&](int a, int b) {
        std::vector<int> r;
        std::set_intersection(ring[a].begin(), ring[a].end(), ring[b].begin(), ring[b].end(),
                              std::back_inserter(r));
        return r;
    };
    // Taken before the subdivision, because the new vertices start at V and run in reverse edge
    // order, which puts edge e's at V + E - 1 - e.
    const int V = before.vertexCount, E = before.edgeCount;
    subdivide(flat, false);
    subdivide(bumpy, false);
    int checked = 0;
    for (int e = 0; e < E; ++e) {
        const int p = before.edges[e].lo, q = before.edges[e].hi;
        // Regular means valence 6, so edges that touch the border are passed over.
        if (ring[p].size() != 6 || ring[q].size() != 6) continue;
        ++checked;
        const Vector3 c = flat.vertices[V + E - 1 - e].base;
        EXPECT_EQ(c.x, 1.5f);
        EXPECT_EQ(c.y, -2.25f);
        EXPECT_EQ(c.z, 3.0f);
        // The two vertices adjacent to both ends are the third corners of the triangles on either
        // side of the edge.
        const std::vector<int> opposite = common(p, q);
        ASSERT_EQ(opposite.size(), 2u);
        std::vector<std::pair<double, Vector3>> terms = {{0.5, before.vertices[p].base},
                                                         {0.5, before.vertices[q].base}};
        for (int o : opposite) {
            terms.push_back({0.125, before.vertices[o].base});
            // An end and an opposite vertex share two neighbours: the other end and one wing.
            // Leaving out the other end gives one wing for each pairing, four in total. The eight
            // weights sum to 1 + 2/8 - 4/16 = 1.
            for (auto [end, other] : {std::pair{p, q}, std::pair{q, p}})
                for (int wing : common(end, o))
                    if (wing != other) terms.push_back({-0.0625, before.vertices[wing].base});
        }
        ASSERT_EQ(terms.size(), 8u);
        expectNear(bumpy.vertices[V + E - 1 - e].base, combination(terms), 5e-7f,
                   "edge " + std::to_string(e));
    }
    // Guards against a valence filter that lets too few edges through, in which case the loop
    // would pass while checking almost nothing.
    EXPECT_GT(checked, 40);
}

TEST(Smoothing, NeighbourAverageFromThePositionsBeforeThePass) {
    SceneObject o = octahedron();
    // Stretching one corner breaks the symmetry. The neighbours of +x now add up to (0, 4, 0) +
    // (0, -1, 0) = (0, 3, 0), since the two on the z axis cancel.
    o.vertices[2].base = {0, 4, 0};
    const std::vector<Vector3> before = basesOf(o);
    o.vertices[0].pos = {7, 7, 7};
    // Had the pass used positions it had already moved, +x would no longer cancel -x and vertex 2
    // would end up with a nonzero x.
    smoothOnce(o);
    // Vertex +x: (2 v + the 4 neighbours) / 6.
    expectNear(o.vertices[0].base, {2.0f / 6, 3.0f / 6, 0}, 1e-7f, "+x");
    // Vertex +y uses +x from before the pass: (2 (0, 4, 0) + 4 ring) / 6.
    expectNear(o.vertices[2].base, {0, 8.0f / 6, 0}, 1e-7f, "+y");
    EXPECT_EQ(o.vertices[0].pos.x, 7.0f) << "pos is not touched";
    EXPECT_EQ(before[0].x, 1.0f);
}

// ---------------------------------------------------------- scene loading

namespace {

struct Loaded {
    Scene* scenes = nullptr;
    StreamDiagnostics diag;
};

Loaded load(const std::vector<SceneRecord>& records, TextureNode* textures = nullptr,
            SelectionList* lists = nullptr, int listCount = 0) {
    // Loaded scenes carry display lists, such as the depthPassList drawn below, and GL calls need
    // a current context.
    useOffscreenContext();
    ByteWriter w;
    writeSceneSection(w, records);
    Loaded r;
    // The stream reads from the writer's buffer and reports into r.diag, so both are declared
    // before it and stay alive until reading is done.
    ProjectStream s = makeStream(w.bytes.data(), w.size(), &r.diag);
    readSceneSection(s, &r.scenes, textures, lists, listCount);
    EXPECT_FALSE(r.diag.failed) << r.diag.error;
    return r;
}

// Mode 2 moves vertices by the vector times the sampled weight. The source must come earlier in
// the section than the record that changes it.
ObjectRecord deformObject(int sourceId, int textureId, Vector3 offset) {
    ObjectRecord o;
    o.type = ObjectType::TextureDeform;
    o.sourceId = sourceId;
    o.textureId = textureId;
    o.deformMode = 2;
    o.vector = offset;
    return o;
}

}  // namespace

TEST(SceneOperators, RefinementsRunInSectionOrder) {
    SceneRecord scene{1, false, {}};
    scene.objects = {primitiveObject(ObjectType::Cube, 1),
                     refinementObject(ObjectType::SubdivideLinear, 1, 2),
                     refinementObject(ObjectType::Smooth, 1, 3),
                     refinementObject(ObjectType::SubdivideButterfly, 1, 1),
                     primitiveObject(ObjectType::Cube, 2),
                     refinementObject(ObjectType::SubdivideLinear, 2, 0),
                     refinementObject(ObjectType::Smooth, 2, 0)};
    Loaded r = load({scene});
    EXPECT_TRUE(r.diag.warnings.empty());
    const SceneObject& round = r.scenes[0].objects[0];
    // Three subdivisions take the cube's faces from 24 to 24 * 64 = 1536, its vertices from 14
    // through 50 and 194 to 770, and its edges to 1536 * 3 / 2 = 2304. Smoothing leaves the counts
    // alone.
    EXPECT_EQ(round.vertexCount, 770);
    EXPECT_EQ(round.edgeCount, 2304);
    EXPECT_EQ(round.faceCount, 1536);
    double nearest = 1e9, farthest = 0;
    for (int v = 0; v < round.vertexCount; ++v) {
        const double d = vectorLength(round.vertices[v].base);
        nearest = std::min(nearest, d), farthest = std::max(farthest, d);
    }
    // A cube's corners are sqrt(3) times as far out as its side centres.
    EXPECT_LT(farthest / nearest, 1.4) << "smoothed and refined, the cube is rounded";
    // Linear subdivision leaves shade 0 and butterfly leaves 2, so this also shows that the
    // butterfly pass ran last.
    for (int f = 0; f < round.faceCount; ++f) ASSERT_EQ(round.faces[f].shade, 2);

    // A count of 0 leaves the source as it was built.
    const SceneObject& kept = r.scenes[0].objects[4];
    const SceneObject cube = built(ObjectType::Cube);
    // ASSERT, because the loop below indexes the loaded mesh with the plain cube's count.
    ASSERT_EQ(kept.vertexCount, cube.vertexCount);
    ASSERT_EQ(kept.faceCount, cube.faceCount);
    for (int v = 0; v < cube.vertexCount; ++v) {
        EXPECT_EQ(kept.vertices[v].base.x, cube.vertices[v].base.x);
        EXPECT_EQ(kept.vertices[v].base.y, cube.vertices[v].base.y);
    }
}

TEST(SceneOperators, TextureDeformInsideLoading) {
    TextureNode* white = plainTexture({255, 255, 255, 255});
    // Deform records name their texture by this id.
    white->textureId = 6;
    // A RawMesh with its own face coordinates (bytes / 256 drawn, vertex uv in uvBase).
    ObjectRecord raw;
    raw.type = ObjectType::RawMesh;
    raw.id = 1;
    // A vertex uv byte of 127 stands for 1.0, which is the value expected for the second vertex at
    // the end of the mesh checks.
    raw.rawVertices = {{0, 0, 0, {0, 127, 0}, 0, 0},
                       {1, 0, 0, {0, 127, 0}, 127, 0},
                       {0, 0, 1, {0, 127, 0}, 0, 127}};
    raw.faceUv = true;
    raw.rawFaces = {{{0, 1, 2}, {10, 20, 30, 40, 50, 60}}};
    SelectionStep step{1, 0, 0, 0, 0};
    SelectionList list{1, &step};
    ObjectRecord selected = deformObject(2, 6, {0, 0.5f, 0});
    selected.selectionMode = 1;
    // Index 0 picks the only list passed to load, and step limit 0 runs its first step.
    selected.listIndex = 0;
    selected.stepLimit = 0;
    ObjectRecord sampledWithRepeat = deformObject(1, 6, {0, 2, 0});
    // This repeat is for sampling only. If it stayed on the mesh, the drawn u of the second vertex
    // would be 3 instead of 1.
    sampledWithRepeat.repeatU = 3;
    SceneRecord scene{1, false, {}};
    scene.objects = {raw, sampledWithRepeat, primitiveObject(ObjectType::Cube, 2), selected};
    Loaded r = load({scene}, white, &list, 1);
    EXPECT_TRUE(r.diag.warnings.empty());

    const SceneObject& mesh = r.scenes[0].objects[0];
    EXPECT_EQ(mesh.vertices[1].base.y, 2.0f);
    // The face's own coordinates are gone: the drawn uv are the vertices' again.
    const MeshFace& face = mesh.faces[0];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(face.uv[k][c], face.uvBase[k][c]) << k << c;
    // A leftover face coordinate would be at most 60 / 256, about 0.23, so 1.0 can only come from
    // the vertex.
    EXPECT_EQ(face.uv[1][0], 1.0f);

    const SceneObject& cube = r.scenes[0].objects[2];
    const SceneObject plain = built(ObjectType::Cube);
    for (int v = 0; v < cube.vertexCount; ++v)
        EXPECT_EQ(cube.vertices[v].base.y,
                  plain.vertices[v].base.y + (v == 0 || v == 1 || v == 4 ? 0.5f : 0))
            << v;
}

// -------------------------------------------------------------- a picture

// Refined, smoothed and deformed objects drawn offscreen; the picture is
// written to the test's temporary directory for a look.
TEST(SceneOperators, RenderedOperatorResults) {
    const int W = 720, H = 360;
    useOffscreenContext(W, H);
    // Radial bumps: red falls off from the texture's centre.
    TextureNode* bumps = keptTexture(64, [](int x, int y) {
        // The remainders repeat the bump in 16 x 16 tiles, four by four of them. The pixels
        // nearest a tile's middle are about 0.71 away and get 232, while tile corners lie beyond 8
        // and would go negative without the clamp.
        const double d = std::hypot((x % 16) - 7.5, (y % 16) - 7.5) / 8;
        const uint8_t r = uint8_t(std::lrint(255 * std::max(0.0, 1 - d)));
        return std::array<uint8_t, 4>{r, r, r, 255};
    });
    bumps->textureId = 3;
    // Takes the record by value, so it can adjust a temporary and hand it back. The quaternion is
    // normalised because its components do not have unit length.
    auto placed = [](ObjectRecord o, float x, std::array<int, 4> colour) {
        setObjectMatrix(o, matrixFromTRS({x, 0, 0}, quaternionNormalize({0.35f, 0.3f, 0.1f, 0.9f}),
                                         {1.3f, 1.3f, 1.3f}));
        for (int c = 0; c < 4; ++c) o.colour[c] = colour[c];
        return o;
    };
    SceneRecord scene{1, false, {}};
    // With weight w, each coordinate is multiplied by 1 + 0.6 * w, so the bumps push the sphere's
    // surface outwards.
    ObjectRecord scaled = deformObject(3, 3, {0.6f, 0.6f, 0.6f});
    scaled.deformMode = 0;
    scene.objects = {placed(primitiveObject(ObjectType::Cube, 1), -1.9f, {230, 90, 70, 255}),
                     refinementObject(ObjectType::SubdivideLinear, 1, 2),
                     refinementObject(ObjectType::Smooth, 1, 3),
                     refinementObject(ObjectType::SubdivideButterfly, 1, 1),
                     placed(primitiveObject(ObjectType::Cube, 2), 0, {90, 200, 110, 255}),
                     refinementObject(ObjectType::SubdivideLinear, 2, 1),
                     placed(primitiveObject(ObjectType::Sphere, 3, 24, 32), 1.9f,
                            {90, 130, 230, 255}),
                     scaled,
                     refinementObject(ObjectType::SubdivideButterfly, 3, 1)};
    // Only the primitives are drawn, so the operator records are passed over.
    for (ObjectRecord& o : scene.objects)
        if (o.type == ObjectType::Cube || o.type == ObjectType::Sphere) o.shadeOverride = 2;
    Loaded r = load({scene}, bumps);

    const float clear[3] = {0.05f, 0.05f, 0.07f}, light[3] = {0.5f, 0.8f, 1.0f};
    // The view angle of 40 degrees and the distance of 5.5 come back in the projection below and
    // have to change together with it.
    setUpLitView(W, H, 40, 5.5, clear, light);
    glCallList(r.scenes[0].depthPassList);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // ASSERT stops the test before it reads back pixels that a failed draw would have left
    // undefined.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = readFramebuffer(W, H);
    std::string error;
    EXPECT_TRUE(writePng(testing::TempDir() + "/mesh-operators.png", W, H, pixels.data(), &error))
        << error;

    // Each object covers the pixel at its centre, in its own colour.
    const double f = 1 / std::tan(20 * 3.14159265358979 / 180);
    for (auto [x, channel] : {std::pair{-1.9f, 0}, std::pair{0.0f, 1}, std::pair{1.9f, 2}}) {
        // Projects the object's x to a column, using half the view angle, the distance and the
        // aspect ratio of 2. For x = -1.9 this gives column 189, for 0 it gives 360 and for 1.9 it
        // gives 530. The objects sit at height 0, so the middle row serves for all.
        const int px = int((x * f / (5.5 * double(W) / H) + 1) / 2 * W), py = H / 2;
        const uint8_t* p = &pixels[(size_t(py) * W + px) * 4];
        // The modulo wraps to the remaining two colour channels: for blue, channel 2, they are 0
        // and 1.
        const int other1 = p[(channel + 1) % 3], other2 = p[(channel + 2) % 3];
        EXPECT_GT(p[channel], std::max(other1, other2)) << "object at " << x;
    }
}
