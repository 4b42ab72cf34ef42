// The primitive generators: counts, winding, edge visibility, coordinates.
#include "anim/random.h"
#include "mesh/mesh.h"
#include "mesh/primitives.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

// Builds primitive meshes in memory and checks them against fixed figures for counts, winding and
// coordinates. A test takes a blank object from objectOf, sets further fields if needed, and calls
// buildPrimitive, which fills in the mesh and returns a status; built does both steps at once.
// Repeat, mirror and shade override take effect during the build, so they are set before it.
// Sweep, Scatter and Supershape hold pointers to other objects or to a parameter record, which
// must live until the build is done.
static SceneObject objectOf(ObjectType type, int a = 0, int b = 0, int c = 0) {
    SceneObject o{};
    o.type = type;
    o.paramA = a;
    o.paramB = b;
    o.paramC = c;
    o.repeatU = o.repeatV = 1;
    o.matrix = matrixIdentity();
    return o;
}

// EXPECT, because ASSERT cannot be used in a function that returns a value: after a failed build
// the test goes on with the object as it is.
static SceneObject built(ObjectType type, int a = 0, int b = 0, int c = 0) {
    SceneObject o = objectOf(type, a, b, c);
    EXPECT_EQ(buildPrimitive(o), PrimitiveStatus::Built);
    return o;
}

static int visibleEdges(const SceneObject& o) {
    int n = 0;
    for (int i = 0; i < o.edgeCount; ++i) n += o.edges[i].visible != 0;
    return n;
}

static Vector3 centroid(const SceneObject& o, const MeshFace& f) {
    Vector3 sum = vectorAdd(vectorAdd(o.vertices[f.vert0].base, o.vertices[f.vert1].base),
                            o.vertices[f.vert2].base);
    return vectorScale(sum, 1.0f / 3);
}

