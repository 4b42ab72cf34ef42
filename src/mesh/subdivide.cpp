// 1-to-4 subdivision: every edge gets a new vertex (its midpoint, or the
// modified butterfly point from the two ends' sorted rings) and every face
// is replaced by its centre triangle plus three corner triangles.
#include "mesh/subdivide.h"

#include "mesh/mesh.h"
#include "mesh/mesh_operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using D = double;

ButterflyWeights butterflyWeights;

// Must run before any butterfly subdivision. Rows 0 to 2 stay zero from the memset, so stencil
// gives those valences only their own 0.75 share.
void initButterflyWeights() {
    std::memset(&butterflyWeights, 0, sizeof butterflyWeights);
    float(*w)[maxButterflyValence] = butterflyWeights.w;
    // Apart from row 6, each row filled here sums to about 0.25, which with the vertex's own 0.75
    // makes 1: 5/12 - 1/12 - 1/12 = 0.25.
    w[3][0] = float(5.0 / 12), w[3][1] = float(-1.0 / 12), w[3][2] = float(-1.0 / 12);
    w[4][0] = 0.375f, w[4][1] = 0, w[4][2] = -0.125f, w[4][3] = 0;
    // Entry 0 belongs to the edge being split and is the largest; for n = 5 it is (0.25 + 1 + 0.5)
    // / 5 = 0.35.
    for (int n = 5; n <= maxButterflyValence; ++n)
        for (int i = 0; i < n; ++i)
            w[n][i] = float(
                (0.25 + std::cos(D(6.283f) * i / n) + 0.5 * std::cos(12.566 * i / n)) / n);
    const float regular[6] = {0.5f, 0.0625f, -0.0625f, 0, -0.0625f, 0.0625f};
    // Replaces the row 6 the loop has just computed, so this must come after it. The row sums to
    // 0.5, because butterflyPoint adds two such halves and stencil leaves out the vertex itself.
    std::copy(regular, regular + 6, w[6]);
}

// 180 / 3.1415: radians to degrees as the angular sort converts them.
constexpr double radiansToDegrees = 57.29747;

// Reads normalSum and base, so both must be current. The resulting ring order is what lets stencil
// pair weights with neighbours by position.
void sortVertexEdges(SceneObject& object) {
    std::vector<Vector3> q;
    std::vector<float> angle;
    for (int v = 0; v < object.vertexCount; ++v) {
        MeshVertex& vertex = object.vertices[v];
        const int n = vertex.edgeCount;
        if (n <= 2) continue;
        const Vector3 N = vectorNormalize(vertex.normalSum);
        q.resize(size_t(n));
        angle.resize(size_t(n));
        for (int j = 0; j < n; ++j) {
            const Vector3 d = vectorSub(
                object.vertices[otherEnd(object, v, vertex.edgeList[j])].base, vertex.base);
            // Removing the part along N flattens the edge direction into the tangent plane, so
            // that angles between edges compare on one plane.
            q[j] = vectorNormalize(vectorSub(d, vectorScale(N, vectorDot(d, N))));
        }
        const Vector3 R = q[0];
        angle[0] = 0;
        for (int j = 1; j < n; ++j) {
            // Rounding can push the dot product of two unit vectors just past 1, where acos would
            // give NaN and upset the sort.
            const float x = std::clamp(vectorDot(q[j], R), -1.0f, 1.0f);
            angle[j] = float(std::acos(D(x)) * radiansToDegrees);
            // acos only covers 0 to 180; the sign against N tells the two sides apart, so 90
            // degrees on the negative side becomes 270.
            if (vectorDot(vectorCross(q[j], R), N) < 0) angle[j] = float(360.0 - angle[j]);
        }
        // Selection sort; among equal angles the last one is taken.
        for (int p = 0; p < n; ++p) {
            int best = p;
            for (int j = p + 1; j < n; ++j)
                if (angle[j] <= angle[best]) best = j;
            // Angles and edges swap together so that angle[p] keeps describing edgeList[p].
            std::swap(angle[p], angle[best]);
            std::swap(vertex.edgeList[p], vertex.edgeList[best]);
        }
    }
}

int edgePosition(const SceneObject& object, int vertex, int edge) {
    const MeshVertex& v = object.vertices[vertex];
    for (int k = 0; k < v.edgeCount; ++k)
        if (v.edgeList[k] == edge) return k;
    return -1;
}

// The ring is read from start and wraps round, so weight 0 falls on the edge being split: with n =
// 5 and start = 3 the order is 3, 4, 0, 1, 2. A vertex without edges skips the loop, and the
// modulo with it.
Vector3 stencil(const SceneObject& object, int vertex, int start) {
    const MeshVertex& v = object.vertices[vertex];
    const int n = v.edgeCount;
    D s[3] = {0, 0, 0};
    if (n <= maxButterflyValence) {
        const float* w = butterflyWeights.w[n];
        for (int i = 0; i < n; ++i) {
            const Vector3 p =
                object.vertices[otherEnd(object, vertex, v.edgeList[(start + i) % n])].base;
            s[0] += D(w[i]) * p.x;
            s[1] += D(w[i]) * p.y;
            s[2] += D(w[i]) * p.z;
        }
    }
    Vector3 S{float(s[0]), float(s[1]), float(s[2])};
    if (n != 6)
        S = {float(D(S.x) + 0.75 * v.base.x), float(D(S.y) + 0.75 * v.base.y),
             float(D(S.z) + 0.75 * v.base.z)};
    return S;
}

