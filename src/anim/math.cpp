/*
 * Does the vector, matrix, quaternion and scalar arithmetic for animation on plain values.
 * Matrices are 4 by 4, stored row by row, and act on column vectors, so the translation sits in
 * m[3], m[7] and m[11]. Sums and products are computed in double and rounded to float when stored,
 * so regrouping an expression can change its last digits. matrixTranspose and matrixInverse change
 * their argument in place, while the other functions return a new value.
 */
#include "anim/math.h"

#include "anim/random.h"

#include <algorithm>
#include <cmath>

using D = double;

Vector3 vectorSet(float x, float y, float z) { return {x, y, z}; }
Vector3 vectorAdd(Vector3 a, Vector3 b) {
    return {float(D(a.x) + b.x), float(D(a.y) + b.y), float(D(a.z) + b.z)};
}
Vector3 vectorSub(Vector3 a, Vector3 b) {
    return {float(D(a.x) - b.x), float(D(a.y) - b.y), float(D(a.z) - b.z)};
}
Vector3 vectorScale(Vector3 a, float s) {
    return {float(D(a.x) * s), float(D(a.y) * s), float(D(a.z) * s)};
}
Vector3 vectorCross(Vector3 a, Vector3 b) {
    return {float(D(a.y) * b.z - D(a.z) * b.y), float(D(a.z) * b.x - D(a.x) * b.z),
            float(D(a.x) * b.y - D(a.y) * b.x)};
}
float vectorDot(Vector3 a, Vector3 b) { return float(D(a.x) * b.x + D(a.y) * b.y + D(a.z) * b.z); }
float vectorLength(Vector3 a) { return float(std::sqrt(D(a.x) * a.x + D(a.y) * a.y + D(a.z) * a.z)); }
Vector3 vectorNormalize(Vector3 a) {
    float length = vectorLength(a);
    // A zero vector has no direction and comes back unchanged, which avoids dividing by zero.
    if (length == 0.0f) return a;
    return vectorScale(a, float(1.0 / length));
}

Matrix4 matrixIdentity() {
    Matrix4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}
Matrix4 matrixTranslation(float x, float y, float z) {
    Matrix4 r = matrixIdentity();
    r.m[3] = x;
    r.m[7] = y;
    r.m[11] = z;
    return r;
}
Matrix4 matrixScaling(float x, float y, float z) {
    Matrix4 r = matrixIdentity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}
// Applied to a point, the product performs b first and then a.
Matrix4 matrixMultiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            D sum = 0;
            for (int k = 0; k < 4; ++k) sum += D(a.m[4 * i + k]) * b.m[4 * k + j];
            r.m[4 * i + j] = float(sum);
        }
    return r;
}
// Takes p as having w = 1 and ignores the bottom row, so there is no perspective divide.
Vector3 transformPoint(const Matrix4& m, Vector3 p) {
    const float* e = m.m;
    return {float(D(e[0]) * p.x + D(e[1]) * p.y + D(e[2]) * p.z + e[3]),
            float(D(e[4]) * p.x + D(e[5]) * p.y + D(e[6]) * p.z + e[7]),
            float(D(e[8]) * p.x + D(e[9]) * p.y + D(e[10]) * p.z + e[11])};
}
// Leaves out the translation, but any scale in the matrix still changes the vector's length.
Vector3 transformDirection(const Matrix4& m, Vector3 v) {
    const float* e = m.m;
    return {float(D(e[0]) * v.x + D(e[1]) * v.y + D(e[2]) * v.z),
            float(D(e[4]) * v.x + D(e[5]) * v.y + D(e[6]) * v.z),
            float(D(e[8]) * v.x + D(e[9]) * v.y + D(e[10]) * v.z)};
}
void matrixTranspose(Matrix4& m) {
    // Visits only the pairs above the diagonal; covering all of them would swap each pair back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap(m.m[4 * i + j], m.m[4 * j + i]);
}
// Gauss-Jordan elimination in place, taking the pivots down the diagonal without row swaps. A
// pivot of exactly 0 leaves the identity in m and returns false, so the input is lost either way.
bool matrixInverse(Matrix4& m) {
    float* a = m.m;
    for (int k = 0; k < 4; ++k) {
        D p = a[5 * k];
        if (p == 0.0) {
            m = matrixIdentity();
            return false;
        }
        D inv = 1.0 / p;
        a[5 * k] = float(inv);
        for (int j = 0; j < 4; ++j)
            if (j != k) a[4 * k + j] = float(a[4 * k + j] * inv);
        for (int i = 0; i < 4; ++i)
            if (i != k) a[4 * i + k] = float(-a[4 * i + k] / p);
        // Needs row k already divided by p and column k already holding -a/p: multiplying by p
        // then subtracts the old a[i][k] * a[k][j] / p.
        for (int i = 0; i < 4; ++i) {
            if (i == k) continue;
            for (int j = 0; j < 4; ++j)
                if (j != k) a[4 * i + j] = float(a[4 * i + j] + p * a[4 * i + k] * a[4 * k + j]);
        }
    }
    return true;
}
Matrix4 matrixScaleAll(const Matrix4& m, float s) {
    Matrix4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = float(D(m.m[i]) * s);
    return r;
}
Matrix4 matrixAdd(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = float(D(a.m[i]) + b.m[i]);
    return r;
}
Matrix4 matrixOuter(Vector3 n) {
    Matrix4 r{};
    const float v[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[4 * i + j] = float(D(v[i]) * v[j]);
    r.m[15] = 1.0f;
    return r;
}
Matrix4 matrixCrossOf(Vector3 n) {
    Matrix4 r{};
    r.m[1] = -n.z;
    r.m[2] = n.y;
    r.m[4] = n.z;
    r.m[6] = -n.x;
    r.m[8] = -n.y;
    r.m[9] = n.x;
    r.m[15] = 1.0f;
    return r;
}
// Takes the angle in radians and sums Rodrigues' formula: c times the identity, (1 - c) times the
// outer product of n, and s times its cross-product matrix.
Matrix4 matrixFromAxisAngle(Vector3 axis, float angle) {
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) return matrixIdentity();
    Vector3 n = vectorNormalize(axis);
    float c = float(std::cos(D(angle))), s = float(std::sin(D(angle)));
    Matrix4 r = matrixAdd(matrixScaleAll(matrixIdentity(), c),
                          matrixScaleAll(matrixOuter(n), float(1.0 - c)));
    r = matrixAdd(r, matrixScaleAll(matrixCrossOf(n), s));
    // Each part has 1 in m[15], so the sum there is c + (1 - c) + s = 1 + s and must be put back
    // to 1.
    r.m[15] = 1.0f;
    return r;
}
// Expects a unit quaternion. The turn runs opposite to matrixFromAxisAngle: z = w = 0.707 takes
// (1, 0, 0) to (0, -1, 0).
Matrix4 matrixFromQuaternion(Quaternion q) {
    D x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4 r = matrixIdentity();
    r.m[0] = float(1 - 2 * y * y - 2 * z * z);
    r.m[1] = float(2 * x * y + 2 * z * w);
    r.m[2] = float(2 * x * z - 2 * y * w);
    r.m[4] = float(2 * x * y - 2 * z * w);
    r.m[5] = float(1 - 2 * x * x - 2 * z * z);
    r.m[6] = float(2 * y * z + 2 * x * w);
    r.m[8] = float(2 * x * z + 2 * y * w);
    r.m[9] = float(2 * y * z - 2 * x * w);
    r.m[10] = float(1 - 2 * x * x - 2 * y * y);
    return r;
}
// Scales first, then rotates, then translates, so the position is not affected by the scale.
Matrix4 matrixFromTRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4 r = matrixMultiply(matrixTranslation(position.x, position.y, position.z),
                               matrixFromQuaternion(rotation));
    return matrixMultiply(r, matrixScaling(scale.x, scale.y, scale.z));
}

