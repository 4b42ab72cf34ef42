// Face selection steps and the vertex selection they give.
#include "mesh/selection.h"

#include "anim/math.h"
#include "anim/random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum StepKind { growStep = 1, randomStep = 2 };
enum StepOp { unionOp = 0, subtractOp = 1, toggleOp = 2 };

// Distance of a face not reached by a grow step.
constexpr int32_t unreached = 65536;

// Scratch of one selection program, reused from step to step.
struct StepMarks {
    std::vector<uint8_t> mark;
    std::vector<int32_t> dist;
    std::vector<int32_t> queue;
};

// Marks every face whose shortest distance from face, counted in crossings of
// shared edges, is at most steps. Breadth first, so each face is visited
// once; the neighbour across an edge is its other face (face0, or face1 when
// face0 is this face), and an edge with one face has none.
void grow(const SceneObject& object, int face, int steps, StepMarks& m) {
    if (face < 0 || face >= object.faceCount) return;
    m.mark[size_t(face)] = 1;
    m.dist[size_t(face)] = 0;
    m.queue.assign(1, face);
    for (size_t head = 0; head < m.queue.size(); ++head) {
        const int f = m.queue[head];
        const int32_t depth = m.dist[size_t(f)];
        if (depth >= steps) continue;
        const MeshFace& mf = object.faces[f];
        for (int e : {mf.edge01, mf.edge02, mf.edge12}) {
            const MeshEdge& edge = object.edges[e];
            if (edge.face1 < 0) continue;
            const int neighbour = edge.face0 == f ? edge.face1 : edge.face0;
            if (m.dist[size_t(neighbour)] > depth + 1) {
                m.dist[size_t(neighbour)] = depth + 1;
                m.mark[size_t(neighbour)] = 1;
                m.queue.push_back(neighbour);
            }
        }
    }
}

void markRandom(const SceneObject& object, const SelectionStep& step, StepMarks& m) {
    seedRandom(uint32_t(step.b));
    for (int n = 0; n < step.c; ++n) {
        const double i = std::nearbyint(step.a * (double(randomSigned()) + 0.5));
        if (i >= 0 && i < object.faceCount) m.mark[size_t(i)] = 1;
    }
}

void runStep(SceneObject& object, const SelectionStep& step, StepMarks& m) {
    std::fill(m.mark.begin(), m.mark.end(), 0);
    std::fill(m.dist.begin(), m.dist.end(), unreached);
    if (step.kind == growStep) grow(object, step.a, step.b, m);
    else if (step.kind == randomStep) markRandom(object, step, m);
    for (int f = 0; f < object.faceCount; ++f) {
        uint8_t& selected = object.faces[f].selected;
        const uint8_t mark = m.mark[size_t(f)];
        switch (step.op) {
        case unionOp: selected = selected | mark; break;
        case subtractOp:
            if (mark) selected = 0;
            break;
        case toggleOp: selected = selected ^ mark; break;
        default: break;
        }
    }
}

}  // namespace

void applySelectionList(SceneObject& object, const SelectionStep* steps, int stepCount,
                        int stepLimit) {
    for (int f = 0; f < object.faceCount; ++f) object.faces[f].selected = 0;
    const int last = stepLimit == -1 ? stepCount - 1 : std::min(stepLimit, stepCount - 1);
    if (last < 0) return;
    StepMarks m;
    m.mark.resize(size_t(object.faceCount));
    m.dist.resize(size_t(object.faceCount));
    for (int s = 0; s <= last; ++s) runStep(object, steps[s], m);
}

void selectVertices(SceneObject& object, int mode) {
    for (int v = 0; v < object.vertexCount; ++v) {
        MeshVertex& vertex = object.vertices[v];
        vertex.affected = 0;
        vertex.selectedFaceCount = 0;
        vertex.faceCount = 0;
    }
    for (int f = 0; f < object.faceCount; ++f) {
        const MeshFace& face = object.faces[f];
        for (int corner : {face.vert0, face.vert1, face.vert2}) {
            MeshVertex& vertex = object.vertices[corner];
            if (mode == 2) {
                vertex.faceCount++;
                if (face.selected) vertex.selectedFaceCount++;
            } else if (face.selected) {
                vertex.affected = 1;
            }
        }
    }
    if (mode == 2)
        for (int v = 0; v < object.vertexCount; ++v) {
            MeshVertex& vertex = object.vertices[v];
            vertex.affected = vertex.selectedFaceCount == vertex.faceCount;
        }
}