Vector3 butterflyPoint(const SceneObject& object, int edge) {
    const int lo = object.edges[edge].lo, hi = object.edges[edge].hi;
    const bool regularLo = object.vertices[lo].edgeCount == 6;
    const bool regularHi = object.vertices[hi].edgeCount == 6;
    // Every edge is in both of its ends' lists.
    const int kl = std::max(0, edgePosition(object, lo, edge));
    const int kh = std::max(0, edgePosition(object, hi, edge));
    // Two regular ends contribute weights of 0.5 each, so the sum needs no scaling.
    if (regularLo && regularHi) return vectorAdd(stencil(object, lo, kl), stencil(object, hi, kh));
    // With one irregular end, its stencil alone carries the full weight and the regular end is
    // ignored.
    if (regularLo) return stencil(object, hi, kh);
    if (regularHi) return stencil(object, lo, kl);
    return vectorScale(vectorAdd(stencil(object, lo, kl), stencil(object, hi, kh)), 0.5f);
}

static float half(float a, float b) { return float((D(a) + b) / 2); }

void subdivide(SceneObject& object, bool linear) {
    // Both loops below must cover only the original edges and faces, while the object's own counts
    // change as they run.
    const int edgeCount = object.edgeCount, faceCount = object.faceCount;
    std::vector<int32_t> newVertex(size_t(edgeCount), -1);
    if (!linear) {
        for (int v = 0; v < object.vertexCount; ++v)
            object.vertices[v].pos = object.vertices[v].base;
        // The sort projects along the vertex normals, so they are recomputed from the base shape
        // first; butterflyPoint then needs the sorted lists.
        recomputeNormals(object);
        sortVertexEdges(object);
    }

    // New vertices in reverse edge order, with the uv of the edge's lo end.
    for (int e = edgeCount - 1; e >= 0; --e) {
        const MeshEdge& edge = object.edges[e];
        const MeshVertex& lo = object.vertices[edge.lo];
        const Vector3 P = linear
                              ? vectorScale(vectorAdd(lo.base, object.vertices[edge.hi].base), 0.5f)
                              : butterflyPoint(object, e);
        // P, u and v are copied out before addVertex, since lo would dangle if the array moved.
        // With V vertices and 3 edges, edge 2 gets vertex V, edge 1 V + 1 and edge 0 V + 2.
        const float u = lo.uv[0], v = lo.uv[1];
        addVertex(object, P.x, P.y, P.z, u, v);  // may move the vertex array
        newVertex[size_t(e)] = object.vertexCount - 1;
    }

    // The edges are rebuilt from the new faces; their storage is kept.
    object.edgeCount = 0;
    // The old lists hold numbers of discarded edges. They can go only now, after butterflyPoint
    // has used them; newVertex still maps the old edge numbers kept in the faces.
    for (int v = 0; v < object.vertexCount; ++v) object.vertices[v].edgeCount = 0;
    for (int n = faceCount - 1; n >= 0; --n) {
        // A copy, because adding faces may move the array and face n is overwritten below; t
        // points into this copy.
        const MeshFace f = object.faces[n];
        const uint8_t shade = linear ? f.shade : 2;
        const int a = f.vert0, b = f.vert1, c = f.vert2;
        const int m01 = newVertex[size_t(f.edge01)], m02 = newVertex[size_t(f.edge02)],
                  m12 = newVertex[size_t(f.edge12)];
        const float(*t)[2] = f.uvBase;
        const float h01[2] = {half(t[0][0], t[1][0]), half(t[0][1], t[1][1])};
        const float h12[2] = {half(t[1][0], t[2][0]), half(t[1][1], t[2][1])};
        const float h20[2] = {half(t[2][0], t[0][0]), half(t[2][1], t[0][1])};
        // Each corner triangle starts at an original vertex and keeps the winding of a, b, c, as
        // does the centre m01, m12, m02.
        addShadedFaceUV(object, a, m01, m02, shade, t[0][0], t[0][1], h01[0], h01[1], h20[0],
                        h20[1], 1, 1, 1);
        addShadedFaceUV(object, b, m12, m01, shade, t[1][0], t[1][1], h12[0], h12[1], h01[0],
                        h01[1], 1, 1, 1);
        addShadedFaceUV(object, c, m02, m12, shade, t[2][0], t[2][1], h20[0], h20[1], h12[0],
                        h12[1], 1, 1, 1);
        // Face n becomes the centre triangle.
        const int e01 = addEdge(object, m01, m12, n, 1);
        const int e02 = addEdge(object, m01, m02, n, 1);
        const int e12 = addEdge(object, m12, m02, n, 1);
        // The reference is taken only after the three corner faces have been added.
        MeshFace& centre = object.faces[n];
        centre.shade = shade;
        centre.vert0 = m01, centre.vert1 = m12, centre.vert2 = m02;
        const float corners[3][2] = {{h01[0], h01[1]}, {h12[0], h12[1]}, {h20[0], h20[1]}};
        std::memcpy(centre.uvBase, corners, sizeof corners);
        centre.edge01 = e01, centre.edge02 = e02, centre.edge12 = e12;
    }
    // Runs last because the centre faces had only their uvBase written.
    applyUvTransform(object);
}