Quaternion quaternionAdd(Quaternion a, Quaternion b) {
    return {float(D(a.x) + b.x), float(D(a.y) + b.y), float(D(a.z) + b.z), float(D(a.w) + b.w)};
}
Quaternion quaternionScale(Quaternion a, float s) {
    return {float(D(a.x) * s), float(D(a.y) * s), float(D(a.z) * s), float(D(a.w) * s)};
}
float quaternionDot(Quaternion a, Quaternion b) {
    return float(D(a.x) * b.x + D(a.y) * b.y + D(a.z) * b.z + D(a.w) * b.w);
}
Quaternion quaternionNormalize(Quaternion a) {
    D length = std::sqrt(D(a.x) * a.x + D(a.y) * a.y + D(a.z) * a.z + D(a.w) * a.w);
    if (length == 0.0) return {0, 0, 0, 1};
    return quaternionScale(a, float(1.0 / length));
}
// Expects unit quaternions. The sign of b is used as given, with no flip to the shorter way round,
// so the caller decides the direction.
Quaternion quaternionSlerp(Quaternion a, Quaternion b, float t) {
    // Rounding can push the dot product just past 1, where acos would return NaN.
    D dot = std::clamp(D(quaternionDot(a, b)), -1.0, 1.0);
    D theta = std::acos(dot);
    float ka, kb;
    // Below one radian, plain linear weights are used and the final normalise restores unit
    // length; this also avoids dividing by a sine near 0.
    if (theta < 1.0) {
        ka = float(1.0 - t);
        kb = t;
    } else {
        D s = std::sin(theta);
        ka = float(std::sin((1.0 - t) * theta) / s);
        kb = float(std::sin(t * theta) / s);
    }
    return quaternionNormalize(quaternionAdd(quaternionScale(a, ka), quaternionScale(b, kb)));
}

// t is not clamped, so values outside 0..1 extrapolate.
float lerp(float a, float b, float t) { return float(D(a) + (D(b) - a) * t); }
// The factor is about 1/32767: a draw of 0 gives -0.5 and one of 32767 gives about 0.5.
float randomSigned() { return float(D(nextRandom()) * D(0.0000305185094f) - 0.5); }
// Uniform cubic B-spline: the four weights add up to 6, hence the final sixth. At t = 0 they are
// 1, 4, 1 and 0, so points 0, 6, 0, 0 give 4: the curve is drawn towards p1 without having to pass
// through it.
float bsplineBlend(float p0, float p1, float p2, float p3, float t) {
    D u = t, u2 = u * u, u3 = u2 * u, v = 1.0 - u;
    return float((v * v * v * p0 + (3 * u3 - 6 * u2 + 4) * p1 + (-3 * u3 + 3 * u2 + 3 * u + 1) * p2 +
                  u3 * p3) *
                 D(0.16666667f));
}
