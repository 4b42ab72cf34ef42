// Scatter (blades standing on the faces of another object) and Supershape
// (a grid over two superformula radii).
#include "mesh/mesh.h"
#include "mesh/primitives.h"

#include "anim/random.h"

#include <cmath>

using D = double;

// Stands paramB upright quads at the centre of each face of paramE, up to paramA / 255 wide and
// paramC / 255 high, so 51 means 0.2. The fixed seed makes every build repeat the same blades.
// Without a source object the result is empty but still Built.
PrimitiveStatus generateScatter(SceneObject& object) {
    const SceneObject* O = object.paramE;
    const float w = float(D(object.paramA) / 255), h = float(D(object.paramC) / 255);
    const int n = object.paramB;
    seedRandom(115);
    if (!O) return PrimitiveStatus::Built;
    const int faceCount = O->faceCount;
    // Four vertices per blade: 1000 faces with 20 blades need 80,000. The 64-bit product keeps
    // large counts from overflowing before the comparison.
    if (int64_t(faceCount) * n * 4 > maxMeshVertices) return PrimitiveStatus::TooLarge;
    for (int F = 0; F < faceCount; ++F) {
        const MeshFace& face = O->faces[F];
        const Vector3 P0 = transformPoint(O->matrix, O->vertices[face.vert0].base);
        const Vector3 P1 = transformPoint(O->matrix, O->vertices[face.vert1].base);
        const Vector3 P2 = transformPoint(O->matrix, O->vertices[face.vert2].base);
        const Vector3 centre = vectorScale(vectorAdd(vectorAdd(P0, P1), P2), 0.33333334f);
        const Vector3 N = vectorNormalize(vectorCross(vectorSub(P2, P0), vectorSub(P1, P0)));
        for (int q = 0; q < n; ++q) {
            const int r1 = nextRandom(), r2 = nextRandom(), r3 = nextRandom();
            const Vector3 Dir = vectorNormalize({float(r3), float(r2), float(r1)});
            const Vector3 T = vectorCross(N, Dir);
            // H lies in the face plane and is not normalised, so the blade's width is w times the
            // sine of the angle between N and Dir: at 30 degrees, half of w.
            Vector3 H = vectorScale(vectorCross(N, T), 0.5f);
            // The discarded draw still advances the sequence; without it every later blade would
            // change.
            nextRandom();
            const Vector3 U = vectorScale(N, h);
            H = vectorScale(H, w);
            const Vector3 corners[4] = {vectorAdd(centre, H), vectorAdd(vectorAdd(centre, H), U),
                                        vectorAdd(vectorSub(centre, H), U), vectorSub(centre, H)};
            const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int c = 0; c < 4; ++c)
                addVertex(object, corners[c].x, corners[c].y, corners[c].z, uvs[c][0], uvs[c][1]);
            // Assumes the object started without vertices. With n = 3, blade 1 of face 2 starts at
            // 4 * (1 + 3 * 2) = 28.
            const int base = 4 * (q + n * F);
            addShadedFace(object, base, base + 1, base + 2, 2, 1, 0, 1);
            addShadedFace(object, base, base + 2, base + 3, 2, 0, 1, 1);
        }
    }
    return PrimitiveStatus::Built;
}

// The absolute values keep pow from getting a negative base, which gives NaN for fractional
// exponents. With m = 0, a = 1 and positive n3 the sum is 1 + 0, so the radius is 1 at every
// angle.
double superformula(double m, double n1, double n2, double n3, double a, double b, double angle) {
    return std::pow(std::pow(std::fabs(std::cos(m * angle / 4) / a), n2) +
                        std::pow(std::fabs(std::sin(m * angle / 4) / b), n3),
                    -1 / n1);
}

PrimitiveStatus generateSupershape(SceneObject& object) {
    const SupershapeParams* R = object.supershape;
    // The step counts are divisors below, so zero must be turned away here.
    if (!R || R->phiSteps < 1 || R->thetaSteps < 1) return PrimitiveStatus::BelowMinimum;
    const int N1 = R->phiSteps, N2 = R->thetaSteps;
    const D m1 = R->m1Whole + D(R->m1Frac) / 255, m2 = R->m2Whole + D(R->m2Frac) / 255;
    for (int k = 0; k <= N1; ++k) {
        const D phi = D(lerp(float(R->phiStart), float(R->phiEnd), float(D(k) / N1))) *
                      degreesToRadians;
        const D r1 = superformula(m1, R->n1First, R->n2First, R->n3First, R->aFirst, R->bFirst, phi);
        D t = r1 + (R->spherical ? 0.0 : D(R->torusRadius));
        // Mode 1 grows linearly with phi and mode 2 exponentially; other modes leave the radius
        // alone.
        if (R->growthMode == 1) t = t * (phi * R->growthFactor);
        else if (R->growthMode == 2) t = t * (std::exp(phi * R->growthRate) * R->growthFactor);
        const D zScale = phi * R->heightFactor;
        for (int u = 0; u <= N2; ++u) {
            const D theta = D(lerp(float(R->thetaStart), float(R->thetaEnd), float(D(u) / N2))) *
                            degreesToRadians;
            const D r2 = superformula(m2, R->n1Second, R->n2Second, R->n3Second, R->aSecond,
                                      R->bSecond, theta);
            D x, y, z;
            // The spherical form multiplies the two radii, while the other sweeps a tube of radius
            // r2 around a ring of radius t.
            if (R->spherical) {
                x = t * std::cos(phi) * r2 * std::cos(theta);
                y = t * std::sin(phi) * r2 * std::cos(theta);
            } else {
                x = (t + r2 * std::cos(theta)) * std::cos(phi);
                y = (t + r2 * std::cos(theta)) * std::sin(phi);
            }
            z = r2 * std::sin(theta);
            if (R->heightScaled) z = z * zScale;
            addVertex(object, float(x), float(y), float(z), float(D(k) / N1), float(D(u) / N2));
        }
    }
    // Rows hold N2 + 1 vertices because both ends of the range are stored, even where they
    // coincide. With N2 = 3, V(2, 1) is 2 * 4 + 1 = 9.
    auto V = [N2](int X, int l) { return X * (N2 + 1) + l; };
    for (int X = 0; X < N1; ++X)
        for (int l = 0; l < N2; ++l) {
            addShadedFace(object, V(X, l), V(X + 1, l + 1), V(X + 1, l), 2, 0, 1, 1);
            addShadedFace(object, V(X, l), V(X, l + 1), V(X + 1, l + 1), 2, 1, 0, 1);
        }
    return PrimitiveStatus::Built;
}
