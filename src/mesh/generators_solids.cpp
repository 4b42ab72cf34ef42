// Cube, Sphere, Cylinder, Cone, Grid and Ring.
#include "mesh/mesh.h"
#include "mesh/primitives.h"

#include <cmath>

using D = double;

// The cube's 14 vertices as bytes: x, y, z, u, v, each times 0.1.
static const int8_t cubeVertices[14][5] = {
    {-5, -5, -5, 0, 0},  {5, -5, -5, 10, 0}, {5, 5, -5, 1, 10},  {-5, 5, -5, 0, 10},
    {0, 0, -5, 5, 5},    {5, -5, 5, 0, 0},   {5, 5, 5, 0, 10},   {5, 0, 0, 5, 5},
    {-5, 5, 5, 10, 0},   {-5, -5, 5, 10, 10}, {0, 0, 5, 5, 5},   {-5, 0, 0, 5, 5},
    {0, -5, 0, 5, 5},    {0, 5, 0, 5, 5},
};

// The 24 faces, four per side, fanned around the side's centre vertex c:
// a, b, c, then the corner coordinates u_a, v_a, u_b, v_b (c has (0.5, 0.5)).
static const int8_t cubeFaces[24][7] = {
    {0, 1, 4, 0, 0, 1, 0},    {1, 2, 4, 1, 0, 1, 1},    {2, 3, 4, 1, 1, 0, 1},
    {3, 0, 4, 0, 1, 0, 0},    {1, 5, 7, 0, 0, 1, 0},    {5, 6, 7, 1, 0, 1, 1},
    {6, 2, 7, 1, 1, 0, 1},    {2, 1, 7, 0, 1, 0, 0},    {5, 9, 10, 0, 0, 1, 0},
    {9, 8, 10, 1, 0, 1, 1},   {8, 6, 10, 1, 1, 0, 1},   {6, 5, 10, 0, 1, 0, 0},
    {9, 0, 11, 0, 0, 1, 0},   {0, 3, 11, 1, 0, 1, 1},   {3, 8, 11, 1, 1, 0, 1},
    {8, 9, 11, 0, 1, 0, 0},   {9, 5, 12, 0, 0, 1, 0},   {5, 1, 12, 1, 0, 1, 1},
    {1, 0, 12, 1, 1, 0, 1},   {0, 9, 12, 0, 1, 0, 0},   {3, 2, 13, 0, 0, 1, 0},
    {2, 6, 13, 1, 0, 1, 1},   {6, 8, 13, 1, 1, 0, 1},   {8, 3, 13, 0, 1, 0, 0},
};

// Scaling by a tenth gives a cube from -0.5 to 0.5. Only the a-b edge of each triangle is marked
// visible, so a wireframe shows the 12 cube edges and not the spokes to the side centres.
PrimitiveStatus generateCube(SceneObject& object) {
    const D tenth = 0.1;
    for (const auto& v : cubeVertices)
        addVertex(object, float(v[0] * tenth), float(v[1] * tenth), float(v[2] * tenth),
                  float(v[3] * tenth), float(v[4] * tenth));
    for (const auto& f : cubeFaces)
        addFaceUV(object, f[0], f[1], f[2], f[3], f[4], f[5], f[6], 0.5f, 0.5f, 1, 0, 0);
    return PrimitiveStatus::Built;
}