// Sphere 5 x 6, worked through: 2 poles and 3 rings of 6 give 20 vertices; 2 caps of 6 triangles
// and 2 bands of 12 give 36 faces. Closed, so 36 * 3 / 2 = 54 edges, and hiding the 12 quad
// diagonals leaves 42 visible.
TEST(Primitives, CountsAndVisibleEdges) {
    struct Case {
        const char* name;
        ObjectType type;
        int a, b, c;
        // Open shapes also have border edges with a single face: Grid 3 x 2 has 9 + 8 = 17 visible
        // lines and 6 hidden diagonals, 23 in all. A path has vertices only, two more than its
        // points.
        int vertices, faces, edges, visible;
    } cases[] = {
        {"Cube", ObjectType::Cube, 0, 0, 0, 14, 24, 36, 12},
        {"Sphere 3 x 4: one ring, two caps", ObjectType::Sphere, 3, 4, 0, 6, 8, 12, 12},
        {"Sphere 5 x 6", ObjectType::Sphere, 5, 6, 0, 20, 36, 54, 42},
        {"Grid 1 x 1", ObjectType::Grid, 1, 1, 0, 4, 2, 5, 4},
        {"Grid 3 x 2", ObjectType::Grid, 3, 2, 0, 12, 12, 23, 17},
        {"Cylinder, open ends", ObjectType::Cylinder, 4, 1, 0, 10, 8, 16, 12},
        {"Cylinder with caps", ObjectType::Cylinder, 4, 2, 1, 14, 24, 36, 28},
        {"Cone with base", ObjectType::Cone, 4, 1, 2, 10, 16, 24, 20},
        {"Cone without base", ObjectType::Cone, 5, 0, 1, 7, 5, 10, 10},
        {"Ring", ObjectType::Ring, 6, 128, 0, 12, 12, 24, 18},
        {"ArcPath 5 points", ObjectType::ArcPath, 5, 360, 0, 7, 0, 0, 0},
        {"LinePath 2 points", ObjectType::LinePath, 2, 0, 0, 4, 0, 0, 0},
        {"types 8, 9 and 15 have no geometry", ObjectType(8), 3, 3, 3, 0, 0, 0, 0},
        {"", ObjectType(9), 3, 3, 3, 0, 0, 0, 0},
        {"", ObjectType(15), 3, 3, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject o = built(c.type, c.a, c.b, c.c);
        EXPECT_EQ(o.vertexCount, c.vertices);
        EXPECT_EQ(o.faceCount, c.faces);
        EXPECT_EQ(o.edgeCount, c.edges);
        EXPECT_EQ(visibleEdges(o), c.visible);
    }
}

// Each row lies under one limit: a Sphere with A 2 is refused where 3 builds, a LinePath with 1
// point where 2 builds. The Cone's third parameter, its number of bands, may not be 0, but its
// second, the base, may.
TEST(Primitives, BelowTheMinimumsNothingIsBuilt) {
    struct Case {
        ObjectType type;
        int a, b, c;
    } cases[] = {
        {ObjectType::Sphere, 2, 4, 0},   {ObjectType::Sphere, 3, 0, 0}, {ObjectType::Cylinder, 4, 0, 1},
        {ObjectType::Cone, 4, 1, 0},     {ObjectType::Grid, 0, 2, 0},   {ObjectType::Grid, 2, 0, 0},
        {ObjectType::ArcPath, 1, 90, 0}, {ObjectType::LinePath, 1, 0, 0},
        {ObjectType::Supershape, 0, 0, 0},  // no parameter record
    };
    for (const Case& c : cases) {
        SceneObject o = objectOf(c.type, c.a, c.b, c.c);
        EXPECT_EQ(buildPrimitive(o), PrimitiveStatus::BelowMinimum) << int(c.type);
        EXPECT_EQ(o.vertexCount, 0);
        EXPECT_EQ(o.faceCount, 0);
    }
}

// These solids have the origin inside them, so the vector to a face's centre points outwards and a
// positive dot product means the normal does too. One reversed triangle turns the product
// negative.
TEST(Primitives, ClosedShapesFaceOutwards) {
    struct Case {
        const char* name;
        ObjectType type;
        int a, b, c;
    } cases[] = {
        {"Cube", ObjectType::Cube, 0, 0, 0},          {"Sphere", ObjectType::Sphere, 7, 9, 0},
        {"Sphere 3", ObjectType::Sphere, 3, 5, 0},    {"Cylinder", ObjectType::Cylinder, 7, 3, 1},
        {"Cone", ObjectType::Cone, 6, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject o = built(c.type, c.a, c.b, c.c);
        for (int i = 0; i < o.vertexCount; ++i) o.vertices[i].pos = o.vertices[i].base;
        recomputeNormals(o);
        for (int i = 0; i < o.faceCount; ++i)
            EXPECT_GT(vectorDot(o.faces[i].normal, centroid(o, o.faces[i])), 0.0f) << "face " << i;
    }
    // The Grid faces +y. The Ring's winding (outer k, outer k + 1, inner
    // k + 1, with angles turning from +x towards -z) gives it -y normals, the
    // same side as the Cone's base cap.
    SceneObject grid = built(ObjectType::Grid, 3, 100);
    for (int i = 0; i < grid.faceCount; ++i) EXPECT_GT(grid.faces[i].normal.y, 0.0f);
    SceneObject ring = built(ObjectType::Ring, 3, 100);
    for (int i = 0; i < ring.faceCount; ++i) EXPECT_LT(ring.faces[i].normal.y, 0.0f);
}

TEST(Primitives, CubeTablesAndCoordinates) {
    SceneObject cube = built(ObjectType::Cube);
    EXPECT_EQ(cube.vertices[2].uv[0], 0.1f);  // the table's 0.1, not 1.0
    EXPECT_EQ(cube.vertices[2].uv[1], 1.0f);
    EXPECT_EQ(cube.vertices[9].base.x, -0.5f);
    EXPECT_EQ(cube.vertices[9].base.z, 0.5f);
    for (int side = 0; side < 6; ++side) {
        // Each side is a fan of four triangles around its centre, so the first two corners walk
        // round the unit square and the third is (0.5, 0.5). That makes 8 corners and 6 centres,
        // 14 vertices.
        const float corners[4][2][2] = {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}},
                                        {{0, 1}, {0, 0}}};
        for (int k = 0; k < 4; ++k) {
            const MeshFace& f = cube.faces[4 * side + k];
            EXPECT_EQ(f.shade, 0);
            EXPECT_EQ(f.uv[0][0], corners[k][0][0]);
            EXPECT_EQ(f.uv[0][1], corners[k][0][1]);
            EXPECT_EQ(f.uv[1][0], corners[k][1][0]);
            EXPECT_EQ(f.uv[1][1], corners[k][1][1]);
            EXPECT_EQ(f.uv[2][0], 0.5f);
            EXPECT_EQ(f.uv[2][1], 0.5f);
            // Only the outer edge (a, b) is visible.
            EXPECT_EQ(cube.edges[f.edge01].visible, 1);
            EXPECT_EQ(cube.edges[f.edge02].visible, 0);
        }
    }
    SceneObject smooth = objectOf(ObjectType::Cube);
    // The build copies the override into every face. The 0 that objectOf leaves keeps the shape's
    // own shade, such as 2 on the Sphere.
    smooth.shadeOverride = 2;
    buildPrimitive(smooth);
    for (int i = 0; i < smooth.faceCount; ++i) EXPECT_EQ(smooth.faces[i].shade, 2);
}

