// The point paths ArcPath and LinePath, and the Sweep that moves a profile
// path along a spine path.
#include "mesh/mesh.h"
#include "mesh/primitives.h"

#include <cmath>

using D = double;

// A + 2 points: the arc's A points plus one before and one after, which give
// a Sweep its end tangents.
PrimitiveStatus generateArcPath(SceneObject& object) {
    // With A = 5 and B = 90 the step is 22.5 degrees and j runs from -1 to 5, so the vertices go
    // from about -22.5 to 112.5 degrees. A below 2 is refused because the step divides by A - 1.
    const int A = object.paramA, B = object.paramB;
    if (A < 2) return PrimitiveStatus::BelowMinimum;
    for (int j = -1; j <= A; ++j) {
        const D angle = D(j) / (A - 1) * B * degreesToRadians;
        addVertex(object, float(0.5 * std::cos(angle)), 0, float(0.5 * std::sin(angle)), 0, 0);
    }
    return PrimitiveStatus::Built;
}

// Runs along z from -0.5 to 0.5, again with one extra point at either end: A = 2 gives z = -1.5,
// -0.5, 0.5 and 1.5.
PrimitiveStatus generateLinePath(SceneObject& object) {
    const int A = object.paramA;
    if (A < 2) return PrimitiveStatus::BelowMinimum;
    for (int i = -1; i <= A; ++i) addVertex(object, 0, 0, float(D(i) / (A - 1) - 0.5), 0, 0);
    return PrimitiveStatus::Built;
}

PrimitiveStatus generateSweep(SceneObject& object) {
    object.cullEnabled = false;  // swept surfaces are seen from both sides
    const SceneObject* S = object.spine;
    const SceneObject* P = object.profile;
    if (!S || !P || S->vertexCount < 2 || P->vertexCount < 2) return PrimitiveStatus::Built;
    const bool closedS = S->paramB == 360, closedP = P->paramB == 360;
    // The two outer points are not swept, and a closed path also drops its last arc point, which
    // falls on the first: a 360-degree arc with A = 5 has 7 vertices and leaves 4.
    const int nS = S->vertexCount - 2 - (closedS ? 1 : 0);
    const int nP = P->vertexCount - 2 - (closedP ? 1 : 0);
    // The product is taken in 64 bits so that two large counts cannot overflow before the
    // comparison. Nothing has been added yet when the sweep is refused.
    if (nS > 0 && nP > 0 && int64_t(nS) * nP > maxMeshVertices) return PrimitiveStatus::TooLarge;

    for (int i = 1; i <= nS; ++i) {
        const Vector3 prev = transformPoint(S->matrix, S->vertices[i - 1].base);
        const Vector3 cur = transformPoint(S->matrix, S->vertices[i].base);
        const Vector3 next = transformPoint(S->matrix, S->vertices[i + 1].base);
        const Vector3 T = vectorNormalize(
            vectorAdd(vectorNormalize(vectorSub(cur, prev)), vectorNormalize(vectorSub(next, prev))));
        const Vector3 side = vectorCross({0, 1, 0}, T);
        const Vector3 bin = vectorCross(side, T);
        const float u = float(D(i - 1) / (nS - 1));
        for (int j = 1; j <= nP; ++j) {
            // The profile's x goes along side and its z along bin; its y is not used.
            const Vector3 p = transformPoint(P->matrix, P->vertices[j].base);
            const Vector3 position =
                vectorAdd(vectorAdd(cur, vectorScale(side, p.x)), vectorScale(bin, p.z));
            addVertex(object, position.x, position.y, position.z, u, float(D(j - 1) / (nP - 1)));
        }
    }

    const int mS = nS + (closedS ? 1 : 0), mP = nP + (closedP ? 1 : 0);
    auto Q = [nP](int s, int k) { return s * nP + k; };
    auto f = [](D value) { return float(value); };
    for (int k = 0; k <= mP - 2; ++k)
        for (int s = 0; s <= mS - 2; ++s) {
            int k0 = k, k1 = k + 1, s0 = s, s1 = s + 1;
            // Indices wrap to the first point at the seam while the coordinates run on to 1: with
            // nP = 4 the last k is 3, k1 becomes 0 and ub is 4 / 4.
            if (closedP) k0 %= nP, k1 %= nP;
            if (closedS) s0 %= nS, s1 %= nS;
            const float ua = f(D(k) / (mP - 1)), ub = f(D(k + 1) / (mP - 1));
            const float va = f(D(s) / (mS - 1)), vb = f(D(s + 1) / (mS - 1));
            addShadedFaceUV(object, Q(s0, k0), Q(s0, k1), Q(s1, k1), 2, ua, va, ub, va, ub, vb, 1,
                            0, 1);
            addShadedFaceUV(object, Q(s0, k0), Q(s1, k1), Q(s1, k0), 2, ua, va, ub, vb, ua, vb, 0,
                            1, 1);
        }
    return PrimitiveStatus::Built;
}