PrimitiveStatus generateSphere(SceneObject& object) {
    const int A = object.paramA, B = object.paramB;
    // At least 3 rows means one ring lies between the poles, so the two cap cases below never fall
    // on the same k. The return comes before any vertex is added.
    if (A < 3 || B < 1) return PrimitiveStatus::BelowMinimum;
    addVertex(object, 0, -0.5f, 0, 0.5f, 0);
    addVertex(object, 0, 0.5f, 0, 0.5f, 0);
    for (int k = 1; k <= A - 2; ++k)
        for (int j = 0; j < B; ++j) {
            // Rows 0 and A - 1 are the poles, which already exist as vertices 0 and 1. With A = 5,
            // row 1 has latitude 1/4 * 180 - 90 = -45 degrees.
            const D lat = (D(k) / (A - 1) * 180 - 90) * degreesToRadians;
            const D lon = D(j) / B * fullTurn;
            addVertex(object, float(0.5 * std::cos(lon) * std::cos(lat)), float(0.5 * std::sin(lat)),
                      float(-0.5 * std::sin(lon) * std::cos(lat)), float(D(k) / A), float(D(j) / B));
        }
    // Skips the two poles; k must be from 1 to A - 2. With B = 4, ring(2, 3) is 2 + 4 + 3 = 9.
    auto ring = [B](int k, int j) { return 2 + (k - 1) * B + j; };
    auto f = [](D value) { return float(value); };
    for (int k = 0; k <= A - 2; ++k)
        for (int j1 = 1; j1 <= B; ++j1) {
            // At the seam the vertex index wraps but the texture coordinate does not. With B = 4
            // and j1 = 4, jw is 0 while v1 is 1, so the last strip runs from 0.75 to 1 and not
            // back to 0.
            const int j0 = j1 - 1, jw = j1 % B;
            const D u0 = D(k) / A, u1 = D(k + 1) / A, v0 = D(j0) / B, v1 = D(j1) / B;
            // Each cell between two rings becomes two triangles. Their shared diagonal, from
            // ring(k, j0) to ring(k + 1, jw), is marked hidden in both, since addEdge shows an
            // edge if either face asks for it.
            if (k > 0 && k < A - 2) {
                addShadedFaceUV(object, ring(k, j0), ring(k + 1, j0), ring(k + 1, jw), 2, f(u0),
                                f(v0), f(u1), f(v0), f(u1), f(v1), 1, 0, 1);
                addShadedFaceUV(object, ring(k, j0), ring(k + 1, jw), ring(k, jw), 2, f(u0), f(v0),
                                f(u1), f(v1), f(u0), f(v1), 0, 1, 1);
            } else if (k == 0) {
                addShadedFaceUV(object, ring(1, jw), 0, ring(1, j0), 2, f(1.0 / A), f(v1), 0,
                                f(v1), f(1.0 / A), f(v0), 1, 1, 1);
            } else {
                addShadedFaceUV(object, ring(k, j0), 1, ring(k, jw), 2, f(u0), f(v0), 1, f(v1),
                                f(u0), f(v1), 1, 1, 1);
            }
        }
    return PrimitiveStatus::Built;
}

// A is the number of sides, B the number of rows and C switches the caps on. A = 6, B = 1 with
// caps gives 14 vertices and 24 faces. B is checked because it is a divisor; with A = 0 the loops
// that divide by A do not run.
PrimitiveStatus generateCylinder(SceneObject& object) {
    const int A = object.paramA, B = object.paramB, C = object.paramC;
    if (B < 1) return PrimitiveStatus::BelowMinimum;
    addVertex(object, 0, -0.5f, 0, 0.5f, 0.5f);
    addVertex(object, 0, 0.5f, 0, 0.5f, 0.5f);
    for (int r = 0; r <= B; ++r)
        for (int k = 0; k < A; ++k) {
            const D angle = D(k) / A * 360 * degreesToRadians;
            addVertex(object, float(0.5 * std::cos(angle)), float(D(r) / B - 0.5),
                      float(-0.5 * std::sin(angle)), float(D(k) / A), float(D(r) / B));
        }
    auto ring = [A](int r, int k) { return 2 + r * A + k; };
    auto f = [](D value) { return float(value); };
    for (int W = 0; W < A; ++W) {
        // The index wraps to 0 on the last side, while the angles and u below use W + 1 so that
        // the texture ends at 1.
        const int next = (W + 1) % A;
        const D s0 = std::sin(D(W) / A * fullTurn), c0 = std::cos(D(W) / A * fullTurn);
        const D s1 = std::sin(D(W + 1) / A * fullTurn), c1 = std::cos(D(W + 1) / A * fullTurn);
        // The caps map the texture as a flat disc: sine and cosine go from -1..1 to 0..1, so side
        // 0 starts at (0.5, 1). They reuse the side's ring vertices, so recomputeNormals mixes cap
        // normals into the smooth normals at both rims.
        if (C != 0) {
            addFaceUV(object, 0, ring(0, W), ring(0, next), 0.5f, 0.5f, f((s0 + 1) / 2),
                      f((c0 + 1) / 2), f((s1 + 1) / 2), f((c1 + 1) / 2), 1, 1, 1);
            addFaceUV(object, ring(B, W), 1, ring(B, next), f((s0 + 1) / 2), f((c0 + 1) / 2), 0.5f,
                      0.5f, f((s1 + 1) / 2), f((c1 + 1) / 2), 1, 1, 1);
        }
        const float uW = f(D(W) / A), uNext = f(D(W + 1) / A);
        for (int X = 0; X < B; ++X) {
            const float v0 = f(D(X) / B), v1 = f(D(X + 1) / B);
            // The hidden diagonal runs from ring(X, W) to ring(X + 1, next); the other edges of
            // the cell stay visible.
            addShadedFaceUV(object, ring(X, next), ring(X, W), ring(X + 1, next), 2, uNext, v0, uW,
                            v0, uNext, v1, 1, 1, 0);
            addShadedFaceUV(object, ring(X + 1, next), ring(X, W), ring(X + 1, W), 2, uNext, v1, uW,
                            v0, uW, v1, 0, 1, 1);
        }
    }
    return PrimitiveStatus::Built;
}