TEST(Primitives, SphereCylinderAndGridCoordinates) {
    SceneObject sphere = built(ObjectType::Sphere, 3, 4);
    for (int i = 0; i < sphere.faceCount; ++i) {
        const MeshFace& f = sphere.faces[i];
        // Vertices 0 and 1 are the poles. With A 3 there is one ring and no band between rings, so
        // every triangle touches a pole.
        const bool cap = f.vert0 < 2 || f.vert1 < 2 || f.vert2 < 2;
        EXPECT_TRUE(cap) << i;  // all faces come from the two caps
        EXPECT_EQ(f.shade, 2);
    }
    EXPECT_EQ(sphere.vertices[2].base.y, 0.0f);  // the one ring is the equator
    SceneObject bands = built(ObjectType::Sphere, 6, 8);
    // u runs with the latitude index over A: the north cap's pole corner is 1.
    const MeshFace& north = bands.faces[bands.faceCount - 1];
    EXPECT_EQ(north.vert1, 1);
    EXPECT_EQ(north.uv[1][0], 1.0f);
    EXPECT_EQ(north.uv[0][0], float(4.0 / 6));

    SceneObject cylinder = built(ObjectType::Cylinder, 5, 2, 1);
    int flat = 0, smooth = 0;
    for (int i = 0; i < cylinder.faceCount; ++i) (cylinder.faces[i].shade == 2 ? smooth : flat)++;
    // Two caps of 5 triangles are flat; 2 bands of 5 quads make 20 smooth ones.
    EXPECT_EQ(flat, 10);
    EXPECT_EQ(smooth, 20);
    // The last segment ends at u = 1 while its vertices wrap to point 0.
    const MeshFace& last = cylinder.faces[cylinder.faceCount - 1];
    EXPECT_EQ(last.uv[0][0], 1.0f);
    // The 2 cap centres come first, then rings of 5, so ring 2 starts at 12. With u 0 on this
    // corner the texture would run backwards across the last segment.
    EXPECT_EQ(last.vert0, 2 + 2 * 5 + 0);

    SceneObject grid = objectOf(ObjectType::Grid, 1, 1);
    grid.repeatU = 2;
    grid.mirrorV = true;
    buildPrimitive(grid);
    EXPECT_EQ(grid.faces[0].vert2, 3);
    EXPECT_EQ(grid.edges[grid.faces[0].edge02].visible, 0);  // the diagonal (0, 3)
    // uvBase keeps the untransformed coordinates and uv the transformed ones: u 1 * 2 = 2, and
    // mirroring turns v 1 into -1.
    EXPECT_EQ(grid.faces[0].uvBase[1][0], 1.0f);             // vertex 2 = (i 1, j 0)
    EXPECT_EQ(grid.faces[0].uv[1][0], 2.0f);
    EXPECT_EQ(grid.faces[0].uv[2][1], -1.0f);
}

