// Smoothing: every vertex moves towards the average of its edge neighbours,
// itself counted twice.
#include "mesh/mesh.h"
#include "mesh/mesh_operators.h"

#include <cstddef>
#include <vector>

using D = double;

// All averages go into next before any position is stored, so every vertex sees its neighbours'
// old positions, whatever the order.
void smoothOnce(SceneObject& object) {
    std::vector<Vector3> next(size_t(object.vertexCount));
    for (int v = 0; v < object.vertexCount; ++v) {
        const MeshVertex& vertex = object.vertices[v];
        D s[3] = {2.0 * vertex.base.x, 2.0 * vertex.base.y, 2.0 * vertex.base.z};
        for (int k = 0; k < vertex.edgeCount; ++k) {
            const Vector3 p = object.vertices[otherEnd(object, v, vertex.edgeList[k])].base;
            s[0] += p.x;
            s[1] += p.y;
            s[2] += p.z;
        }
        // A vertex without edges divides 2 * base by 2 and stays put. With x at 0 and neighbours
        // at 3 and 6, it moves to 9 / 4 = 2.25.
        const D n = vertex.edgeCount + 2;
        next[size_t(v)] = {float(s[0] / n), float(s[1] / n), float(s[2] / n)};
    }
    for (int v = 0; v < object.vertexCount; ++v) object.vertices[v].base = next[size_t(v)];
}
