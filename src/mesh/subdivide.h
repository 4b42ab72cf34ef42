// 1-to-4 subdivision (edge midpoints or modified butterfly points) and the
// butterfly weight table it uses.
#pragma once

#include "mesh/scene.h"

// Rows of butterfly weights by valence; a vertex with more edges than the
// table has rows gets the zero row (its stencil is 0.75 of itself, as at a
// border).
constexpr int maxButterflyValence = 256;

struct ButterflyWeights {
    float w[maxButterflyValence + 1][maxButterflyValence];  // w[n][i], i < n
};

extern ButterflyWeights butterflyWeights;

// Builds the butterfly subdivision weight table; called once at start-up.
void initButterflyWeights();

// Orders every vertex's edge list (valence above 2) by angle around its
// normal, keeping the first edge first.
void sortVertexEdges(SceneObject& object);
// Position of edge in vertex's edge list, or -1.
int edgePosition(const SceneObject& object, int vertex, int edge);
// The half-stencil of vertex for the edge at position start of its sorted
// list: the ring weighted by the table, plus 0.75 of the vertex itself
// unless its valence is 6.
Vector3 stencil(const SceneObject& object, int vertex, int start);
// The new point on edge, from the stencils of its two ends.
Vector3 butterflyPoint(const SceneObject& object, int edge);