// Five points over 360 degrees lie 90 apart, so the fifth repeats the first. The Sweep drops the
// repeat and joins its last segment back to point 0.
TEST(Primitives, ArcPathClosesASweep) {
    SceneObject arc = built(ObjectType::ArcPath, 5, 360);
    EXPECT_NEAR(arc.vertices[5].base.x, arc.vertices[1].base.x, 1e-3);
    EXPECT_NEAR(arc.vertices[5].base.z, arc.vertices[1].base.z, 1e-3);
    SceneObject spine = built(ObjectType::LinePath, 3);
    SceneObject sweep = objectOf(ObjectType::Sweep);
    sweep.cullEnabled = true;
    sweep.spine = &spine;
    sweep.profile = &arc;
    ASSERT_EQ(buildPrimitive(sweep), PrimitiveStatus::Built);
    EXPECT_FALSE(sweep.cullEnabled);
    EXPECT_EQ(sweep.vertexCount, 3 * 4);  // arc point 4 (vertex 5) is skipped
    // 2 spine segments, 4 quads around, 2 triangles each.
    EXPECT_EQ(sweep.faceCount, 2 * 4 * 2);
    int boundary = 0;
    // A negative face1 marks an edge that has only one face.
    for (int i = 0; i < sweep.edgeCount; ++i) boundary += sweep.edges[i].face1 < 0;
    EXPECT_EQ(boundary, 2 * 4);  // only the two open ends of the tube
    // Spine along z: every ring is the profile circle around its spine point.
    for (int i = 0; i < sweep.vertexCount; ++i) {
        const Vector3 p = sweep.vertices[i].base;
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 1e-6);
        EXPECT_EQ(p.z, spine.vertices[1 + i / 4].base.z);
    }
    // Faces run over spine segments s within each profile segment k, two per quad, so the closing
    // segment starts at face 12.
    const MeshFace& seam = sweep.faces[2 * (3 * 2 + 0)];  // k = 3, s = 0
    EXPECT_EQ(seam.uv[1][0], 1.0f);  // u along the profile closes at 1
    EXPECT_EQ(seam.vert1, 0);        // onto profile point 0

    SceneObject missing = objectOf(ObjectType::Sweep);
    missing.spine = &spine;
    // A Sweep with one path unset counts as Built with an empty mesh, not as BelowMinimum.
    EXPECT_EQ(buildPrimitive(missing), PrimitiveStatus::Built);
    EXPECT_EQ(missing.vertexCount, 0);
}

// The second parameter scales the inner radius as a byte: 0 puts it at the centre, 255 at the
// outer 0.5. Outer points have even indices, inner points odd ones.
TEST(Primitives, RingWithoutHoleIsADisc) {
    SceneObject ring = built(ObjectType::Ring, 8, 0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ring.vertices[2 * k + 1].base.x, 0.0f);
        EXPECT_EQ(ring.vertices[2 * k + 1].base.z, 0.0f);
        EXPECT_NEAR(vectorLength(ring.vertices[2 * k].base), 0.5, 1e-6);
    }
    for (int i = 0; i < ring.faceCount; ++i) EXPECT_EQ(ring.faces[i].shade, 1);
    SceneObject full = built(ObjectType::Ring, 8, 255);
    EXPECT_NEAR(vectorLength(full.vertices[1].base), 0.5, 1e-6);
}

TEST(Primitives, ScatterIsRepeatable) {
    SceneObject cube = built(ObjectType::Cube);
    cube.matrix = matrixTranslation(0, 2, 0);
    auto scatter = [&cube](int perturb) {
        // Puts the generator in a different state before each build, so equal meshes show that
        // earlier draws have no influence.
        seedRandom(perturb);
        nextRandom();
        SceneObject o = objectOf(ObjectType::Scatter, 51, 2, 128);
        o.paramE = &cube;
        EXPECT_EQ(buildPrimitive(o), PrimitiveStatus::Built);
        return o;
    };
    SceneObject first = scatter(3), second = scatter(12345);
    // 24 cube faces with 2 blades each make 48 blades, of 4 vertices and 2 triangles.
    ASSERT_EQ(first.vertexCount, 192);
    ASSERT_EQ(first.faceCount, 96);
    // The generator was reseeded with 115 and drew four values per blade.
    seedRandom(115);
    for (int i = 0; i < 4 * 48; ++i) nextRandom();
    const int expectedNext = nextRandom();
    SceneObject third = scatter(1);
    // The build must leave the generator just after its 192 draws; one draw too many or too few
    // changes this value.
    EXPECT_EQ(nextRandom(), expectedNext);
    for (int i = 0; i < 192; ++i) {
        EXPECT_EQ(first.vertices[i].base.x, second.vertices[i].base.x);
        EXPECT_EQ(first.vertices[i].base.y, second.vertices[i].base.y);
        EXPECT_EQ(first.vertices[i].base.z, third.vertices[i].base.z);
    }
    // Each blade stands on its face's centre (through the source's matrix)
    // and rises along the face normal by the height 128 / 255.
    for (int q = 0; q < 48; ++q) {
        const MeshFace& f = cube.faces[q / 2];
        Vector3 centre = vectorAdd(centroid(cube, f), {0, 2, 0});
        // v0 and v3 are the blade's two lower corners, and v1 stands above v0.
        const Vector3 v0 = first.vertices[4 * q].base, v1 = first.vertices[4 * q + 1].base;
        const Vector3 v3 = first.vertices[4 * q + 3].base;
        const Vector3 mid = vectorScale(vectorAdd(v0, v3), 0.5f);
        EXPECT_NEAR(vectorLength(vectorSub(mid, centre)), 0, 1e-6);
        EXPECT_NEAR(vectorLength(vectorSub(v1, v0)), 128.0 / 255, 1e-6);
    }
}

