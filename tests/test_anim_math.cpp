// Vectors, matrices, quaternions and the random generator.
#include "anim/math.h"
#include "anim/random.h"

#include <gtest/gtest.h>
#include <cmath>

TEST(Random, SequenceAfterSeedOne) {
    seedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(nextRandom(), v);
    randomState.state = 1;
    for (int i = 0; i < 1000; ++i) {
        float r = randomSigned();
        EXPECT_GE(r, -0.5f);
        EXPECT_LE(r, 0.5f);
    }
}

static void expectPoint(Vector3 p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
}

TEST(Math, Rotations) {
    const float pi = 3.14159265f;
    Matrix4 id = matrixFromAxisAngle({0, 0, 0}, 1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(id.m[i], matrixIdentity().m[i]);
    expectPoint(transformPoint(matrixFromAxisAngle({0, 0, 1}, pi / 2), {1, 0, 0}), 0, 1, 0);
    Quaternion q{0, 0, std::sin(pi / 4), std::cos(pi / 4)};
    expectPoint(transformPoint(matrixFromQuaternion(q), {1, 0, 0}), 0, -1, 0);
    expectPoint(transformPoint(matrixFromTRS({1, 0, 0}, {0, 0, 0, 1}, {2, 2, 2}), {1, 0, 0}), 3,
                0, 0);
    // Scale first, then rotate, then translate: x stretched by 2 turns to -y.
    expectPoint(transformPoint(matrixFromTRS({1, 0, 0}, q, {2, 1, 1}), {1, 0, 0}), 1, -2, 0);
    expectPoint(transformPoint(matrixFromTRS({0, 0, 1}, q, {1, 3, 1}), {0, 1, 0}), 3, 0, 1);
}

TEST(Math, InverseAndEdgeCases) {
    Matrix4 m = matrixTranslation(1, 2, 3);
    ASSERT_TRUE(matrixInverse(m));
    EXPECT_EQ(m.m[3], -1.0f);
    EXPECT_EQ(m.m[7], -2.0f);
    EXPECT_EQ(m.m[11], -3.0f);
    Matrix4 r = matrixMultiply(matrixFromAxisAngle({1, 2, 3}, 0.7f), matrixScaling(2, 3, 4));
    Matrix4 inv = r;
    ASSERT_TRUE(matrixInverse(inv));
    Matrix4 product = matrixMultiply(r, inv);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], matrixIdentity().m[i], 1e-5);
    Matrix4 singular{};
    EXPECT_FALSE(matrixInverse(singular));  // zero pivot: guarded
    Vector3 zero = vectorNormalize({0, 0, 0});
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(Math, SlerpAndBlend) {
    Quaternion a{0, 0, 0, 2}, b{0, 2, 0, 0};
    Quaternion s0 = quaternionSlerp(a, b, 0), s1 = quaternionSlerp(a, b, 1);
    EXPECT_FLOAT_EQ(s0.w, 1.0f);
    EXPECT_FLOAT_EQ(s1.y, 1.0f);
    Quaternion c{0, 0, 0, 1}, d{0, 0.3f, 0, 0.95f};  // closer than 1 radian: linear
    Quaternion h = quaternionSlerp(c, d, 0.5f);
    Quaternion lin = quaternionNormalize({0, 0.15f, 0, 0.975f});
    EXPECT_FLOAT_EQ(h.y, lin.y);
    Quaternion same = quaternionSlerp(c, c, 0.3f);  // dot rounding above 1 stays finite
    EXPECT_FALSE(std::isnan(same.w));
    // A negative dot product is taken as it is, not turned to the short way:
    // half way from 0 to 240 degrees about z is 120 degrees.
    const float s120 = std::sqrt(3.0f) / 2;
    Quaternion far = quaternionSlerp(c, {0, 0, s120, -0.5f}, 0.5f);
    EXPECT_NEAR(far.z, s120, 1e-6);
    EXPECT_NEAR(far.w, 0.5f, 1e-6);
    for (float t : {0.0f, 0.3f, 1.0f}) EXPECT_NEAR(bsplineBlend(5, 5, 5, 5, t), 5.0f, 1e-5);
    // Each control point's own weight: (1-t)^3, 3t^3-6t^2+4, -3t^3+3t^2+3t+1, t^3 (sixths).
    const float t = 0.25f;
    EXPECT_NEAR(bsplineBlend(6, 0, 0, 0, t), 0.421875f, 1e-6);
    EXPECT_NEAR(bsplineBlend(0, 6, 0, 0, t), 3.671875f, 1e-6);
    EXPECT_NEAR(bsplineBlend(0, 0, 6, 0, t), 1.890625f, 1e-6);
    EXPECT_NEAR(bsplineBlend(0, 0, 0, 6, t), 0.015625f, 1e-6);
}
