// Single-precision vectors, row-major 4x4 matrices (column vectors,
// translation in m[3], m[7], m[11]) and quaternions (x, y, z, w). Arithmetic
// is done in double precision and stored as float.
#pragma once

#include "format/stream.h"

struct Vector3 {
    float x, y, z;
};

struct Quaternion {
    float x, y, z, w;
};

struct Matrix4 {
    float m[16];
};

Vector3 vectorSet(float x, float y, float z);
Vector3 vectorAdd(Vector3 a, Vector3 b);
Vector3 vectorSub(Vector3 a, Vector3 b);
Vector3 vectorScale(Vector3 a, float s);
Vector3 vectorCross(Vector3 a, Vector3 b);
float vectorDot(Vector3 a, Vector3 b);
float vectorLength(Vector3 a);
// A zero vector stays zero (there is no direction to keep).
Vector3 vectorNormalize(Vector3 a);

Matrix4 matrixIdentity();
Matrix4 matrixTranslation(float x, float y, float z);
Matrix4 matrixScaling(float x, float y, float z);
Matrix4 matrixMultiply(const Matrix4& a, const Matrix4& b);
Vector3 transformPoint(const Matrix4& m, Vector3 p);
Vector3 transformDirection(const Matrix4& m, Vector3 v);
void matrixTranspose(Matrix4& m);
// In-place Gauss-Jordan without row exchanges. Returns false (and leaves the
// matrix as the identity) when a pivot is zero, which no valid data produces.
bool matrixInverse(Matrix4& m);
Matrix4 matrixScaleAll(const Matrix4& m, float s);
Matrix4 matrixAdd(const Matrix4& a, const Matrix4& b);
Matrix4 matrixOuter(Vector3 n);
Matrix4 matrixCrossOf(Vector3 n);
Matrix4 matrixFromAxisAngle(Vector3 axis, float angle);
Matrix4 matrixFromQuaternion(Quaternion q);
Matrix4 matrixFromTRS(Vector3 position, Quaternion rotation, Vector3 scale);

Quaternion quaternionAdd(Quaternion a, Quaternion b);
Quaternion quaternionScale(Quaternion a, float s);
float quaternionDot(Quaternion a, Quaternion b);
// A zero quaternion becomes the identity rotation.
Quaternion quaternionNormalize(Quaternion a);
// No sign flip: follows the arc between a and b as they are. The dot product
// is clamped to [-1, 1] so identical keys do not produce NaN.
Quaternion quaternionSlerp(Quaternion a, Quaternion b, float t);

float lerp(float a, float b, float t);
// rand() / 32767 - 0.5, in -0.5 .. 0.5.
float randomSigned();
float bsplineBlend(float p0, float p1, float p2, float p3, float t);

// Identity, then the nine linear values column by column and/or the three
// translation values, each a packed float of n bytes.
void readMatrix(ProjectStream& s, int n, Matrix4& matrix, bool linearPresent,
                bool translationPresent);