TEST(Primitives, UnitSupershapeIsTheUnitSphere) {
    // A first argument of 0 removes the angle: the cosine term is 1 and the sine term 0, so the
    // result is exact. In the next call the sum is cos² + sin², which is 1 only within rounding.
    EXPECT_EQ(superformula(0, 1, 1, 1, 1, 1, 0.7), 1.0);
    EXPECT_NEAR(superformula(4, 2, 2, 2, 1, 1, 0.5), 1 / std::sqrt(1.0), 1e-12);
    SupershapeParams r{};
    r.n1First = r.n2First = r.n3First = r.aFirst = r.bFirst = 1;
    r.n1Second = r.n2Second = r.n3Second = r.aSecond = r.bSecond = 1;
    r.spherical = 1;
    r.phiStart = -180, r.phiEnd = 180, r.thetaStart = -90, r.thetaEnd = 90;
    r.phiSteps = 8, r.thetaSteps = 6;
    SceneObject shape = objectOf(ObjectType::Supershape);
    shape.supershape = &r;
    ASSERT_EQ(buildPrimitive(shape), PrimitiveStatus::Built);
    // 8 and 6 steps have 9 and 7 sample lines. The lines at -180 and 180 coincide but are both
    // stored.
    EXPECT_EQ(shape.vertexCount, 9 * 7);
    EXPECT_EQ(shape.faceCount, 8 * 6 * 2);
    for (int i = 0; i < shape.vertexCount; ++i)
        EXPECT_NEAR(vectorLength(shape.vertices[i].base), 1.0, 1e-6) << i;
    // Vertices run over theta first, 7 to a phi line, so this one is phi step 2 of 8 and theta
    // step 3 of 6.
    EXPECT_EQ(shape.vertices[7 * 2 + 3].uv[0], 0.25f);  // k / N1
    EXPECT_EQ(shape.vertices[7 * 2 + 3].uv[1], 0.5f);   // u / N2
    // The object points at r, so the change reaches the next build.
    r.phiSteps = 0;
    EXPECT_EQ(buildPrimitive(shape), PrimitiveStatus::BelowMinimum);
}

TEST(Primitives, OversizedDerivedMeshesAreRefused) {
    SupershapeParams r{};
    r.n1First = r.n2First = r.n3First = r.aFirst = r.bFirst = 1;
    r.n1Second = r.n2Second = r.n3Second = r.aSecond = r.bSecond = 1;
    r.spherical = 1;
    r.phiSteps = r.thetaSteps = 255;
    SceneObject big = objectOf(ObjectType::Supershape);
    big.supershape = &r;
    ASSERT_EQ(buildPrimitive(big), PrimitiveStatus::Built);  // 65 536 vertices is fine
    SceneObject sweep = objectOf(ObjectType::Sweep);
    // A ring of some 65 536 points at each of some 65 536 spine points is about 4.3 billion
    // vertices, more than a 32-bit count can hold.
    sweep.spine = sweep.profile = &big;
    EXPECT_EQ(buildPrimitive(sweep), PrimitiveStatus::TooLarge);
    EXPECT_EQ(sweep.vertexCount, 0);
    // 255 * 255 * 2 = 130 050 source faces with 255 blades of 4 vertices each would need 132 651
    // 000 vertices.
    SceneObject scatter = objectOf(ObjectType::Scatter, 10, 255, 10);
    scatter.paramE = &big;
    EXPECT_EQ(buildPrimitive(scatter), PrimitiveStatus::TooLarge);
    EXPECT_EQ(scatter.vertexCount, 0);
}