// The parameters differ from the cylinder's: here C is the number of rows and B switches the base
// on.
PrimitiveStatus generateCone(SceneObject& object) {
    const int A = object.paramA, B = object.paramB, C = object.paramC;
    if (C < 1) return PrimitiveStatus::BelowMinimum;
    addVertex(object, 0, 0.5f, 0, 0.5f, 0.5f);
    addVertex(object, 0, -0.5f, 0, 0.5f, 0.5f);
    for (int r = 1; r <= C; ++r)
        for (int k = 0; k < A; ++k) {
            const D angle = D(k) / A * 360 * degreesToRadians;
            // Radius and depth below the apex grow together. With C = 4, row 1 has radius 0.125
            // and y = 0.25, and row 4 reaches radius 0.5 at y = -0.5.
            const D radius = 0.5 * r / C;
            const float x = float(radius * std::cos(angle));
            const float z = float(-radius * std::sin(angle));
            // The texture is projected straight down: the rim point at angle 0 has x = 0.5 and
            // gets (1, 0.5). The faces below keep these vertex coordinates.
            addVertex(object, x, float(0.5 - D(r) / C), z, float(D(x) + 0.5), float(0.5 - D(z)));
        }
    // Rows count from 1 because the apex is the single vertex 0, so ring(1, 0) is 2.
    auto ring = [A](int r, int k) { return 2 + (r - 1) * A + k; };
    for (int k = 0; k < A; ++k) {
        const int next = (k + 1) % A;
        addShadedFace(object, ring(1, k), 0, ring(1, next), 2, 1, 1, 1);
        if (B != 0) addFace(object, 1, ring(C, k), ring(C, next), 1, 1, 1);
        for (int r = 1; r < C; ++r) {
            addShadedFace(object, ring(r, k), ring(r, next), ring(r + 1, next), 2, 1, 0, 1);
            addShadedFace(object, ring(r, k), ring(r + 1, next), ring(r + 1, k), 2, 0, 1, 1);
        }
    }
    return PrimitiveStatus::Built;
}

// A flat sheet at y = 0 with one more vertex than cells in each direction: A = 2, B = 3 gives 12
// vertices and 12 triangles.
PrimitiveStatus generateGrid(SceneObject& object) {
    const int A = object.paramA, B = object.paramB;
    if (A < 1 || B < 1) return PrimitiveStatus::BelowMinimum;
    for (int i = 0; i <= A; ++i)
        for (int j = 0; j <= B; ++j)
            addVertex(object, float(D(i) / A - 0.5), 0, float(D(j) / B - 0.5), float(D(i) / A),
                      float(D(j) / B));
    // A row holds B + 1 vertices, so with B = 3, P(1, 2) is 6. The diagonal from P(i, j) to P(i +
    // 1, j + 1) is hidden in both triangles.
    auto P = [B](int i, int j) { return i * (B + 1) + j; };
    for (int i = 0; i < A; ++i)
        for (int j = 0; j < B; ++j) {
            addFace(object, P(i, j), P(i + 1, j), P(i + 1, j + 1), 1, 0, 1);
            addFace(object, P(i, j), P(i + 1, j + 1), P(i, j + 1), 0, 1, 1);
        }
    return PrimitiveStatus::Built;
}

PrimitiveStatus generateRing(SceneObject& object) {
    const int A = object.paramA;
    // Inner radius: 0 to 255 maps to 0 to 0.5, so 102 gives 0.2 and 255 meets the outer edge.
    const D g = D(object.paramB) / 510;
    for (int k = 0; k < A; ++k) {
        const D angle = D(k) / A * 360 * degreesToRadians;
        const float u = float(D(k) / A);
        addVertex(object, float(0.5 * std::cos(angle)), 0, float(-0.5 * std::sin(angle)), u, 0);
        addVertex(object, float(g * std::cos(angle)), 0, float(-g * std::sin(angle)), u, 1);
    }
    for (int k = 0; k < A; ++k) {
        // Outer vertices have even indices and the inner partner follows at + 1. With A = 8 and k
        // = 7, o0 is 14 and o1 wraps to 0, while u1 still reaches 1.
        const int o0 = 2 * (k % A), o1 = 2 * ((k + 1) % A);
        const float u0 = float(D(k) / A), u1 = float(D(k + 1) / A);
        addShadedFaceUV(object, o0, o1, o1 + 1, 1, u0, 0, u1, 0, u1, 1, 1, 0, 1);
        addShadedFaceUV(object, o0, o1 + 1, o0 + 1, 1, u0, 0, u1, 1, u0, 1, 0, 1, 1);
    }
    return PrimitiveStatus::Built;
}
