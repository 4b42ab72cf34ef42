// Mesh records: vertices, faces, shared edges, normals, the texture-coordinate
// transform and object lookup.
#include "anim/random.h"
#include "mesh/mesh.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <vector>

// Builds small meshes through addVertex, addEdge, addFace and addShadedFace and compares the
// resulting arrays with worked values or, for random faces, with a plain reference search.
// Vertices go in before faces and edges, which refer to them by index. Recomputing normals and
// applying the texture-coordinate transform are separate calls, made after the settings they read
// have been changed. Each test builds its own objects, so the random generator is the only shared
// state, and it is seeded where it is used.
static SceneObject emptyObject() {
    SceneObject o{};
    o.repeatU = o.repeatV = 1;
    return o;
}

// Appends after the vertices already present, but i restarts at 0 on each call, so x equals the
// array index only if the object was empty.
static void addVertices(SceneObject& o, int n) {
    for (int i = 0; i < n; ++i) addVertex(o, float(i), float(i * i % 7), float(i % 3), 0.1f * i, 0.2f);
}

TEST(MeshEdges, SharedEdgesAreFoundAndMerged) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 6>> faces;  // a, b, c, vis01, vis02, vis12
        // Expected records in creation order: lo, hi, face0, face1, visible. A face1 of -1 means
        // no second use of the edge, and visible is the OR of the flags passed for it; the
        // repeated triangle gives 1|0, 0|0 and 0|1.
        std::vector<MeshEdge> edges;
    } cases[] = {
        {"the same triangle twice",
         {{0, 1, 2, 1, 0, 0}, {0, 1, 2, 0, 0, 1}},
         {{0, 1, 0, 1, 1}, {0, 2, 0, 1, 0}, {1, 2, 0, 1, 1}}},
        {"a third face on an edge keeps face0 and overwrites face1",
         {{0, 1, 2, 0, 0, 0}, {1, 0, 3, 0, 0, 0}, {0, 1, 4, 1, 0, 0}},
         {{0, 1, 0, 2, 1}, {0, 2, 0, -1, 0}, {1, 2, 0, -1, 0}, {1, 3, 1, -1, 0}, {0, 3, 1, -1, 0},
          {0, 4, 2, -1, 0}, {1, 4, 2, -1, 0}}},
        {"edge (5, 3) stores lo 3, hi 5",
         {{5, 3, 0, 1, 0, 0}},
         {{3, 5, 0, -1, 1}, {0, 5, 0, -1, 0}, {0, 3, 0, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject o = emptyObject();
        addVertices(o, 6);
        for (const auto& f : c.faces) addFace(o, f[0], f[1], f[2], f[3], f[4], f[5]);
        ASSERT_EQ(o.edgeCount, int(c.edges.size()));
        for (size_t i = 0; i < c.edges.size(); ++i) {
            const MeshEdge& got = o.edges[i];
            const MeshEdge& want = c.edges[i];
            EXPECT_EQ(got.lo, want.lo) << i;
            EXPECT_EQ(got.hi, want.hi) << i;
            EXPECT_EQ(got.face0, want.face0) << i;
            EXPECT_EQ(got.face1, want.face1) << i;
            EXPECT_EQ(got.visible, want.visible) << i;
        }
    }
    // The face records name their edges in the order (a, b), (a, c), (b, c).
    SceneObject o = emptyObject();
    addVertices(o, 6);
    // Creates edge 0 for (3, 5), edge 1 for (0, 5) and edge 2 for (0, 3), so vertex 5 lists edges
    // 0 and 1, and vertex 3 lists 0 and 2.
    addFace(o, 5, 3, 0, 1, 0, 0);
    EXPECT_EQ(o.faces[0].edge01, 0);
    EXPECT_EQ(o.faces[0].edge02, 1);
    EXPECT_EQ(o.faces[0].edge12, 2);
    EXPECT_EQ(o.vertices[5].edgeCount, 2);
    EXPECT_EQ(o.vertices[5].edgeList[0], 0);
    EXPECT_EQ(o.vertices[3].edgeList[0], 0);
    EXPECT_EQ(otherEnd(o, 5, 0), 3);
    EXPECT_EQ(otherEnd(o, 3, 0), 5);
}

// The backward search over the whole edge array, as a reference for the
// faster lookup through the vertex's edge list.
static int referenceAddEdge(std::vector<MeshEdge>& edges, int a, int b, int face, uint8_t visible) {
    // Sorting the ends makes (5, 3) and (3, 5) one key. A match merges, so at most one record
    // exists per pair and the search direction cannot change the answer.
    const int lo = std::min(a, b), hi = std::max(a, b);
    for (int i = int(edges.size()) - 1; i >= 0; --i)
        if (edges[i].lo == lo && edges[i].hi == hi) {
            edges[i].face1 = face;
            edges[i].visible |= visible;
            return i;
        }
    edges.push_back({lo, hi, face, -1, visible});
    return int(edges.size()) - 1;
}

TEST(MeshEdges, LookupMatchesTheBackwardSearch) {
    seedRandom(7);
    for (int round = 0; round < 20; ++round) {
        SceneObject o = emptyObject();
        // At most 14 vertices for up to 40 faces makes shared edges and repeated corners common. A
        // face with all three corners equal finds its own first edge again, giving face0 == face1,
        // and addFace has to agree on that too.
        const int n = 3 + nextRandom() % 12;
        addVertices(o, n);
        std::vector<MeshEdge> reference;
        std::vector<std::array<int, 3>> faceEdges;
        const int faces = 1 + nextRandom() % 40;
        for (int f = 0; f < faces; ++f) {
            const int a = nextRandom() % n, b = nextRandom() % n, c = nextRandom() % n;
            const uint8_t v0 = nextRandom() & 1, v1 = nextRandom() & 1, v2 = nextRandom() & 1;
            addFace(o, a, b, c, v0, v1, v2);
            // The calls append to one vector, so their order decides the edge numbers. Braced
            // initialisers are evaluated left to right, which keeps the numbering in step with
            // addFace.
            faceEdges.push_back({referenceAddEdge(reference, a, b, f, v0),
                                 referenceAddEdge(reference, a, c, f, v1),
                                 referenceAddEdge(reference, b, c, f, v2)});
        }
        ASSERT_EQ(o.edgeCount, int(reference.size()));
        for (size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(o.edges[i].lo, reference[i].lo);
            EXPECT_EQ(o.edges[i].hi, reference[i].hi);
            EXPECT_EQ(o.edges[i].face0, reference[i].face0);
            EXPECT_EQ(o.edges[i].face1, reference[i].face1);
            EXPECT_EQ(o.edges[i].visible, reference[i].visible);
        }
        for (int f = 0; f < faces; ++f) {
            EXPECT_EQ(o.faces[f].edge01, faceEdges[f][0]);
            EXPECT_EQ(o.faces[f].edge02, faceEdges[f][1]);
            EXPECT_EQ(o.faces[f].edge12, faceEdges[f][2]);
        }
    }
}

TEST(MeshArrays, GrowByTwiceCapacityPlusTwenty) {
    // The first allocation is 2 * 0 + 20 = 20; the next, when the 21st element arrives, is 2 * 20
    // + 20 = 60.
    SceneObject o = emptyObject();
    addVertex(o, 0, 0, 0, 0, 0);
    EXPECT_EQ(o.vertexCapacity, 20);
    addVertices(o, 19);
    EXPECT_EQ(o.vertexCapacity, 20);
    addVertex(o, 1, 2, 3, 0.5f, 0.25f);  // the 21st
    EXPECT_EQ(o.vertexCapacity, 60);
    EXPECT_EQ(o.vertexCount, 21);
    EXPECT_EQ(o.vertices[20].base.z, 3.0f);
    EXPECT_EQ(o.vertices[20].pos.y, 2.0f);
    EXPECT_EQ(o.vertices[20].uvCopy[1], 0.25f);
    EXPECT_EQ(o.vertices[19].base.x, 18.0f);  // copied across the growth

    // The 7th edge at a vertex doubles its list from 6 to 12 entries.
    SceneObject fan = emptyObject();
    addVertices(fan, 9);
    for (int k = 1; k <= 6; ++k) addEdge(fan, 0, k, 0, 1);
    EXPECT_EQ(fan.vertices[0].edgeCapacity, 6);
    addEdge(fan, 0, 7, 0, 1);
    EXPECT_EQ(fan.vertices[0].edgeCapacity, 12);
    EXPECT_EQ(fan.vertices[0].edgeCount, 7);
    // The list holds edge indices in creation order, and the first six have to survive the
    // doubling.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(fan.vertices[0].edgeList[k], k);
    EXPECT_EQ(fan.edgeCapacity, 20);

    // Faces grow by the same rule, and a new face starts clean.
    SceneObject strip = emptyObject();
    addVertices(strip, 30);
    for (int f = 0; f < 21; ++f) addShadedFace(strip, f, f + 1, f + 2, 2, 0, 0, 0);
    EXPECT_EQ(strip.faceCapacity, 60);
    EXPECT_EQ(strip.faces[20].shade, 2);
    EXPECT_EQ(strip.faces[20].selected, 0);
}

TEST(MeshNormals, FollowWindingAndFlip) {
    SceneObject o = emptyObject();
    addVertex(o, 0, 0, 0, 0, 0);
    addVertex(o, 1, 0, 0, 1, 0);
    addVertex(o, 0, 0, 1, 0, 1);
    // (c - a) x (b - a) for a, b, c seen clockwise from +y.
    addFace(o, 0, 1, 2, 1, 1, 1);
    EXPECT_EQ(o.faces[0].normalRaw.y, 1.0f);
    for (bool flip : {false, true}) {
        o.flipNormals = flip;
        o.vertices[2].pos = {0, 0, 2};  // normals follow the working positions
        // With c at z = 2 the cross product is (0, 2, 0): normalRaw keeps the length and normal
        // scales it to 1. Vertex 1 has only this face, so its sum is the raw vector. The flipped
        // pass expects -2, which needs cleared sums; adding to the old 2 would give 0.
        recomputeNormals(o);
        const float sign = flip ? -1.0f : 1.0f;
        EXPECT_EQ(o.faces[0].normalRaw.y, 2.0f * sign);
        EXPECT_EQ(o.faces[0].normal.y, sign);
        EXPECT_EQ(o.vertices[1].normalSum.y, 2.0f * sign);
        EXPECT_EQ(o.vertices[1].normal.y, sign);
    }
}

TEST(MeshUv, TransformRepeatsOffsetsMirrorsAndSwaps) {
    // Each coordinate becomes base * repeat + offset, is negated if mirrored, and the swap comes
    // last. Row one: 0.25 * 2 + 0.5 = 1, mirrored to -1. Row four: 0.75 and 0.5 change places;
    // swapping first would have given u = 1.5.
    struct Case {
        int repeatU, repeatV;
        float offsetU, offsetV;
        bool mirrorU, mirrorV, swap;
        float u, v;  // of the corner with uvBase (0.25, 0.5)
    } cases[] = {
        {2, 1, 0.5f, 0, true, false, false, -1.0f, 0.5f},
        {1, 1, 0, 0, false, false, false, 0.25f, 0.5f},
        {1, 3, 0, 0.25f, false, true, false, 0.25f, -1.75f},
        {3, 1, 0, 0, false, false, true, 0.5f, 0.75f},
        {0, 0, 0.75f, 0.125f, false, false, true, 0.125f, 0.75f},
    };
    for (const Case& c : cases) {
        SceneObject o = emptyObject();
        addVertex(o, 0, 0, 0, 0.25f, 0.5f);
        addVertex(o, 1, 0, 0, 0.25f, 0.5f);
        addVertex(o, 0, 1, 0, 0.25f, 0.5f);
        addFace(o, 0, 1, 2, 0, 0, 0);
        o.repeatU = uint8_t(c.repeatU);
        o.repeatV = uint8_t(c.repeatV);
        o.offsetU = c.offsetU;
        o.offsetV = c.offsetV;
        o.mirrorU = c.mirrorU;
        o.mirrorV = c.mirrorV;
        o.swapUV = c.swap;
        applyUvTransform(o);
        EXPECT_EQ(o.faces[0].uv[1][0], c.u);
        EXPECT_EQ(o.faces[0].uv[1][1], c.v);
        // The base has to stay untouched, so that applying the transform again does not compound
        // it.
        EXPECT_EQ(o.faces[0].uvBase[1][0], 0.25f);
    }
}

// Ids may repeat and the lowest index wins, so 9 gives 1, not 2. A missing id gives -1 or a null
// pointer, while index 0 is a valid hit.
TEST(MeshLookup, FirstObjectWithTheId) {
    SceneObject objects[3] = {emptyObject(), emptyObject(), emptyObject()};
    objects[0].id = 4;
    objects[1].id = 9;
    objects[2].id = 9;
    Scene scene{};
    scene.objects = objects;
    scene.objectCount = 3;
    EXPECT_EQ(findObjectIndex(scene, 9), 1);
    EXPECT_EQ(findObject(scene, 9), &objects[1]);
    EXPECT_EQ(findObjectIndex(scene, 4), 0);
    EXPECT_EQ(findObjectIndex(scene, 5), -1);
    EXPECT_EQ(findObject(scene, 5), nullptr);
}
